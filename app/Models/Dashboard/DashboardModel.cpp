/*
 * Works out what the dashboard shows for one app from its inputs (app, section, mode, selection,
 * agent state) and the data read for it. prepareRead() packs a read that can run later and yields
 * DashboardData; loading() gives the view state to show meanwhile, and reload() builds the full
 * one from the data. After that, reloadCards() renews just the selection and the cards on the rows
 * already there. Rows run oldest first, and selections are index runs into them, so a selection
 * has to be checked against the rows before it is used.
 */
#include "app/Models/Dashboard/DashboardModel.h"

#include <algorithm>

#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/AppDailyRead.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/SyncStateStore.h"
#include "app/Models/Accounts/SalesImportOffer.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/HighlightCardList.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Models/Dashboard/TimelineTableModel.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Gives the UTC day, whatever zone `now` carries. Integer division rounds toward zero, so times
// before 1970 need the step back: -1 second has quotient 0 and remainder -1, which makes it day
// -1.
QString todayString(const QDateTime& now) {
    const qint64 seconds = now.toSecsSinceEpoch();
    qint64 day = seconds / 86400;
    if (seconds % 86400 < 0) --day;
    return DayMath::dayString(day);
}

// A run's range of days, when its rows exist and its first row starts before its last row ends.
std::optional<std::pair<QString, QString>> runRange(const std::optional<ComparisonSelection::Span>& span,
                                                    const QList<PeriodRow>& rows) {
    // The bounds come first because rows is indexed right after, and a selection can outlast the
    // rows it was made on.
    if (!span || span->lo < 0 || span->hi >= rows.size() || span->lo > span->hi) return std::nullopt;
    const QString& start = rows[span->lo].start;
    const QString& end = rows[span->hi].end;
    if (!(start < end)) return std::nullopt;
    return std::make_pair(start, end);
}

// The bounds test of runRange without the dates: a run 3 to 5 fits 6 rows but not 5. Code that
// indexes rows by a run calls this first.
bool runFits(const std::optional<ComparisonSelection::Span>& span, int rowCount) {
    return span && span->lo >= 0 && span->hi < rowCount && span->lo <= span->hi;
}

}  // namespace

// Fills in the clock and the sales import lookup when the caller gave none, so the other methods
// can call both without a check. The store is needed here already if the lookup is missing.
DashboardModel::DashboardModel(Environment environment) : m_environment(std::move(environment)) {
    if (!m_environment.now) m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_environment.salesImportState) {
        const DataPaths paths = m_environment.store->paths();
        // Holds its own copy of the paths, so it needs neither the store nor this model when the
        // read made by prepareRead() calls it.
        m_environment.salesImportState =
            [paths](const QUuid& accountID) -> std::optional<SalesReportImportState> {
            try {
                return SalesReportArchive(paths).state(accountID);
            } catch (const std::exception&) {
                // A state that can't be read counts as none, so it does not end the whole read
                // with an exception.
                return std::nullopt;
            }
        };
    }
}

// ---- the notice list ----

QString DashboardModel::agentNoticeText(const QString& reason) {
    return QStringLiteral("Orvenna’s background agent isn’t running, so data isn’t being collected (") +
           reason + QStringLiteral(").");
}

// Collects the notices in display order, drops the dismissed ones and puts the agent's notice on
// top last. It works from its inputs alone; notices() gathers those from the store.
QList<Notice> DashboardModel::buildNotices(const NoticeInputs& in) {
    QList<Notice> list;
    const auto add = [&](Notice::Kind kind, Notice::Style style, const QString& text,
                         std::optional<Notice::Action> action, bool dismissible) {
        Notice notice;
        notice.kind = kind;
        notice.style = style;
        notice.text = text;
        notice.action = action;
        notice.dismissible = dismissible;
        list.append(notice);
    };
    if (in.sync.snapshotRequestError)
        add(Notice::Kind::backfillFailed, Notice::Style::problem, *in.sync.snapshotRequestError, std::nullopt,
            true);
    // Reports that are switched off rule out the notices in the else branch: history, data timing
    // and history import are not looked at until the reports are on.
    if (in.sync.reportsNeedSwitchingOn.value_or(false)) {
        add(Notice::Kind::reportsNeedSwitchingOn, Notice::Style::warning,
            QString::fromUtf8(reportsNoticeText), Notice::Action::activateReports, true);
    } else {
        const bool historyOff = in.sync.historyNeedsSwitchingOn.value_or(false);
        if (historyOff)
            add(Notice::Kind::historyNeedsSwitchingOn, Notice::Style::info,
                QString::fromUtf8(historyRequestNoticeText), Notice::Action::activateReports, true);
        // An app without metrics gets the collecting notice, even if history is missing too. The
        // import notice also gives way while history needs switching on, so the two history
        // notices don't appear together.
        if (in.metricsEmpty)
            add(Notice::Kind::helpDataTiming, Notice::Style::warning, QString::fromUtf8(collectingNoticeText),
                std::nullopt, true);
        else if (in.missingHistory && !historyOff)
            list.append(Notice::historyImport(in.missingHistory->section, in.missingHistory->isWaiting,
                                              in.missingHistory->reports, in.salesImportOffered));
    }
    // Help cards are checked against the dismissals kept for the whole application, other kinds
    // against those of this app. A dismissal for the session applies to both.
    list.removeIf([&](const Notice& notice) {
        const QString raw = notice.kind.rawValue();
        if (notice.kind.isHelpCard() ? in.dismissedHelpCards.contains(raw) : in.dismissedForApp.contains(raw))
            return true;
        return in.sessionDismissed.contains(notice.kind);
    });
    // Added after the filter, so a stored dismissal has no effect on it: dismissed in one session,
    // it comes back in the next if the agent is still unavailable.
    if (in.agentUnavailableReason && !in.sessionDismissed.contains(Notice::Kind::agentUnavailable)) {
        Notice agent;
        agent.kind = Notice::Kind::agentUnavailable;
        agent.style = Notice::Style::problem;
        agent.text = agentNoticeText(*in.agentUnavailableReason);
        agent.dismissible = true;
        list.prepend(agent);
    }
    return list;
}

// The account a sales import can be offered for: one that has a key but no vendor number yet. A
// demo app, an unknown account or one with a vendor number gives nothing.
std::optional<QUuid> DashboardModel::salesImportAccount(const TrackedApp& app) const {
    if (app.isDemo.value_or(false)) return std::nullopt;
    const std::optional<Account> account = m_environment.store->account(app.accountID);
    if (!account || account->keyId.isEmpty() || account->effectiveVendorNumber()) return std::nullopt;
    return account->id;
}

std::optional<MissingReportsNotice> DashboardModel::missingHistory(
    const TrackedApp& app, const Inputs& inputs, const DashboardData& data,
    const std::optional<QDateTime>& requestedAt) const {
    // Without metrics there is no generation date to ask the history depth for, so no notice is
    // made.
    if (app.isDemo.value_or(false) || !data.metrics) return std::nullopt;
    std::optional<QList<ReportHistoryDepth>> depth;
    // The depth lookup is optional; without it the depth is passed on as unknown.
    if (m_environment.historyDepth) {
        depth = m_environment.historyDepth(app.id, data.metrics->generatedAt, inputs.historyLoaded);
    }
    // The daily metrics go in through a function that returns a reference, which avoids a copy.
    return missingReportsNotice(
        inputs.section, data.metrics.get(), [&data]() -> const DailyMetricsByDay& { return data.daily; },
        depth, requestedAt, m_environment.now());
}

// Gathers what buildNotices() needs from the store, the inputs and the data read. Without an app
// the list is empty, so the agent's notice does not show either.
QList<Notice> DashboardModel::notices(const Inputs& inputs, const DashboardData& data) const {
    if (!inputs.app) return {};
    DataStore& store = *m_environment.store;
    const TrackedApp& app = *inputs.app;
    NoticeInputs in;
    in.sync = store.syncState().state(app.id, &app);
    in.metricsEmpty = !data.metrics || data.metrics->daily.empty();
    in.salesImportOffered = salesImportAccount(app).has_value();
    in.missingHistory = missingHistory(app, inputs, data, in.sync.backfillRequestedAt);
    in.dismissedHelpCards = store.dismissedHelpCards();
    // Dismissals come from the store's own record of the app and not from the one in the inputs;
    // an app the store doesn't know has none.
    if (const std::optional<TrackedApp> stored = store.app(app.id))
        in.dismissedForApp = stored->dismissedNotices.value_or(QStringList());
    in.sessionDismissed = inputs.sessionDismissed;
    in.agentUnavailableReason = inputs.agent.unavailableReason;
    return buildNotices(in);
}

// ---- the read ----

DashboardModel::Read DashboardModel::prepareRead(const Inputs& inputs) const {
    // The caller must have an app selected: it is dereferenced without a check, unlike in
    // loading() and reload().
    const TrackedApp& app = *inputs.app;
    const DataStore& store = *m_environment.store;
    const std::optional<Account> account = store.account(app.accountID);
    const std::optional<QUuid> importAccount =
        account && !app.isDemo.value_or(false) ? std::optional(account->id) : std::nullopt;
    DashboardRows wanted;
    wanted.mode = inputs.mode;
    wanted.today = todayString(m_environment.now());
    wanted.showEventsInTables = inputs.showEventsInTables;
    wanted.events = app.events;
    wanted.currency = app.currency;
    // Everything is captured by value and `this` is not, so the read can run after the inputs have
    // changed. Mode, day, events and currency are frozen here, and reload() checks them before it
    // uses the rows.
    return [daily = store.dailyRead(app.id), importAccount, importState = m_environment.salesImportState,
            wanted = std::move(wanted)] {
        AppDailyRead::Result read = daily.read();
        DashboardData data;
        data.appID = daily.appID();
        data.metrics = std::move(read.metrics);
        data.daily = std::move(read.daily);
        // Without report data no rows are made; reload() then returns before it would look for
        // them.
        if (!DataStore::hasAnyReportData(data.daily)) {
            // Only the empty state's text asks for it.
            if (importAccount) data.salesImportState = importState(*importAccount);
            return data;
        }
        // The captured `wanted` is const inside the lambda, so the rows go into a copy. That also
        // lets the same read run more than once.
        DashboardRows made = wanted;
        made.rows = rows(made.mode, data.daily, made.events, made.today, made.showEventsInTables);
        made.texts = TimelineTableModel::cellTexts(made.rows, made.currency);
        data.rows = std::move(made);
        return data;
    };
}

// ---- the reload ----

DashboardViewState DashboardModel::loading(const Inputs& inputs) const {
    // The state to show before the data is there. The selection is carried over as it is, because
    // there are no rows yet to fit it to.
    DashboardViewState state;
    state.selection = inputs.selection;
    if (!inputs.app) return state;
    state.hasApp = true;
    state.loading = true;
    state.currency = inputs.app->currency;
    state.periodTitle = inputs.mode.periodTitle();
    // Passed as having no data and no timeline, so the status and the bar stay hidden even while
    // the agent is syncing.
    state.progress = progress(true, false, true, inputs.agent);
    return state;
}

// Builds the view state from nothing, in an order that matters: whether there is data decides the
// empty state and the visible parts, then come the rows, then the selection fitted to them, and
// last the cards, which read both.
DashboardViewState DashboardModel::reload(const Inputs& inputs, const DashboardData& data) const {
    DashboardViewState state;
    state.selection = inputs.selection;
    if (!inputs.app) return state;
    state.hasApp = true;
    DataStore& store = *m_environment.store;
    const TrackedApp& app = *inputs.app;
    state.currency = app.currency;

    const DailyMetricsByDay& daily = data.daily;
    state.hasActiveUsers = MetricsAggregator::hasAnyIntegrationMetrics(daily);
    state.hasData = DataStore::hasAnyReportData(daily);
    state.notices = notices(inputs, data);

    // The empty state and the sales-import offer.
    const std::optional<Account> account = store.account(app.accountID);
    // Looked at just for a real app that has an account and no data yet, the one case in which the
    // read fetched the import state.
    bool importing = false;
    if (!state.hasData && !app.isDemo.value_or(false) && account)
        importing = SalesImportOffer::isImportingSales(account, data.salesImportState);
    if (importing) {
        state.emptyStateText = QString::fromUtf8(importingSalesText);
    } else {
        const bool reportsOff = store.syncState().state(app.id, &app).reportsNeedSwitchingOn.value_or(false);
        state.emptyStateText = QString::fromUtf8(reportsOff ? reportsInactiveText : firstDataText);
    }
    // The offer takes the place of the empty state's label, so the label is hidden when there is
    // an account to offer the import for.
    if (!state.hasData) state.salesOfferAccountID = salesImportAccount(app);
    state.emptyStateLabelHidden = state.hasData || state.salesOfferAccountID.has_value();

    // Which parts show.
    state.sectionColumns = TimelineColumnSpec::columns(inputs.section, state.hasActiveUsers);
    // A section can be without columns although the app has data, depending on whether active
    // users are present. Then the unavailable message shows, and the timeline and its segments do
    // not.
    const bool hasColumns = !state.sectionColumns.isEmpty();
    state.sectionUnavailableShown = state.hasData && !hasColumns;
    state.segRowShown = state.hasData && hasColumns;
    state.timelineShown = state.hasData && hasColumns;
    state.emptyStateSpacerHidden = state.hasData && hasColumns;
    // Must come after timelineShown is set, since the bottom inset depends on it.
    state.progress = progress(true, state.hasData, !state.timelineShown, inputs.agent);
    state.periodTitle = inputs.mode.periodTitle();

    // Without data the cards are still listed but hidden. Rows, readings and visible columns are
    // left unset, and the selection stays as it came in.
    if (!state.hasData) {
        state.cardsHidden = true;
        state.cards = HighlightCardList::cards(
            app, inputs.section, UIState::headerHighlights(inputs.section, *m_environment.defaults));
        return state;
    }

    const QString today = todayString(m_environment.now());
    // The prepared rows count only if they were made for the same mode, day, events setting,
    // events and currency. If the UTC day changed between the read and this call, for example, the
    // rows are made anew here, and rowTexts is not filled.
    if (data.rows &&
        data.rows->fits(inputs.mode, today, inputs.showEventsInTables, app.events, app.currency)) {
        state.rows = data.rows->rows;
        state.rowTexts = data.rows->texts;
    } else {
        state.rows = rows(inputs.mode, daily, app.events, today, inputs.showEventsInTables);
    }
    // Has to precede fillCards(), which reads the selection from the state and looks up its days
    // in the state's rows.
    state.selection = fitted(inputs.selection, int(state.rows.size()));
    state.visibleColumns = TimelineColumnSpec::visibleColumns(app, inputs.section, state.hasActiveUsers);
    fillCards(state, inputs, daily);
    // fillCards() sets cardsHidden from the cards it could present, so the override for a section
    // without columns must follow it.
    if (!hasColumns) state.cardsHidden = true;
    return state;
}

// For a change of selection or cards that leaves the rows valid: it works on a state that reload()
// filled and keeps its rows. The selection isn't fitted here; pickedRange() passes over a run that
// lies outside the rows.
void DashboardModel::reloadCards(DashboardViewState& state, const Inputs& inputs,
                                 const DashboardData& data) const {
    if (!inputs.app || !state.hasData) return;
    state.selection = inputs.selection;
    const bool hidden = state.sectionColumns.isEmpty();
    fillCards(state, inputs, data.daily);
    if (hidden) state.cardsHidden = true;
}

// Computes a reading and a presentation for each card, against the picked range if there is one.
// Needs an app in the inputs, and the state's rows and selection must already be in place.
void DashboardModel::fillCards(DashboardViewState& state, const Inputs& inputs,
                               const DailyMetricsByDay& daily) const {
    const TrackedApp& app = *inputs.app;
    state.cards = HighlightCardList::cards(
        app, inputs.section, UIState::headerHighlights(inputs.section, *m_environment.defaults));
    state.readings.clear();
    state.presentations.clear();
    const std::optional<HighlightCardReading::Picked> picked = pickedRange(state.selection, state.rows);
    for (const HighlightCard& card : state.cards) {
        const TimelineColumnSpec* spec = TimelineColumnSpec::spec(card.columnID);
        // A card whose column is unknown stays in the list but gets neither a reading nor a
        // presentation.
        if (!spec) continue;
        const std::optional<HighlightCardReading> reading =
            HighlightCardReading::compute(card, spec->column, daily, picked);
        if (reading)
            state.readings.insert(card.id, *reading);
        else
            state.readings.remove(card.id);
        // The missing reading is passed on too, so make() decides whether such a card still
        // appears.
        if (std::optional<HighlightCardPresentation> presentation =
                HighlightCardPresentation::make(card, reading, app.currency, picked.has_value()))
            state.presentations.append(*presentation);
    }
    // Counts the presentations, not the cards: a list in which no card could be presented is
    // hidden as well.
    state.cardsHidden = state.presentations.isEmpty();
}

// ---- pure rules ----

std::optional<QString> DashboardModel::scrollKey(TimelineMode mode, const std::optional<QString>& appID) {
    if (!appID) return std::nullopt;
    // One key per pair of mode and app, so each keeps its own position: raw value 2 and app "42"
    // give "timeline.2|42".
    return QStringLiteral("timeline.") + QString::number(mode.rawValue()) + u'|' + *appID;
}

// Weekly is segment 1 and also the answer for a number outside the control, such as -1 for no
// segment.
TimelineMode DashboardModel::modeOfSegment(int segment) {
    switch (segment) {
        case 0:
            return TimelineMode::daily;
        case 2:
            return TimelineMode::monthly;
        case 3:
            return TimelineMode::yearly;
        case 4:
            return TimelineMode::byEvent;
        default:
            return TimelineMode::weekly;
    }
}

// The inverse of modeOfSegment(). Both numberings follow the order of segmentLabels(), so a new or
// moved segment has to change in all three.
int DashboardModel::segmentOfMode(TimelineMode mode) {
    switch (mode) {
        case TimelineMode::daily:
            return 0;
        case TimelineMode::weekly:
            return 1;
        case TimelineMode::monthly:
            return 2;
        case TimelineMode::yearly:
            return 3;
        case TimelineMode::byEvent:
            return 4;
    }
    return 1;
}

QStringList DashboardModel::segmentLabels() {
    return {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
            QStringLiteral("Yearly"), QStringLiteral("By event")};
}

// Counts the whole weeks from the Monday on or before the first day with data up to today; an app
// without data gets 52.
int DashboardModel::weekCount(const DailyMetricsByDay& daily, const QString& today) {
    if (daily.empty()) return 52;
    const qint64 first = DayMath::dayNumber(daily.begin()->first);
    // Day 0 is Thursday, January 1, 1970, three days after a Monday, hence the 3. Day 10, a
    // Sunday, gives 13 % 7 = 6 and so Monday, day 4; with today at day 25 the count is 21 / 7 = 3.
    // The second remainder keeps the offset from 0 to 6 for days before 1970.
    const qint64 monday = first - (((first + 3) % 7) + 7) % 7;
    const qint64 days = DayMath::dayNumber(today) - monday;
    // A today that lies before the first Monday would give a negative count, so it stops at 0.
    return int(std::max<qint64>(0, days / 7));
}

// Makes the rows for a mode; both the prepared read and reload() come through here, so their rows
// agree for equal arguments. Where events are to show, today is passed as the day they run
// through. Weekly rows take a week count and today instead, and yearly rows take no events.
QList<PeriodRow> DashboardModel::rows(TimelineMode mode, const DailyMetricsByDay& daily,
                                      const QList<AppEvent>& events, const QString& today,
                                      bool showEventsInTables) {
    const std::optional<QString> eventsThrough =
        mode.showsEvents(showEventsInTables) ? std::optional<QString>(today) : std::nullopt;
    switch (mode) {
        case TimelineMode::daily:
            return MetricsAggregator::dailyRows(daily, events, eventsThrough);
        case TimelineMode::weekly:
            return MetricsAggregator::weeklyRows(daily, events, weekCount(daily, today), today);
        case TimelineMode::monthly:
            return MetricsAggregator::monthlyRows(daily, events, eventsThrough);
        case TimelineMode::yearly:
            return MetricsAggregator::yearlyRows(daily);
        case TimelineMode::byEvent:
            return MetricsAggregator::eventRows(daily, events, eventsThrough);
    }
    return {};
}

// Drops the whole selection, both runs and the compare mode, as soon as one run reaches past the
// rows. With 10 rows, a set B of 8 to 10 clears a set A of 2 to 3 too, since the last index is 9.
ComparisonSelection DashboardModel::fitted(const ComparisonSelection& selection, int rowCount) {
    const bool aOut = selection.setA && selection.setA->hi >= rowCount;
    const bool bOut = selection.setB && selection.setB->hi >= rowCount;
    if (!aOut && !bOut) return selection;
    return ComparisonSelection();
}

// Turns the selected runs into the days the cards read. One usable run is read by itself; with
// two, the later is read against the earlier, so A from March 9 and B from March 2 reads A against
// B.
std::optional<HighlightCardReading::Picked> DashboardModel::pickedRange(const ComparisonSelection& selection,
                                                                        const QList<PeriodRow>& rows) {
    const auto a = runRange(selection.setA, rows);
    const auto b = runRange(selection.setB, rows);
    if (!a && !b) return std::nullopt;
    HighlightCardReading::Picked picked;
    if (!a || !b) {
        const auto& only = a ? *a : *b;
        picked.start = only.first;
        picked.end = only.second;
        return picked;
    }
    // The later range is read; on the same start day, set B.
    const bool aLater = a->first > b->first;
    const auto& read = aLater ? *a : *b;
    const auto& against = aLater ? *b : *a;
    picked.start = read.first;
    picked.end = read.second;
    picked.against = HighlightCardReading::Picked::Against{against.first, against.second};
    return picked;
}

// By-event rows have no fixed length, so their charts use week buckets.
GraphGranularity DashboardModel::granularity(TimelineMode mode) {
    switch (mode) {
        case TimelineMode::daily:
            return GraphGranularity::day;
        case TimelineMode::monthly:
            return GraphGranularity::month;
        case TimelineMode::yearly:
            return GraphGranularity::year;
        case TimelineMode::weekly:
        case TimelineMode::byEvent:
            return GraphGranularity::week;
    }
    return GraphGranularity::week;
}

// The days a graph opened from the timeline covers: the whole timeline, unless the selection spans
// at least two rows. No rows, no range.
std::optional<DashboardModel::GraphRange> DashboardModel::graphRange(TimelineMode mode,
                                                                     const ComparisonSelection& selection,
                                                                     const QList<PeriodRow>& rows) {
    if (rows.isEmpty()) return std::nullopt;
    GraphRange range;
    range.start = rows.first().start;
    range.end = rows.last().end;
    range.granularity = granularity(mode);
    std::optional<int> lo;
    std::optional<int> hi;
    // Takes the lowest and highest row over both runs, so the rows between them belong to the
    // range: A at 2 to 3 and B at 7 to 8 give rows 2 through 8.
    for (const auto& span : {selection.setA, selection.setB}) {
        if (!span) continue;
        lo = lo ? std::min(*lo, span->lo) : span->lo;
        hi = hi ? std::max(*hi, span->hi) : span->hi;
    }
    // A single selected row keeps the whole timeline, and so does a run that reaches outside the
    // rows.
    if (lo && hi && *lo >= 0 && *hi < rows.size() && *hi - *lo + 1 >= 2) {
        range.start = rows[*lo].start;
        range.end = rows[*hi].end;
        range.fromSelection = true;
    }
    return range;
}

// Freezes the two selected runs into a snapshot. There is none unless both runs are set, fit the
// rows and can be combined.
std::optional<ComparisonSnapshot> DashboardModel::comparison(int id, TimelineMode mode, const TrackedApp& app,
                                                             const ComparisonSelection& selection,
                                                             const QList<PeriodRow>& rows) {
    if (!selection.setA || !selection.setB || rows.isEmpty()) return std::nullopt;
    if (!runFits(selection.setA, int(rows.size())) || !runFits(selection.setB, int(rows.size())))
        return std::nullopt;
    // Rows are oldest first and the runs don't overlap, so the lower first row is the earlier run,
    // whichever was picked first.
    const bool aEarlier = selection.setA->lo < selection.setB->lo;
    const ComparisonSelection::Span earlier = aEarlier ? *selection.setA : *selection.setB;
    const ComparisonSelection::Span later = aEarlier ? *selection.setB : *selection.setA;
    const auto combined = [&](const ComparisonSelection::Span& span) {
        // The run includes both its ends while mid() takes a length: rows 3 to 5 become mid(3, 3).
        return MetricsAggregator::combine(rows.mid(span.lo, span.hi - span.lo + 1));
    };
    const std::optional<SpanAggregate> before = combined(earlier);
    const std::optional<SpanAggregate> after = combined(later);
    if (!before || !after) return std::nullopt;
    ComparisonSnapshot snapshot;
    snapshot.id = id;
    snapshot.mode = mode;
    snapshot.appID = app.id;
    snapshot.appName = app.name;
    snapshot.before = *before;
    snapshot.after = *after;
    // With A at rows 7 to 8 and B at 2 to 3, B becomes `before`, A becomes `after`, and this is
    // true.
    snapshot.laterPickedFirst = !aEarlier;
    return snapshot;
}

QString DashboardModel::modeWord(TimelineMode mode) {
    switch (mode) {
        case TimelineMode::weekly:
            return QStringLiteral("weekly");
        case TimelineMode::monthly:
            return QStringLiteral("monthly");
        case TimelineMode::yearly:
            return QStringLiteral("yearly");
        case TimelineMode::byEvent:
            return QStringLiteral("by-event");
        case TimelineMode::daily:
            return QStringLiteral("daily");
    }
    return {};
}

// Describes in words what the dashboard shows. The checks go from the least to the most that can
// be shown, and the first that applies ends the text, so the rows are described only when the
// timeline has data and columns.
QString DashboardModel::chatViewDescription(const DescriptionInputs& in) {
    const QString name = TimelineSection(in.section).title();
    if (!in.hasApp) return name + QStringLiteral(" tab (no app selected)");
    if (in.loading) return name + QStringLiteral(" tab (reading the app’s data)");
    if (!in.hasData)
        return name + QStringLiteral(" tab, awaiting first data from App Store Connect ") +
               QStringLiteral("(status panel shown; Apple hasn’t delivered this app’s reports yet)");
    if (!in.hasColumns)
        return name + QStringLiteral(" tab, showing no columns — its metrics come from an ") +
               QStringLiteral("analytics integration and none is connected for this app");
    QString text = name + QStringLiteral(" tab, ") + modeWord(in.mode) + QStringLiteral(" timeline");
    // Indexes the rows directly, so it may be called only for a run that passed runFits(). A run
    // of one row gets its label alone, a longer one "first through last", both followed by the
    // days.
    const auto run = [&](const ComparisonSelection::Span& span) {
        const PeriodRow& first = in.rows[span.lo];
        const PeriodRow& last = in.rows[span.hi];
        QString described = first.label;
        if (span.hi > span.lo) described += QStringLiteral(" through ") + last.label;
        return described + QStringLiteral(" (") + first.start + QStringLiteral(" to ") + last.end + u')';
    };
    const int count = int(in.rows.size());
    const bool aShown = runFits(in.selection.setA, count);
    const bool bShown = runFits(in.selection.setB, count);
    if (aShown) text += QStringLiteral("; selected rows, set A: ") + run(*in.selection.setA);
    if (bShown) text += QStringLiteral("; selected rows, set B: ") + run(*in.selection.setB);
    // Asks whether a run is set, not whether it fits: a selection outside the rows is neither
    // described nor reported as no selection.
    if (!in.selection.setA && !in.selection.setB) text += QStringLiteral("; no rows selected");
    return text;
}

// Totals below 1 give 0, which avoids a division by zero. The clamp holds the bar at full if more
// is completed than the total: 5 of 4 gives 1.
double DashboardModel::syncFraction(const std::optional<SyncEngineProgress>& progress) {
    if (!progress || progress->total < 1) return 0;
    return std::clamp(double(progress->completed) / double(progress->total), 0.0, 1.0);
}

// A sync takes precedence over a ratings fetch in the text, as it does for the bar in progress().
QString DashboardModel::progressStatusText(bool syncing, bool ratingsActive,
                                           const std::optional<RatingsFetchState>& fetch) {
    if (syncing) return QStringLiteral("Refreshing data…");
    if (!ratingsActive) return {};
    // A count is worth showing only from two fetches up: index 2 of 5 reads "(2 of 5)", while a
    // single fetch gets the plain text.
    if (!fetch || fetch->total < 2) return QStringLiteral("Updating ratings…");
    return QStringLiteral("Updating ratings… (%1 of %2)").arg(fetch->index).arg(fetch->total);
}

// Combines the agent's sync and the ratings fetch into one progress row. Both can run at once; the
// sync then has the text, the name and the value.
DashboardProgress DashboardModel::progress(bool hasApp, bool hasData, bool timelineHidden,
                                           const DashboardAgentState& agent) {
    DashboardProgress row;
    const bool syncing = hasApp && agent.syncing;
    const bool ratingsActive = agent.ratingsFetch.has_value();
    const bool busy = syncing || ratingsActive;
    // Work without data to show keeps the row hidden, though its text is still set below.
    row.statusShown = hasData && busy;
    row.barShown = hasData && busy;
    // The inset falls away only when the timeline is shown with data and nothing is running.
    row.bottomInset = (!hasData || busy || timelineHidden) ? 12 : 0;
    // ratingsActive also guards the access to ratingsFetch below.
    if (hasData && ratingsActive && !syncing) {
        row.barAccessibleName = QString::fromLatin1(DashboardProgress::ratingsName);
        row.value = std::clamp(agent.ratingsFetch->fraction, 0.0, 1.0);
    } else {
        row.barAccessibleName = QString::fromLatin1(DashboardProgress::refreshingName);
        row.value = hasApp ? syncFraction(agent.progress) : 0;
    }
    if (busy) row.statusText = progressStatusText(syncing, ratingsActive, agent.ratingsFetch);
    return row;
}

}  // namespace orv
