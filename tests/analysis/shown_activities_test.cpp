// SPDX-License-Identifier: GPL-3.0-or-later
// The results shown belong to the sample calculated. After a calculation the
// operator may read files into memory 1 with "&Read" (the block stays up) or
// press "Re Calic"; the block, the details and shownActivities must agree on
// whether memory 1 still holds that sample: same file, same counts, same times.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/analysis_fixture.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "analysis/result_details.h"
#include "analysis/shown_activities.h"
#include "display/plot.h"
#include "spectra/file_handlers.h"

namespace detkit {
namespace {

using test::spectrumLike;

class ShownActivities : public test::AnalysisFixture {
  protected:
    // A sample file acquired on 2026-12-01 at 09:30:00, as a new acquisition
    // into the same file could change it.
    struct Acquisition {
        std::int32_t realTime = 36000;
        std::int32_t liveTime = 35000;
        std::int16_t minute = 30;
        double peaks = 1.0;
    };
    std::string writeSample(const char* name, const Acquisition& a)
    {
        SpectrumHeader h = test::headerOf(2048, a.realTime, "2026-12-01");
        h.liveTime = a.liveTime;
        h.acqHour = 9;
        h.acqMinute = a.minute;
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, h, spectrumLike(2048, 1.0, a.peaks)).ok);
        return path;
    }
    // "&Read" with the memory 1 view: the block stays up.
    void readIntoMemory1(const std::string& path)
    {
        dialogs.openAnswers = {path};
        f.McaMem.checked = f.Mem2Spec.checked = f.Mem3Spec.checked = false;
        f.Mem1Spec.checked = true;
        ASSERT_TRUE(Read1Click(s, f)) << f.Edit1.text;
    }
    int aquaPixelsInResultBlock() const { return test::aquaPixelsInResultBlock(s); }
};

TEST_F(ShownActivities, BelongOnlyToTheSampleCalculated)
{
    const Acquisition first;
    struct Case {
        const char* step;
        std::function<void(const std::string& sample)> act;
        bool shown;
    };
    const auto rewriteAndRead = [this](Acquisition a) {
        return [this, a](const std::string& sample) {
            writeSample("sample.dat", a);
            readIntoMemory1(sample);
        };
    };
    const Case cases[] = {
        {"nothing since", [](const std::string&) {}, true},
        {"Re Calic", [this](const std::string&) { ExpertModeClick(s, f); }, true},
        {"the same file read again", [this](const std::string& sample) { readIntoMemory1(sample); }, true},
        // Counts and times alike, another file: another sample.
        {"a copy under another name read",
         [this, first](const std::string&) { readIntoMemory1(writeSample("copy.dat", first)); }, false},
        {"acquisition restarted into the same file: only its start differs",
         rewriteAndRead({first.realTime, first.liveTime, 45, first.peaks}), false},
        {"the same file with another live time", rewriteAndRead({first.realTime, 34000, first.minute, first.peaks}),
         false},
        {"the same file with another real time", rewriteAndRead({18000, 17000, first.minute, first.peaks}), false},
        {"the same file with other counts", rewriteAndRead({first.realTime, first.liveTime, first.minute, 0.5}), false},
    };
    const std::string background = write("bg.dat", 2048, 18000, spectrumLike(2048, 0.5, 0.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string sample = writeSample("sample.dat", first);
        dialogs.openAnswers = {sample, background};
        ReadSpecClick(s, f);
        BGfileClick(s, f);
        ASSERT_TRUE(BqCalic1Click(s, f).ok) << f.Edit1.text;
        const ActivityEvaluation before = shownActivities(s);
        ASSERT_TRUE(before.results);

        c.act(sample);
        f.Edit1.text.clear();
        PaintBox1Paint(s, f);
        const ActivityEvaluation after = shownActivities(s);
        const ResultDetails details = resultDetails(s, {});
        EXPECT_EQ(s.ResultsShown, 1);
        EXPECT_EQ(after.results.has_value(), c.shown) << after.reason;
        EXPECT_EQ(details.ok, c.shown) << details.reason;
        EXPECT_EQ(aquaPixelsInResultBlock() > 100, c.shown);
        if (c.shown) {
            EXPECT_EQ(f.Edit1.text, "");
            EXPECT_FALSE(details.rows[0].name.empty());
        } else {
            EXPECT_EQ(after.reason, kSampleChanged);
            EXPECT_EQ(f.Edit1.text, "Error ! Sample Changed");
            EXPECT_EQ(details.reason, "memory 1 holds another sample than the one calculated");
        }
    }
}

// The identity is the spectrum's, whichever slot holds it: the counts are
// totalled over the channels the header says, the rest ignored.
TEST_F(ShownActivities, IdentityTakesTheChannelsInUseOnly)
{
    MemorySlot m;
    m.path = "/data/rice.dat";
    m.header = test::headerOf(1024, 600);
    m.header.acqSecond = 7;
    m.counts[0] = 5;
    m.counts[1023] = 2;
    m.counts[1024] = 1000; // beyond the spectrum
    const SampleIdentity id = sampleIdentityOf(m);
    EXPECT_EQ(id.path, "/data/rice.dat");
    EXPECT_EQ(id.totalCounts, 7);
    EXPECT_EQ(id.realTime, 600);
    EXPECT_EQ(id.liveTime, 600);
    EXPECT_EQ(id.start[5], 7);
    m.header.channels = -3; // a damaged header counts nothing rather than reading past the spectrum
    EXPECT_EQ(sampleIdentityOf(m).totalCounts, 0);
}

} // namespace
} // namespace detkit
