/*
 * Derives what a card displays from the insight's kind and its optional parts, keeping no state
 * between calls. The body text, minimum height, chart flags and big figure go through one gate,
 * usablePresentation, so a malformed presentation is treated exactly like an absent one. Icons,
 * labels and titles are picked from the kind, its category and the territory code, with the
 * featuring kind handled ahead of the general rule. An empty optional means that the card has no
 * such element. The chart flags built here are the input from which InsightChartFigures picks a
 * layout.
 */
#include "app/Models/Insights/InsightCardContent.h"

#include <cmath>

#include "Catalog/AppStorePlatform.h"
#include "Catalog/BreakdownDimension.h"
#include "Catalog/Territories.h"
#include "Model/Notices/HelpCard.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

using Kind = Insight::Kind;

// The date is read after the move to `zone`, so one instant can give different keys: 2024-12-31
// 23:30 UTC is "2024-12-31" in UTC but "2025-01-01" one hour east of it.
QString dayKey(const QDateTime& moment, const QTimeZone& zone) {
    return moment.toTimeZone(zone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the first four characters of a day key, so "2025-01-01" gives 2025. A key that does not
// start with a number gives nothing, and two such results compare equal in dayLabel.
std::optional<qint64> yearOf(const QString& key) {
    bool ok = false;
    const qint64 year = key.left(4).toLongLong(&ok);
    return ok ? std::optional(year) : std::nullopt;
}

QString territoryName(const QString& code) {
    return BreakdownDimension(BreakdownDimension::territory).displayValue(code.toUpper());
}

QString countText(double value) {
    double rounded = std::round(value);
    // Rounding -0.4 gives negative zero, which compares equal to 0; assigning a plain 0 drops the
    // sign, so the formatter is never handed a negative zero.
    if (rounded == 0) rounded = 0;
    return formatNumber(rounded, 0);
}

}  // namespace

bool InsightCardContent::drawsCard(const Insight& insight) {
    return insight.kind().category().has_value();
}

// Callers get one optional to test for both conditions, absent and malformed. New code that reads
// the summary, chart or figure values should come through here rather than read
// `insight.presentation` directly.
std::optional<InsightPresentation> InsightCardContent::usablePresentation(const Insight& insight) {
    if (insight.presentation && insight.presentation->isWellFormed()) return insight.presentation;
    return std::nullopt;
}

QString InsightCardContent::bodyText(const Insight& insight) {
    const auto presentation = usablePresentation(insight);
    return presentation ? presentation->summary : insight.detail;
}

QString InsightCardContent::categorySymbolName(Insight::Category category) {
    // The category is converted to its plain enum for the switch. The return after the switch
    // catches a value that matches none of the cases.
    switch (Insight::Category::Value(category)) {
        case Insight::Category::discovery:
            return QStringLiteral("magnifyingglass");
        case Insight::Category::conversion:
            return QStringLiteral("arrow.down.circle");
        case Insight::Category::revenue:
            return QStringLiteral("dollarsign.circle");
        case Insight::Category::ratings:
            return QStringLiteral("star");
        case Insight::Category::markets:
            return QStringLiteral("globe");
        case Insight::Category::retention:
            return QStringLiteral("arrow.counterclockwise");
        case Insight::Category::milestones:
            return QStringLiteral("trophy");
        case Insight::Category::reports:
            return QStringLiteral("doc.text");
        case Insight::Category::notices:
            return QStringLiteral("info");
        case Insight::Category::errors:
            return QStringLiteral("exclamationmark.triangle.fill");
    }
    return QStringLiteral("info");
}

QString InsightCardContent::iconSymbolName(const Insight& insight) {
    const Kind kind = insight.kind();
    // The featuring and help tests come before the category lookup because they override the
    // category's symbol. With the order reversed, a featuring that has a category would show that
    // category's symbol instead of the trophy.
    if (kind == Kind::appFeatured) return QStringLiteral("trophy");
    if (HelpCard::isHelp(kind)) return QStringLiteral("questionmark");
    const auto category = kind.category();
    // A kind without a category falls back to the notices symbol, "info", so this method has a
    // name to return even for an insight that drawsCard rejects.
    return categorySymbolName(category.value_or(Insight::Category::notices));
}

std::optional<std::pair<QString, QString>> InsightCardContent::iconFlag(const Insight& insight) {
    // A featuring shows its flag in the title instead (see titleText), so the icon stays the
    // trophy and the flag does not appear twice.
    if (insight.kind() == Kind::appFeatured) return std::nullopt;
    const std::optional<QString> code = insight.territoryCode();
    if (!code) return std::nullopt;
    const std::optional<QString> flag = territoryFlag(code->toUpper());
    if (!flag) return std::nullopt;
    return std::pair(*flag, territoryName(*code));
}

std::optional<QString> InsightCardContent::categoryLabel(const Insight& insight) {
    const auto category = insight.kind().category();
    // A kind without a category and a notice both end here without a label. needsAttention relies
    // on that to keep its badge off them.
    if (!category || *category == Insight::Category::notices) return std::nullopt;
    if (*category == Insight::Category::errors) return QStringLiteral("ERROR");
    return category->title().toUpper();
}

bool InsightCardContent::needsAttention(const Insight& insight) {
    // Three conditions must hold: problem severity, not an error card, and a category label to go
    // with the badge. An error card at problem severity therefore gets no badge, and neither does
    // a notice.
    return insight.severity == Insight::Severity::problem && !insight.isError() && categoryLabel(insight);
}

QString InsightCardContent::titleText(const Insight& insight) {
    if (insight.kind() != Kind::appFeatured) return insight.title;
    const std::optional<QString> code = insight.territoryCode();
    const std::optional<QString> flag = code ? territoryFlag(code->toUpper()) : std::nullopt;
    // The flag is added only when the code exists and has a flag; otherwise the title stays as it
    // is. titleAccessibleName tests the same two conditions, and they must stay in step so that
    // the spoken title names a territory exactly when the visible one shows a flag.
    return flag ? insight.title + u' ' + *flag : insight.title;
}

QString InsightCardContent::titleAccessibleName(const Insight& insight) {
    if (insight.kind() != Kind::appFeatured) return insight.title;
    const std::optional<QString> code = insight.territoryCode();
    if (!code || !territoryFlag(code->toUpper())) return insight.title;
    // The territory's name replaces the flag emoji here, after a comma, so that it is read as
    // words.
    return insight.title + QStringLiteral(", ") + territoryName(*code);
}

double InsightCardContent::minimumHeight(const Insight& insight, const InsightCardMetrics& metrics) {
    const auto presentation = usablePresentation(insight);
    // With the compact preset's figure scale of 0.75, a card with a chart is at least 236.25 high
    // and one without is at least 150.
    return (presentation && presentation->chart ? 315 : 200) * metrics.figureScale;
}

QString InsightCardContent::dayLabel(const QDateTime& createdAt, const QDateTime& now,
                                     const QTimeZone& zone) {
    const QString created = dayKey(createdAt, zone);
    // Both years are taken in `zone`. A card created 2024-12-31 23:30 UTC and seen the next noon
    // gets the short label one hour east of UTC, where both dates fall in 2025, but the label with
    // the year in UTC itself.
    return yearOf(created) == yearOf(dayKey(now, zone)) ? shortDayLabel(created) : mediumDayLabel(created);
}

InsightCardContent::ChartFlags InsightCardContent::chartFlags(const Insight& insight) {
    const Kind kind = insight.kind();
    ChartFlags flags;
    // The two comparison flags depend on the kind alone and say nothing about the chart's shape.
    // InsightChartFigures::layout checks the shape for page conversion.
    flags.comparesExpectation = kind == Kind::deviceDownloadsDropped || kind == Kind::deviceDownloadsSurged ||
                                kind == Kind::deviceVisibilityDropped;
    flags.comparesPageConversion = kind == Kind::conversionRateDropped || kind == Kind::conversionRateRose;
    const auto presentation = usablePresentation(insight);
    if (kind == Kind::deviceDownloadsDropped && presentation && presentation->chart) {
        const InsightChart& chart = *presentation->chart;
        // The size test runs before last(), which must not be called on an empty list. Points of
        // 40 and 0 set the flag, 40 and 1 do not. A chart that sets it also has
        // comparesExpectation set, since the kind is the same.
        flags.showsStoppedDownloads = chart.unit == InsightChart::Unit::count && chart.points.size() == 2 &&
                                      chart.points.last().value == 0;
    }
    return flags;
}

std::optional<InsightCardContent::Figure> InsightCardContent::figure(const Insight& insight) {
    const Kind kind = insight.kind();
    const auto presentation = usablePresentation(insight);
    if (kind == Kind::newTerritory && presentation && presentation->arrivalDownloads) {
        const QString text = countText(*presentation->arrivalDownloads);
        return Figure{text, QStringLiteral("DOWNLOADS"), text + QStringLiteral(" downloads")};
    }
    if (kind == Kind::firstCountryDownload && presentation && presentation->countryNumber) {
        const std::optional<QString> code = insight.territoryCode();
        const std::optional<QString> flag = code ? territoryFlag(code->toUpper()) : std::nullopt;
        // Without a flag there is nothing to draw as the big text, so the figure is dropped
        // altogether, even though the country number is known.
        if (!flag) return std::nullopt;
        const QString number = ordinal(*presentation->countryNumber);
        return Figure{*flag, number.toUpper() + QStringLiteral(" COUNTRY"),
                      territoryName(*code) + QStringLiteral(", ") + number + QStringLiteral(" country")};
    }
    if ((kind == Kind::downloadsMilestone || kind == Kind::ratingsMilestone) && insight.subject) {
        bool ok = false;
        const qint64 count = insight.subject->toLongLong(&ok);
        // A milestone's subject carries the count as text. "1000" becomes a figure, while "many",
        // "0" or "-5" gives none.
        if (!ok || count < 1) return std::nullopt;
        const QString text = formatNumber(double(count), 0);
        const QString caption =
            kind == Kind::ratingsMilestone ? QStringLiteral("RATINGS") : QStringLiteral("DOWNLOADS");
        // The spoken form reuses the caption in lower case, so a text of "1,000" over "DOWNLOADS"
        // is read as "1,000 downloads".
        return Figure{text, caption, text + u' ' + caption.toLower()};
    }
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> InsightCardContent::launchPlatform(const Insight& insight) {
    if (insight.kind() != Kind::appStoreLaunch) return std::nullopt;
    const std::optional<QString> code = insight.launchPlatform();
    if (!code) return std::nullopt;
    const AppStorePlatform::Presentation presentation = AppStorePlatform::presentation(*code);
    return std::pair(presentation.displayName, presentation.symbolName);
}

std::optional<QString> InsightCardContent::waitingMessage(const Insight& insight) {
    if (!insight.listingFixWaiting) return std::nullopt;
    const QStringList& versions = insight.listingFixWaiting->versions;
    // An empty version list still means that a fix is waiting, only without a known version, so it
    // gets its own wording. No message at all is given only when `listingFixWaiting` is absent.
    if (versions.isEmpty())
        return QStringLiteral(
            "Fixed in App Store Connect. This card will clear once your next app update is live.");
    if (versions.size() == 1)
        return QStringLiteral("Fixed in version ") + versions.first() +
               QStringLiteral(". This card will clear once that version is live.");
    return QStringLiteral("Fixed in versions ") + joinedList(versions) +
           QStringLiteral(". This card will clear once they\u2019re live.");
}

bool InsightCardContent::showsBalloons(const Insight& insight) {
    return insight.kind() == Kind::appStoreLaunch || insight.kind() == Kind::firstSale;
}

std::optional<ReportPeriod> InsightCardContent::reportPeriod(const Insight& insight) {
    // The period is parsed from the insight's ID, whereas isReport asks the kind; the two answers
    // come from different data.
    return ReportPeriod::fromReportInsightID(insight.id());
}

bool InsightCardContent::isReport(const Insight& insight) {
    return insight.kind().reportCadence().has_value();
}

bool InsightCardContent::isListingFix(const Insight& insight) {
    return insight.kind().offersFix();
}

std::optional<HelpTopic> InsightCardContent::readMoreTopic(const Insight& insight) {
    return helpTopic(insight.kind());
}

QString InsightCardContent::readMoreHint(const Insight& insight) {
    const std::optional<HelpTopic> topic = readMoreTopic(insight);
    if (!topic) return QString();
    switch (*topic) {
        case HelpTopic::dataTiming:
            return QStringLiteral("Explains how data is collected and where it is kept");
        case HelpTopic::insights:
            return QStringLiteral("Explains how insights are found and what a card can do");
        case HelpTopic::reportsTiming:
            return QStringLiteral("Explains how reports are generated and what they contain");
        case HelpTopic::crashData:
            return QStringLiteral("Explains when Apple leaves out crash data");
    }
    return QString();
}

QString InsightCardContent::reviewsHint(const Insight& insight) {
    // Any kind other than the unanswered one gets the second text, including a kind that has
    // nothing to do with reviews, so the caller decides whether the hint applies.
    return insight.kind() == Kind::lowStarReviewsUnanswered
               ? QStringLiteral("Opens Reviews, showing low-star reviews without a reply")
               : QStringLiteral("Opens Reviews, showing the low-star reviews this card is about");
}

bool InsightCardContent::canHideKind(const Insight& insight) {
    // InsightListHelpers::visibleInsights applies the same title test before it hides a kind. If
    // only one of them changed, the menu could offer a hide that has no effect.
    return insight.kind().title().has_value();
}

}  // namespace orv
