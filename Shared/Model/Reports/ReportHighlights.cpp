/*
 * Writes a report's headline figures and their comparison with the prior period as text, and
 * embeds them as JSON in the report's Markdown. digestText builds one line per figure from the
 * Item methods, adds a trend line when some point has a value, and closes with notes on the terms
 * used. markdownBlock strips earlier blocks before inserting its own, so applying it again
 * replaces the figures. A missing figure stays an empty optional up to the formatting, where it
 * becomes a dash and so remains distinct from zero.
 */
#include "Model/Reports/ReportHighlights.h"

#include <QStringList>
#include <cmath>

#include "platform/JsonCoding.h"
#include "platform/JsonRecord.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// Shown for a missing value. The closing note in digestText spells out the same character itself,
// so a change here has to be made there too.
const QString kDash = QStringLiteral("\u2014");

// Rounded half away from zero, grouped, no fraction digits; never "-0".
QString wholeText(double value) {
    double rounded = std::round(value);
    // Drops the sign of a negative zero, as left by rounding -0.4.
    if (rounded == 0) rounded = 0;
    return formatNumber(rounded, 0);
}

// Zero would point down; changeText returns "No change" before it gets here with one.
QString arrow(double difference) {
    return difference > 0 ? QStringLiteral("\u2191") : QStringLiteral("\u2193");
}

// A missing flag counts as false.
bool isCountTrend(const ReportHighlights::Item& item) {
    return item.trendIsRatingCount.value_or(false) || item.trendIsSubscriptionCount.value_or(false);
}

// Writes one indented line of "label: value" pairs separated by semicolons. The trend is
// dereferenced unchecked, so the item must have one; digestText skips items without it.
QString trendLine(const ReportHighlights::Item& item, const ReportHighlights& highlights) {
    const QList<ReportHighlights::TrendPoint>& trend = *item.trend;
    const bool counts = isCountTrend(item);
    QStringList points;
    for (const ReportHighlights::TrendPoint& point : trend) {
        QString label;
        // A count trend labels a bucket with its last day alone, while other readings show the
        // range from first to last day. Without an end day both use the single day.
        if (counts)
            label = point.endDay.value_or(point.day);
        else
            label = point.endDay ? point.day + QStringLiteral("\u2013") + *point.endDay : point.day;
        QString value;
        // Estimated points keep decimals instead of being rounded to whole numbers: 12.346 reads
        // 12.35 in a count trend and 12.3 in another. The value is tested first, so an estimated
        // point without one falls through to the dash.
        if (point.value && point.estimated.value_or(false))
            value = qsw::cFormatted(counts ? "%.2f" : "%.3g", *point.value) + QStringLiteral(" (estimated)");
        else if (!point.value)
            value = kDash;
        else if (item.metric == ReportHighlights::Metric::pageCR ||
                 item.metric == ReportHighlights::Metric::sales)
            value = item.valueText(point.value, highlights.currency);
        else
            value = wholeText(*point.value);
        points.append(label + QStringLiteral(": ") + value);
    }
    // A missing interval reads as daily.
    const bool weekly =
        highlights.trendInterval && *highlights.trendInterval == ReportHighlights::TrendInterval::weekly;
    // The rating flag wins if both flags are set.
    const QString kind = item.trendIsRatingCount.value_or(false) ? QStringLiteral("rating counts")
                         : item.trendIsSubscriptionCount.value_or(false)
                             ? QStringLiteral("active subscription counts")
                             : QStringLiteral("readings");
    return QStringLiteral("  ") + (weekly ? QStringLiteral("Weekly") : QStringLiteral("Daily")) + u' ' +
           kind + QStringLiteral(": ") + points.join(QStringLiteral("; ")) + u'.';
}

// The one field list behind both Item::fromJson and Item::toJson, so reading and writing cannot
// drift apart. The keys are part of the stored report format; renaming one changes how existing
// blocks are read.
constexpr json::RecordCodec itemCodec{
    json::field("metric", &ReportHighlights::Item::metric),
    json::field("value", &ReportHighlights::Item::value),
    json::field("prior", &ReportHighlights::Item::prior),
    json::field("subscriptionCount", &ReportHighlights::Item::subscriptionCount),
    json::field("partial", &ReportHighlights::Item::partial),
    json::field("priorPartial", &ReportHighlights::Item::priorPartial),
    json::field("trend", &ReportHighlights::Item::trend),
    json::field("trendIsRatingCount", &ReportHighlights::Item::trendIsRatingCount),
    json::field("trendIsSubscriptionCount", &ReportHighlights::Item::trendIsSubscriptionCount)};

}  // namespace

QString ReportHighlights::Metric::label() const {
    switch (Value(*this)) {
        case downloads:
            return QStringLiteral("Downloads");
        case pageCR:
            return QStringLiteral("Page CR");
        case ratings:
            return QStringLiteral("New Ratings");
        case sales:
            return QStringLiteral("Sales");
        case subscriptions:
            return QStringLiteral("Net Subscriptions");
        case appStoreSessions:
            return QStringLiteral("App Store Sessions");
    }
    return QString();
}

// The number is passed in rather than taken from the item, so the same formatting serves the
// current, prior and trend figures. Only the metric comes from the item.
QString ReportHighlights::Item::valueText(std::optional<double> number, const QString& currency) const {
    if (!number) return kDash;
    switch (Metric::Value(metric)) {
        case Metric::pageCR:
            // Page CR is held as a fraction: 0.0412 gives 4.12%.
            return qsw::cFormatted("%.2f%%", *number * 100);
        case Metric::sales:
            return (*number < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
                   formatNumber(std::fabs(*number), 2);
        default:
            return wholeText(*number);
    }
}

// The order of the checks matters: incomplete periods are reported before missing values, and both
// values are known to exist by the time they are subtracted.
QString ReportHighlights::Item::changeText() const {
    if (partial || priorPartial) return QStringLiteral("Incomplete data");
    if (!value) return QStringLiteral("Comparison unavailable");
    if (!prior) return QStringLiteral("No prior readings");
    const double d = *value - *prior;
    // Half of the last digit shown for page CR: a difference of 0.00005 is 0.005 pp, and anything
    // smaller would print as 0.00 pp beside an arrow. The same limit applies to the other metrics.
    if (std::fabs(d) < 0.00005) return QStringLiteral("No change");
    // Page CR changes are given in percentage points, not relative to the prior value: 0.0412
    // after 0.0381 gives an up arrow and 0.31 pp.
    if (metric == Metric::pageCR) return arrow(d) + qsw::cFormatted(" %.2f pp", std::fabs(d) * 100);
    // A percentage needs a positive base: a prior of zero would divide by zero, and a negative one
    // would print a negative percentage. Sales then get words only, and other metrics the absolute
    // difference, so -4 followed by 8 gives an up arrow and 12.
    if (*prior <= 0) {
        if (metric == Metric::sales)
            return d > 0 ? QStringLiteral("\u2191 Sales increased")
                         : QStringLiteral("\u2193 Sales decreased");
        return arrow(d) + u' ' + wholeText(std::fabs(d));
    }
    // The arrow carries the direction, so the percentage is unsigned: 250 after 200 gives 25.0%.
    return arrow(d) + qsw::cFormatted(" %.1f%%", std::fabs(d) / *prior * 100);
}

// The arrow replaces the sign, and an exact zero gets no arrow.
QString ReportHighlights::Item::netSubscriptionsText() const {
    if (!value) return kDash;
    const QString magnitude = wholeText(std::fabs(*value));
    if (*value > 0) return QStringLiteral("\u2191 ") + magnitude;
    if (*value < 0) return QStringLiteral("\u2193 ") + magnitude;
    return magnitude;
}

std::optional<double> ReportHighlights::Item::activeSubscriptionCount() const {
    if (metric != Metric::subscriptions) return std::nullopt;
    if (subscriptionCount) return subscriptionCount;
    // Only the last point is looked at; if it has no value the result is nothing, even when
    // earlier points have one.
    if (trendIsSubscriptionCount.value_or(false) && trend && !trend->isEmpty()) return trend->last().value;
    return std::nullopt;
}

QString ReportHighlights::periodWord() const {
    if (!cadence) return QStringLiteral("period");
    switch (ReportCadence::Value(*cadence)) {
        case ReportCadence::weekly:
            return QStringLiteral("week");
        case ReportCadence::monthly:
            return QStringLiteral("month");
        case ReportCadence::annual:
            return QStringLiteral("year");
    }
    return QStringLiteral("period");
}

QString ReportHighlights::priorPeriodTitle() const {
    QString word = periodWord();
    // Needs a non-empty word, which periodWord returns on all its paths.
    word[0] = word[0].toUpper();
    return QStringLiteral("Previous ") + word;
}

QString ReportHighlights::digestText() const {
    // Lowercased for use inside sentences: "Previous Week" becomes "previous week".
    const QString prior = priorPeriodTitle().toLower();
    QStringList lines = {QStringLiteral("## At a Glance"), QString(),
                         QStringLiteral("Compared with the ") + prior + QStringLiteral(" (") + priorLabel +
                             QStringLiteral(")."),
                         QString()};
    // These flags are gathered while the items are written, so the notes at the end explain only
    // what the report contains.
    bool estimated = false;
    bool hasRatings = false;
    bool hasSubscriptions = false;
    bool hasSessions = false;
    for (const Item& item : items) {
        hasRatings = hasRatings || item.metric == Metric::ratings;
        hasSubscriptions = hasSubscriptions || item.metric == Metric::subscriptions;
        hasSessions = hasSessions || item.metric == Metric::appStoreSessions;
        // Net subscriptions are themselves a change, so this line gives the active count instead
        // of a comparison with the prior period.
        if (item.metric == Metric::subscriptions) {
            const std::optional<double> count = item.activeSubscriptionCount();
            lines.append(QStringLiteral("- **Net Subscriptions: ") + item.netSubscriptionsText() +
                         QStringLiteral("** \u2014 ") +
                         (count ? wholeText(*count) + QStringLiteral(" active subscriptions")
                                : QStringLiteral("Active subscription count unavailable")) +
                         u'.');
        } else {
            // With 1,200 downloads after 1,000 in a weekly report this reads "Downloads: 1,200" in
            // bold, then a dash, an up arrow with 20.0%, and "previous week 1,000".
            lines.append(QStringLiteral("- **") + item.metric.label() + QStringLiteral(": ") +
                         item.valueText(item.value, currency) + QStringLiteral("**") +
                         (item.partial ? QStringLiteral(" (partial)") : QString()) +
                         QStringLiteral(" \u2014 ") + item.changeText() + QStringLiteral("; ") + prior +
                         u' ' + item.valueText(item.prior, currency) +
                         (item.priorPartial ? QStringLiteral(" (partial)") : QString()) + u'.');
        }
        if (!item.trend) continue;
        bool anyValue = false;
        // Runs through all points without stopping early, because an estimated one may come after
        // the first value. A trend with no values at all gets no line.
        for (const TrendPoint& point : *item.trend) {
            anyValue = anyValue || point.value.has_value();
            estimated = estimated || point.estimated.value_or(false);
        }
        if (anyValue) lines.append(trendLine(item, *this));
    }
    lines.append(QString());
    lines.append(
        QStringLiteral("Page CR: downloads \u00f7 unique page views.") +
        (hasRatings ? QStringLiteral(" New Ratings: change between available readings.") : QString()) +
        QStringLiteral(" \u2014 means unavailable, not zero."));
    if (!items.isEmpty()) {
        if (estimated)
            lines.append(QStringLiteral(
                "Dotted rating lines fill gaps between recorded counts; days without a recorded count on "
                "both sides stay unavailable."));
        if (hasSubscriptions)
            lines.append(QStringLiteral(
                "Net Subscriptions: net change in active subscriptions between available readings, "
                "including cancellations; not new subscription starts."));
        if (hasSessions)
            lines.append(QStringLiteral(
                "App Store Sessions: Apple's count of how many times the app was used, covering only "
                "customers who agreed to share diagnostics and usage data."));
    }
    return lines.join(u'\n');
}

// The body is matched lazily and ends at the first closing fence. A greedy match would run to the
// last fence, and markdownBlock would then delete the text between two blocks.
const QRegularExpression& ReportHighlights::blockExpression() {
    // (*ANYCRLF) lets "$" stand before a CR LF line end as before a lone LF.
    static const QRegularExpression pattern(
        QStringLiteral("(*ANYCRLF)^[ \\t]*```orvenna-highlights[ \\t]*\\r?\\n(.*?)\\r?\\n[ \\t]*```[ \\t]*$"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption);
    return pattern;
}

QString ReportHighlights::markdownBlock(const QString& markdown) const {
    QString stripped = markdown;
    // Done before encoding, so that even when encoding fails the returned text no longer holds
    // outdated figures.
    stripped.remove(blockExpression());
    QByteArray encoded;
    try {
        encoded = json::writeDocument(toJson(), false);
    } catch (const Error&) {
        return stripped;
    }
    QStringList lines = stripped.split(u'\n');
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The blank after the sign keeps "## " headings from being taken for the title.
        if (lines[i].startsWith(QStringLiteral("# "))) {
            at = i + 1;
            break;
        }
    }
    // Inserted as one list entry that holds several lines. Its own line breaks, together with
    // those of the join, put the fences on lines of their own, as blockExpression requires, with a
    // blank line on either side when text surrounds the block.
    lines.insert(at, QStringLiteral("\n```orvenna-highlights\n") + QString::fromUtf8(encoded) +
                         QStringLiteral("\n```\n"));
    return lines.join(u'\n');
}

ReportHighlights::TrendPoint ReportHighlights::TrendPoint::fromJson(const json::Object& object) {
    // Filled by position, so the order must follow the members of TrendPoint.
    return {object.get<QString>("day"), object.getOptional<double>("value"),
            object.getOptional<QString>("endDay"), object.getOptional<bool>("estimated")};
}

QJsonObject ReportHighlights::TrendPoint::toJson() const {
    return json::ObjectBuilder()
        .set("day", day)
        .set("value", value)
        .set("endDay", endDay)
        .set("estimated", estimated);
}

ReportHighlights::Item ReportHighlights::Item::fromJson(const json::Object& object) {
    return itemCodec.decode(object);
}

QJsonObject ReportHighlights::Item::toJson() const {
    return itemCodec.encode(*this);
}

ReportHighlights ReportHighlights::fromJson(const json::Object& object) {
    ReportHighlights highlights;
    // Taken as stored, without a check; code that depends on a certain version has to test it.
    highlights.version = object.get<int>("version");
    highlights.currency = object.get<QString>("currency");
    highlights.priorLabel = object.get<QString>("priorLabel");
    highlights.cadence = object.getOptional<ReportCadence>("cadence");
    highlights.trendInterval = object.getOptional<TrendInterval>("trendInterval");
    highlights.items = object.get<QList<Item>>("items");
    return highlights;
}

QJsonObject ReportHighlights::toJson() const {
    return json::ObjectBuilder()
        .set("version", version)
        .set("currency", currency)
        .set("priorLabel", priorLabel)
        .set("cadence", cadence)
        .set("trendInterval", trendInterval)
        .set("items", items);
}

}  // namespace orv
