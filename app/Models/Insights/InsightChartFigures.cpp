/*
 * Turns an insight's chart and its flags into a layout, axis ranges and display texts. The layout
 * choice comes from the flags first and the chart's style second, and each range function serves
 * the marks of one layout. The number texts share localeNumber, and conversionChange supplies both
 * the visible change line and the end of the spoken value. Empty point lists and values that are
 * not finite are replaced by fixed fallbacks before any conversion to an integer or any range is
 * built from them.
 */
#include "app/Models/Insights/InsightChartFigures.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/DayMath.h"
#include "utils/StringExtras.h"

namespace orv {

InsightChartFigures::Layout InsightChartFigures::layout(const InsightChart& chart,
                                                        const InsightCardContent::ChartFlags& flags) {
    // This test has to come first: a stopped-downloads chart also has comparesExpectation set and
    // would otherwise take the expectation layout.
    if (flags.showsStoppedDownloads) return Layout::stoppedDownloads;
    // Page conversion needs two points in percent. A chart of any other shape falls through to the
    // layout of its style.
    if (flags.comparesPageConversion && chart.points.size() == 2 && chart.unit == InsightChart::Unit::percent)
        return Layout::pageConversion;
    if (flags.comparesExpectation) return Layout::expectation;
    switch (chart.style) {
        case InsightChart::Style::weeklyTrend:
            return Layout::weeklyTrend;
        case InsightChart::Style::saleSplit:
            return Layout::saleSplit;
        case InsightChart::Style::averageRating:
            return Layout::averageRating;
        default:
            return Layout::readings;
    }
}

QString InsightChartFigures::titleText(const InsightChart& chart) {
    if (chart.style != InsightChart::Style::saleSplit) return chart.title;
    double cents = chart.points.isEmpty() ? 0 : std::round(chart.points.last().value * 100);
    // Casting a value that is not finite to an integer is undefined, so it becomes 0 first. A last
    // point of 0.85 gives 85 cents.
    if (!std::isfinite(cents)) cents = 0;
    return QStringLiteral("You now keep \u2248 %1\u00a2 per $1 sold").arg(qint64(cents));
}

double InsightChartFigures::largestValue(const InsightChart& chart) {
    // Starting from minus infinity lets a chart with only negative values return its true largest
    // one. If no value is finite, the start value survives and the result is 0.
    double largest = -std::numeric_limits<double>::infinity();
    for (const InsightChart::Point& point : chart.points)
        if (std::isfinite(point.value)) largest = std::max(largest, point.value);
    return std::isfinite(largest) ? largest : 0;
}

std::pair<double, double> InsightChartFigures::readingsDomain(const InsightChart& chart) {
    // The top leaves 12% of headroom: a largest value of 50 gives 0 to 56. The tiny floor keeps
    // the range wider than zero when the values are all 0 or negative.
    return {0, std::max(1e-9, 1.12 * largestValue(chart))};
}

std::pair<double, double> InsightChartFigures::weeklyTrendDomain(const InsightChart& chart) {
    // Here the floor is a whole 1, so a chart of zeros spans 0 to 1, while a largest value of 50
    // gives 0 to 55.
    return {0, std::max(1.0, 1.1 * largestValue(chart))};
}

double InsightChartFigures::averageRatingRule(const InsightChart& chart) {
    const double threshold = chart.threshold.value_or(0);
    // A threshold of 4.0 puts the rule at 3.95, while averageRatingRuleLabel still shows the
    // threshold itself.
    return (std::isfinite(threshold) ? threshold : 0) - 0.05;
}

QString InsightChartFigures::averageRatingRuleLabel(const InsightChart& chart) {
    return qsw::cFormatted("%.1f", chart.threshold.value_or(0)) + QStringLiteral("\u2605");
}

std::pair<double, double> InsightChartFigures::averageRatingDomain(const InsightChart& chart) {
    // The range starts at the rule, so the rule stays inside it wherever the points lie. With a
    // threshold of 4.0 and points 4.2 and 4.35, it runs from 3.95 to 4.35; the pad is a quarter of
    // that, 0.1, giving 3.85 to 4.45. The 0.02 minimum applies when the points sit on or very near
    // the rule.
    double lo = averageRatingRule(chart);
    double hi = lo;
    for (const InsightChart::Point& point : chart.points) {
        if (!std::isfinite(point.value)) continue;
        lo = std::min(lo, point.value);
        hi = std::max(hi, point.value);
    }
    const double pad = std::max(0.02, 0.25 * (hi - lo));
    return {lo - pad, hi + pad};
}

std::pair<double, double> InsightChartFigures::averageRatingDays(const InsightChart& chart) {
    if (chart.points.isEmpty()) return {0, 1};
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (const InsightChart::Point& point : chart.points) {
        const double day = double(DayMath::dayNumber(point.day.value_or(QString())));
        first = std::min(first, day);
        last = std::max(last, day);
    }
    // Points that share one day would give a range of zero width, so the end is pushed to the next
    // day. The ends are a true minimum and maximum and do not depend on the order of the points.
    return {first, std::max(last, first + 1)};
}

QString InsightChartFigures::localeNumber(double value) {
    if (!std::isfinite(value)) return QLocale::system().toString(0);
    const double tenths = std::round(value * 10) / 10;
    // Wholeness is judged after rounding to tenths: 12.96 becomes 13 and is written without a
    // fraction, 2.26 is written with one digit, as 2.3.
    const bool whole = std::fabs(tenths - std::round(tenths)) < 1e-9;
    return QLocale::system().toString(tenths, 'f', whole ? 0 : 1);
}

InsightChartFigures::ConversionChange InsightChartFigures::conversionChange(double from, double to) {
    const double d = (to - from) * 100;
    const QString n = localeNumber(std::fabs(d));
    // This uses the same rounding to tenths as localeNumber, so an arrow never stands beside a
    // zero. From 0.04 to 0.052 is 1.2 points up; a difference of 0.04 points rounds to 0 and reads
    // "No change".
    if (std::isfinite(d) && std::round(std::fabs(d) * 10) > 0) {
        const bool down = d < 0;
        return {down ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up"),
                n + QStringLiteral(" percentage points"),
                (down ? QStringLiteral("Down ") : QStringLiteral("Up ")) + n +
                    QStringLiteral(" percentage points")};
    }
    return {std::nullopt, QStringLiteral("No change"), QStringLiteral("No change")};
}

std::optional<QString> InsightChartFigures::expectationHeadline(const InsightChart& chart) {
    if (chart.points.size() != 2) return std::nullopt;
    const double expected = chart.points[0].value;
    const double actual = chart.points[1].value;
    // The negated comparison also rejects NaN, and the minimum of 1 keeps the division below away
    // from zero.
    if (!(expected >= 1) || !std::isfinite(expected) || !std::isfinite(actual)) return std::nullopt;
    const double ratio = actual / expected;
    // Expected 40 and actual 100 give a ratio of 2.5; expected 40 and actual 10 give 0.25, so 75%
    // below. Equal values take this branch and read as 1×.
    if (expected <= actual) return localeNumber(ratio) + QStringLiteral("\u00d7 expected");
    return localeNumber((1 - ratio) * 100) + QStringLiteral("% below expected");
}

namespace {

// The day number, in the leap year 2000, of a "Mar 5" label.
std::optional<qint64> labelDay(const QString& text) {
    // Labels are matched against these English abbreviations, with exact case, whatever the user's
    // locale.
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 2) return std::nullopt;
    const qsizetype month = months.indexOf(parts[0]);
    bool ok = false;
    const int day = parts[1].toInt(&ok);
    if (month < 0 || !ok || day < 1 || day > 31) return std::nullopt;
    return DayMath::dayNumber(QStringLiteral("2000-%1-%2")
                                  .arg(month + 1, 2, 10, QLatin1Char('0'))
                                  .arg(day, 2, 10, QLatin1Char('0')));
}

}  // namespace

QString InsightChartFigures::pageConversionRowName(const InsightChart::Point& point, bool current) {
    const QString fallback = current ? QStringLiteral("Recent 2 weeks") : QStringLiteral("Previous 4 weeks");
    const QStringList ends = point.label.split(QStringLiteral("\u2013"));
    if (ends.size() != 2) return fallback;
    const std::optional<qint64> start = labelDay(ends[0]);
    std::optional<qint64> end = labelDay(ends[1]);
    if (!start || !end) return fallback;
    // An end before its start means that the span crosses New Year. "Dec 20–Jan 2" gives -353
    // days, then 12 after the addition, so 13 days counting both ends, which rounds to 2 weeks.
    if (*end < *start) *end += 365;
    const qint64 weeks = std::llround(double(*end - *start + 1) / 7);
    // A span of three days or fewer rounds to 0 weeks and takes the fixed text.
    if (weeks < 1) return fallback;
    return (current ? QStringLiteral("Recent ") : QStringLiteral("Previous ")) + QString::number(weeks) +
           (weeks == 1 ? QStringLiteral(" week") : QStringLiteral(" weeks"));
}

std::optional<QString> InsightChartFigures::shareText(double share) {
    // The limit applies to the unrounded share, so 0.119 gets no text although it would round to
    // 12%. NaN fails the comparison and gets none either.
    if (!(share >= 0.12)) return std::nullopt;
    return QString::number(qint64(std::round(share * 100))) + u'%';
}

QString InsightChartFigures::spokenValue(const InsightChart& chart,
                                         const InsightCardContent::ChartFlags& flags) {
    QStringList items;
    for (qsizetype i = 0; i < chart.points.size(); ++i) {
        QString name = chart.points[i].label;
        // The stopped-downloads flag is set only for two-point charts, so the labels can be
        // replaced by position.
        if (flags.showsStoppedDownloads)
            name = i == 0 ? QStringLiteral("Expected") : QStringLiteral("Current");
        items.append(name + QStringLiteral(": ") + chart.format(chart.points[i].value));
    }
    QString text = items.join(QStringLiteral("; ")) + QStringLiteral(". ") + chart.caption;
    if (flags.comparesPageConversion) {
        const QString change =
            chart.points.isEmpty()
                ? QString()
                : conversionChange(chart.points.first().value, chart.points.last().value).spokenText;
        text += u' ' + change;
    }
    return text;
}

}  // namespace orv
