// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/background_trend.h"

#include <cmath>
#include <map>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace detkit {

namespace {

// Counts over real time from a result row; null, missing or a time not above
// 0 (a row written before the figures were kept) stays unknown.
std::optional<double> rateOf(const QJsonObject& row)
{
    const QJsonValue counts = row.value("background_counts");
    const QJsonValue time = row.value("background_time_s");
    // isDouble is false for null and missing values alike.
    if (!counts.isDouble() || !time.isDouble())
        return std::nullopt;
    const double rate = counts.toDouble() / time.toDouble();
    // The negated comparisons also reject NaN; a zero time gives an infinite or NaN rate, and
    // negative counts are refused.
    if (!(time.toDouble() > 0) || !(counts.toDouble() >= 0) || !std::isfinite(rate))
        return std::nullopt;
    return rate;
}

// Sums only known values, so n is the count that the mean divides by, not the number of records.
struct Sum {
    double total = 0;
    int n = 0;
    void add(const std::optional<double>& v)
    {
        if (v) {
            total += *v;
            ++n;
        }
    }
    // The mean is unknown when no value was known.
    std::optional<double> mean() const { return n > 0 ? std::optional(total / n) : std::nullopt; }
};

} // namespace

BackgroundRates backgroundRatesOf(const RegisterRecord& r)
{
    BackgroundRates rates;
    // The uncorrected rows: the background is the measured one either way.
    const QJsonObject analysis = QJsonDocument::fromJson(QByteArray::fromStdString(r.analysis)).object();
    for (const QJsonValue& v : analysis.value("rows").toArray()) {
        const QJsonObject row = v.toObject();
        const QString name = row.value("name").toString();
        // If a name appears twice, the later row wins.
        if (name == "K-40")
            rates.k40 = rateOf(row);
        else if (name == "Cs-All")
            rates.csAll = rateOf(row);
    }
    return rates;
}

std::vector<DailyBackgroundRate> dailyBackgroundRates(const std::vector<RegisterRecord>& records)
{
    // std::map keeps QDate keys in ascending order, which gives the output its oldest-first order.
    std::map<QDate, std::pair<Sum, Sum>> days; // ordered: oldest first
    for (const RegisterRecord& r : records) {
        const QDateTime at = QDateTime::fromString(QString::fromStdString(r.recordedAt), Qt::ISODateWithMs);
        // A time that fails to parse as ISO with milliseconds drops the record.
        if (!at.isValid())
            continue;
        const BackgroundRates rates = backgroundRatesOf(r);
        // Grouping uses the local date, so a UTC time late in the evening can fall on the next
        // local day; indexing creates the day even when both rates are unknown, leaving it with
        // zero counts.
        auto& [k40, csAll] = days[at.toLocalTime().date()];
        k40.add(rates.k40);
        csAll.add(rates.csAll);
    }
    std::vector<DailyBackgroundRate> out;
    for (const auto& [date, sums] : days)
        out.push_back({date.toString(Qt::ISODate).toStdString(),
                       QDateTime(date, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch(), sums.first.mean(),
                       sums.second.mean(), sums.first.n, sums.second.n});
    return out;
}

} // namespace detkit
