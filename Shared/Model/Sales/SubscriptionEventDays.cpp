/*
 * Flattens the event lists of many days into one event array, with a day table pointing into it
 * and each distinct text stored once. `of` appends a day's events between setting its `first` and
 * its `end`, so the ranges follow each other without gaps. `lowerBound` then finds a starting day
 * by binary search.
 */
#include "Model/Sales/SubscriptionEventDays.h"

#include <algorithm>

namespace orv {

namespace {

double figure(const SalesReportDay& day, DailyMetric metric) {
    const auto it = day.metrics.find(metric);
    return it == day.metrics.end() ? 0 : it->second;
}

}  // namespace

SubscriptionEventDays SubscriptionEventDays::of(const SalesMetricsFile::Days& days) {
    SubscriptionEventDays table;
    QHash<QString, std::uint32_t> indexes;
    // Gives a text its position in `texts`, appending it on first sight. The hash and the list
    // grow together, so the next free index is the list's size.
    const auto index = [&](const QString& text) {
        auto it = indexes.constFind(text);
        if (it == indexes.cend()) {
            // Copies of their own, apart from the decoded file's texts that are freed next.
            const QString copy(text.constData(), text.size());
            it = indexes.insert(copy, std::uint32_t(table.texts.size()));
            table.texts.append(copy);
        }
        return *it;
    };
    // Counts the events first so that the array is allocated once instead of growing through
    // copies.
    std::size_t count = 0;
    for (const auto& [date, record] : days)
        if (record.subscriptionEvents) count += std::size_t(record.subscriptionEvents->size());
    table.events.reserve(count);
    for (const auto& [date, record] : days) {
        if (!record.subscriptionEvents) continue;
        Day day = figures(date, record);
        // Days with 3, 0 and 2 events get the ranges [0, 3), [3, 3) and [3, 5).
        day.first = std::uint32_t(table.events.size());
        // Braced initialisers are evaluated left to right, so the same input numbers its texts in
        // the same order, which the comparison of two tables relies on.
        for (const SubscriptionEventCount& event : *record.subscriptionEvents)
            table.events.push_back({index(event.event), event.offerType ? index(*event.offerType) : noText,
                                    index(event.subscription), index(event.territory), event.count});
        day.end = std::uint32_t(table.events.size());
        table.days.push_back(std::move(day));
    }
    return table;
}

SubscriptionEventDays::Day SubscriptionEventDays::figures(const QString& date, const SalesReportDay& record) {
    Day day;
    day.date = QString(date.constData(), date.size());
    day.renewals = figure(record, DailyMetric::subscriptionRenewals);
    day.renewalsDue = figure(record, DailyMetric::subscriptionRenewalsDue);
    day.introOfferConversions = figure(record, DailyMetric::introOfferConversions);
    day.introOffersEnded = figure(record, DailyMetric::introOffersEnded);
    return day;
}

std::vector<SubscriptionEventDays::Day>::const_iterator SubscriptionEventDays::lowerBound(
    const QString& date) const {
    // Dates are compared as text, so `days` must be ascending in that order. When every day is
    // earlier, the result is `days.end()`.
    return std::lower_bound(days.begin(), days.end(), date,
                            [](const Day& day, const QString& value) { return day.date < value; });
}

}  // namespace orv
