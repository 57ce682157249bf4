/*
 * Turns a highlight card and its computed reading into finished strings, flags and bar values, so
 * that showing them needs no further work. make() drives it: it looks up the card's column,
 * settles for placeholders when there is no reading, and otherwise passes the amount, the tooltip
 * and the bars through one shared formatter. higherIsBetter() supplies the direction that decides
 * whether a change counts as good, and spanName() stands in for the exact dates until a reading
 * exists.
 */
#include "app/Models/Dashboard/HighlightCardPresentation.h"

#include <cmath>

#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "platform/ValueFormatting.h"

namespace orv {

bool higherIsBetter(const GraphableColumn& column) {
    // A column with a metric key is settled here and does not reach the switch, so a new
    // less-is-better figure belongs in this test or in the switch depending on whether metric()
    // gives a key for it.
    if (const auto key = column.metric())
        return *key != MetricKey::refunds && *key != MetricKey::refundedSales;
    switch (column.columnCase()) {
        case GraphableColumn::Case::crashes:
        case GraphableColumn::Case::crashRate:
        case GraphableColumn::Case::deletions:
        case GraphableColumn::Case::crashingDevicesPerDay:
            return false;
        // A column case that is not listed above counts as better when higher.
        default:
            return true;
    }
}

QString HighlightCardPresentation::spanName(HighlightCard::Span span) {
    switch (span) {
        case HighlightCard::Span::last7:
            return QStringLiteral("Last 7 Days");
        case HighlightCard::Span::last28:
            return QStringLiteral("Last 28 Days");
        case HighlightCard::Span::last30:
            return QStringLiteral("Last 30 Days");
        case HighlightCard::Span::last90:
            return QStringLiteral("Last 90 Days");
        case HighlightCard::Span::thisMonth:
            return QStringLiteral("This Month");
        case HighlightCard::Span::lastMonth:
            return QStringLiteral("Last Month");
        case HighlightCard::Span::thisYear:
            return QStringLiteral("This Year");
        case HighlightCard::Span::allTime:
            return QStringLiteral("All Time");
    }
    // Reached only by a value outside the listed spans; the result is then a null string.
    return {};
}

QString HighlightCardPresentation::comparisonName(HighlightCard::Comparison comparison) {
    switch (comparison) {
        case HighlightCard::Comparison::previousPeriod:
            return QStringLiteral("Previous Period");
        case HighlightCard::Comparison::previousYear:
            return QStringLiteral("Same Period Last Year");
        case HighlightCard::Comparison::none:
            return QStringLiteral("Nothing");
    }
    return {};
}

QString HighlightCardPresentation::chartStyleName(HighlightCard::ChartStyle style) {
    switch (style) {
        case HighlightCard::ChartStyle::bars:
            return QStringLiteral("Bars");
        case HighlightCard::ChartStyle::line:
            return QStringLiteral("Line");
        case HighlightCard::ChartStyle::none:
            return QStringLiteral("None");
    }
    return {};
}

std::optional<HighlightCardPresentation> HighlightCardPresentation::make(
    const HighlightCard& card, const std::optional<HighlightCardReading>& reading, const QString& currency,
    bool picked) {
    const TimelineColumnSpec* spec = TimelineColumnSpec::spec(card.columnID);
    if (!spec) return std::nullopt;
    const GraphableColumn column = spec->column;
    HighlightCardPresentation p;
    p.card = card;
    p.title = column.cardTitle();
    p.info = spec->info;
    // The card keeps its title and info and names its span instead of dates; change, tooltip and
    // bars stay at their empty defaults.
    if (!reading) {
        p.dateLine = spanName(card.span);
        p.amount = QStringLiteral("\u2014");
        return p;
    }
    // The dash covers two cases: no value at all, and a value the column's own format() returns
    // nothing for.
    const auto formatted = [&](std::optional<double> value) {
        if (!value) return QStringLiteral("\u2014");
        return column.format(*value, currency).value_or(QStringLiteral("\u2014"));
    };

    // A level belongs to the last day of the period, so only that day is named; other columns name
    // the whole range.
    p.dateLine = reading->readsLatest ? mediumDayLabel(reading->end)
                                      : dayRangeLabel(reading->start, reading->end, std::nullopt);
    if (reading->uncoveredDays == 1)
        p.dateLine += QStringLiteral(" (1 day missing)");
    else if (reading->uncoveredDays > 1)
        p.dateLine += QStringLiteral(" (%1 days missing)").arg(reading->uncoveredDays);
    p.amount = formatted(reading->value);

    // The tooltip is set even when no percentage follows, for example when the earlier value was 0
    // and no change could be computed.
    if (const auto& earlier = reading->earlier) {
        p.changeToolTip = QStringLiteral("Compared with ") +
                          dayRangeLabel(earlier->start, earlier->end, std::nullopt) + QStringLiteral(": ") +
                          formatted(earlier->value);
        if (const auto change = earlier->change) {
            // Rounds to a tenth of a percent: 0.1234 becomes 123.4, then 123, then 12.3. A whole
            // result such as 50 is shown without a decimal.
            const double percent = std::round(std::abs(*change) * 1000) / 10;
            const QString text = formatNumber(percent, percent == std::floor(percent) ? 0 : 1) + u'%';
            // The test is on the rounded text, so a change of 0.0004 also reads "0%" and gets
            // neither an arrow nor a good or bad mark.
            if (text == QStringLiteral("0%")) {
                p.change = text;
            } else {
                p.change = (*change > 0 ? QStringLiteral("\u25B2 ") : QStringLiteral("\u25BC ")) + text;
                p.changeIsGood = higherIsBetter(column) ? *change > 0 : *change <= 0;
            }
        }
    }
    // Both lists grow together, so a bar and its label share an index; a bar without a value keeps
    // its place and is labelled with the dash.
    for (const HighlightCardReading::Bar& bar : reading->bars) {
        p.bars.append(bar.value);
        p.barLabels.append({formatted(bar.value), bar.start == bar.end
                                                      ? mediumDayLabel(bar.start)
                                                      : dayRangeLabel(bar.start, bar.end, std::nullopt)});
    }
    p.picked = picked;
    return p;
}

// The change text is joined as shown, including its arrow.
QString HighlightCardPresentation::accessibleName() const {
    QStringList parts{title, amount};
    if (change) parts.append(*change);
    return parts.join(QStringLiteral(", "));
}

}  // namespace orv
