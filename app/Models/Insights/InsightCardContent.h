#pragma once
// What one insight card shows, decided from the insight alone: the usable presentation (a present,
// well-formed one), the body text, the icon, the category label and "Needs attention" badge, the
// day label, the chart's layout flags, the big figure of a new territory, a first country or a
// milestone, the launch platform, the waiting-fix note and which of the card's actions exist. The
// card view draws what this says; a kind the program does not know draws no card.
//
// Pure; any thread.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "Catalog/ReportPeriod.h"
#include "Model/Insights/Insight.h"
#include "app/Models/Insights/InsightCardMetrics.h"
#include "app/Models/Shell/HelpTopic.h"

namespace orv {

class InsightCardContent {
public:
    InsightCardContent() = delete;

    struct ChartFlags {
        bool comparesExpectation = false;
        bool comparesPageConversion = false;
        bool showsStoppedDownloads = false;
        bool operator==(const ChartFlags&) const = default;
    };

    // A big number or flag over a caption ("1,000" over "DOWNLOADS").
    struct Figure {
        QString text;
        QString caption;
        QString accessibleName;
        bool operator==(const Figure&) const = default;
    };

    // False for the `unknown` kind: no card at all.
    static bool drawsCard(const Insight& insight);
    static std::optional<InsightPresentation> usablePresentation(const Insight& insight);
    // The usable presentation's summary, else the detail.
    static QString bodyText(const Insight& insight);
    // "trophy" for a featuring, "questionmark" for help cards, else the category's symbol.
    static QString iconSymbolName(const Insight& insight);
    static QString categorySymbolName(Insight::Category category);
    // The flag emoji drawn as the icon (territory kinds but a featuring), with the territory's name.
    static std::optional<std::pair<QString, QString>> iconFlag(const Insight& insight);
    // "ERROR" for error cards, the category title in capitals, nothing for notices.
    static std::optional<QString> categoryLabel(const Insight& insight);
    static bool needsAttention(const Insight& insight);
    // The title, with the territory's flag after a featuring's title.
    static QString titleText(const Insight& insight);
    static QString titleAccessibleName(const Insight& insight);
    // 315 (with a chart) or 200 (without), times the figure scale.
    static double minimumHeight(const Insight& insight, const InsightCardMetrics& metrics);
    // Month and day of the creation (in `zone`), with the year when it is not the year of `now`.
    static QString dayLabel(const QDateTime& createdAt, const QDateTime& now, const QTimeZone& zone);
    static ChartFlags chartFlags(const Insight& insight);
    static std::optional<Figure> figure(const Insight& insight);
    // The platform of a launch: its display name and symbol.
    static std::optional<std::pair<QString, QString>> launchPlatform(const Insight& insight);
    static std::optional<QString> waitingMessage(const Insight& insight);
    static bool showsBalloons(const Insight& insight);
    static std::optional<ReportPeriod> reportPeriod(const Insight& insight);

    static bool isReport(const Insight& insight);
    static bool isListingFix(const Insight& insight);
    static std::optional<HelpTopic> readMoreTopic(const Insight& insight);
    static QString readMoreHint(const Insight& insight);
    static QString reviewsHint(const Insight& insight);
    // The context-menu item exists for kinds with a title.
    static bool canHideKind(const Insight& insight);
};

}  // namespace orv
