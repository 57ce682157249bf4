// The tools that say how fresh an app's data is and what its Sales reports hold: "sync_status" and
// "subscription_events".
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "Catalog/DailyMetric.h"
#include "Services/Aggregation/PeriodBody.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataStore.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolError.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"

namespace orv::mcp {

namespace {

// One row of subscription_events: the event, its offer type and, when split, the subscription or
// territory (SubscriptionEventDays::noText when not split), as indexes of the days' texts.
struct EventGroup {
    std::uint32_t event;
    std::uint32_t offerType;
    std::uint32_t subscription;
    std::uint32_t territory;
    // QHash needs equality next to `qHash`. Both must cover the same four fields: a field missing
    // here would merge different groups.
    bool operator==(const EventGroup&) const = default;
};

size_t qHash(const EventGroup& group, size_t seed = 0) {
    return qHashMulti(seed, group.event, group.offerType, group.subscription, group.territory);
}

// Takes the list by value, so sorting leaves the caller's metrics file untouched and the answer
// has the same order on each call.
QJsonArray sortedArray(QStringList list) {
    list.sort();
    return QJsonArray::fromStringList(list);
}

// The region name of a country code in the process's own locale; the code itself when the locale
// does not know it. Only plain codes reach ICU, which would read anything else as more of a locale.
QString countryName(const QString& code) {
    // Examples: "us" becomes the locale "und_US" and yields a region name, while an empty text,
    // "Worldwide" or "U-S" comes back unchanged.
    if (code.isEmpty() || code.size() > 3) return code;
    for (QChar c : code)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber()) return code;
    const icu::Locale region((QStringLiteral("und_") + code.toUpper()).toLatin1().constData());
    icu::UnicodeString name;
    region.getDisplayCountry(icu::Locale::getDefault(), name);
    // QChar and ICU's UChar are both 16-bit units, so the buffer can be read as QChars. The length
    // is passed because ICU does not promise a terminating zero, and the QString copies the text
    // before `name` goes away.
    const QString result(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
    if (region.isBogus() || result.isEmpty()) return code;
    return result;
}

// How many report days of one kind the account's import knows up to the cutoff: archived files
// plus the days it recorded as empty, gone or refused.
qsizetype knownDays(const SalesReportArchive& archive, const QUuid& account,
                    const SalesReportImportState& state, SalesReportKind kind, const QString& cutoff) {
    // A set, because one day can be both archived and recorded in the state, and must count once.
    QSet<QString> days;
    for (const QString& day : archive.days(account, kind)) days.insert(day);
    const auto add = [&](const SalesReportImportState::KindDays& byKind) {
        const auto it = byKind.find(kind);
        if (it != byKind.end())
            for (const QString& day : it->second) days.insert(day);
    };
    add(state.emptyDays);
    add(state.goneDays);
    // The refused days are optional in the stored state; if they are absent, they add nothing.
    if (state.refusedDays) add(*state.refusedDays);
    // Days are yyyy-MM-dd texts, so comparing them as text is comparing them by date. The cutoff
    // day itself counts.
    return std::count_if(days.cbegin(), days.cend(), [&](const QString& day) { return day <= cutoff; });
}

// A stored error text as answered: files an older agent wrote may still hold a secret a server
// echoed into the text.
QJsonValue errorTextOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(AppLog::redactSecrets(*text)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonValue MCPQueries::jsonDate(const std::optional<QDateTime>& date) {
    // The distant past stands in for "never" in some stored states.
    if (!date || !date->isValid() || date->toUTC().date().year() <= 1) return QJsonValue(QJsonValue::Null);
    return json::iso8601(*date);
}

// The current day in UTC, taken from the hook's clock and not from the system directly.
QString MCPQueries::today() const {
    const qint64 seconds = m_hooks.now().toSecsSinceEpoch();
    // Rounds down for times before 1970 too, where plain integer division would round towards
    // zero. One second before the epoch gives -((1 + 86399) / 86400) = -1, the day before, and not
    // day 0.
    const qint64 day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return DayMath::dayString(day);
}

// Joins three sources: the sync state for times and errors, the metrics file for what the reports
// held, and the daily metrics for the span of the Sales reports. The metrics file may not exist
// yet; its dates are then null and the report lists are left out.
QJsonObject MCPQueries::syncStatus(const QJsonObject& arguments) {
    const TrackedApp app = resolveApp(arguments);
    const AppSyncState state = m_store.syncState().state(app.id);
    const std::optional<AppMetricsFile> file = m_store.metricsFile(app.id);
    const DailyMetricsByDay daily = m_store.dailyMetrics(app.id, true);

    QJsonObject integrationErrors;
    // Every stored error is redacted on its way out, here and through `errorTextOrNull`, since the
    // answer goes to an outside AI tool.
    for (auto it = state.integrationErrors.cbegin(); it != state.integrationErrors.cend(); ++it)
        integrationErrors.insert(it.key(), AppLog::redactSecrets(it.value()));
    QJsonObject answer{
        {QStringLiteral("appId"), app.id},
        {QStringLiteral("name"), app.name},
        {QStringLiteral("today"), today()},
        {QStringLiteral("lastSyncAttemptAt"), jsonDate(state.lastSyncAttemptAt)},
        {QStringLiteral("lastSyncSucceededAt"), jsonDate(state.lastSyncSucceededAt)},
        {QStringLiteral("reportsRequestedAt"), jsonDate(state.reportsRequestedAt)},
        {QStringLiteral("lastError"), errorTextOrNull(state.lastError)},
        {QStringLiteral("snapshotRequestError"), errorTextOrNull(state.snapshotRequestError)},
        {QStringLiteral("reportsNeedSwitchingOn"), state.reportsNeedSwitchingOn.value_or(false)},
        {QStringLiteral("historyNeedsSwitchingOn"), state.historyNeedsSwitchingOn.value_or(false)},
        {QStringLiteral("integrationErrors"), integrationErrors},
        // When the data was last collected: the agent leaves the file as it is when a sync brings
        // nothing, so the time comes from the sync state (the file's own for a folder without one).
        {QStringLiteral("generatedAt"),
         file ? jsonDate(state.lastSyncedAt([&] { return std::optional(file->generatedAt); }))
              : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("dataChangedAt"),
         file ? jsonDate(file->dataChangedAt) : QJsonValue(QJsonValue::Null)},
    };
    // The file's day map is ordered by its day text, so its first and last keys are the earliest
    // and latest day. An existing file with no days still gives null for both.
    const bool hasDays = file && !file->daily.empty();
    answer.insert(QStringLiteral("dataStart"),
                  hasDays ? QJsonValue(file->daily.begin()->first) : QJsonValue::Null);
    answer.insert(QStringLiteral("dataEnd"),
                  hasDays ? QJsonValue(file->daily.rbegin()->first) : QJsonValue::Null);
    QStringList salesDays;  // ascending: the day map is ordered by its day text
    // A day counts only if its Sales report figures are present and not empty, so this span can
    // differ from dataStart and dataEnd.
    for (const auto& [day, record] : daily)
        if (record.salesReportMetrics && !record.salesReportMetrics->isEmpty()) salesDays.append(day);
    answer.insert(QStringLiteral("salesReportStart"),
                  salesDays.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(salesDays.first()));
    answer.insert(QStringLiteral("salesReportEnd"),
                  salesDays.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(salesDays.last()));
    // Without a file these keys are missing altogether rather than empty: an empty reportsMissing
    // would read as if nothing were missing.
    if (file) {
        answer.insert(QStringLiteral("reportsFound"), sortedArray(file->status.reportsFound));
        answer.insert(QStringLiteral("reportsMissing"), sortedArray(file->status.reportsMissing));
        answer.insert(QStringLiteral("instancesPending"), sortedArray(file->status.instancesPending));
        QJsonObject reports;
        for (const auto& [name, report] : file->status.snapshot.reports)
            reports.insert(name, QJsonObject{{QStringLiteral("instancesFound"), report.instancesFound},
                                             {QStringLiteral("days"), report.days}});
        answer.insert(QStringLiteral("backfill"),
                      QJsonObject{{QStringLiteral("requestedAt"), jsonDate(state.backfillRequestedAt)},
                                  {QStringLiteral("snapshotPresent"), file->status.snapshot.present},
                                  {QStringLiteral("reports"), reports}});
    }
    return answer;
}

// Counts the stored events of a date range by event and offer type, optionally split further, and
// adds renewal and conversion rates for the same days. A range with no covered day is not an
// error: it answers available = false with a reason from `unavailableEventsReason`.
QJsonObject MCPQueries::subscriptionEvents(const QJsonObject& arguments) {
    const TrackedApp app = resolveApp(arguments);
    if (app.isDemo.value_or(false))
        throw ToolError::badRequest(
            quoted(app.name) +
            QStringLiteral(
                " is a demo app: its subscription figures are canned data inside the app, with no "
                "individual subscription events behind them. Use `aggregate` for its retention and intro "
                "conversion counts."));
    const auto [start, end] = dateRange(arguments, QStringLiteral("start"), QStringLiteral("end"));
    const QJsonValue splitValue = arguments.value(QStringLiteral("split"));
    std::optional<QString> split;
    // A missing, empty or non-string split means no split; an unknown word is refused, so a typing
    // error does not pass for an unsplit answer.
    if (splitValue.isString() && !splitValue.toString().isEmpty()) {
        split = splitValue.toString();
        if (*split != QLatin1String("subscription") && *split != QLatin1String("territory"))
            throw ToolError::badRequest(
                QStringLiteral("\u201Csplit\u201D must be one of: subscription, territory."));
    }
    const bool byTerritory = split == QStringLiteral("territory");
    const bool bySubscription = split == QStringLiteral("subscription");
    // Years of event counts, kept compact by the store; read in place.
    const auto eventDays = m_store.salesEvents(app.id);

    QJsonObject answer{{QStringLiteral("appId"), app.id},
                       {QStringLiteral("name"), app.name},
                       {QStringLiteral("start"), start},
                       {QStringLiteral("end"), end}};
    QStringList covered;
    double renewals = 0, renewalsDue = 0, conversions = 0, offersEnded = 0;
    // Counted per group of text indexes; each group's object and text key are made once, at the end.
    QHash<EventGroup, double> counts;
    // Starts at the first stored day not before `start` and includes `end`. Both steps rely on the
    // days being sorted. The pointer is null when the store has no events for the app.
    if (eventDays)
        for (auto day = eventDays->lowerBound(start); day != eventDays->days.end() && day->date <= end;
             ++day) {
            // Each stored day in the range counts as covered, even one without events, so
            // "available" can be true while "rows" is empty.
            covered.append(day->date);
            renewals += day->renewals;
            renewalsDue += day->renewalsDue;
            conversions += day->introOfferConversions;
            offersEnded += day->introOffersEnded;
            // All days share one `events` array; a day owns the slice from `first` up to but not
            // including `end`.
            for (std::uint32_t i = day->first; i < day->end; ++i) {
                const SubscriptionEventDays::Event& event = eventDays->events[i];
                // A dimension that is not split gets the same `noText` index in every key, which
                // merges its events. Without a split, 2 renewals in one territory and 3 in another
                // land in one group of 5; split by territory they stay apart.
                counts[EventGroup{event.event, event.offerType,
                                  bySubscription ? event.subscription : SubscriptionEventDays::noText,
                                  byTerritory ? event.territory : SubscriptionEventDays::noText}] +=
                    event.count;
            }
        }
    const auto text = [&](std::uint32_t index) { return eventDays->texts[qsizetype(index)]; };
    // QHash iterates in no fixed order. Going through a map keyed by the group's text puts the
    // groups in a repeatable order before they are ranked.
    std::map<QString, std::pair<QJsonObject, double>> totals;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const EventGroup& key = it.key();
        // QJsonObject keeps its keys sorted, which is the order the group's text key is written in.
        QJsonObject group{{QStringLiteral("event"), text(key.event)}};
        // Events without an offer type leave the key out instead of showing an empty text.
        if (key.offerType != SubscriptionEventDays::noText)
            group.insert(QStringLiteral("offerType"), text(key.offerType));
        if (bySubscription) group.insert(QStringLiteral("subscription"), text(key.subscription));
        if (byTerritory) group.insert(QStringLiteral("territory"), text(key.territory));
        QStringList parts;
        for (auto member = group.constBegin(); member != group.constEnd(); ++member)
            parts.append(member.key() + QLatin1Char('=') + member.value().toString());
        totals.emplace(parts.join(QLatin1Char('|')), std::pair{group, it.value()});
    }
    if (!covered.isEmpty()) {
        std::vector<std::pair<QJsonObject, double>> ranked;
        ranked.reserve(totals.size());
        for (auto& [key, entry] : totals) ranked.push_back(std::move(entry));
        // Highest count first. The sort has to be stable so that ties keep the map's text order:
        // counts 5, 9, 5 give 9, then the two fives in the order they had.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QJsonArray rows;
        for (auto& [row, count] : ranked) {
            // Added only after grouping and ranking, so the translated name, which depends on the
            // process's locale, has no influence on the order of ties.
            if (byTerritory)
                row.insert(QStringLiteral("countryName"),
                           countryName(row.value(QStringLiteral("territory")).toString()));
            row.insert(QStringLiteral("count"), jsonNumber(count));
            rows.append(row);
        }
        // A zero denominator gives null, not 0: no renewals due is not the same as no one
        // renewing. With 80 renewals of 100 due the rate is 0.8.
        const auto rate = [](double over, double under) {
            return under > 0 ? jsonNumber(over / under) : QJsonValue(QJsonValue::Null);
        };
        answer.insert(QStringLiteral("available"), true);
        answer.insert(QStringLiteral("firstCoveredDay"), covered.first());
        answer.insert(QStringLiteral("lastCoveredDay"), covered.last());
        answer.insert(QStringLiteral("daysCovered"), covered.size());
        answer.insert(QStringLiteral("split"), textOrNull(split));
        answer.insert(
            QStringLiteral("rates"),
            QJsonObject{{QStringLiteral("subscriptionRenewals"), jsonNumber(renewals)},
                        {QStringLiteral("subscriptionRenewalsDue"), jsonNumber(renewalsDue)},
                        {QStringLiteral("introOfferConversions"), jsonNumber(conversions)},
                        {QStringLiteral("introOffersEnded"), jsonNumber(offersEnded)},
                        {QStringLiteral("retentionRate"), rate(renewals, renewalsDue)},
                        {QStringLiteral("introOfferConversionRate"), rate(conversions, offersEnded)}});
        answer.insert(QStringLiteral("rows"), rows);
        return answer;
    }

    answer.insert(QStringLiteral("available"), false);
    // Passes a plain pointer that `eventDays` goes on owning for the length of the call; it may be
    // null.
    answer.insert(QStringLiteral("reason"), unavailableEventsReason(app, start, end, eventDays.get()));
    return answer;
}

// Finds the first cause that explains an empty range, from the account down to the dates. The
// order matters: each later check takes it that the earlier causes are ruled out, so "no events in
// the past year" is said only once the import has caught up.
QString MCPQueries::unavailableEventsReason(const TrackedApp& app, const QString& start, const QString& end,
                                            const SubscriptionEventDays* eventDays) {
    const std::optional<Account> account = m_store.account(app.accountID);
    if (!account || !account->effectiveVendorNumber())
        return QStringLiteral(
            "The account has no vendor number, so Orvenna can\u2019t download Apple\u2019s Sales and "
            "Trends reports. It can be added in Settings \u203A Accounts.");
    const SalesReportArchive archive(m_store.paths());
    const std::optional<SalesReportImportState> state = archive.state(account->id);
    if (state && state->lastError) {
        bool kept = true;
        // With a recorded start of the failures, the error is told only if the latest one came at
        // least 300 seconds later. Failing since 10:00:00, an error at 10:04:59 is passed over and
        // one at 10:05:00 is reported. Without a recorded start it is reported at once.
        if (state->failingSince)
            kept = state->lastErrorAt && state->failingSince->secsTo(*state->lastErrorAt) >= 300;
        if (kept)
            return QStringLiteral("Downloading Apple\u2019s Sales and Trends reports failed: ") +
                   AppLog::redactSecrets(*state->lastError);
    }
    // The last days are left out of the comparison, as their reports may not be out yet: on 10
    // June the cutoff is 7 June.
    const QString cutoff = DayMath::dayString(DayMath::dayNumber(today()) - 3);
    // The Sales reports serve as the measure of how far the import should be. With 360 sales days
    // and 200 event days known, the events are still on their way. Empty and refused days count as
    // known, so they do not hold this up forever.
    if (!state || knownDays(archive, account->id, *state, SalesReportKind::subscriptionEvent, cutoff) <
                      knownDays(archive, account->id, *state, SalesReportKind::sales, cutoff))
        return QStringLiteral(
            "Orvenna is still downloading the past year of Apple\u2019s Subscription Event reports. "
            "Try again in a few minutes.");
    if (!eventDays || eventDays->days.empty())
        return QStringLiteral(
            "This app had no subscription events in the past year, so it most likely sells no "
            "subscriptions.");
    // The days are sorted and not empty at this point, so front and back are the oldest and newest
    // stored day.
    const QString& first = eventDays->days.front().date;
    const QString& last = eventDays->days.back().date;
    if (last < start)
        return QStringLiteral("Apple hasn\u2019t published Subscription Event reports past ") + last +
               QStringLiteral(" yet. Each day arrives about a day late.");
    // The range now touches the stored span but hit no stored day, so it lies in a gap: with days
    // stored for the 1st and the 10th, asking for the 3rd to the 5th ends here. What remains after
    // this line is a range that ends before the oldest day.
    if (end >= first) return QStringLiteral("No Subscription Event report covers this range for this app.");
    return QStringLiteral("Orvenna keeps Apple\u2019s last year of Subscription Event reports, from ") +
           first + QStringLiteral(" on.");
}

}  // namespace orv::mcp
