// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer of the program under a real file-size limit, as a full disk or
// a quota stops a write part way: in a forked child whose files may not grow
// past the limit, the kernel's own write fails with EFBIG. Each writer must
// then say so, leave the old file byte for byte and no temporary file beside
// it; with room for exactly its bytes it must succeed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "analysis/container_calibration.h"
#include "analysis/interference_reference.h"
#include "app/screenshot_file.h"
#include "formats/n42_format.h"
#include "formats/spectrum_file.h"
#include "formats/spectrum_formats.h"
#include "platform/clock.h"
#include "register/register_queue.h"
#include "register/register_store.h"
#include "report/report_command.h"
#include "spectra/ascii_export.h"
#include "spectra/sample_record.h"
#include "support/header_builder.h"
#include "support/limited_child.h"

namespace detkit {
namespace {

QByteArray bytesOf(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void put(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

SpectrumHeader header()
{
    return test::HeaderBuilder()
        .channels(1024)
        .times(36000, 35100)
        .presetTime(36000)
        .date(2026, 12, 1)
        .comment("soil, field 3");
}

std::vector<std::int32_t> counts()
{
    std::vector<std::int32_t> c(1024);
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<std::int32_t>(3000 / (1 + i / 40) + (i > 320 && i < 340 ? 800 : 0));
    return c;
}

SpectrumRecord record()
{
    SpectrumRecord r;
    r.counts = counts();
    r.liveTime = 3510;
    r.realTime = 3600;
    r.start = DateTime{2026, 12, 1, 9, 0, 0};
    r.calibration = {0.0, 1.4};
    r.title = "soil, field 3";
    return r;
}

// A writer as a caller uses it: what the operator would be told, empty when written.
struct Writer {
    const char* what;
    const char* file; // its target, in a folder of its own
    std::function<std::string(const std::string& target)> write;
    QByteArray old = "the measurement already on disk\n";
    // What it says when not one byte may be written: the register queue cannot
    // even take its lock then, and says so before touching the queue.
    const char* nothingFitsSays = "file too large";
};

class FileSizeLimit : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string at(const char* name) const { return dir.filePath(name).toStdString(); }
    // What the folder of writer `w` holds.
    QStringList written(std::size_t w) const
    {
        return QDir(dir.filePath(QString("out%1").arg(w))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
};

std::string formatWrite(const std::string& target, SpectrumFormat format)
{
    const SpectrumRecord r = record();
    const SpectrumWrite w = writeSpectra(target, format, std::span(&r, 1), thisAnalyser());
    return w.ok ? std::string() : (w.encoded ? "" : "not encoded: ") + w.reason;
}

TEST_F(FileSizeLimit, EveryWriterKeepsTheOldFileAndSaysWhy)
{
    const std::string spectrum = at("soil.dat");
    ASSERT_TRUE(writeSpectrumFile(spectrum, header(), counts()).ok);
    ManualClock clock{{2026, 12, 12, 22, 1, 2, 0}};
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    ContainerCalibration calibration;
    calibration.container = "beaker 1 L";
    calibration.made = "2026-12-01";
    InterferenceReference reference;
    reference.geometry = "beaker 1 L";
    reference.referenceDate = "2026-11-30";
    RegisterRecord result;
    result.uid = "0123456789abcdef0123456789abcdef";
    result.recordedAt = "2026-12-13T06:31:02.125Z";
    result.sampleId = "F3-0.5kg";
    result.samplePath = spectrum;
    // A register that cannot be reached: the result goes into the queue file.
    RegisterLocation unreachable;
    unreachable.path = spectrum + "/register.sqlite";

    const std::vector<Writer> writers = {
        {"spectrum file", "keep.dat",
         [](const std::string& t) { return writeSpectrumFile(t, header(), counts()).reason; }},
        {"sample side file", "keep.dat.json",
         [](const std::string& t) {
             SampleRecord r;
             r.massKg = 0.5f;
             r.container = "beaker 1 L";
             return writeSampleRecord(t.substr(0, t.size() - 5), r).reason;
         }},
        {"ASCII export", "keep.txt",
         [](const std::string& t) { return writeAsciiExport(t, header(), counts()).reason; }},
        {"N42 export", "keep.n42", [](const std::string& t) { return formatWrite(t, SpectrumFormat::n42); }},
        {"SPE export", "keep.spe", [](const std::string& t) { return formatWrite(t, SpectrumFormat::spe); }},
        {"CSV export", "keep.csv", [](const std::string& t) { return formatWrite(t, SpectrumFormat::csv); }},
        {"ResultDataFile export", "keep.xml",
         [](const std::string& t) { return formatWrite(t, SpectrumFormat::resultData); }},
        {".dat conversion", "conv.dat", [](const std::string& t) { return formatWrite(t, SpectrumFormat::dat); }},
        {"PDF report", "keep.pdf", [&](const std::string& t) { return writeReportPdf(spectrum, t, clock).reason; }},
        {"PNG screenshot", "keep.png", [&](const std::string& t) { return savePngFile(picture, t).reason; }},
        {"container calibration", "beaker.json",
         [&](const std::string& t) { return writeContainerCalibration(t, calibration); }},
        {"interference reference set", "reference.json",
         [&](const std::string& t) { return writeInterferenceReference(t, reference); }},
        {"register queue", "queue.json",
         [&](const std::string& t) {
             auto store = makeRegisterStore(unreachable);
             const RecordOutcome o = recordResult(*store, t, result);
             return o.queued ? std::string() : o.status;
         },
         QByteArray::fromStdString(encodeRegisterQueue({})), "the queue cannot be locked"},
    };
    for (std::size_t i = 0; i < writers.size(); ++i) {
        const Writer& w = writers[i];
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString("out%1").arg(i)));
        const std::string target = dir.filePath(QString("out%1/").arg(i) + w.file).toStdString();
        // Without a limit: written, and how long it is.
        put(target, w.old);
        ASSERT_EQ(w.write(target), "");
        const QByteArray full = bytesOf(target);
        ASSERT_NE(full, w.old);
        EXPECT_EQ(written(i), QStringList{w.file});
        const auto size = static_cast<rlim_t>(full.size());
        ASSERT_GT(size, 2u);

        struct Limit {
            rlim_t bytes;
            bool fits;
        };
        for (const Limit limit : {Limit{0, false}, Limit{size / 2, false}, Limit{size - 1, false}, Limit{size, true}}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit.bytes << " of " << size);
            put(target, w.old);
            const auto said = test::runUnderFileSizeLimit(limit.bytes, [&] { return w.write(target); });
            ASSERT_TRUE(said.has_value());
            if (limit.fits) {
                EXPECT_EQ(*said, "");
                EXPECT_EQ(bytesOf(target).size(), full.size());
            } else {
                EXPECT_NE(said->find(limit.bytes == 0 ? w.nothingFitsSays : "file too large"), std::string::npos)
                    << *said;
                EXPECT_EQ(bytesOf(target), w.old);
            }
            EXPECT_EQ(written(i), QStringList{w.file}); // no temporary file left
        }
    }
}

} // namespace
} // namespace detkit
