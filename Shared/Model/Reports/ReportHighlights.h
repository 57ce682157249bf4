#pragma once
// The "At a Glance" figures of an AI-written report: at most five headline figures of the period
// (downloads, page conversion, new ratings, sales, net subscriptions, App Store sessions), each
// beside the same figure of the period before, with flags for periods that lacked data and a small
// trend across the period (one point per day, or per week in annual reports). The agent computes
// it and stores it in the report's Markdown as one fenced "orvenna-highlights" block right after
// the title line (markdownBlock); the application reads it back (ReportHighlightsMarkup) and draws
// it, and its digest text is what AI prompts and the portable Markdown see.
//
// JSON: the field names as keys, sorted, on one line. Required: "version", "currency",
// "priorLabel", "items"; an item's "metric", "partial" and "priorPartial"; a point's "day". The
// rest may be missing or null. An unknown enumeration text fails the whole value; a number that is
// not finite cannot be written. A plain value; pure; safe on any thread.
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

#include "Catalog/ReportCadence.h"
#include "platform/TextEnum.h"

namespace orv {

namespace json {
class Object;
}

struct ReportHighlights {
    class Metric : public TextEnum<Metric> {
    public:
        enum Value { downloads, pageCR, ratings, sales, subscriptions, appStoreSessions };
        static constexpr int count = appStoreSessions + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"downloads", u"pageCR", u"ratings", u"sales",
                                                            u"subscriptions", u"appStoreSessions");
        constexpr Metric() = default;
        constexpr Metric(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // "Downloads", "Page CR", "New Ratings", "Sales", "Net Subscriptions", "App Store Sessions".
        QString label() const;

    private:
        Value m_value = downloads;
    };

    class TrendInterval : public TextEnum<TrendInterval> {
    public:
        enum Value { daily, weekly };
        static constexpr int count = weekly + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"daily", u"weekly");
        constexpr TrendInterval() = default;
        constexpr TrendInterval(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value = daily;
    };

    struct TrendPoint {
        QString day;  // first day of the bucket
        std::optional<double> value;
        std::optional<QString> endDay;  // last day of a weekly bucket
        // An interpolated rating count; never written as false.
        std::optional<bool> estimated;

        bool operator==(const TrendPoint&) const = default;
        static TrendPoint fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    struct Item {
        Metric metric;
        std::optional<double> value;
        std::optional<double> prior;
        // Subscriptions: the active subscriptions on the period's latest reading.
        std::optional<double> subscriptionCount;
        bool partial = false;
        bool priorPartial = false;
        std::optional<QList<TrendPoint>> trend;
        std::optional<bool> trendIsRatingCount;
        std::optional<bool> trendIsSubscriptionCount;

        bool operator==(const Item&) const = default;

        // "—" for nothing; page CR "4.12%"; sales "-$3.50" in `currency`; the rest rounded and
        // grouped ("1,234").
        QString valueText(std::optional<double> number, const QString& currency) const;
        // "Incomplete data", "Comparison unavailable", "No prior readings", "No change", "↑ 12.2%",
        // "↓ 0.31 pp", "↑ Sales increased", "↑ 12".
        QString changeText() const;
        // "↑ 3", "↓ 3", "0" or "—".
        QString netSubscriptionsText() const;
        // Subscriptions only: the stated count, else the last trend value of a count trend.
        std::optional<double> activeSubscriptionCount() const;

        static Item fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    int version = 1;
    QString currency;
    QString priorLabel;
    std::optional<ReportCadence> cadence;
    std::optional<TrendInterval> trendInterval;
    QList<Item> items;

    bool operator==(const ReportHighlights&) const = default;

    // The Markdown section "## At a Glance" in prose.
    QString digestText() const;
    // "week", "month", "year" or "period".
    QString periodWord() const;
    // "Previous Week", "Previous Month", "Previous Year" or "Previous Period".
    QString priorPeriodTitle() const;

    // The report Markdown with every highlights block removed and this value's block inserted right
    // after the first line beginning with "# " (at the very start without one). A value that cannot
    // be written leaves the Markdown without a block.
    QString markdownBlock(const QString& markdown) const;
    // Group 1 is the body of a block.
    static const QRegularExpression& blockExpression();

    static ReportHighlights fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
