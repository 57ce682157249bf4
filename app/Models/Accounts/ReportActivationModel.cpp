/*
 * Tracks which apps of an account still lack report requests and gets them asked for, with an
 * Admin key used for one activation or through a command or message to copy. load() builds the
 * rows; useKeyFile() leads to activate(), which asks on a worker and then calls checkAgain() to
 * read the requests anew and update what remains. Workers get copies, and their callbacks change
 * the rows. A row keeps its need and requests as load() found them, so later checks measure
 * against a fixed start.
 */
#include "app/Models/Accounts/ReportActivationModel.h"

#include <QFileInfo>

#include "Services/ASC/ASCErrorText.h"
#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/ReportRequestCreation.h"
#include "platform/AppLog.h"
#include "platform/KeychainStore.h"
#include "utils/StringExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

// What the rows of one activation ask for: the flags each row lacks and has not asked for yet.
ReportActivationNeed unrequested(const ReportActivationModel::Row& row) {
    // Asked for does not yet mean present: with both flags remaining and dailyReports already
    // requested, only pastData is returned, so a second activation does not repeat the first
    // request.
    return {row.remaining.dailyReports && !row.requested.dailyReports,
            row.remaining.pastData && !row.requested.pastData};
}

// What a worker brings back, with lists in the order of the IDs it was given. load() gives up at
// the first failure and leaves lists short; checkAgain() goes on and fills each failed place, so
// positions still match.
struct ReadRequests {
    QList<QList<ASCReportRequest>> lists;
    // Index and user text of the first read that failed (load) or of each (check again).
    QList<std::pair<int, QString>> failures;
};

}  // namespace

ReportActivationModel::ReportActivationModel(Account account, QStringList appIDs, Operations operations,
                                             QObject* parent)
    : QObject(parent),
      m_account(std::move(account)),
      m_appIDs(std::move(appIDs)),
      m_ops(std::move(operations)) {}

// The worker callbacks capture this, so the token has to be cancelled before the members go.
ReportActivationModel::~ReportActivationModel() {
    m_cancel.cancel();
}

void ReportActivationModel::log(const QString& message, const char* function) const {
    AppLog::log(message, __FILE__, __LINE__, function);
}

QString ReportActivationModel::accountReference() const {
    return AppLog::reference(QStringLiteral("acct"), KeychainStore::mainKeyAccount(m_account.id));
}

// Signals only when the phase differs, so code that has changed another field as well emits
// changed() itself.
void ReportActivationModel::setPhase(Phase phase) {
    if (phase == m_phase) return;
    m_phase = std::move(phase);
    Q_EMIT changed();
}

void ReportActivationModel::setKeyFileAwaitingID(const std::optional<QString>& path) {
    if (path == m_keyFileAwaitingID) return;
    m_keyFileAwaitingID = path;
    Q_EMIT changed();
}

QList<ReportActivationModel::Row> ReportActivationModel::pendingRows() const {
    QList<Row> pending;
    for (const Row& row : m_rows)
        if (row.isPending()) pending.append(row);
    return pending;
}

// Turns false once everything has been asked for, even if rows still have something remaining.
bool ReportActivationModel::needsActivation() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& row) { return !unrequested(row).isEmpty(); });
}

QList<ActivationTool::App> ReportActivationModel::toolApps() const {
    QList<ActivationTool::App> apps;
    for (const Row& row : m_rows) {
        const ReportActivationNeed wanted = unrequested(row);
        if (wanted.isEmpty()) continue;
        // Looks at the requests that load() found. The third value below is true only when past
        // data is still wanted although such a snapshot request already existed.
        const bool hadSnapshot = std::any_of(
            row.before.begin(), row.before.end(),
            [](const ASCReportRequest& r) { return r.accessType == QLatin1String("ONE_TIME_SNAPSHOT"); });
        apps.append({row.app.id, row.app.name, wanted.pastData && hadSnapshot});
    }
    return apps;
}

void ReportActivationModel::load() {
    setPhase({Phase::Kind::loading, {}});
    QList<TrackedApp> apps;
    QList<bool> history;
    for (const QString& id : m_appIDs) {
        // Looked up before the worker starts, so the worker needs no access to the model. Unknown
        // IDs are left out, which keeps apps, history, ids and the lists read later aligned by
        // index: with A, B and C given and B unknown, index 1 means C in all of them.
        const std::optional<TrackedApp> app = m_ops.trackedApp ? m_ops.trackedApp(id) : std::nullopt;
        if (!app) continue;
        apps.append(*app);
        history.append(m_ops.historyNeedsSwitchingOn && m_ops.historyNeedsSwitchingOn(id));
    }
    // Each worker call raises m_busy before it starts and lowers it first thing in its callback.
    ++m_busy;
    const auto makeInterface = m_ops.makeInterface;
    QStringList ids;
    for (const TrackedApp& app : apps) ids.append(app.id);
    qsw::runOnWorker<ReadRequests>(
        this, m_cancel,
        [makeInterface, ids] {
            ReadRequests read;
            // Made on the worker, once for all apps. An exception from here is outside the inner
            // try, so it ends the whole read without naming an app.
            std::unique_ptr<ASCServerInterface> interface = makeInterface();
            for (int index = 0; index < ids.size(); ++index) {
                try {
                    read.lists.append(interface->reportRequests(ids.at(index)));
                } catch (const std::exception& error) {
                    read.failures.append({index, ASCErrorText::message(error)});
                    // One unreadable app fails the whole load, so further requests would be
                    // wasted.
                    break;
                }
            }
            return read;
        },
        [this, apps, history](qsw::WorkerOutcome<ReadRequests> outcome) {
            --m_busy;
            if (!outcome.value) {
                const QString text = ASCErrorText::message(outcome.error);
                log(QStringLiteral("Activation: couldn’t list requests for ") + accountReference() +
                        QStringLiteral(": ") + text,
                    "load()");
                setPhase({Phase::Kind::failed, text});
                return;
            }
            if (!outcome.value->failures.isEmpty()) {
                const auto& [index, text] = outcome.value->failures.first();
                log(QStringLiteral("Activation: couldn’t list requests for ") +
                        appReference(apps.at(index).id) + QStringLiteral(": ") + text,
                    "load()");
                setPhase({Phase::Kind::failed, text});
                return;
            }
            QList<Row> rows;
            for (int index = 0; index < apps.size(); ++index) {
                // A failed read has already returned above, so lists has one entry for each app
                // here.
                const QList<ASCReportRequest>& requests = outcome.value->lists.at(index);
                const ReportActivationNeed need(requests, history.at(index));
                // The need goes in twice, as the fixed starting point and as what remains; the two
                // are equal until a check finds a change.
                rows.append({apps.at(index), need, need, requests, std::nullopt, {}});
            }
            // The rows are in place before the phase turns ready, so a listener that reacts to the
            // phase finds them. A failed load leaves earlier rows untouched.
            m_rows = rows;
            Q_EMIT changed();
            setPhase({Phase::Kind::ready, {}});
            log(QStringLiteral("Activation: %1 of %2 app(s) for %3 need activating")
                    .arg(pendingRows().size())
                    .arg(m_rows.size())
                    .arg(accountReference()),
                "load()");
        });
}

void ReportActivationModel::checkAgain() {
    setPhase({Phase::Kind::checking, {}});
    if (m_checkProblem) {
        m_checkProblem.reset();
        Q_EMIT changed();
    }
    QList<int> indices;
    QStringList ids;
    // indices leads from a position in the request list back to a row: with rows 1 and 3 pending
    // it is {1, 3}, so the answer at position 1 belongs to row 3.
    for (int index = 0; index < m_rows.size(); ++index) {
        if (!m_rows.at(index).isPending()) continue;
        indices.append(index);
        ids.append(m_rows.at(index).app.id);
    }
    ++m_busy;
    const auto makeInterface = m_ops.makeInterface;
    qsw::runOnWorker<ReadRequests>(
        this, m_cancel,
        [makeInterface, ids] {
            ReadRequests read;
            // With nothing pending no interface is made, yet the callback still brings the phase
            // back to ready.
            std::unique_ptr<ASCServerInterface> interface = ids.isEmpty() ? nullptr : makeInterface();
            for (int index = 0; index < ids.size(); ++index) {
                try {
                    read.lists.append(interface->reportRequests(ids.at(index)));
                } catch (const std::exception& error) {
                    // Keeps lists as long as ids; without it the answers after a failure would go
                    // to the wrong rows.
                    read.lists.append(QList<ASCReportRequest>());
                    read.failures.append({index, ASCErrorText::message(error)});
                }
            }
            return read;
        },
        [this, indices, ids](qsw::WorkerOutcome<ReadRequests> outcome) {
            --m_busy;
            QStringList changedApps;
            if (!outcome.value) {
                m_checkProblem = ASCErrorText::message(outcome.error);
            } else {
                for (int n = 0; n < indices.size(); ++n) {
                    const auto failure =
                        std::find_if(outcome.value->failures.begin(), outcome.value->failures.end(),
                                     [n](const auto& f) { return f.first == n; });
                    if (failure != outcome.value->failures.end()) {
                        // One app's failure does not hold up the others, and its row keeps its
                        // state. With several failures the last text is the one kept.
                        m_checkProblem = failure->second;
                        continue;
                    }
                    const int index = indices.at(n);
                    // The rows stay as they were while the check ran: only operations of this model change
                    // them, and the sheet starts none meanwhile.
                    if (index >= m_rows.size() || m_rows.at(index).app.id != ids.at(n)) continue;
                    Row& row = m_rows[index];
                    // Computed from the need and the requests seen by load(), not from the
                    // previous remaining value, so repeated checks do not build on each other.
                    const ReportActivationNeed now =
                        row.need.remaining(row.before, outcome.value->lists.at(n));
                    if (now != row.remaining) changedApps.append(row.app.id);
                    row.remaining = now;
                }
            }
            // Set after a failed check too: it says that a check has ended, not that it succeeded.
            m_hasChecked = true;
            Q_EMIT changed();
            setPhase({Phase::Kind::ready, {}});
            log(QStringLiteral("Activation: check found %1 app(s) still pending, %2 changed")
                    .arg(pendingRows().size())
                    .arg(changedApps.size()),
                "checkAgain()");
            for (const QString& appID : changedApps) {
                // Copied into the lambda, so the later call does not go through m_ops. Only apps
                // whose remaining need changed are refreshed.
                const auto refresh = m_ops.refreshApp;
                if (refresh) qsw::mainAsync(this, [refresh, appID] { refresh(appID); });
            }
        });
}

// A file name that holds the key ID starts the activation at once; otherwise the path waits in
// m_keyFileAwaitingID until activate(keyID) supplies the ID.
void ReportActivationModel::useKeyFile(const QString& path) {
    if (m_keyProblem) {
        m_keyProblem.reset();
        Q_EMIT changed();
    }
    if (const auto id = ASCKeyFile::keyID(QFileInfo(path).fileName())) {
        activate(path, *id);
        return;
    }
    setKeyFileAwaitingID(path);
}

// A blank ID leaves the path waiting for another try; without a waiting path the call does
// nothing.
void ReportActivationModel::activate(const QString& keyID) {
    if (!m_keyFileAwaitingID) return;
    const QString cleaned = qsw::trimmed(keyID, qsw::whitespaceCharacters()).toUpper();
    if (cleaned.isEmpty()) return;
    const QString file = *m_keyFileAwaitingID;  // activate() clears the field
    activate(file, cleaned);
}

void ReportActivationModel::activate(const QString& keyFileArgument, const QString& keyID) {
    const QString keyFile = keyFileArgument;  // the caller's text may be the field cleared below
    // Cleared before the read, so a file that cannot be read has to be chosen again. The read
    // comes before the phase change, so its failure needs no way back to ready.
    setKeyFileAwaitingID(std::nullopt);
    ASCKeyFile::Read read = ASCKeyFile::read(keyFile);
    if (!read.text) {
        m_keyProblem = read.problem;
        Q_EMIT changed();
        return;
    }
    setPhase({Phase::Kind::activating, {}});
    QList<ReportRequestCreation::Item> items;
    for (const Row& row : m_rows) {
        const ReportActivationNeed wanted = unrequested(row);
        if (!wanted.isEmpty()) items.append({row.app.id, wanted});
    }
    log(QStringLiteral("Activation: asking Apple for %1 app(s) with a one-time key %2")
            .arg(items.size())
            .arg(keyID.isEmpty() ? QStringLiteral("none") : QStringLiteral("\u2026") + keyID.right(4)),
        "activate(keyFile:keyID:)");
    ++m_busy;
    const auto makeAdmin = m_ops.makeAdminInterface;
    // The key text goes by value into the worker's lambda and not into a member, so the model
    // itself does not hold on to it.
    const ASCServerInterface::OnceKey key{keyID, *read.text};
    qsw::runOnWorker<ReportRequestCreation::Result>(
        this, m_cancel,
        [makeAdmin, key, items] {
            std::unique_ptr<ASCServerInterface> admin = makeAdmin(key);
            return ReportRequestCreation::requestReports(items, *admin);
        },
        [this](qsw::WorkerOutcome<ReportRequestCreation::Result> outcome) {
            --m_busy;
            // A thrown error is recast as a result that has only a key problem, so one branch
            // below deals with both.
            if (!outcome.value)
                outcome.value = ReportRequestCreation::Result{{}, {}, ASCErrorText::message(outcome.error)};
            const ReportRequestCreation::Result& result = *outcome.value;
            // No row is marked as requested on this path, so the next activation asks for the same
            // items again.
            if (result.keyProblem) {
                log(QStringLiteral("Activation: the one-time key didn’t work: ") + *result.keyProblem,
                    "activate(keyFile:keyID:)");
                m_keyProblem = result.keyProblem;
                Q_EMIT changed();
                setPhase({Phase::Kind::ready, {}});
                return;
            }
            for (Row& row : m_rows) {
                // A row without an entry in problems loses its old text, so what is shown belongs
                // to this activation.
                row.problem = result.problems.contains(row.app.id)
                                  ? std::optional<QString>(result.problems.value(row.app.id))
                                  : std::nullopt;
                if (result.requested.contains(row.app.id)) {
                    const ReportActivationNeed asked = result.requested.value(row.app.id);
                    // Flags are only added: pastData requested earlier and dailyReports asked now
                    // end as both, so unrequested() does not bring back what was asked before.
                    row.requested.dailyReports = row.requested.dailyReports || asked.dailyReports;
                    row.requested.pastData = row.requested.pastData || asked.pastData;
                }
            }
            m_activatedWithAdminKey = true;
            Q_EMIT changed();
            // Goes straight from activating to checking; the callback of that check sets the phase
            // to ready.
            checkAgain();
        });
}

void ReportActivationModel::copyCommand() {
    // Taken at the moment of copying, so the command leaves out what was already requested with a
    // key.
    const QList<ActivationTool::App> apps = toolApps();
    if (m_ops.copyText)
        m_ops.copyText(ActivationTool::activationCommand(m_account.issuerId, apps, m_ops.toolSettings));
    log(QStringLiteral("Activation: copied the terminal command for %1 app(s)").arg(apps.size()),
        "copyCommand()");
}

// Uses the same app list as copyCommand(); only the text built around it differs.
void ReportActivationModel::copyMessageForAdmin() {
    const QList<ActivationTool::App> apps = toolApps();
    if (m_ops.copyText)
        m_ops.copyText(ActivationTool::adminMessage(m_account.issuerId, apps, m_ops.toolSettings));
    log(QStringLiteral("Activation: copied the Admin message for %1 app(s)").arg(apps.size()),
        "copyMessageForAdmin()");
}

}  // namespace orv
