// SPDX-License-Identifier: GPL-3.0-or-later
// The register window's filter fields: what each typing gives the store, and
// which are refused with a message.
#include <gtest/gtest.h>

#include <QDateTime>

#include "register/register_view.h"

namespace detkit {
namespace {

// One typing of the filter fields with either the bounds passed on or the exact refusal message.
struct FilterCase {
    RegisterFilterInput input;
    bool accepted;
    std::string from, to; // the bounds handed on when accepted
    std::string error;    // the message when refused
};

TEST(RegisterFilterInput, DatesAreCheckedAndTheRestHandedOnAsTyped)
{
    // Dates need four-digit years and two-digit months and days and must exist on the calendar, so
    // February 29 passes only in a leap year; surrounding whitespace is trimmed, and To before
    // From is refused naming both dates.
    const FilterCase cases[] = {
        {{}, true, "", "", ""},
        {{"2026-12-01", "2026-12-13"}, true, "2026-12-01", "2026-12-13", ""},
        {{" 2026-12-01 ", "\t2026-12-01"}, true, "2026-12-01", "2026-12-01", ""},
        {{"", "2024-02-29"}, true, "", "2024-02-29", ""},
        {{"2026-02-29"}, false, "", "", "From: '2026-02-29' is not a date (YYYY-MM-DD)"},
        {{"", "2026-13-01"}, false, "", "", "To: '2026-13-01' is not a date (YYYY-MM-DD)"},
        {{"2026-1-5"}, false, "", "", "From: '2026-1-5' is not a date (YYYY-MM-DD)"},
        {{"13.12.2026"}, false, "", "", "From: '13.12.2026' is not a date (YYYY-MM-DD)"},
        {{"2026-12-1x"}, false, "", "", "From: '2026-12-1x' is not a date (YYYY-MM-DD)"},
        {{"+026-12-01"}, false, "", "", "From: '+026-12-01' is not a date (YYYY-MM-DD)"},
        {{"yesterday"}, false, "", "", "From: 'yesterday' is not a date (YYYY-MM-DD)"},
        {{"2026-12-13", "2026-12-01"}, false, "", "", "To: 2026-12-01 is before 2026-12-13"},
    };
    for (const FilterCase& c : cases) {
        const RegisterFilterParse p = parseRegisterFilter(c.input);
        SCOPED_TRACE(c.input.from + " | " + c.input.to);
        // ASSERT ends the case at the first wrong acceptance, so p.filter is never read when it is
        // absent.
        ASSERT_EQ(p.filter.has_value(), c.accepted) << p.error;
        EXPECT_EQ(p.error, c.error);
        if (c.accepted) {
            EXPECT_EQ(p.filter->fromDate, c.from);
            EXPECT_EQ(p.filter->toDate, c.to);
        }
    }
}

TEST(RegisterFilterInput, SampleVerdictAndDetectorGoOnExactlyAsTyped)
{
    // The fields are from, to, sample, verdict and detector; spaces and quotes are passed on
    // unchanged, and samplePrefix and limit keep their defaults.
    const RegisterFilterParse p = parseRegisterFilter({"", "", " S-04'; DROP--", "above limit", "SN 0042 "});
    ASSERT_TRUE(p.filter);
    EXPECT_EQ(p.filter->sampleText, " S-04'; DROP--");
    EXPECT_EQ(p.filter->verdict, "above limit");
    EXPECT_EQ(p.filter->detector, "SN 0042 ");
    EXPECT_TRUE(p.filter->samplePrefix.empty());
    EXPECT_EQ(p.filter->limit, 0);
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

// Only sampleId, recordedAt and the analysis JSON are set; rows is pasted as the text of the
// "rows" array.
RegisterRecord withCs137(const char* sample, const char* recordedAt, const char* rows)
{
    RegisterRecord r;
    r.sampleId = sample;
    r.recordedAt = recordedAt;
    r.analysis = std::string(R"({"rows": [)") + rows + "]}";
    return r;
}

// activitySeries turns the store's newest-first list oldest first and takes low and high from the
// row's interval.
TEST(RegisterActivitySeries, OldestFirstWithItsIntervalSkippingWhatCannotBePlaced)
{
    const char* cs137 = R"({"name": "Cs-137", "activity": 8.25, "uncertainty": 1.5, "decision_threshold": 2.5,)"
                        R"( "detection_limit": null, "interval": [5.3, 11.2], "detected": true})";
    const char* negative = R"({"name": "Cs-137", "activity": -1.5, "uncertainty": 2, "decision_threshold": 2.5,)"
                           R"( "detection_limit": 4, "interval": [0, 2.4], "detected": false})";
    const char* k40Only = R"({"name": "K-40", "activity": 95, "uncertainty": 9, "decision_threshold": 20,)"
                          R"( "detection_limit": 41, "interval": [76, 114], "detected": true})";
    // Newest first, as the store lists them.
    const std::vector<RegisterRecord> records = {
        withCs137("S-3", "2026-12-13T06:00:00.000Z", negative),
        withCs137("S-k", "2026-12-12T06:00:00.000Z", k40Only),
        withCs137("S-bad", "13.12.2026", cs137),
        withCs137("S-1", "2026-12-01T06:00:00.000Z", cs137),
    };
    // Of four records, S-k has no Cs-137 row and S-bad's time does not parse, leaving S-1 and then
    // S-3.
    const std::vector<ActivityPoint> points = activitySeries(records, "Cs-137");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].sampleId, "S-1");
    // utcMs is recordedAt read as UTC, in milliseconds since the epoch.
    EXPECT_EQ(points[0].utcMs, QDateTime(QDate(2026, 12, 1), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(points[0].activity, 8.25);
    EXPECT_EQ(points[0].low, 5.3);
    EXPECT_EQ(points[0].high, 11.2);
    EXPECT_EQ(points[1].sampleId, "S-3");
    EXPECT_EQ(points[1].activity, -1.5); // a negative estimate is shown as it is
    EXPECT_EQ(points[1].high, 2.4);
    // An empty list gives an empty series.
    EXPECT_TRUE(activitySeries({}, "Cs-137").empty());
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

// A record's details read as the analysis printed them: two decimals, large
// and small figures alike, never "9.3e+02" for 930.
TEST(RegisterRecordText, FiguresInFixedPointWithTwoDecimals)
{
    // Large and small figures are both printed to two decimals: 12345.678 becomes 12345.68,
    // 2469.126 becomes 2469.13, 0.004 becomes 0.00.
    RegisterRecord r;
    r.analysis =
        R"({"rows": [{"name": "Cs-137", "activity": 12345.678, "uncertainty": 930.4, "decision_threshold": 1234.5,)"
        R"( "detection_limit": 2469.126, "interval": [10000.1, 14000.2], "detected": true},)"
        R"({"name": "K-40", "activity": 0.0312, "uncertainty": 0.004, "decision_threshold": 0.01,)"
        R"( "detection_limit": null, "interval": [], "detected": false}]})";
    const std::string text = registerRecordText(r);
    // The nuclide name is padded to eight characters: "Cs-137" takes two spaces and "K-40" four.
    EXPECT_NE(text.find("  Cs-137  12345.68 +/- 930.40  y* 1234.50  y# 2469.13  interval 10000.10 to 14000.20  "
                        "detected\n"),
              std::string::npos)
        << text;
    // A null detection limit prints "-", an empty interval prints 0.00 to 0.00, and false prints
    // "not detected".
    EXPECT_NE(text.find("  K-40    0.03 +/- 0.00  y* 0.01  y# -  interval 0.00 to 0.00  not detected\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("e+"), std::string::npos) << text;
    const std::vector<ResultFigures> rows = resultFigures(r);
    ASSERT_EQ(rows.size(), 2u);
    // figureWithUncertainty joins activity and uncertainty with the given separator, here the
    // plus-minus sign, in the same two-decimal form.
    EXPECT_EQ(figureWithUncertainty(rows[0], "\u00b1"), "12345.68 \u00b1 930.40");
}

} // namespace
} // namespace detkit
