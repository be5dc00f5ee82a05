// SPDX-License-Identifier: GPL-3.0-or-later
// The name in the readout is the file that holds the spectrum on display:
// every writer names the new file only once it is written. On the real path:
// a child whose files may not grow past 64 bytes fails every write in the
// kernel, as a full disk does; the old file and the old name stay.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "spectra/ascii_export.h"
#include "spectra/file_handlers.h"
#include "spectra/format_handlers.h"
#include "support/limited_child.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

struct Writer {
    const char* what;
    void (*click)(SharedState&, Form&);
    const char* file;
};

TEST(DataFileName, NamedOnlyAfterASuccessfulWrite)
{
    const Writer writers[] = {
        {"SaveSpec", SaveSpecClick, "new.dat"},        {"Write", Write1Click, "new.dat"},
        {"AsciiWrite", Write2Click, "new.txt"},        {"Export as N42", ExportAs1Click, "new.n42"},
        {"Export as .dat", ExportAs1Click, "new.dat"},
    };
    for (const Writer& w : writers) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(testing::Message() << w.what << (full ? " on a full disk" : " with room"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const std::string target = dir.filePath(w.file).toStdString();
            SharedState s;
            Form f;
            ScriptedDialogs dialogs;
            s.io.dialogs = &dialogs;
            s.ChannelCount = 1024;
            for (int c = 0; c < 1024; ++c)
                s.LiveSpectrum[static_cast<std::size_t>(c)] = c % 97;
            for (SpectrumHeader* h : {&s.McaHeader, &s.WorkingHeader}) {
                h->acqYear = 2015;
                h->acqMonth = 2;
                h->acqDay = 9;
                h->acqHour = 14;
                h->acqMinute = 5;
            }
            s.AcquisitionTimes.realTime = 100;
            s.AcquisitionTimes.liveTime = 99;
            s.AcquisitionTimes.presetTime = 100;
            s.DataFileName = "old.dat";
            dialogs.saveAnswers = {target};
            const auto seen = test::runUnderFileSizeLimit(full ? 64 : RLIM_INFINITY, [&] {
                w.click(s, f);
                return s.DataFileName + "|" + f.Edit1.text;
            });
            ASSERT_TRUE(seen.has_value());
            if (full) {
                EXPECT_EQ(*seen, "old.dat|File Write Error !");
                EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
            } else {
                EXPECT_EQ(seen->substr(0, seen->find('|')), w.file);
                EXPECT_TRUE(QFile::exists(QString::fromStdString(target)));
            }
        }
    }
}

} // namespace
} // namespace detkit
