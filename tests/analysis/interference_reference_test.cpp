// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <numeric>

#include "analysis/corrected_details.h"
#include "analysis/interference_reference.h"
#include "analysis/quality_checks.h"
#include "analysis_fixture.h"

namespace detkit {
namespace {

using test::plus;
using test::potassiumLike;
using test::spectrumLike;

// The reference's own counts, 2048 channels, t seconds.
ReferenceSpectrum view(const std::vector<std::int32_t>& counts, double t, const char* name = "ref.dat")
{
    // The date is fixed at 2026-11-30 for every view, which is why referenceDate reads 2026-11-30
    // at 632. The t given here becomes the spectrum's time.
    return {counts, t, "2026-11-30", name};
}

// An exponential continuum plus two Gaussians, at channel 1737 (sigma 30) and at 600 (sigma 18),
// all scaled by amount.
std::vector<double> bismuthLike(int channels, double amount)
{
    std::vector<double> c(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i)
        c[static_cast<std::size_t>(i)] =
            amount * (50.0 * std::exp(-i / 700.0) + 200.0 * std::exp(-0.5 * std::pow((i - 1737.0) / 30.0, 2)) +
                      400.0 * std::exp(-0.5 * std::pow((i - 600.0) / 18.0, 2)));
    return c;
}

// Sums both window ends inclusive, since it reads up to w[1] + 1. There is no bounds check, so the
// window must lie inside v.
double sumOver(const std::vector<double>& v, ChannelWindow w)
{
    return std::accumulate(v.begin() + w[0], v.begin() + w[1] + 1, 0.0);
}

// Backgrounds run 1800 s and references 3600 s with twice the continuum. The continuum rate is
// therefore equal in both, and the net counts are the added component alone.
class InterferenceReferenceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    // Background 1800 s, references 3600 s with twice its continuum: the
    // continuum cancels and the ratio is the interferer's own.
    const std::vector<std::int32_t> background = spectrumLike(2048, 0.5, 0.0);
    const std::vector<double> potassium = potassiumLike(2048, 20.0);
    const std::vector<std::int32_t> kcl = plus(spectrumLike(2048, 1.0, 0.0), potassium);
    const std::vector<double> bismuth = bismuthLike(2048, 10.0);
    const std::vector<std::int32_t> ore = plus(spectrumLike(2048, 1.0, 0.0), bismuth);

    // Builds a set from the KCl and background spectra, with the ore spectrum as the U-series
    // reference when withU is set. A refusal is recorded as a test failure, and a default set is
    // returned so the caller can go on.
    InterferenceReference made(bool withU)
    {
        const ReferenceOutcome r = makeInterferenceReference(
            view(kcl, 3600, "kcl.dat"), view(background, 1800, "bg.dat"),
            withU ? std::optional(view(ore, 3600, "ore.dat")) : std::nullopt, "U8 container 100 mL");
        EXPECT_TRUE(r.reference) << r.reason;
        return r.reference.value_or(InterferenceReference{});
    }
};

// The expected ratios are taken from the noiseless potassium component alone: its counts in each
// caesium window over its counts in the K-40 window. The stored ratio must match within three of
// its own uncertainties.
TEST_F(InterferenceReferenceTest, RatiosFromSyntheticSpectra)
{
    const InterferenceReference r = made(true);
    ASSERT_EQ(r.interferers.size(), 2u);
    const InterfererRatios& k = r.interferers[0];
    EXPECT_EQ(k.name, "K-40");
    EXPECT_EQ(k.window, kK40Window);
    const double kAll = sumOver(potassium, kCsAllWindow) / sumOver(potassium, kK40Window);
    const double k134 = sumOver(potassium, kCs134Window) / sumOver(potassium, kK40Window);
    EXPECT_NEAR(k.csAll.k, kAll, 3 * k.csAll.u);
    EXPECT_NEAR(k.cs134.k, k134, 3 * k.cs134.u);
    EXPECT_GT(k.csAll.k, 0.1); // the Compton continuum is really under the caesium windows
    EXPECT_GT(k.csAll.u, 0.0);
    // The relative uncertainty must stay under 5 %, so the ratio is well determined from these
    // counts.
    EXPECT_LT(k.csAll.u, 0.05 * k.csAll.k);
    const InterfererRatios& u = r.interferers[1];
    EXPECT_EQ(u.name, "U-series");
    EXPECT_EQ(u.window, kUSeriesWindow);
    EXPECT_NEAR(u.csAll.k, sumOver(bismuth, kCsAllWindow) / sumOver(bismuth, kUSeriesWindow), 3 * u.csAll.u);
    EXPECT_EQ(r.referenceDate, "2026-11-30");
    EXPECT_EQ(r.geometry, "U8 container 100 mL");
    EXPECT_EQ(k.referenceFile, "kcl.dat");
}

// Each case breaks one input: too few channels, a zero background time, a K-40 spectrum with
// nothing above the continuum, or a U-series spectrum with nothing above it. The reason must name
// that cause.
TEST_F(InterferenceReferenceTest, ReferencesThatCannotGiveARatioAreRefused)
{
    const std::vector<std::int32_t> short1024 = spectrumLike(1024, 1.0, 0.0);
    const std::vector<std::int32_t> blank = spectrumLike(2048, 1.0, 0.0); // no potassium: nothing to take a ratio of
    struct Case {
        ReferenceSpectrum k40, bg;
        std::optional<ReferenceSpectrum> u;
        const char* says;
    };
    const Case cases[] = {
        {view(short1024, 3600), view(background, 1800), std::nullopt, "1024 channels"},
        {view(kcl, 3600), view(background, 0), std::nullopt, "background has no real time"},
        {view(blank, 3600), view(background, 1800), std::nullopt, "K-40 reference shows no clear net counts"},
        {view(kcl, 3600), view(background, 1800), view(blank, 3600), "U-series reference shows no clear net counts"},
    };
    for (const Case& c : cases) {
        const ReferenceOutcome r = makeInterferenceReference(c.k40, c.bg, c.u, "x");
        EXPECT_FALSE(r.reference) << c.says;
        EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
    }
}

// Both the K-only and the K-plus-U sets are written and read back. Ratios are compared with
// EXPECT_EQ, so the file must bring each double back exactly.
TEST_F(InterferenceReferenceTest, FileRoundTrip)
{
    for (const bool withU : {false, true}) {
        const InterferenceReference r = made(withU);
        const std::string file = path(withU ? "with-u.json" : "k-only.json");
        ASSERT_EQ(writeInterferenceReference(file, r), "");
        const ReferenceOutcome back = readInterferenceReference(file);
        ASSERT_TRUE(back.reference) << back.reason;
        const InterferenceReference& b = *back.reference;
        EXPECT_EQ(b.geometry, r.geometry);
        EXPECT_EQ(b.referenceDate, r.referenceDate);
        EXPECT_EQ(b.csAllWindow, r.csAllWindow);
        ASSERT_EQ(b.interferers.size(), r.interferers.size());
        for (std::size_t i = 0; i < r.interferers.size(); ++i) {
            EXPECT_EQ(b.interferers[i].name, r.interferers[i].name);
            EXPECT_EQ(b.interferers[i].window, r.interferers[i].window);
            EXPECT_EQ(b.interferers[i].csAll.k, r.interferers[i].csAll.k); // bit for bit
            EXPECT_EQ(b.interferers[i].csAll.u, r.interferers[i].csAll.u);
            EXPECT_EQ(b.interferers[i].cs134.k, r.interferers[i].cs134.k);
            EXPECT_EQ(b.interferers[i].cs134.u, r.interferers[i].cs134.u);
        }
    }
}

// Each case edits the first occurrence of a fragment in the written JSON. Which field breaks
// therefore depends on the key order of interferenceReferenceJson. For example, the first "u":
// belongs to the K-40 reference's own_net_rate. A fragment that is not found fails the test and
// leaves the text unchanged.
TEST_F(InterferenceReferenceTest, CorruptOrIncompleteFilesAreRefusedWithTheReason)
{
    const std::string good = interferenceReferenceJson(made(true));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        const char* says;
    };
    // A negative rate is reported as the own_net_rate being missing. A number turned into a string
    // is reported as "missing or not a number". The window bounds -5 and 4000, and a Cs-All window
    // given three numbers, are all refused as not a window.
    const Case cases[] = {
        {"", "not JSON"},
        {good.substr(0, good.size() / 2), "not JSON"},
        {std::string("\x00\xff\x13garbage", 10), "not JSON"},
        {"[1, 2, 3]", "not an interference reference set"},
        {replaced("detkit interference reference", "something else"), "not an interference reference set"},
        {replaced("\"version\": 2", "\"version\": 3"), "another version"},
        {replaced("\"geometry\"", "\"geometri\""), "\"geometry\" is missing"},
        {replaced("\"name\": \"K-40\"", "\"name\": \"Th-232\""), "only K-40, U-series and Th-series"},
        {replaced("\"U-series\": {", "\"U-serie\": {"), "K-40 ratio into U-series"},
        {replaced("\"rate\": ", "\"rate\": -"), "\"own_net_rate\" is missing"},
        {replaced("\"name\": \"U-series\"", "\"name\": \"K-40\""), "K-40 twice"},
        {replaced("\"name\": \"K-40\"", "\"name\": \"U-series\""), "U-series twice"},
        {replaced("\"u\":", "\"uu\":"), "K-40 reference's \"own_net_rate\" is missing"},
        {replaced("\"Cs-134\": {", "\"Cs-134x\": {"), "K-40 ratio into Cs-134 is missing"},
        {replaced("\"k\":", "\"k\": \"x\", \"kk\":"), "is missing or not a number"},
        {replaced("1372", "-5"), "\"window\" is not a window"},
        {replaced("1513", "4000"), "\"window\" is not a window"},
        {replaced("\"Cs-All\": [", "\"Cs-All\": [9, "), "\"Cs-All\" is not a window"},
    };
    for (const Case& c : cases) {
        const std::string file = path("bad.json");
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.data(), static_cast<qint64>(c.text.size()));
        f.close();
        const ReferenceOutcome r = readInterferenceReference(file);
        EXPECT_FALSE(r.reference) << c.says;
        EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
        // Besides naming the cause, every reason must start with the file's own path.
        EXPECT_EQ(r.reason.rfind(file, 0), 0u) << r.reason; // names the file
    }
    // A set with only the U-series is no set: K-40 is required.
    const InterferenceReference withU = made(true);
    // Dropping the first interferer removes K-40 and leaves a set with the U-series alone.
    // parseInterferenceReference reads JSON text directly, with no file involved.
    InterferenceReference onlyU = withU;
    onlyU.interferers.erase(onlyU.interferers.begin());
    const ReferenceOutcome r = parseInterferenceReference(interferenceReferenceJson(onlyU));
    EXPECT_FALSE(r.reference);
    EXPECT_NE(r.reason.find("no K-40 ratios"), std::string::npos) << r.reason;
    EXPECT_NE(readInterferenceReference(path("missing.json")).reason.find("cannot be opened"), std::string::npos);
}

// A write into a folder that does not exist returns a non-empty message. The earlier file must
// still hold the text of made(false), which the test recomputes and so relies on made giving the
// same set each time.
TEST_F(InterferenceReferenceTest, AFailedWriteLeavesTheOldSetAndSaysWhy)
{
    const std::string file = path("set.json");
    ASSERT_EQ(writeInterferenceReference(file, made(false)), "");
    const std::string before = interferenceReferenceJson(made(false));
    EXPECT_NE(writeInterferenceReference(path("no/such/folder/set.json"), made(true)), "");
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), before);
}

// referenceSetPath maps each geometry to one file in the folder. Writing the same geometry again
// replaces that file, so after pop_back the Marinelli set holds one interferer. storedGeometries
// lists the names sorted. "../x" still resolves inside the folder.
TEST_F(InterferenceReferenceTest, OneStoredSetPerGeometry)
{
    InterferenceReference a = made(false);
    InterferenceReference b = made(true);
    a.geometry = "U8 100 mL";
    b.geometry = "Marinelli 1 L";
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(writeInterferenceReference(referenceSetPath(folder, a.geometry), a), "");
    ASSERT_EQ(writeInterferenceReference(referenceSetPath(folder, b.geometry), b), "");
    b.interferers.pop_back();
    ASSERT_EQ(writeInterferenceReference(referenceSetPath(folder, b.geometry), b), ""); // replaces its own
    EXPECT_EQ(storedGeometries(folder), (std::vector<std::string>{"Marinelli 1 L", "U8 100 mL"}));
    EXPECT_EQ(QFileInfo(QString::fromStdString(referenceSetPath(folder, "../x"))).absolutePath(), dir.path());
    EXPECT_EQ(readInterferenceReference(referenceSetPath(folder, "Marinelli 1 L")).reference->interferers.size(), 1u);
}

// Quality checks, one table: what the spectra and dates are, which warning.
TEST(QualityChecks, Warnings)
{
    // The table runs each sample through the checks with the same 1800 s background.
    const std::vector<std::int32_t> bg = spectrumLike(2048, 0.5, 0.0);
    // peak is where the potassium line is placed. The table shows that 1438 raises no drift
    // warning at +1 % and does raise one at ±3 %.
    const auto sampleWith = [](double potassiumAmount, double peak) {
        return plus(spectrumLike(2048, 1.0, 0.0), potassiumLike(2048, potassiumAmount, peak));
    };
    struct Case {
        const char* name;
        std::vector<std::int32_t> sample;
        std::string sampleDate, bgDate;
        bool referenceSet;
        int maxAge;
        std::vector<const char*> says; // one fragment per warning, in order
    };
    const Case cases[] = {
        {"nothing wrong", sampleWith(20, 1438), "2026-12-01", "2026-11-20", true, 30, {}},
        {"peak 1 % high", sampleWith(20, 1438 * 1.01), "2026-12-01", "2026-11-20", true, 30, {}},
        {"peak 3 % high", sampleWith(20, 1438 * 1.03), "2026-12-01", "2026-11-20", true, 30, {"Gain drift"}},
        {"peak 3 % low", sampleWith(20, 1438 * 0.97), "2026-12-01", "2026-11-20", true, 30, {"-3.0 %"}},
        {"no potassium: no centroid", sampleWith(0, 1300), "2026-12-01", "2026-11-20", false, 30, {}},
        {"background 41 days old", sampleWith(20, 1438), "2026-12-01", "2026-10-21", true, 30, {"41 days older"}},
        {"age check off", sampleWith(20, 1438), "2026-12-01", "2026-10-21", true, -1, {}},
        {"no dates", sampleWith(20, 1438), "", "", true, 30, {}},
        {"no reference, much potassium",
         sampleWith(20, 1438),
         "2026-12-01",
         "2026-11-20",
         false,
         30,
         {"No interference reference set"}},
        {"no reference, little potassium", sampleWith(0.5, 1438), "2026-12-01", "2026-11-20", false, 30, {}},
        {"all three",
         sampleWith(20, 1438 * 1.04),
         "2026-12-01",
         "2025-12-01",
         false,
         30,
         {"Gain drift", "365 days older", "No interference reference set"}},
    };
    // A maxAge of -1 switches the age check off. The dates give 2026-10-21 to 2026-12-01 = 10 + 30
    // + 1 = 41 days, and 2025-12-01 to 2026-12-01 = 365 days.
    for (const Case& c : cases) {
        QualitySettings q;
        q.maxBackgroundAgeDays = c.maxAge;
        const auto w = qualityWarnings({c.sample, 3600, c.sampleDate, bg, 1800, c.bgDate, c.referenceSet}, q);
        ASSERT_EQ(w.size(), c.says.size()) << c.name << ": " << (w.empty() ? "" : w[0]);
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NE(w[i].find(c.says[i]), std::string::npos) << c.name << ": " << w[i];
    }
    // The measured centroid of a line placed at 1450 must land within one channel of it.
    const auto centroid = k40PeakCentroid(sampleWith(20, 1450), 3600, bg, 1800);
    ASSERT_TRUE(centroid);
    EXPECT_NEAR(*centroid, 1450, 1.0);
}

// daysBetween is signed and counts leap days: 2024 gives 3 across February, 2026 gives 2. An
// impossible day, unpadded fields or an empty text give no value. acquisitionDateOf returns "" for
// a header with no date or with month 13.
TEST(QualityChecks, Dates)
{
    EXPECT_EQ(daysBetween("2026-02-27", "2026-03-01"), 2);
    EXPECT_EQ(daysBetween("2024-02-27", "2024-03-01"), 3);
    EXPECT_EQ(daysBetween("2026-03-01", "2026-02-27"), -2);
    EXPECT_FALSE(daysBetween("2026-02-30", "2026-03-01"));
    EXPECT_FALSE(daysBetween("2026-2-3", "2026-03-01"));
    EXPECT_FALSE(daysBetween("", "2026-03-01"));
    SpectrumHeader h;
    EXPECT_EQ(acquisitionDateOf(h), "");
    h.acqYear = 2026;
    h.acqMonth = 12;
    h.acqDay = 1;
    EXPECT_EQ(acquisitionDateOf(h), "2026-12-01");
    h.acqMonth = 13;
    EXPECT_EQ(acquisitionDateOf(h), "");
}

// Files written before the cross ratios (version 1) are still read: a set
// with K-40 alone strips exactly as before; one with two references has no
// cross ratios, which count as 0 and are named by a warning.
TEST(InterferenceReferenceVersion1, StillRead)
{
    // std::to_string prints six decimals, so 0.3224 is written as "0.322400". That text parses
    // back to the same double as the literal, which the exact check at 860 relies on.
    const auto interferer = [](const char* name, const char* window, double kAll, double k134) {
        return std::string("{\"name\": \"") + name + "\", \"window\": " + window +
               ", \"reference_file\": \"r.dat\", \"ratios\": {\"Cs-All\": {\"k\": " + std::to_string(kAll) +
               ", \"u\": 0.01}, \"Cs-134\": {\"k\": " + std::to_string(k134) + ", \"u\": 0.005}}}";
    };
    const auto file = [](const std::string& interferers) {
        return "{\"format\": \"detkit interference reference\", \"version\": 1, \"geometry\": \"U8\", "
               "\"reference_date\": \"2026-11-30\", \"background_date\": \"2026-11-28\", "
               "\"caesium_windows\": {\"Cs-All\": [544, 709], \"Cs-134\": [744, 841]}, \"interferers\": [" +
               interferers + "]}";
    };
    const std::string k40 = interferer("K-40", "[1372, 1513]", 0.3224, 0.2006);
    const std::string u = interferer("U-series", "[1690, 1785]", 1.9, 0.4);

    // With K-40 alone there are no cross ratios to lack, so crossRatiosMissing is false.
    const ReferenceOutcome kOnly = parseInterferenceReference(file(k40));
    ASSERT_TRUE(kOnly.reference) << kOnly.reason;
    EXPECT_EQ(kOnly.reference->version, 1);
    EXPECT_FALSE(crossRatiosMissing(*kOnly.reference));
    const std::vector<ReferenceRatios> one = strippingRatios(*kOnly.reference);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].caesium[0].k, 0.3224);
    EXPECT_EQ(one[0].ownRateUrel, 0.0); // unknown: the ratios taken as independent, as before

    // U-series listed first: K-40 still comes first.
    const ReferenceOutcome both = parseInterferenceReference(file(u + ", " + k40));
    ASSERT_TRUE(both.reference) << both.reason;
    EXPECT_EQ(both.reference->interferers[0].name, kK40Interferer);
    EXPECT_TRUE(crossRatiosMissing(*both.reference));
    const std::vector<ReferenceRatios> two = strippingRatios(*both.reference);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].into[1].k, 0.0);
    EXPECT_EQ(two[1].into[0].k, 0.0);

    // Version 1 allows only K-40 and the U-series, so a Th-series entry is refused, and the reason
    // points to version 2.
    const ReferenceOutcome thorium =
        parseInterferenceReference(file(k40 + ", " + interferer("Th-series", "[866, 985]", 2.2, 0.8)));
    EXPECT_FALSE(thorium.reference);
    EXPECT_NE(thorium.reason.find("from version 2"), std::string::npos) << thorium.reason;
}

// All three references are given. Each cross ratio must match the noiseless line's counts in the
// other window over its counts in its own, within 0.02 absolute.
TEST_F(InterferenceReferenceTest, ThoriumReferenceAndCrossRatiosRoundTrip)
{
    const std::vector<double> thoriumLine = [] {
        std::vector<double> c(2048);
        for (int i = 0; i < 2048; ++i)
            c[static_cast<std::size_t>(i)] = 300.0 * std::exp(-0.5 * std::pow((i - 925.0) / 25.0, 2)) +
                                             150.0 * std::exp(-0.5 * std::pow((i - 574.0) / 15.0, 2)) +
                                             80.0 * std::exp(-i / 900.0);
        return c;
    }();
    const std::vector<std::int32_t> thorium = plus(spectrumLike(2048, 1.0, 0.0), thoriumLine);
    const ReferenceOutcome r =
        makeInterferenceReference(view(kcl, 3600, "kcl.dat"), view(background, 1800, "bg.dat"),
                                  view(ore, 3600, "ore.dat"), "U8", view(thorium, 3600, "th.dat"));
    ASSERT_TRUE(r.reference) << r.reason;
    ASSERT_EQ(r.reference->interferers.size(), 3u);
    const InterfererRatios& th = r.reference->interferers[2];
    EXPECT_EQ(th.name, kThSeriesInterferer);
    EXPECT_EQ(th.window, kThSeriesWindow);
    // Cross ratio = net counts in the other window over those in its own.
    const double own = sumOver(thoriumLine, kThSeriesWindow);
    EXPECT_NEAR(th.cross.at(kK40Interferer).k, sumOver(thoriumLine, kK40Window) / own, 0.02);
    EXPECT_NEAR(th.csAll.k, sumOver(thoriumLine, kCsAllWindow) / own, 0.02);
    EXPECT_NEAR(r.reference->interferers[1].cross.at(kK40Interferer).k,
                sumOver(bismuth, kK40Window) / sumOver(bismuth, kUSeriesWindow), 0.02);
    // ownRate is the own-window net counts per second over the 3600 s reference, and must be
    // within 1 %.
    EXPECT_NEAR(th.ownRate->k, own / 3600, 0.01 * own / 3600);

    const std::string file = path("three.json");
    ASSERT_EQ(writeInterferenceReference(file, *r.reference), "");
    const ReferenceOutcome back = readInterferenceReference(file);
    ASSERT_TRUE(back.reference) << back.reason;
    EXPECT_EQ(back.reference->version, 2);
    EXPECT_FALSE(crossRatiosMissing(*back.reference));
    // Each of the three interferers carries cross ratios into the other two, and these must come
    // back bit for bit, together with each ownRate uncertainty.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.reference->interferers[i].cross.size(), 2u);
        for (const auto& [name, ratio] : r.reference->interferers[i].cross) {
            EXPECT_EQ(back.reference->interferers[i].cross.at(name).k, ratio.k); // bit for bit
            EXPECT_EQ(back.reference->interferers[i].cross.at(name).u, ratio.u);
        }
        EXPECT_EQ(back.reference->interferers[i].ownRate->u, r.reference->interferers[i].ownRate->u);
    }
    // The same material twice leaves the stripping without a solution.
    const ReferenceOutcome twice = makeInterferenceReference(view(kcl, 3600, "kcl.dat"), view(background, 1800),
                                                             view(kcl, 3600, "kcl2.dat"), "U8");
    EXPECT_FALSE(twice.reference);
}

// The Cs-134 plausibility check over dates and release ratios. Expected
// ratio R = R0 exp(-ln 2 t (1/2.065 - 1/30.05)), t in years of 365.25 days.
TEST(QualityChecks, Cs134Plausibility)
{
    // The limits are built from an interval. The activity is its midpoint and the uncertainty a
    // quarter of its width. Detection requires the lower end to be above 0, and only then is the
    // interval set. interval(-1, 1) gives activity 0, uncertainty 0.5, not detected.
    const auto interval = [](double low, double high) {
        CharacteristicLimits l;
        l.activity = (low + high) / 2;
        l.uncertainty = (high - low) / 4;
        l.detected = low > 0;
        if (l.detected)
            l.interval = std::array<double, 2>{low, high};
        return l;
    };
    const CharacteristicLimits notDetected = interval(-1, 1);
    // Worked example: 2011-03-11 to 2026-03-11 is 5479 days, about 15.0 years. The exponent is ln
    // 2 * 15.0 * (0.48426 - 0.03328) ≈ 4.689, so with R0 = 1 the expected ratio is about 0.0092.
    const auto expected = [](double days, double r0) {
        return r0 * std::exp(-std::log(2.0) * days / 365.25 * (1 / 2.065 - 1 / 30.05));
    };
    struct Case {
        const char* name;
        const char* release;
        double r0;
        const char* sampleDate;
        double days; // sample date - release, written out
        CharacteristicLimits cs134, cs137;
        bool warns;
    };
    const Case cases[] = {
        {"KCl in 2015 reads Cs-134", "2011-03-11", 1.0, "2015-06-01", 1543, interval(12, 29), interval(1, 9), true},
        {"fresh fallout, 2011", "2011-03-11", 1.0, "2011-06-01", 82, interval(40, 60), interval(45, 65), false},
        {"Chernobyl after a year, plausible", "1986-04-26", 0.5, "1987-04-26", 365, interval(30, 40), interval(90, 110),
         false},
        {"Chernobyl after a year, too much", "1986-04-26", 0.5, "1987-04-26", 365, interval(45, 55), interval(90, 110),
         true},
        {"Cs-137 not detected", "2011-03-11", 1.0, "2011-06-01", 82, interval(5, 9), notDetected, true},
        {"Cs-134 not detected", "2011-03-11", 1.0, "2026-12-01", 5744, notDetected, interval(1, 9), false},
        {"no sample date", "2011-03-11", 1.0, "", 0, interval(12, 29), interval(1, 9), false},
        {"sample before the release", "2011-03-11", 1.0, "2010-12-01", -100, interval(12, 29), interval(1, 9), false},
        {"Chernobyl seen in 2026", "1986-04-26", 0.5, "2026-12-01", 14829, interval(0.5, 1.5), interval(50, 70), true},
        {"2011 ratio 1 in 2026, just below", "2011-03-11", 1.0, "2026-03-11", 5479, interval(0.6, 1.5),
         interval(60, 70), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QualitySettings q;
        q.releaseDate = c.release;
        q.releaseRatio = c.r0;
        // Only with a sample date on or after the release do the day count and the expected ratio
        // exist. The ratio must match the formula to 1e-4 relative. With no date, or a sample
        // before the release, there is none.
        if (c.days >= 0 && *c.sampleDate) {
            ASSERT_EQ(daysBetween(c.release, c.sampleDate), static_cast<int>(c.days));
            const auto r = expectedCs134Ratio(c.release, c.r0, c.sampleDate);
            ASSERT_TRUE(r);
            EXPECT_NEAR(*r, expected(c.days, c.r0), 1e-4 * expected(c.days, c.r0));
        } else {
            EXPECT_FALSE(expectedCs134Ratio(c.release, c.r0, c.sampleDate));
        }
        const auto w = cs134PlausibilityWarning(c.cs134, c.cs137, c.sampleDate, q);
        ASSERT_EQ(w.has_value(), c.warns);
        if (w) {
            EXPECT_EQ(*w, std::string("Cs-134 above what decay since ") + c.release +
                              " allows: interference or gain drift likely");
        }
    }
    // A release needs a real calendar date and a ratio above 0. Both 0 and NaN are rejected as
    // ratios.
    EXPECT_FALSE(validRelease("2011-02-30", 1.0));
    EXPECT_FALSE(validRelease("2011-03-11", 0.0));
    EXPECT_FALSE(validRelease("2011-03-11", NAN));
    EXPECT_TRUE(validRelease("1986-04-26", 0.5));
}

} // namespace
} // namespace detkit
