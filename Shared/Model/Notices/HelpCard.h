#pragma once
// The four explanatory cards shown among an app's insights until the user dismisses them: how data
// is collected, how insights and reports come about, and where crash numbers are. Each card is an
// insight of one of the help kinds; its dismissal is kept under its notice kind. These are the
// help-card rules of Insight (helpCards(on:), Kind.isHelp) and Notice.Kind; one row holds each card's
// insight kind, notice kind and help page.
#include <QDateTime>
#include <QList>
#include <QString>

#include "Model/Insights/Insight.h"
#include "Model/Notices/Notice.h"

namespace orv {

struct HelpCard {
    Insight::Kind insightKind;
    // The kind under which the card's dismissal is stored.
    Notice::Kind noticeKind;
    QString title;
    QString detail;
    // The help page behind the card's "Read More", by its resource name ("data-timing").
    QString page;

    // The four cards in display order.
    static const QList<HelpCard>& all();
    // True exactly for the four help insight kinds.
    static bool isHelp(Insight::Kind kind);
    // The four cards as insights of the UTC day of `moment`, created at `moment`. The caller drops
    // the cards whose notice kind the user has dismissed.
    static QList<Insight> helpCards(const QDateTime& moment);
};

}  // namespace orv
