// SPDX-License-Identifier: GPL-3.0-or-later
// The background's count rate per day: the K-40 and Cs-All windows' counts
// per second of real time, one mean per day of recording, with records that
// do not carry the figures left out of the mean rather than taken as zero.
#include <gtest/gtest.h>

#include <QDateTime>

#include "register/background_trend.h"

namespace detkit {
namespace {

// A local day's time, as recordedAt holds it (UTC); hours near noon keep the
// day the same whatever the test machine's time zone.
std::string at(const char* date, int hour)
{
    return QDateTime(QDate::fromString(date, Qt::ISODate), QTime(hour, 0), Qt::LocalTime)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// A result row's background figures as --analyze --json gives them; a
// negative value leaves the member out, as an older program wrote the row.
std::string row(const char* name, double counts, double seconds)
{
    std::string r = std::string(R"({"name": ")") + name + "\"";
    if (counts >= 0)
        r += ", \"background_counts\": " + std::to_string(counts);
    if (seconds >= 0)
        r += ", \"background_time_s\": " + std::to_string(seconds);
    return r + "}";
}

RegisterRecord record(std::string recordedAt, const std::string& rows)
{
    RegisterRecord r;
    r.recordedAt = std::move(recordedAt);
    r.analysis = R"({"rows": [)" + rows + "]}";
    return r;
}

struct TrendCase {
    const char* what;
    std::vector<RegisterRecord> records;
    std::vector<DailyBackgroundRate> days;
};

std::int64_t noon(const char* date)
{
    return QDateTime(QDate::fromString(date, Qt::ISODate), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

TEST(BackgroundTrend, OneMeanPerDayOfTheKnownRatesOldestFirst)
{
    const std::string cs137 = R"({"name": "Cs-137", "background_counts": null, "background_time_s": 3600})";
    const TrendCase cases[] = {
        {"several records on a day average; newest-first input comes out oldest first",
         {record(at("2026-11-04", 11), row("K-40", 7200, 3600) + "," + row("Cs-All", 1800, 3600)),
          record(at("2026-11-02", 13), row("K-40", 36000, 3600) + "," + row("Cs-All", 18000, 3600)),
          record(at("2026-11-02", 10), row("K-40", 72000, 7200) + "," + row("Cs-All", 21600, 7200) + "," + cs137)},
         {{"2026-11-02", noon("2026-11-02"), 10.0, 4.0, 2, 2}, {"2026-11-04", noon("2026-11-04"), 2.0, 0.5, 1, 1}}},
        {"a day with no records has no point, not a zero",
         {record(at("2026-11-01", 12), row("K-40", 3600, 3600) + "," + row("Cs-All", 360, 3600)),
          record(at("2026-11-03", 12), row("K-40", 7200, 3600) + "," + row("Cs-All", 720, 3600))},
         {{"2026-11-01", noon("2026-11-01"), 1.0, 0.1, 1, 1}, {"2026-11-03", noon("2026-11-03"), 2.0, 0.2, 1, 1}}},
        {"unknown figures stay out of the mean; a day of unknowns has none",
         {record(at("2026-11-05", 12), row("K-40", -1, -1) + "," + row("Cs-All", 3600, 3600)), // older row
          record(at("2026-11-05", 13), row("K-40", 7200, 3600) + "," + row("Cs-All", 10800, 3600)),
          record(at("2026-11-06", 12), row("K-40", 7200, 0)),                             // no real time
          record(at("2026-11-06", 13), R"({"name": "K-40", "background_counts": null})"), // null
          record(at("2026-11-06", 14), "")},                                              // no rows at all
         {{"2026-11-05", noon("2026-11-05"), 2.0, 2.0, 1, 2},
          {"2026-11-06", noon("2026-11-06"), std::nullopt, std::nullopt, 0, 0}}},
        {"a record whose time cannot be read is left out",
         {record("13.11.2026", row("K-40", 3600, 3600)), record(at("2026-11-07", 12), row("Cs-All", 7200, 3600))},
         {{"2026-11-07", noon("2026-11-07"), std::nullopt, 2.0, 0, 1}}},
        {"nothing recorded", {}, {}},
    };
    for (const TrendCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dailyBackgroundRates(c.records), c.days);
    }
}

TEST(BackgroundTrend, ARecordsRatesAreCountsPerSecondOfTheBackgroundsRealTime)
{
    const BackgroundRates r =
        backgroundRatesOf(record(at("2026-11-02", 12), row("K-40", 5000, 2000) + "," + row("Cs-All", 250, 2000)));
    ASSERT_TRUE(r.k40 && r.csAll);
    EXPECT_DOUBLE_EQ(*r.k40, 2.5);
    EXPECT_DOUBLE_EQ(*r.csAll, 0.125);
    // A damaged analysis is unknown, not zero.
    RegisterRecord garbled;
    garbled.analysis = "{\"rows\": [{\"name\": \"K-40\", \"background_counts\": \"many\"";
    EXPECT_FALSE(backgroundRatesOf(garbled).k40);
    EXPECT_FALSE(backgroundRatesOf(garbled).csAll);
}

} // namespace
} // namespace detkit
