/*
 * Gathers an app's insight cards, filters them by the user's hidden kinds, tracks which have been
 * seen and sorts them for display. allInsights feeds visibleInsights, and the error, unseen and
 * mark-as-seen methods work on that filtered list, so hidden cards do not count for them. Demo
 * apps take their cards, seen date and reports from the callbacks in Sources, other apps from the
 * data store and user defaults. sortedInsights is separate: it orders whatever list it is given.
 */
#include "app/Models/Insights/InsightListHelpers.h"

#include <algorithm>

#include "Model/Notices/HelpCard.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/Common/UIState.h"

namespace orv {

namespace {

bool isDemo(const TrackedApp& app) {
    return app.isDemo.value_or(false);
}

bool isReportKind(Insight::Kind kind) {
    return kind == Insight::Kind::weeklyReport || kind == Insight::Kind::monthlyReport ||
           kind == Insight::Kind::annualReport;
}

// The index doubles as the sort key for help cards, and -1 marks any other kind. Reordering
// HelpCard::all() therefore reorders the cards on screen.
int helpPosition(Insight::Kind kind) {
    const auto& cards = HelpCard::all();
    for (qsizetype i = 0; i < cards.size(); ++i)
        if (cards[i].insightKind == kind) return int(i);
    return -1;
}

// Categories in their order; no category last.
int categoryRank(const Insight& insight) {
    const auto category = insight.kind().category();
    return category ? int(Insight::Category::Value(*category)) : Insight::Category::count;
}

}  // namespace

InsightListHelpers::InsightListHelpers(DataStore& store, UIStateChanges& changes, qsw::UserDefaults& defaults,
                                       Sources sources)
    : m_store(store), m_changes(changes), m_defaults(defaults), m_sources(std::move(sources)) {}

QList<Insight> InsightListHelpers::allInsights(const TrackedApp& app) {
    // A demo app returns here, so it gets no error, help or stored cards beyond those its callback
    // supplies.
    if (isDemo(app)) return m_sources.demoInsights ? m_sources.demoInsights(app.id) : QList<Insight>{};
    QList<Insight> fromFile;
    const auto load = m_store.storedInsights().load(app.id);
    // If no file was loaded, the list simply stays empty; error and help cards are still returned.
    if (load.file) fromFile = load.file->visibleInsights();

    const AppSyncState state = m_store.syncState().state(app.id, &app);
    // The report request date wins, and the backfill request date stands in only when there is
    // none.
    const std::optional<QDateTime> requested =
        state.reportsRequestedAt ? state.reportsRequestedAt : state.backfillRequestedAt;
    // Unlike the other callbacks used here, `now` is called without a test, so it has to be set.
    const QDateTime start = UIState::helpCardStart(app.id, requested, m_sources.now(), m_defaults);
    const QStringList dismissed = m_store.dismissedHelpCards();
    QList<Insight> help;
    for (const Insight& card : HelpCard::helpCards(start)) {
        bool hidden = false;
        // Dismissals are stored under the notice kind, not the insight kind, so the table is
        // needed to translate between them. InsightDismissal::of makes the same translation when a
        // card is dismissed.
        for (const HelpCard& h : HelpCard::all())
            if (h.insightKind == card.kind() && dismissed.contains(h.noticeKind.rawValue())) hidden = true;
        if (!hidden) help.append(card);
    }
    QList<Insight> out = m_sources.errorCards ? m_sources.errorCards(app.id) : QList<Insight>{};
    return out + help + fromFile;
}

QList<Insight> InsightListHelpers::visibleInsights(const TrackedApp& app) {
    const QStringList& hidden = m_store.settings().hiddenInsightKinds;
    QList<Insight> out;
    for (const Insight& insight : allInsights(app)) {
        const Insight::Kind kind = insight.kind();
        // A kind without a title stays visible even if its raw value is in the hidden list, which
        // matches canHideKind offering no hide for it.
        if (kind.title() && hidden.contains(kind.rawValue())) continue;
        out.append(insight);
    }
    return out;
}

bool InsightListHelpers::visibleInsightsIncludeErrors(const TrackedApp& app) {
    const QList<Insight> visible = visibleInsights(app);
    return std::any_of(visible.begin(), visible.end(), [](const Insight& i) { return i.isError(); });
}

bool InsightListHelpers::hasUnseenInsights(const TrackedApp& app) {
    const QList<Insight> visible = visibleInsights(app);
    const std::optional<QDateTime> seen =
        isDemo(app) ? (m_sources.demoSeenThrough ? m_sources.demoSeenThrough(app.id) : std::nullopt)
                    : UIState::insightSeenThrough(app.id, m_defaults);
    // With no seen date on record, any visible card counts as unseen.
    if (!seen) return !visible.isEmpty();
    // The comparison is strict: a card created exactly at the seen date counts as seen.
    // markInsightsSeen uses the same rule for its signals.
    return std::any_of(visible.begin(), visible.end(), [&](const Insight& i) { return i.createdAt > *seen; });
}

bool InsightListHelpers::markInsightsSeen(const TrackedApp& app) {
    const QList<Insight> visible = visibleInsights(app);
    std::optional<QDateTime> before;
    bool changed = false;
    if (isDemo(app)) {
        // The old date must be read before the marking call, which may move it. Read afterwards,
        // it could already cover the new cards, and the loop below would send no signal for them.
        before = m_sources.demoSeenThrough ? m_sources.demoSeenThrough(app.id) : std::nullopt;
        changed = m_sources.markDemoSeen && m_sources.markDemoSeen(app.id);
    } else {
        before = UIState::insightSeenThrough(app.id, m_defaults);
        changed = UIState::markInsightsSeen(visible, app.id, m_changes, m_defaults);
    }
    if (!changed) return false;
    // Signals are optional; the result still reports that the seen state changed.
    if (!m_sources.sendSignal) return true;
    for (const Insight& insight : visible) {
        // With an old date of 10:00 and cards from 9:00, 10:00 and 11:00, only the last is
        // signalled. Without an old date, every visible card is.
        if (before && !(insight.createdAt > *before)) continue;
        const Insight::Kind kind = insight.kind();
        const auto category = kind.category();
        m_sources.sendSignal(
            QStringLiteral("Insight.shown"),
            {{QStringLiteral("kind"), kind.rawValue()},
             {QStringLiteral("category"), category ? category->rawValue() : QStringLiteral("none")},
             {QStringLiteral("demo"), isDemo(app) ? QStringLiteral("true") : QStringLiteral("false")}});
    }
    return true;
}

std::optional<QString> InsightListHelpers::loadReport(const Insight& insight, const TrackedApp& app) {
    if (!isReportKind(insight.kind())) return std::nullopt;
    // A stored report is looked up by insight and app ID. A demo report is produced from the
    // period parsed out of the insight ID, so an ID without a period gives nothing.
    if (!isDemo(app)) return m_store.reports().read(insight.id(), app.id);
    const auto period = ReportPeriod::fromReportInsightID(insight.id());
    if (!period || !m_sources.demoReport) return std::nullopt;
    return m_sources.demoReport(*period);
}

std::optional<QDateTime> InsightListHelpers::newSeenThroughDate(const QList<Insight>& insights,
                                                                const std::optional<QDateTime>& previous) {
    // Returning early keeps an absent date absent; otherwise the very early starting date below
    // would be returned as if something had been seen.
    if (insights.isEmpty()) return previous;
    QDateTime latest =
        previous.value_or(QDateTime::fromSecsSinceEpoch(std::numeric_limits<qint32>::min(), Qt::UTC));
    // The search starts from the previous date, so the result never moves backwards, even if the
    // cards are all older.
    for (const Insight& i : insights) latest = std::max(latest, i.createdAt);
    return latest;
}

QList<Insight> InsightListHelpers::sortedInsights(QList<Insight> insights, InsightSort sort,
                                                  const QTimeZone& zone) {
    // The day text and help position are worked out once per insight instead of in each
    // comparison.
    struct Keyed {
        Insight insight;
        QString createdDay;
        int helpPosition;
    };
    QList<Keyed> keyed;
    keyed.reserve(insights.size());
    for (Insight& i : insights) {
        // Both keys are read before the insight is moved into the list. The year-month-day text
        // sorts as plain text in date order.
        const QString day = i.createdAt.toTimeZone(zone).date().toString(QStringLiteral("yyyy-MM-dd"));
        const int help = helpPosition(i.kind());
        keyed.append({std::move(i), day, help});
    }
    // Help cards of one day keep their fixed order. Taken as a rule of its own between two help cards
    // only, it could contradict the identity order through a third card, so on a day and severity the
    // help cards come first, in their order, then the others by identity.
    const auto tieBreak = [](const Keyed& a, const Keyed& b) {
        const Insight& x = a.insight;
        const Insight& y = b.insight;
        if (x.day != y.day) return x.day > y.day;
        if (x.severity != y.severity)
            return int(Insight::Severity::Value(x.severity)) < int(Insight::Severity::Value(y.severity));
        const bool xHelp = a.helpPosition >= 0;
        const bool yHelp = b.helpPosition >= 0;
        if (xHelp != yHelp) return xHelp;
        if (xHelp) return a.helpPosition < b.helpPosition;
        // The ID settles what is left, so cards with different IDs get the same order whatever
        // order they arrived in.
        return x.id() < y.id();
    };
    const auto latestFirst = [&](const Keyed& a, const Keyed& b) {
        // Only the day counts, not the time: cards created at 9:00 and 18:00 on one day go to the
        // tie-break.
        if (a.createdDay != b.createdDay) return a.createdDay > b.createdDay;
        return tieBreak(a, b);
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const bool aError = a.insight.kind().category() == Insight::Category::errors;
        const bool bError = b.insight.kind().category() == Insight::Category::errors;
        // Errors and then notices lead the list in every sort mode; the chosen sort only decides
        // within each group.
        if (aError != bError) return aError;
        const bool aNotice = a.insight.kind().category() == Insight::Category::notices;
        const bool bNotice = b.insight.kind().category() == Insight::Category::notices;
        if (aNotice != bNotice) return aNotice;
        switch (sort) {
            case InsightSort::latest:
                return latestFirst(a, b);
            case InsightSort::oldest:
                // Only the two day comparisons are reversed for this mode. Severity, help position
                // and ID keep the same direction as in the latest-first order.
                if (a.createdDay != b.createdDay) return a.createdDay < b.createdDay;
                if (a.insight.day != b.insight.day) return a.insight.day < b.insight.day;
                return tieBreak(a, b);
            case InsightSort::severity:
                if (a.insight.severity != b.insight.severity)
                    return int(Insight::Severity::Value(a.insight.severity)) <
                           int(Insight::Severity::Value(b.insight.severity));
                return latestFirst(a, b);
            case InsightSort::category:
                if (categoryRank(a.insight) != categoryRank(b.insight))
                    return categoryRank(a.insight) < categoryRank(b.insight);
                return latestFirst(a, b);
        }
        // Treats the pair as equal for a sort value without a case, and the stable sort then
        // leaves the two in their incoming order.
        return false;
    });
    QList<Insight> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed) out.append(std::move(k.insight));
    return out;
}

}  // namespace orv
