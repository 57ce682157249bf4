/*
 * Sorts a batch of cards into three lists, testing the help-card table before the error check so
 * that no card enters two lists, and supplies the agent list's IDs and failure text.
 */
#include "app/Models/Insights/InsightDismissal.h"

#include "Model/Notices/HelpCard.h"

namespace orv {

InsightDismissal InsightDismissal::of(const QList<Insight>& cards) {
    InsightDismissal plan;
    for (const Insight& card : cards) {
        const Insight::Kind kind = card.kind();
        bool help = false;
        for (const HelpCard& row : HelpCard::all()) {
            // The loop has no early exit: a kind found in several rows adds the notice kind of
            // each.
            if (row.insightKind != kind) continue;
            plan.helpCards.append(row.noticeKind);
            help = true;
        }
        if (help) continue;
        if (card.isError())
            plan.errorCards.append(card);
        else
            plan.agentCards.append(card);
    }
    return plan;
}

QStringList InsightDismissal::agentIDs() const {
    QStringList ids;
    for (const Insight& card : agentCards) ids.append(card.id());
    return ids;
}

QString InsightDismissal::failureLogLine(qsizetype count, const QString& description) {
    return QStringLiteral("InsightsViewController: dismissing %1 insight(s) failed: ").arg(count) +
           description;
}

}  // namespace orv
