/*
 * Holds the table of help cards and derives the rest from it: the test for a help kind and the
 * insights shown to the user. A card added to the table is therefore recognised and produced
 * without further changes here.
 */
#include "Model/Notices/HelpCard.h"

#include "platform/DayMath.h"

namespace orv {

const QList<HelpCard>& HelpCard::all() {
    // Built on the first call and kept until the program ends, so references to the list stay
    // valid. Each row is filled by position: insight kind, notice kind, title, detail, page.
    static const QList<HelpCard> cards = {
        {Insight::Kind::helpDataTiming, Notice::Kind::helpDataCollection,
         QStringLiteral("Learn how your app\u2019s data is collected and stored"),
         QStringLiteral(
             "Where your analytics come from, how long the first import takes, and how they stay on "
             "your computer."),
         QStringLiteral("data-timing")},
        {Insight::Kind::helpInsightsTiming, Notice::Kind::helpInsightsTiming,
         QStringLiteral("Learn about Insights and Insight cards"),
         QStringLiteral("How Orvenna finds insights, when they show up, and what you can do with each card."),
         QStringLiteral("insights")},
        {Insight::Kind::helpReportsTiming, Notice::Kind::helpReportsTiming,
         QStringLiteral("Learn about periodic reports"),
         QStringLiteral("Learn how Orvenna generates weekly, monthly, and annual reports."),
         QStringLiteral("reports-timing")},
        {Insight::Kind::helpCrashData, Notice::Kind::helpCrashData, QStringLiteral("Where is my crash data?"),
         QStringLiteral(
             "Apple shares crash numbers only for people who agreed to share diagnostics, and leaves "
             "out any that come from fewer than five people. Smaller apps often see none."),
         QStringLiteral("crash-data")},
    };
    return cards;
}

bool HelpCard::isHelp(Insight::Kind kind) {
    for (const HelpCard& card : all())
        if (card.insightKind == kind) return true;
    return false;
}

QList<Insight> HelpCard::helpCards(const QDateTime& moment) {
    // Whole days since 1970-01-01 in UTC, rounded down (also before 1970).
    const qint64 ms = moment.toMSecsSinceEpoch();
    constexpr qint64 kDayMs = 86400000;
    // Plain integer division rounds towards zero, which would put the last moments of 1969 on day
    // 0. The negative branch rounds away from zero instead: -1 ms gives -(86400000 / 86400000) =
    // -1, and exactly -86400000 ms gives -1 too.
    const qint64 dayNumber = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
    const QString day = DayMath::dayString(dayNumber);

    QList<Insight> insights;
    for (const HelpCard& card : all()) {
        Insight insight;
        // The insight carries the kind as raw text; notice kind and page are not copied, so a
        // caller finds them through the table.
        insight.rawKind = card.insightKind.rawValue();
        insight.severity = Insight::Severity::info;
        insight.day = day;
        insight.title = card.title;
        insight.detail = card.detail;
        insight.createdAt = moment;
        insights.append(insight);
    }
    return insights;
}

}  // namespace orv
