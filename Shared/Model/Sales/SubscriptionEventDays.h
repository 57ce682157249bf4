#pragma once
// The subscription events of an app's sales days, in a compact form for a reader that keeps years of
// them (the MCP server): every day that records its events, ascending, with the four figures the
// subscription rates are made of, and its event counts with their texts stored once. Years of an
// app's days carry over a hundred thousand event counts. A plain value; any thread.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <vector>

#include "Model/Sales/SalesMetricsFile.h"

namespace orv {

struct SubscriptionEventDays {
    static constexpr std::uint32_t noText = std::numeric_limits<std::uint32_t>::max();

    // Texts are indexes into `texts`; an event without an offer type has `noText`.
    struct Event {
        std::uint32_t event = 0;
        std::uint32_t offerType = noText;
        std::uint32_t subscription = 0;
        std::uint32_t territory = 0;
        double count = 0;
        bool operator==(const Event&) const = default;
    };
    struct Day {
        QString date;
        // The day's figures (0 when it has none).
        double renewals = 0;
        double renewalsDue = 0;
        double introOfferConversions = 0;
        double introOffersEnded = 0;
        // Its events: events[first, end).
        std::uint32_t first = 0;
        std::uint32_t end = 0;
        bool operator==(const Day&) const = default;
    };

    std::vector<Day> days;
    std::vector<Event> events;
    QStringList texts;

    bool operator==(const SubscriptionEventDays&) const = default;

    // The days of `days` whose events are recorded (an empty list counts).
    static SubscriptionEventDays of(const SalesMetricsFile::Days& days);
    // A day's entry with its figures (a copy of the date of its own), its events not yet set.
    static Day figures(const QString& date, const SalesReportDay& record);
    // The first day at or after `date`.
    std::vector<Day>::const_iterator lowerBound(const QString& date) const;
};

}  // namespace orv
