/*
 * Computes the card grid and the wording of a report's highlights from plain inputs, keeping no
 * state. The grid starts from the column count, which decides how items are cut into rows and is
 * meant to be passed on to the card width. The text functions mostly branch on whether an item is
 * about subscriptions, whose card shows net and active counts in place of a value and its change.
 * The check for an empty trend builds a ReportHighlightPlot, so it agrees with what that plot can
 * draw.
 */
#include "app/Models/Reports/ReportHighlightsLayout.h"

#include <algorithm>
#include <cmath>

#include "app/Models/Reports/ReportHighlightPlot.h"

namespace orv {

int ReportHighlightsLayout::columnCount(double width, qsizetype itemCount) {
    // A row of n cards has n - 1 spacings, so one spacing is added to the width before dividing by
    // card plus spacing. A width of 1000 gives 1012 / 192, so 5 columns, and cards stay at least
    // 180 wide, or 140 when narrow, unless the width is too small for one.
    int columns = int(std::floor((width + cardSpacing) / (isNarrow(width) ? 152.0 : 192.0)));
    if (isNarrow(width)) columns = std::min(columns, 3);
    columns = std::min<qsizetype>(columns, itemCount);
    // An empty item list or a tiny width would give 0 here, but rows() steps by this number and
    // cardWidth() divides by it.
    return std::max(1, columns);
}

QList<QList<ReportHighlights::Item>> ReportHighlightsLayout::rows(const QList<ReportHighlights::Item>& items,
                                                                  double width) {
    const int columns = columnCount(width, items.size());
    QList<QList<ReportHighlights::Item>> rows;
    // The last row may be shorter, as mid() stops at the end of the list: 7 items in 3 columns
    // make rows of 3, 3 and 1.
    for (qsizetype i = 0; i < items.size(); i += columns) rows.append(items.mid(i, columns));
    return rows;
}

double ReportHighlightsLayout::cardWidth(double width, int columns) {
    columns = std::max(1, columns);
    // The spacings between the cards are taken off first: 3 columns in 624 leave 600, so 200 for a
    // card.
    return (width - cardSpacing * (columns - 1)) / columns;
}

std::pair<QString, std::optional<QString>> ReportHighlightsLayout::splitAppTitle(const QString& appName) {
    const QString name = appName.trimmed();
    qsizetype best = -1;
    qsizetype length = 0;
    for (const QString& separator :
         {QStringLiteral(":"), QStringLiteral(" - "), QStringLiteral("\u2013"), QStringLiteral("\u2014")}) {
        const qsizetype at = name.indexOf(separator);
        // Position decides, not the order of the separators in the list: "Foo - Bar: Baz" splits
        // at " - ", although ":" is tried first.
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            length = separator.size();
        }
    }
    if (best < 0) return {name, std::nullopt};
    const QString title = name.left(best).trimmed();
    const QString tagline = name.mid(best + length).trimmed();
    // No later separator is tried when a side is empty, so ": Foo - Bar" comes back whole.
    if (title.isEmpty() || tagline.isEmpty()) return {name, std::nullopt};
    return {title, tagline};
}

std::pair<QString, std::optional<QString>> ReportHighlightsLayout::splitSubtitle(const QString& subtitle) {
    const qsizetype comma = subtitle.indexOf(u',');
    if (comma < 0) return {subtitle.toUpper(), std::nullopt};
    // Further commas stay in the second part. A subtitle ending in a comma gives an empty second
    // part, not a missing one.
    return {subtitle.left(comma).toUpper(), subtitle.mid(comma + 1).trimmed()};
}

QString ReportHighlightsLayout::description(const ReportHighlights& highlights) {
    return QStringLiteral("Key metrics for this ") + highlights.periodWord() +
           QStringLiteral(", with changes from the ") + highlights.priorPeriodTitle().toLower() + u'.';
}

ReportHighlightsLayout::Tone ReportHighlightsLayout::changeTone(const ReportHighlights::Item& item) {
    // A partial period on either side makes the difference misleading, so the tone stays neutral,
    // as it does when a value is missing.
    if (!item.value || !item.prior || item.partial || item.priorPartial) return Tone::secondary;
    const double d = *item.value - *item.prior;
    if (d > 0) return Tone::positive;
    if (d < 0) return Tone::negative;
    return Tone::secondary;
}

QString ReportHighlightsLayout::valueText(const ReportHighlights::Item& item, const QString& currency) {
    if (item.metric == ReportHighlights::Metric::subscriptions) return item.netSubscriptionsText();
    return item.valueText(item.value, currency);
}

QString ReportHighlightsLayout::changeLine(const ReportHighlights::Item& item, const QString& currency) {
    if (item.metric == ReportHighlights::Metric::subscriptions)
        return item.valueText(item.activeSubscriptionCount(), currency);
    return item.changeText();
}

QString ReportHighlightsLayout::changeLineAccessibleName(const ReportHighlights::Item& item,
                                                         const QString& currency) {
    // The visible line for subscriptions is a bare count or a dash, which says little when read
    // aloud, so the words are added here.
    if (item.metric != ReportHighlights::Metric::subscriptions) return item.changeText();
    const std::optional<double> count = item.activeSubscriptionCount();
    if (!count) return QStringLiteral("Active subscription count unavailable");
    return item.valueText(count, currency) + QStringLiteral(" active subscriptions");
}

std::optional<QString> ReportHighlightsLayout::partialMarker(const ReportHighlights::Item& item) {
    // The current period is tested first, so its marker wins when both periods are partial.
    if (item.partial) return QStringLiteral("Partial period");
    if (item.priorPartial) return QStringLiteral("Prior period partial");
    return std::nullopt;
}

bool ReportHighlightsLayout::anchorsAtZero(const ReportHighlights::Item& item) {
    // An unset flag counts as false, so a trend without either flag is anchored at zero.
    return !item.trendIsRatingCount.value_or(false) && !item.trendIsSubscriptionCount.value_or(false);
}

std::optional<QString> ReportHighlightsLayout::emptyTrendText(
    const ReportHighlights::Item& item, std::optional<ReportHighlights::TrendInterval> interval) {
    if (!item.trend) return QStringLiteral("Regenerate for trend");
    // Points that are missing or not finite make no samples, so a trend holding nothing else
    // counts as empty too.
    if (!ReportHighlightPlot(*item.trend).samples.isEmpty()) return std::nullopt;
    // Without an interval the text says daily.
    const bool weekly = interval && *interval == ReportHighlights::TrendInterval::weekly;
    return QStringLiteral("No ") + (weekly ? QStringLiteral("weekly") : QStringLiteral("daily")) +
           QStringLiteral(" readings");
}

QString ReportHighlightsLayout::metricSymbol(const ReportHighlights::Item& item, const QString& currency) {
    switch (ReportHighlights::Metric::Value(item.metric)) {
        case ReportHighlights::Metric::downloads:
            return QStringLiteral("tray.and.arrow.down");
        case ReportHighlights::Metric::pageCR:
            return QStringLiteral("percent");
        case ReportHighlights::Metric::ratings:
            return QStringLiteral("star");
        case ReportHighlights::Metric::sales:
            return currencyIconName(currency);
        case ReportHighlights::Metric::subscriptions:
            return QStringLiteral("arrow.trianglehead.2.clockwise");
        case ReportHighlights::Metric::appStoreSessions:
            return QStringLiteral("hand.tap");
    }
    // Reached for a metric value outside the cases above; the empty string then means no symbol.
    return QString();
}

QString ReportHighlightsLayout::currencyIconName(const QString& currencyCode) {
    // Codes are compared in capitals, so "eur" and "EUR" give the same icon.
    const QString code = currencyCode.toUpper();
    if (code == QLatin1String("EUR")) return QStringLiteral("eurosign");
    if (code == QLatin1String("GBP")) return QStringLiteral("sterlingsign");
    if (code == QLatin1String("JPY") || code == QLatin1String("CNY")) return QStringLiteral("yensign");
    if (code == QLatin1String("INR")) return QStringLiteral("indianrupeesign");
    if (code == QLatin1String("KRW")) return QStringLiteral("wonsign");
    for (const char* dollar : {"USD", "CAD", "AUD", "NZD", "SGD", "HKD", "MXN"})
        if (code == QLatin1String(dollar)) return QStringLiteral("dollarsign");
    // A code outside the lists above gets a neutral icon, not a wrong currency sign.
    return QStringLiteral("banknote");
}

}  // namespace orv
