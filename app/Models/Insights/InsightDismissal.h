#pragma once
// Where dismissed insight cards go: help cards to the record of dismissed help cards (under their
// notice kinds), error cards to the error-card store, and every other card (reports, report offers
// and kinds this version does not know included) to the agent, which owns the insights file. The
// demo app's cards go to its own store instead (the caller decides that).
//
// Pure; any thread.
#include <QList>
#include <QString>
#include <QStringList>

#include "Model/Insights/Insight.h"
#include "Model/Notices/Notice.h"

namespace orv {

struct InsightDismissal {
    QList<Notice::Kind> helpCards;
    QList<Insight> errorCards;
    QList<Insight> agentCards;

    static InsightDismissal of(const QList<Insight>& cards);
    QStringList agentIDs() const;
    // The redacted-before-logging line of a refused dismissal of `count` agent cards.
    static QString failureLogLine(qsizetype count, const QString& description);
};

}  // namespace orv
