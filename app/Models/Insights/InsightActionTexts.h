#pragma once
// The texts of the Insights tab's confirmations and messages: clearing the shown cards, deleting a
// report card, a hidden card kind and a report that could not be made.
//
// Pure; any thread.
#include <QList>
#include <QString>

#include "Catalog/ReportCadence.h"
#include "Model/Insights/Insight.h"

namespace orv {

class InsightActionTexts {
public:
    InsightActionTexts() = delete;

    // "Clear this problem insight?", "Clear all 12 insights?", "Clear the 9 insights in Reports?".
    static QString clearAllMessage(qsizetype count, const Insight::Filter& filter);
    // "They’ll be dismissed. A new error can appear ... Any reports among them will be deleted."
    static QString clearAllInformative(const QList<Insight>& cards);
    // "Delete this weekly report?"; nothing for a card that is no report.
    static std::optional<QString> deleteReportMessage(const Insight& card);
    static QString deleteReportInformative();
    static QString hiddenKindInformative(const QString& kindTitle);
    static QString reportFailedMessage();
    static QString noPeriodInformative();
    // The cadence a report offer names in its subject; nothing for another subject.
    static std::optional<ReportCadence> offerCadence(const Insight& offer);
    static Insight::Kind reportKind(ReportCadence cadence);
};

}  // namespace orv
