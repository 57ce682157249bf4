/*
 * Holds the error cards in m_file, a list in memory that is loaded at construction and written
 * back as JSON after a change. Re-evaluation copies m_file, runs the installed rules over it, and
 * saves and posts only when the result differs from the copy. During a pass, database states are
 * answered from memory; after the rules, one worker read is started for the apps that were asked
 * about, and an answer that differs starts another pass. Two waits, dropped by a pass that finds
 * no further need for them, bring about later passes.
 */
#include "app/Services/Insights/ErrorInsightsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Services/Agent/AgentClient.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr auto dates = json::DateForm::iso8601;
constexpr int busyRetrySeconds = 2;
constexpr int unreadableRetrySeconds[] = {2, 10, 30, 120, 300};

// Leaves out "appID" and "authResolvedAt" when they are unset instead of writing null; decode()
// reads a missing key back as unset, so a card of no app survives the round trip.
QJsonObject encode(const ErrorInsightsStore::File& file) {
    QJsonArray records;
    for (const auto& record : file.records) {
        QJsonObject object{{QStringLiteral("insight"), record.insight.toJson(dates)}};
        if (record.appID) object.insert(QStringLiteral("appID"), *record.appID);
        records.append(object);
    }
    QJsonObject root{{QStringLiteral("records"), records}};
    if (file.authResolvedAt)
        root.insert(QStringLiteral("authResolvedAt"), json::encodeDate(*file.authResolvedAt, dates));
    return root;
}

// Strict: a "records" value that is not an array, or one record that can't be decoded, throws and
// gives up the whole file. Nothing is skipped, so the caller gets either every card or none.
ErrorInsightsStore::File decode(const QByteArray& bytes) {
    const json::Object root = json::Object::parse(bytes);
    ErrorInsightsStore::File file;
    const QJsonValue records = root.get<QJsonValue>(QStringLiteral("records"));
    if (!records.isArray())
        json::throwTypeMismatch(root.pathOf(QStringLiteral("records")), QStringLiteral("array"), records);
    const QJsonArray list = records.toArray();
    for (qsizetype index = 0; index < list.size(); ++index) {
        // The index becomes part of the JSON path, so a decoding error can name the record it came
        // from.
        const json::Object record =
            json::Object::from(list.at(index), json::joinPath(QStringLiteral("records"), index));
        // Record is filled by position, so these two values must keep the order in which the
        // struct declares its members.
        file.records.append({record.getOptional<QString>(QStringLiteral("appID")),
                             Insight::fromJson(record.object(QStringLiteral("insight")), dates)});
    }
    file.authResolvedAt = root.getOptionalDate(QStringLiteral("authResolvedAt"), dates);
    return file;
}

// Compares full instants, not calendar days; a card created at exactly `at` counts as earlier.
bool isDayOrEarlier(const QDateTime& created, const QDateTime& at) {
    return created <= at;
}

}  // namespace

ErrorInsightsStore::ErrorInsightsStore(DataStore& store, NotificationCenter& notifications,
                                       Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_notifications(notifications), m_environment(std::move(environment)) {
    // The two schedule methods use the clock without a null check, so it has to be filled in
    // before either can run.
    if (!m_environment.clock) m_environment.clock = &TaskClock::system();
    load();
}

ErrorInsightsStore::~ErrorInsightsStore() {
    m_cancel.cancel();
}

QDateTime ErrorInsightsStore::now() const {
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

void ErrorInsightsStore::load() {
    try {
        const DataPath path = m_store.paths().entry(QString::fromLatin1(fileName));
        if (!path.exists()) return;
        QFile file(path.path());
        if (!file.open(QIODevice::ReadOnly)) return;
        // decode() returns a finished value or throws, so m_file is never left half filled.
        m_file = decode(file.readAll());
    } catch (const std::exception&) {
        // Unreadable or undecodable: start empty; the next save replaces the file.
        m_file = {};
    }
}

void ErrorInsightsStore::save() {
    try {
        m_store.paths().entry(QString::fromLatin1(fileName)).write(json::writeDocument(encode(m_file), true));
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("ErrorInsightsStore: failed to save error cards: ") + qsw::describe(error));
    }
}

void ErrorInsightsStore::postInsightsDidChange(const std::optional<QString>& appID) {
    if (appID)
        DataStoreChanges::announce(m_notifications, &DataStoreChanges::insightsChanged, *appID);
    else
        DataStoreChanges::announce(m_notifications, &DataStoreChanges::insightsChanged);
}

// Works in an order that matters: white space is collapsed and trimmed first, so only text that
// will be kept counts towards the limit. A 400-character line becomes its first 357 characters
// plus a one-character ellipsis, 358 in all; one of exactly 360 stays whole.
QString ErrorInsightsStore::normalizedMessage(const QString& message) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(whiteSpace, QStringLiteral(" "));
    text = text.trimmed();
    if (text.size() > maximumMessageLength)
        text = text.left(maximumMessageLength - 3) + QStringLiteral("\u2026");
    return text;
}

QList<Insight> ErrorInsightsStore::insights(const QString& appID) const {
    QList<Insight> list;
    for (const Record& record : m_file.records)
        if ((!record.appID || *record.appID == appID) && !record.insight.dismissedAt)
            list.append(record.insight);
    return list;
}

// Keeps at most one card for each pair of kind and app. A repeat with the same text changes
// nothing and returns false; different text overwrites the existing card.
bool ErrorInsightsStore::add(Insight::Kind kind, const std::optional<QString>& appID, const QString& title,
                             const QString& message, const QDateTime& at) {
    // A sign-in failure dated at or before the last recorded sign-in success is out of date.
    // Without this check a late report would bring back a card that resolveAuth() has just
    // removed.
    if (kind == Insight::Kind::errorAICredentialsExpired && m_file.authResolvedAt &&
        at <= *m_file.authResolvedAt)
        return false;
    const QString detail = normalizedMessage(message);
    for (Record& record : m_file.records) {
        if (record.appID != appID || record.insight.kind() != kind) continue;
        if (record.insight.title == title && record.insight.detail == detail) return false;
        // Only the text is replaced: subject, day, createdAt and dismissedAt stay, so a dismissed
        // card remains dismissed, and errorShown is not called again.
        record.insight.title = title;
        record.insight.detail = detail;
        return true;
    }
    Insight insight;
    insight.rawKind = kind.rawValue();
    insight.severity = Insight::Severity::problem;
    const qint64 seconds = at.toSecsSinceEpoch();
    // Integer division rounds towards zero, so a time before 1970 with a remainder needs one day
    // less: -1 second gives 0 - 1 = day -1, while -86400 divides evenly and gives -1 without the
    // correction.
    insight.day = DayMath::dayString(seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0));
    insight.subject = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    insight.title = title;
    insight.detail = detail;
    insight.createdAt = at;
    m_file.records.append({appID, insight});
    if (m_environment.errorShown) m_environment.errorShown(kind.rawValue());
    return true;
}

// The recorded time only moves forward, so an older success arriving late can't weaken the check
// in add(). Cards created after `at` stay, as they tell of a newer failure.
void ErrorInsightsStore::resolveAuth(const QDateTime& at) {
    if (!m_file.authResolvedAt || *m_file.authResolvedAt < at) m_file.authResolvedAt = at;
    m_file.records.removeIf([&](const Record& record) {
        return record.insight.kind() == Insight::Kind::errorAICredentialsExpired &&
               isDayOrEarlier(record.insight.createdAt, at);
    });
}

// An empty appID matches only cards that belong to no app; it is not a wildcard. removeAll() is
// the call that ignores the app.
void ErrorInsightsStore::remove(Insight::Kind kind, const std::optional<QString>& appID) {
    m_file.records.removeIf(
        [&](const Record& record) { return record.appID == appID && record.insight.kind() == kind; });
}

void ErrorInsightsStore::removeAll(Insight::Kind kind) {
    m_file.records.removeIf([&](const Record& record) { return record.insight.kind() == kind; });
}

// For the expired sign-in kind `appID` plays no part in what is removed, only in the notification.
// A newer authResolvedAt alone already makes the file differ, so it is saved even when there was
// no card to remove.
void ErrorInsightsStore::clear(Insight::Kind kind, const std::optional<QString>& appID, const QDateTime& at) {
    const File before = m_file;
    if (kind == Insight::Kind::errorAICredentialsExpired)
        resolveAuth(at);
    else
        remove(kind, appID);
    if (m_file == before) return;
    save();
    postInsightsDidChange(appID);
}

QSet<QString> ErrorInsightsStore::dismiss(const QSet<QString>& ids, const QString& appID,
                                          const QDateTime& at) {
    QSet<QString> dismissed;
    bool appIndependent = false;
    for (Record& record : m_file.records) {
        // Skipping cards already dismissed keeps their first dismissal time and leaves them out of
        // the returned set.
        if (!ids.contains(record.insight.id()) || record.insight.dismissedAt) continue;
        if (record.appID && *record.appID != appID) continue;
        record.insight.dismissedAt = at;
        dismissed.insert(record.insight.id());
        appIndependent = appIndependent || !record.appID;
    }
    if (dismissed.isEmpty()) return dismissed;
    save();
    // A card of no app is shown among every app's insights, so dismissing one has to be announced
    // without naming an app.
    postInsightsDidChange(appIndependent ? std::nullopt : std::optional<QString>(appID));
    return dismissed;
}

// Cards of no app are never pruned. The caller has to save when this returns true.
bool ErrorInsightsStore::prune() {
    QSet<QString> tracked;
    for (const TrackedApp& app : m_store.storedApps()) tracked.insert(app.id);
    const qsizetype before = m_file.records.size();
    m_file.records.removeIf(
        [&](const Record& record) { return record.appID && !tracked.contains(*record.appID); });
    return m_file.records.size() != before;
}

void ErrorInsightsStore::start() {
    if (m_started) return;
    m_started = true;
    // Saved here because reevaluateAll() takes its copy after the pruning and would not see the
    // removal as a change.
    if (prune()) save();
    reevaluateAll();
    if (m_environment.agent)
        connect(m_environment.agent, &AgentClient::availabilityDidChange, this,
                &ErrorInsightsStore::reevaluateAll);
    const DataStoreChanges* changes = &m_store.changes();
    for (const auto signal :
         {&DataStoreChanges::reportStatusChanged, &DataStoreChanges::analyticsAvailabilityChanged,
          &DataStoreChanges::settingsChanged})
        connect(changes, signal, this, &ErrorInsightsStore::reevaluateAll);
    connect(changes, &DataStoreChanges::syncStateChanged, this, &ErrorInsightsStore::reevaluate);
    connect(changes, &DataStoreChanges::metricsChanged, this, &ErrorInsightsStore::reevaluate);
    connect(changes, &DataStoreChanges::appsChanged, this, [this] {
        if (prune()) save();
        reevaluateAll();
    });
}

BreakdownSource::Availability ErrorInsightsStore::databaseAvailability(const QString& appID) {
    if (m_passAvailability)
        if (const auto found = m_passAvailability->constFind(appID); found != m_passAvailability->cend())
            return *found;
    // Opening a database is file and SQLite work: the pass answers what the last read on a worker
    // found (ready before the first) and asks for a fresh read, which runs the rules again when it
    // finds something else.
    const BreakdownSource::Availability availability =
        m_knownAvailability.value(appID, BreakdownSource::Availability::ready);
    // A pass run for a read's answer must not ask for another read, or reads and passes could keep
    // triggering each other.
    if (!m_applyingRead) m_wantedReads.insert(appID);
    // Remembered for the rest of the pass, so all rules and retryHousekeeping() judge an app by
    // the same state.
    if (m_passAvailability) m_passAvailability->insert(appID, availability);
    return availability;
}

// Takes over the ids gathered in m_wantedReads and turns them into paths before the worker starts,
// so the worker function holds only copies and doesn't touch the store.
void ErrorInsightsStore::readDatabases() {
    if (m_wantedReads.isEmpty()) return;
    QList<std::pair<QString, DataPath>> databases;
    for (const QString& appID : std::as_const(m_wantedReads)) {
        try {
            databases.append({appID, m_store.paths().instanceCache().child(appID)});
        } catch (const std::exception&) {
            // No database can be named for this id: nothing to read, no card.
        }
    }
    m_wantedReads.clear();
    // Only the latest read is applied: an earlier one may have seen an older state of the files.
    const quint64 ticket = ++m_readTicket;
    using Found = QHash<QString, BreakdownSource::Availability>;
    qsw::runOnWorker<Found>(
        this, m_cancel,
        [databases] {
            Found found;
            for (const auto& [appID, folder] : databases) {
                try {
                    found.insert(appID, BreakdownSource::availability(folder));
                } catch (const std::exception&) {
                    // A failed check counts as ready, so it can't by itself raise a busy or
                    // unreadable state.
                    found.insert(appID, BreakdownSource::Availability::ready);
                }
            }
            return found;
        },
        [this, ticket](qsw::WorkerOutcome<Found> outcome) {
            // An overtaken or failed read leaves m_knownAvailability as it was.
            if (ticket != m_readTicket || !outcome.value) return;
            bool changed = false;
            for (auto it = outcome.value->cbegin(); it != outcome.value->cend(); ++it) {
                const auto known = m_knownAvailability.constFind(it.key());
                // An app not yet known was answered as ready, so a first result of ready is no
                // change, while a first result of busy is one and runs the rules again.
                changed = changed || (known == m_knownAvailability.cend()
                                          ? it.value() != BreakdownSource::Availability::ready
                                          : *known != it.value());
                m_knownAvailability.insert(it.key(), it.value());
            }
            if (!changed) return;
            m_applyingRead = true;
            const auto done = qScopeGuard([this] { m_applyingRead = false; });
            reevaluateAll();
        });
}

// One pass. The agent and AI report rules run even when `only` names an app. The pass cache must
// exist before the first rule and is dropped on every way out, also when a rule throws.
void ErrorInsightsStore::runRules(const std::optional<TrackedApp>& only) {
    m_passAvailability.emplace();
    const auto endOfPass = qScopeGuard([this] { m_passAvailability.reset(); });
    if (m_rules.agent) m_rules.agent(*this);
    if (m_rules.app) {
        if (only) {
            m_rules.app(*this, *only);
        } else {
            for (const TrackedApp& app : m_store.storedApps()) m_rules.app(*this, app);
        }
    }
    if (m_rules.aiReports) m_rules.aiReports(*this);
    retryHousekeeping();
    // Comes last, when the rules and the housekeeping have both added the apps they asked about.
    readDatabases();
}

void ErrorInsightsStore::reevaluateAll() {
    const File before = m_file;
    runRules(std::nullopt);
    if (m_file == before) return;
    save();
    postInsightsDidChange();
}

// Falls back to a full pass when no app is given or the id is not a tracked app.
void ErrorInsightsStore::reevaluate(const std::optional<QString>& appID) {
    const std::optional<TrackedApp> app = appID ? m_store.app(*appID) : std::nullopt;
    if (!app) return reevaluateAll();
    const File before = m_file;
    runRules(app);
    if (m_file == before) return;
    save();
    postInsightsDidChange(app->id);
}

// Looks at every stored app even after a pass for a single one, so a wait stays in place while
// some other app still needs it.
void ErrorInsightsStore::retryHousekeeping() {
    bool busy = false;
    bool unreadable = false;
    for (const TrackedApp& app : m_store.storedApps()) {
        try {
            const auto availability = databaseAvailability(app.id);
            busy = busy || availability == BreakdownSource::Availability::busy;
            unreadable = unreadable || availability == BreakdownSource::Availability::unreadable;
        } catch (const std::exception&) {
        }
    }
    if (!busy) m_busyRetry.reset();
    if (!unreadable) {
        // Starting again from zero makes the next unreadable spell begin with the 2 second wait.
        m_unreadableRetryAttempts = 0;
        m_unreadableRetry.reset();
    }
}

// Runs a small query against each app's database and throws the result away. A failure for one app
// doesn't keep the others from being tried, and without a report in the catalogue there is nothing
// to ask for.
void ErrorInsightsStore::probeDatabases() {
    if (ReportSpec::all().isEmpty()) return;
    const QString report = ReportSpec::all().first().name;
    for (const TrackedApp& app : m_store.storedApps()) {
        try {
            BreakdownSource::read<int>(m_store.paths().instanceCache().child(app.id),
                                       [&](AnalyticsStore& store) {
                                           store.dailyTotals(report);
                                           return 0;
                                       });
        } catch (const std::exception&) {
        }
    }
}

// Does nothing while a wait is pending, so repeated calls neither stack up nor push the time back.
void ErrorInsightsStore::scheduleBusyRetry() {
    if (m_busyRetry) return;
    m_busyRetry = m_environment.clock->after(std::chrono::seconds(busyRetrySeconds), [this] {
        // Cleared before the pass, so that a rule which still finds a busy database can schedule
        // the next wait.
        m_busyRetry.reset();
        probeDatabases();
        reevaluateAll();
    });
}

void ErrorInsightsStore::scheduleUnreadableRetry() {
    if (m_unreadableRetry) return;
    // Attempts 0 to 4 wait 2, 10, 30, 120 and 300 seconds, and later ones stay at 300. The upper
    // bound is the last index of unreadableRetrySeconds and must change along with the table.
    const int index = std::clamp(m_unreadableRetryAttempts, 0, 4);
    ++m_unreadableRetryAttempts;
    m_unreadableRetry =
        m_environment.clock->after(std::chrono::seconds(unreadableRetrySeconds[index]), [this] {
            m_unreadableRetry.reset();
            probeDatabases();
            reevaluateAll();
        });
}

}  // namespace orv
