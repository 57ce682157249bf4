/*
 * Holds the state behind the listing page: the chosen app, its stored snapshot, the selected
 * platform, version and language, and the reads that refresh them. Setting an app loads the stored
 * snapshot, reselects, and starts a read if the data is stale; a read's reply leads to reloading
 * the snapshot, reselecting again and possibly reading one more version. A generation number,
 * raised whenever an app is set, makes replies to earlier reads fall away, and a counter of
 * running reads decides when waiting callbacks run. The actions at the end check their own rules
 * again before they emit a signal, so a call made while one is blocked does nothing.
 */
#include "app/Models/Listing/ListingModel.h"

#include <QMetaMethod>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "Model/Listing/ListingFix.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/ListingStore.h"
#include "app/Models/Common/UpdatedDateText.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "platform/AppLog.h"
#include "utils/WorkerCall.h"

namespace orv {

// Given as the blocking reason for a new version, a new language and an upload alike, so the three
// actions explain a missing role in the same words.
const QString ListingModel::listingKeyMessage = QStringLiteral(
    "This account’s API key isn’t allowed to read or edit the App Store listing, which requires a key "
    "with the Marketing, App Manager, or Admin role.");

namespace {

const QString kDemoReason = QStringLiteral("Demo apps use sample data and have no App Store listing.");
const QString kNotReadReason = QStringLiteral("Orvenna hasn’t read this app’s listing yet.");
const QString kReadingReason = QStringLiteral("Orvenna is reading the listing.");

// A group without a platform gets the code "". An empty selected platform therefore means
// "selected, but unknown", which differs from no selection at all.
QString platformCode(const ListingSnapshot::VersionGroup& group) {
    return group.platform.value_or(QString());
}

// Unknown codes all get rank 4, behind the four known ones, and versionGroups then orders them by
// the code itself.
int platformRank(const QString& code) {
    static const QStringList order = {QStringLiteral("IOS"), QStringLiteral("MAC_OS"),
                                      QStringLiteral("TV_OS"), QStringLiteral("VISION_OS")};
    const qsizetype at = order.indexOf(code);
    return at < 0 ? int(order.size()) : int(at);
}

// A version without a state counts as not editable.
bool isEditableState(const std::optional<QString>& state) {
    return state && ListingFix::editableStates().contains(*state);
}

// Used for locale codes, so "de-DE" and "de-de" are the same language throughout the selection.
bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// One read request: the reads it chains share its generation and its set of versions read.
struct ListingModel::Task {
    // The step now running; afterApply replaces it when a follow-up read is chained.
    Read read;
    // The model's generation when the task started. A different value on arrival of a reply means
    // an app was set in the meantime.
    quint64 generation = 0;
    // Versions this task has asked for by id. Each is asked for once at most, which is what ends
    // the chain when a version's text stays missing.
    QSet<QString> alreadyRead;
    bool wholeListing = false;
    // The outcome of the first read only; later steps leave it alone, because it tells whether the
    // listing itself is fresh.
    bool firstSucceeded = false;
    bool first = true;
};

// The returned function copies the paths and the app id into the worker's job, so the job depends
// on nothing that may change while it runs.
ListingModel::Environment::LoadSnapshot ListingModel::storeSnapshotLoader(const DataPaths& paths) {
    return [paths](const QString& appID, QObject* context, const qsw::CancelToken& cancel,
                   std::function<void(std::optional<ListingSnapshot>)> done) {
        qsw::runOnWorker<std::optional<ListingSnapshot>>(
            context, cancel, [paths, appID] { return ListingStore(paths).snapshot(appID); },
            [done](qsw::WorkerOutcome<std::optional<ListingSnapshot>> outcome) {
                // An outcome without a value is passed on as no snapshot, so the receiver treats
                // it just like an app that has none stored.
                done(outcome.value ? *outcome.value : std::nullopt);
            });
    };
}

ListingModel::ListingModel(Environment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_review(new ListingReviewModel(m_environment.review, this)),
      m_screenshots(new ListingScreenshotsModel(m_environment.screenshots, this)) {
    // Changes in the child models are passed on through this model's own notification, so the page
    // can follow one object. The loop works because the five signals share one pointer type.
    for (auto signal : {&ListingReviewModel::versionChanged, &ListingReviewModel::findingsChanged,
                        &ListingReviewModel::aiStateChanged, &ListingReviewModel::ignoredChanged,
                        &ListingReviewModel::showsIgnoredChanged})
        connect(m_review, signal, this, &ListingModel::notify);
    connect(m_screenshots, &ListingScreenshotsModel::entriesChanged, this, &ListingModel::notify);
    connect(m_screenshots, &ListingScreenshotsModel::revisionChanged, this, &ListingModel::notify);
    if (m_environment.uploads) {
        // The set of registered uploads may have changed, so the watches are rebuilt before the
        // page is told.
        connect(m_environment.uploads, &ScreenshotUploads::changed, this, [this] {
            watchUploads();
            notify();
        });
        // Covers uploads that were registered before this model existed.
        watchUploads();
    }
}

// The page follows the registered uploads' phases (the upload box's button, "Upload…"); their
// progress the box follows itself.
void ListingModel::watchUploads() {
    // Old connections go first. Otherwise an upload that stays registered would be watched once
    // more after each change and notify several times.
    for (const QMetaObject::Connection& connection : m_uploadWatches) disconnect(connection);
    m_uploadWatches.clear();
    for (const auto& upload : m_environment.uploads->byApp()) {
        // A weak pointer, so that watching an upload doesn't keep it alive.
        const QPointer<ScreenshotUploadModel> watched(upload.get());
        // The last phase seen, shared with the lambda so that it can be updated between calls.
        // Changes within the same phase, such as progress, end at the comparison below.
        auto phase = std::make_shared<ScreenshotUploadModel::Phase>(upload->phase());
        m_uploadWatches.append(
            connect(upload.get(), &ScreenshotUploadModel::changed, this, [this, watched, phase] {
                if (!watched || watched->phase() == *phase) return;
                *phase = watched->phase();
                notify();
            }));
    }
}

ListingModel::~ListingModel() {
    // Snapshot loads are started with this token, so any still running are told to stop.
    m_cancel.cancel();
}

void ListingModel::notify() {
    m_notifyCall.schedule();
}

// ---- selection ----

void ListingModel::setApp(const std::optional<TrackedApp>& app) {
    // Raised even when the same app is set again: replies to all reads started before this point
    // are dropped in stepDone.
    ++m_generation;
    notify();
    // The dropped reads will never reach finishTask, so the count is cleared here and the
    // callbacks waiting on them run now. Otherwise the model would stay in its refreshing state
    // and those callbacks would never run.
    if (m_runningReads != 0) {
        m_runningReads = 0;
        readsFinished();
    }
    const std::optional<QString> previousID = m_app ? std::optional(m_app->id) : std::nullopt;
    set(m_app, app);
    const std::optional<QString> newID = app ? std::optional(app->id) : std::nullopt;
    // A review survives new data for the same app, but not a change of app.
    if (previousID != newID) m_review->reset();
    if (!app) {
        set(m_snapshot, std::optional<ListingSnapshot>());
        set(m_selectedPlatform, std::optional<QString>());
        set(m_selectedVersionID, std::optional<QString>());
        set(m_selectedLocale, std::optional<QString>());
        set(m_failure, std::optional<QString>());
        return;
    }
    set(m_isDemo, app->isDemo.value_or(false));
    // Reads m_app, so it has to come after the new app is stored.
    updateNeedsListingKey();
    // With the same app, the snapshot and the selection stay and only their age is checked.
    if (previousID == newID) {
        refreshIfStale();
        return;
    }
    set(m_failure, std::optional<QString>());
    m_awaitedVersion.reset();
    set(m_awaitedLocale, std::optional<QString>());
    set(m_selectedPlatform,
        m_environment.savedPlatform ? m_environment.savedPlatform(app->id) : std::optional<QString>());
    std::optional<ListingSnapshot> demo =
        m_environment.demoSnapshot ? m_environment.demoSnapshot(app->id) : std::nullopt;
    // A demo snapshot is at hand at once and needs no worker. Without a loader there is nothing to
    // wait for either, so the staleness check follows directly and finds the missing snapshot.
    if (demo || !m_environment.loadSnapshot) {
        set(m_snapshot, demo);
        reselect(false);
        refreshIfStale();
        return;
    }
    // The cached file is decoded on a worker; the page shows no listing until it arrives.
    set(m_snapshot, std::optional<ListingSnapshot>());
    // With no snapshot this clears the version and language but leaves the platform, so the saved
    // platform is still there for the reselect that follows the load.
    reselect(false);
    const quint64 generation = m_generation;
    m_environment.loadSnapshot(app->id, this, m_cancel,
                               [this, generation](std::optional<ListingSnapshot> cached) {
                                   // Another app, or the same one again, was set while the file
                                   // was being decoded, so this result belongs to an earlier call.
                                   if (generation != m_generation) return;
                                   set(m_snapshot, cached);
                                   reselect(false);
                                   refreshIfStale();
                               });
}

// Starts a read when anything needed is missing, the last read failed, something was saved since
// the last fetch, or the data is at least ten minutes old.
void ListingModel::refreshIfStale() {
    const auto stale = [this] {
        if (!m_snapshot || m_failure || !m_selectedVersionID) return true;
        const auto text = m_snapshot->texts.constFind(*m_selectedVersionID);
        if (text == m_snapshot->texts.cend()) return true;
        // The older of the two times counts, so a version read a moment ago doesn't hide an old
        // list of versions, nor the other way round.
        const QDateTime older = std::min(text->fetchedAt, m_snapshot->fetchedAt);
        if (m_app && m_environment.listingSavedAt)
            if (const auto saved = m_environment.listingSavedAt(m_app->id); saved && *saved > older)
                return true;
        const QDateTime now = m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
        // With a text fetched at 9:58:00 and the snapshot at 10:00:00, the data turns stale at
        // 10:08:00, when 600 seconds have passed since the older one.
        return older.secsTo(now) >= 600;
    };
    if (stale()) refresh();
}

// Stays false for demo apps and when no account is found, so only an account known to lack the
// role blocks reading.
void ListingModel::updateNeedsListingKey() {
    bool needs = false;
    if (m_app && !m_app->isDemo.value_or(false) && m_environment.accountFor)
        if (const std::optional<Account> account = m_environment.accountFor(*m_app))
            needs = account->lacksListingKey();
    set(m_needsListingKey, needs);
}

// Empty groups are dropped first because each group's platform is then taken from its first
// version. That makes the group's code agree with the platform stored on that version, which
// reselect relies on.
QList<ListingSnapshot::VersionGroup> ListingModel::versionGroups() const {
    if (!m_snapshot) return {};
    QList<ListingSnapshot::VersionGroup> groups;
    for (ListingSnapshot::VersionGroup group : m_snapshot->groupedByPlatform()) {
        if (group.versions.isEmpty()) continue;
        group.platform = group.versions.first().platform;
        groups.append(std::move(group));
    }
    // Known platforms keep their fixed order and the rest follow by code, so the page's platform
    // order doesn't depend on the order in the snapshot.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        const QString codeA = platformCode(a), codeB = platformCode(b);
        const int rankA = platformRank(codeA), rankB = platformRank(codeB);
        if (rankA != rankB) return rankA < rankB;
        return codeA < codeB;
    });
    return groups;
}

// Empty both when no platform is selected and when the snapshot has no versions for it.
QList<ListingVersion> ListingModel::platformVersions() const {
    if (!m_selectedPlatform) return {};
    for (const ListingSnapshot::VersionGroup& group : versionGroups())
        if (platformCode(group) == *m_selectedPlatform) return group.versions;
    return {};
}

// Picks the version to open: the newest editable one, unless the live version is at least as new.
// An editable version left behind by a newer live one thus doesn't take over the page, while one
// being prepared after it does.
std::optional<ListingVersion> ListingModel::defaultVersion(const QList<ListingVersion>& versions) const {
    const std::optional<ListingVersion> displayed = ListingVersion::defaultVersion(versions);
    std::optional<ListingVersion> candidate;
    for (const ListingVersion& version : versions)
        if (isEditableState(version.state) && (!candidate || version.isNewer(*candidate)))
            candidate = version;
    if (!candidate) return displayed;
    if (displayed && displayed->isLive() && !candidate->isNewer(*displayed)) return displayed;
    return candidate;
}

// Makes the selection fit the current snapshot. With keep, the version and language are held if
// they still exist; without it, both are chosen afresh. The platform is held in either case as
// long as the snapshot has it.
void ListingModel::reselect(bool keep) {
    if (!m_snapshot) {
        set(m_selectedVersionID, std::optional<QString>());
        set(m_selectedLocale, std::optional<QString>());
        dropReviewOfOtherVersion();
        return;
    }
    const QList<ListingSnapshot::VersionGroup> groups = versionGroups();
    const bool platformFound =
        m_selectedPlatform && std::any_of(groups.begin(), groups.end(), [this](const auto& group) {
            return platformCode(group) == *m_selectedPlatform;
        });
    // Falls back to the platform of the default version over all platforms. A version without a
    // platform gives "", the same code its group has. This fallback is not saved, so the user's
    // stored choice stays.
    if (!platformFound) {
        const std::optional<ListingVersion> displayed = ListingVersion::defaultVersion(m_snapshot->versions);
        set(m_selectedPlatform,
            displayed ? std::optional<QString>(displayed->platform.value_or(QString())) : std::nullopt);
    }
    const QList<ListingVersion> versions = platformVersions();
    std::optional<ListingVersion> chosen;
    // Only versions of the selected platform are searched, so a version id from another platform
    // is not carried over.
    if (keep && m_selectedVersionID)
        for (const ListingVersion& version : versions)
            if (version.id == *m_selectedVersionID) chosen = version;
    if (!chosen) chosen = defaultVersion(versions);
    set(m_selectedVersionID, chosen ? std::optional(chosen->id) : std::nullopt);
    selectLocale(m_selectedVersionID, keep);
    // Runs after the version is set, because it compares the review with the new selection.
    dropReviewOfOtherVersion();
}

void ListingModel::selectPlatform(const QString& platform) {
    if (!m_app || m_selectedPlatform == platform) return;
    const QList<ListingSnapshot::VersionGroup> groups = versionGroups();
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& candidate) {
        return platformCode(candidate) == platform;
    });
    // A platform without versions in the snapshot is ignored, and nothing is saved for it.
    if (group == groups.end()) return;
    set(m_selectedPlatform, std::optional(platform));
    if (m_environment.savePlatform) m_environment.savePlatform(platform, m_app->id);
    set(m_selectedVersionID, std::optional<QString>());
    // The platform has to be stored before this call, since selectVersion accepts only ids found
    // among the selected platform's versions.
    if (const std::optional<ListingVersion> version = defaultVersion(group->versions))
        selectVersion(version->id);
}

// Ignores the version already selected and any id that is not on the selected platform. The
// language is kept if the new version has it.
void ListingModel::selectVersion(const QString& versionID) {
    if (m_selectedVersionID == versionID || !m_snapshot) return;
    const QList<ListingVersion> versions = platformVersions();
    if (std::none_of(versions.begin(), versions.end(), [&](const auto& v) { return v.id == versionID; }))
        return;
    set(m_selectedVersionID, std::optional(versionID));
    m_review->reset();
    selectLocale(versionID, true);
    set(m_failure, std::optional<QString>());
    // The text is read only when it is missing and no read is running. A running read looks at the
    // selection again when its step ends and fetches the text itself if it is still missing.
    if (!m_snapshot->texts.contains(versionID) && !isRefreshing() && !m_needsListingKey && m_app)
        readVersion(versionID, m_app->id);
}

void ListingModel::selectLocale(const std::optional<QString>& versionID, bool keep) {
    if (!m_snapshot) {
        set(m_selectedLocale, std::optional<QString>());
        return;
    }
    const QStringList options = localeOptions(versionID);
    // A match leaves the selected code in its present spelling. Otherwise the first language
    // offered is taken, or none when the version has none.
    if (keep && m_selectedLocale && std::any_of(options.begin(), options.end(), [&](const QString& code) {
            return sameText(code, *m_selectedLocale);
        }))
        return;
    set(m_selectedLocale, options.isEmpty() ? std::nullopt : std::optional(options.first()));
}

void ListingModel::setSelectedLocale(const QString& locale) {
    // A code that differs only in case counts as the current one. Whether the version offers the
    // language is not checked here.
    if (m_selectedLocale && sameText(*m_selectedLocale, locale)) return;
    set(m_selectedLocale, std::optional(locale));
}

// Kept until a stored snapshot contains a version with this platform and number, a refresh after
// saving ends, or a different app is set.
void ListingModel::setAwaitedVersion(const std::optional<AwaitedVersion>& awaited) {
    m_awaitedVersion = awaited;
    notify();
}

void ListingModel::setAwaitedLocale(const std::optional<QString>& locale) {
    set(m_awaitedLocale, locale);
}

// Needs an app, version and language to build the request, and skips versions without any text as
// well as demo apps and accounts that lack the role.
void ListingModel::loadScreenshots() {
    if (m_isDemo || m_needsListingKey || !hasTexts() || !m_app || !m_selectedVersionID || !m_selectedLocale)
        return;
    m_screenshots->load(*m_app, *m_selectedVersionID, *m_selectedLocale);
}

// ---- reads ----

void ListingModel::refresh() {
    // Doing nothing while a read runs keeps this path from starting a second one beside it.
    if (!m_app || isRefreshing()) return;
    // Worked out again on each refresh, so a key or role changed since the app was set is noticed.
    updateNeedsListingKey();
    // No read is made that the account can't do. The failure is cleared because the missing role
    // has its own flag.
    if (m_needsListingKey) {
        set(m_failure, std::optional<QString>());
        return;
    }
    m_screenshots->invalidate();
    startTask(Read::listing(m_app->id, m_isDemo), true);
}

// Doesn't check for running reads, so a retry may overlap another read; the counter in finishTask
// allows for that.
void ListingModel::readVersion(const QString& versionID, const QString& appID) {
    startTask(Read::version(appID, versionID), false);
}

// Counts the read and records it for retryLastRead before the first step runs, so the model
// already reads as refreshing when the reply comes.
void ListingModel::startTask(const Read& read, bool wholeListing) {
    ++m_runningReads;
    set(m_failure, std::optional<QString>());
    set(m_lastRead, std::optional(read));
    notify();
    auto task = std::make_shared<Task>();
    task->read = read;
    task->generation = m_generation;
    task->wholeListing = wholeListing;
    // A single version counts as read from the start, so a failure is not followed by a second
    // request for it within the same task.
    if (!wholeListing) task->alreadyRead.insert(read.versionID);
    runStep(task);
}

// Sends a read to the matching environment function. The reply is empty on success and holds the
// message on failure.
void ListingModel::runRead(const Read& read, QObject* context, ReadDone done) {
    // Queues replies made here, so done doesn't run inside the call that asked for the read.
    const auto later = [context](std::function<void()> call) {
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
    };
    // A demo listing is answered with success and no request; stepDone then takes its data from
    // the demo snapshot.
    if (read.kind == Read::Kind::listing && read.isDemo) {
        if (m_environment.demoDelay)
            m_environment.demoDelay(context, [done] { done(std::nullopt); });
        else
            later([done] { done(std::nullopt); });
        return;
    }
    // Reached when the environment lacks the function for this kind of read, which is reported
    // like any other failure.
    const auto unavailable = [later, done] {
        later([done] { done(QStringLiteral("Orvenna can’t reach its background agent.")); });
    };
    if (read.kind == Read::Kind::listing) {
        if (!m_environment.refreshListing) return unavailable();
        m_environment.refreshListing(read.appID, context, std::move(done));
    } else {
        if (!m_environment.fetchVersion) return unavailable();
        m_environment.fetchVersion(read.appID, read.versionID, context, std::move(done));
    }
}

void ListingModel::runStep(std::shared_ptr<Task> task) {
    // The lambda holds the task, which keeps it alive from one step of the chain to the next.
    runRead(task->read, this, [this, task](const Reply& reply) { stepDone(task, reply); });
}

void ListingModel::stepDone(std::shared_ptr<Task> task, const Reply& reply) {
    // Returns without finishing the task, because setApp has already taken this read out of the
    // count.
    if (task->generation != m_generation) return;
    if (task->first) task->firstSucceeded = !reply;
    task->first = false;
    // After a failure the stored snapshot is not loaded again, but the task still goes on to
    // afterApply, where the selected version's missing text may yet be read.
    if (reply) return afterApply(task, reply);
    const QString& appID = task->read.appID;
    std::optional<ListingSnapshot> demo =
        m_environment.demoSnapshot ? m_environment.demoSnapshot(appID) : std::nullopt;
    if (demo || !m_environment.loadSnapshot) {
        applyStoredSnapshot(demo);
        return afterApply(task, reply);
    }
    m_environment.loadSnapshot(appID, this, m_cancel,
                               [this, task, reply](std::optional<ListingSnapshot> stored) {
                                   // Checked a second time because an app may have been set while
                                   // the snapshot was loading.
                                   if (task->generation != m_generation) return;
                                   applyStoredSnapshot(stored);
                                   afterApply(task, reply);
                               });
}

// Takes in the snapshot a read has stored, then moves to the version or language being waited for
// once it appears. Without a stored snapshot the current one stays in place.
void ListingModel::applyStoredSnapshot(const std::optional<ListingSnapshot>& stored) {
    if (stored) set(m_snapshot, stored);
    if (m_awaitedVersion && m_snapshot) {
        const QStringList wanted = ListingVersion::versionComponents(m_awaitedVersion->number);
        for (const ListingSnapshot::VersionGroup& group : versionGroups()) {
            if (platformCode(group) != m_awaitedVersion->platform) continue;
            for (const ListingVersion& version : group.versions) {
                if (version.platform != m_awaitedVersion->platform || !version.versionString) continue;
                // Compares the parsed components rather than the strings themselves.
                if (ListingVersion::versionComponents(*version.versionString) != wanted) continue;
                set(m_selectedPlatform, version.platform);
                set(m_selectedVersionID, std::optional(version.id));
                m_awaitedVersion.reset();
                notify();
                // This break and the one after the inner loop are required: the loop conditions
                // read m_awaitedVersion, which has just been emptied.
                break;
            }
            break;
        }
    }
    // Comes after the awaited version has been selected, so keeping the selection holds on to that
    // version instead of going back to the previous one.
    reselect(true);
    if (m_awaitedLocale) {
        // If the language isn't among the options yet, it stays awaited for the next snapshot.
        for (const QString& code : localeOptions()) {
            if (!sameText(code, *m_awaitedLocale)) continue;
            set(m_selectedLocale, m_awaitedLocale);
            set(m_awaitedLocale, std::optional<QString>());
            break;
        }
    }
}

// Names the version whose text the task should read next, or none when it is done. Demo apps and a
// selection that is gone from the snapshot need no follow-up.
std::optional<QString> ListingModel::nextVersionToRead(bool afterSuccess,
                                                       const QSet<QString>& alreadyRead) const {
    if (m_isDemo || !m_snapshot || !m_selectedVersionID || !m_snapshot->version(m_selectedVersionID))
        return {};
    const QString& selected = *m_selectedVersionID;
    if (alreadyRead.contains(selected)) return {};
    // After a successful listing read, the selected version is read again even if its text is
    // stored, unless it is the default of the whole list. If A is the default and B is selected, B
    // is read next and the chain then ends.
    if (afterSuccess) {
        const std::optional<ListingVersion> preferred = ListingVersion::defaultVersion(m_snapshot->versions);
        if (preferred && preferred->id == selected) return {};
        return selected;
    }
    // After a failed listing read or a single version read, a follow-up is made only when the
    // selected text is missing. This also serves a user who switched versions during the read.
    if (!m_snapshot->texts.contains(selected)) return selected;
    return {};
}

// Either chains one more read or ends the task. The reply handed to finishTask is that of the last
// step, so the failure shown is the last step's too.
void ListingModel::afterApply(std::shared_ptr<Task> task, const Reply& reply) {
    if (const std::optional<QString> next =
            nextVersionToRead(task->wholeListing && task->firstSucceeded, task->alreadyRead)) {
        // Recorded before the step runs, so the same version can't be chosen again if this read
        // fails.
        task->alreadyRead.insert(*next);
        task->read = Read::version(task->read.appID, *next);
        set(m_lastRead, std::optional(task->read));
        return runStep(task);
    }
    finishTask(task, reply);
}

void ListingModel::finishTask(std::shared_ptr<Task> task, const Reply& reply) {
    set(m_failure, reply);
    // Overlapping reads each count; the tab reads as refreshing until the last one ends.
    m_runningReads = std::max(0, m_runningReads - 1);
    notify();
    // Sent after the count is lowered, so a receiver sees whether other reads are still running.
    if (reply) Q_EMIT readFailed(*reply, task->read);
    if (m_runningReads == 0) readsFinished();
}

// A read of the app on the page takes the normal path and updates the page. One for another app
// runs on its own: it touches neither the count nor the selection, and only a failure is reported.
void ListingModel::retry(const Read& read) {
    if (sameApp(read.appID)) {
        if (read.kind == Read::Kind::version)
            readVersion(read.versionID, read.appID);
        else
            refresh();
        return;
    }
    runRead(read, this, [this, read](const Reply& reply) {
        if (reply) Q_EMIT readFailed(*reply, read);
    });
}

// Before any read has been started, a retry means reading the whole listing of the current app.
void ListingModel::retryLastRead() {
    if (m_lastRead)
        retry(*m_lastRead);
    else if (m_app)
        retry(Read::listing(m_app->id, m_isDemo));
}

// Runs the callback right away when nothing is being read, so callers must be ready for it to run
// inside this call.
void ListingModel::whenReadsFinish(std::function<void()> then) {
    if (m_runningReads == 0)
        then();
    else
        m_afterReads.append(std::move(then));
}

void ListingModel::readsFinished() {
    // The list is emptied before the callbacks run. One of them may start a read and wait for it,
    // and that new entry belongs to the next round, not to the list being walked.
    const QList<std::function<void()>> waiting = std::exchange(m_afterReads, {});
    for (const auto& then : waiting) then();
}

// Waits for running reads first, since they may have fetched the listing before the save, and then
// reads it again. When that read ends, the awaited version and language are given up and a review
// that was open is run again.
void ListingModel::refreshAfterSave() {
    if (!m_app) return;
    const QString appID = m_app->id;
    // Noted before the refresh, because selecting the new version may reset the review and the
    // fact would be lost.
    const bool reviewHeld = m_review->versionID().has_value();
    const QPointer<ListingModel> self(this);
    whenReadsFinish([self, appID, reviewHeld] {
        // The callback may run late, so the model may be gone or showing another app; then there
        // is nothing to refresh.
        if (!self || !self->sameApp(appID)) return;
        const auto finish = [self, appID, reviewHeld] {
            if (!self) return;
            self->m_awaitedVersion.reset();
            self->set(self->m_awaitedLocale, std::optional<QString>());
            self->notify();
            // Skipped after a failed read, which would have the review judge the text from before
            // the save.
            if (reviewHeld && self->sameApp(appID) && !self->m_failure) self->startReview();
        };
        self->refresh();
        // refresh has already counted its read at this point, so this waits for it. If refresh
        // started nothing, for example because the role is missing, finish runs at once.
        self->whenReadsFinish(finish);
    });
}

// ---- derived values ----

AppStorePlatform::Presentation ListingModel::selectedPlatformPresentation() const {
    // No selection and a selected group without a platform both show as unknown.
    return AppStorePlatform::presentation(m_selectedPlatform && !m_selectedPlatform->isEmpty()
                                              ? *m_selectedPlatform
                                              : QStringLiteral("Unknown platform"));
}

// Looks only among the selected platform's versions, so an id that doesn't belong there yields
// none.
std::optional<ListingVersion> ListingModel::selectedVersion() const {
    if (!m_selectedVersionID) return {};
    for (const ListingVersion& version : platformVersions())
        if (version.id == *m_selectedVersionID) return version;
    return {};
}

// The newest live version of a platform gets a fixed label in place of its state text.
QString ListingModel::versionLabel(const ListingVersion& version) const {
    if (m_snapshot && ListingVersion::newestByPlatform(m_snapshot->versions).contains(version.id))
        return QStringLiteral("Live on the App Store");
    return version.stateText();
}

QStringList ListingModel::localeOptions(const std::optional<QString>& versionID) const {
    return m_snapshot ? m_snapshot->locales(versionID) : QStringList();
}

std::optional<ListingLocalization> ListingModel::selectedLocalization() const {
    if (!m_snapshot) return {};
    return m_snapshot->localization(m_selectedVersionID, m_selectedLocale);
}

std::optional<QString> ListingModel::pendingName() const {
    if (!m_snapshot) return {};
    return m_snapshot->pendingAppInfoValue(&ListingLocalization::name, m_selectedLocale);
}

std::optional<QString> ListingModel::pendingSubtitle() const {
    if (!m_snapshot) return {};
    return m_snapshot->pendingAppInfoValue(&ListingLocalization::subtitle, m_selectedLocale);
}

// False when no version is selected: nothing is missing then. True when one is selected but no
// snapshot is there.
bool ListingModel::isVersionTextMissing() const {
    return m_selectedVersionID && (!m_snapshot || !m_snapshot->texts.contains(*m_selectedVersionID));
}

// One non-empty field of the six in the selected language is enough.
bool ListingModel::hasTexts() const {
    if (isVersionTextMissing()) return false;
    const std::optional<ListingLocalization> localization = selectedLocalization();
    if (!localization) return false;
    for (const auto& value : {localization->name, localization->subtitle, localization->description,
                              localization->keywords, localization->promotionalText, localization->whatsNew})
        if (value && !value->isEmpty()) return true;
    return false;
}

// The languages whose text has actually been read for the selected version, in stored order; empty
// when that text hasn't been read.
QStringList ListingModel::textLocales() const {
    QStringList locales;
    if (!m_snapshot || !m_selectedVersionID) return locales;
    const auto text = m_snapshot->texts.constFind(*m_selectedVersionID);
    if (text == m_snapshot->texts.cend()) return locales;
    for (const ListingLocalization& localization : text->localizations) locales.append(localization.locale);
    return locales;
}

// Counts as primary while the snapshot or the selection is missing.
bool ListingModel::isPrimaryLocaleSelected() const {
    return !m_snapshot || !m_selectedLocale || sameText(*m_selectedLocale, m_snapshot->primaryLocale);
}

std::optional<ListingScreenshotsModel::Entry> ListingModel::screenshotsEntry() const {
    if (!m_app || !m_selectedVersionID || !m_selectedLocale) return {};
    return m_screenshots->entry({m_app->id, *m_selectedVersionID, *m_selectedLocale});
}

// A key that changes whenever the app, version, language or screenshot revision does, for example
// "42|v7|en-US|3". With the revision in it, the key also changes while the selection stays the
// same.
QString ListingModel::screenshotsTaskID() const {
    return QStringList{m_app ? m_app->id : QString(), m_selectedVersionID.value_or(QString()),
                       m_selectedLocale.value_or(QString()), QString::number(m_screenshots->revision())}
        .join(QLatin1Char('|'));
}

// ---- action rules ----

bool ListingModel::canReview() const {
    return selectedVersion() && hasTexts() && !isRefreshing() &&
           m_review->aiState().kind != ListingReviewModel::AIState::Kind::running;
}

// Checks canReview itself because refreshAfterSave calls it without asking first. A version
// without a number is named by its label.
void ListingModel::startReview() {
    const std::optional<ListingVersion> version = selectedVersion();
    if (!canReview() || !m_app || !m_snapshot || !version) return;
    m_review->review(*m_app, *m_snapshot, *version, version->versionString.value_or(versionLabel(*version)));
}

// True when the reviewed version was live or replaced but is no longer the newest of its platform.
// A version still in preparation is not outdated, and neither is one that has gone from the
// snapshot.
bool ListingModel::reviewedVersionIsOutdated() const {
    if (!m_snapshot) return false;
    const std::optional<ListingVersion> reviewed = m_snapshot->version(m_review->versionID());
    if (!m_review->versionID() || !reviewed) return false;
    if (ListingVersion::newestByPlatform(m_snapshot->versions).contains(reviewed->id)) return false;
    return reviewed->state && (ListingVersion::liveStates().contains(*reviewed->state) ||
                               reviewed->state->startsWith(QStringLiteral("REPLACED_WITH_NEW")));
}

// Offers an editable version only while the review is of the newest live one, so it never names a
// version when reviewedVersionIsOutdated is true.
std::optional<ListingVersion> ListingModel::newerVersionForReview() const {
    if (!m_snapshot || !m_review->versionID()) return {};
    const std::optional<ListingVersion> reviewed = m_snapshot->version(m_review->versionID());
    if (!reviewed || !ListingVersion::newestByPlatform(m_snapshot->versions).contains(reviewed->id))
        return {};
    // Collected from the snapshot by the reviewed version's platform, independent of the platform
    // selected on the page.
    QList<ListingVersion> samePlatform;
    for (const ListingVersion& version : m_snapshot->versions)
        if (version.platform == reviewed->platform) samePlatform.append(version);
    const std::optional<ListingVersion> candidate = defaultVersion(samePlatform);
    if (!candidate || candidate->id == reviewed->id || !isEditableState(candidate->state)) return {};
    return candidate;
}

// A review of the version still selected is kept, so a refresh that changes nothing in the
// selection leaves it open.
void ListingModel::dropReviewOfOtherVersion() {
    if (m_review->versionID() && m_review->versionID() != m_selectedVersionID) m_review->reset();
}

// The newest live version counts as well, although editHelp offers only its promotional text for
// change.
bool ListingModel::isEditableVersion(const ListingVersion& version) const {
    if (!m_snapshot) return false;
    if (isEditableState(version.state)) return true;
    return ListingVersion::newestByPlatform(m_snapshot->versions).contains(version.id);
}

// This and the four checks after it ask whether anyone is connected to the signal. An action
// nobody handles is thus treated as unavailable instead of emitting into nothing.
bool ListingModel::handlesEdit() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ListingModel::editRequested));
}

bool ListingModel::handlesNewVersion() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ListingModel::newVersionRequested));
}

bool ListingModel::handlesNewLanguage() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ListingModel::newLanguageRequested));
}

bool ListingModel::handlesUploadScreenshots() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ListingModel::uploadScreenshotsRequested));
}

bool ListingModel::handlesFix() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ListingModel::fixRequested));
}

void ListingModel::fix(const Insight& finding) {
    Q_EMIT fixRequested(finding);
}

void ListingModel::showAccountSettings() {
    if (m_app) Q_EMIT openAccountSettings(m_app->accountID);
}

// The version's text has to be read and no read may be running, so editing doesn't start from text
// that is about to be replaced.
bool ListingModel::canEdit() const {
    const std::optional<ListingVersion> version = selectedVersion();
    return handlesEdit() && !m_isDemo && !m_needsListingKey && version && isEditableVersion(*version) &&
           !isVersionTextMissing() && !isRefreshing();
}

QString ListingModel::editHelp() const {
    const std::optional<ListingVersion> version = selectedVersion();
    return version && isEditableState(version->state)
               ? QStringLiteral("Change this version’s text and translate it")
               : QStringLiteral("Change this version’s promotional text and translate it");
}

void ListingModel::edit() {
    const std::optional<ListingVersion> version = selectedVersion();
    if (!canEdit() || !version || !m_selectedLocale) return;
    Q_EMIT editRequested(version->platform.value_or(QString()), version->id, *m_selectedLocale);
}

// Returns the first reason that applies, or none when a version can be created. The lasting causes
// are checked before the passing one of a running read, so the text shown doesn't change to
// "reading" during a refresh.
std::optional<QString> ListingModel::newVersionBlockedReason() const {
    if (m_isDemo) return kDemoReason;
    if (m_needsListingKey) return listingKeyMessage;
    if (!m_snapshot) return kNotReadReason;
    if (!m_selectedPlatform || m_selectedPlatform->isEmpty())
        return QStringLiteral("Orvenna doesn’t know which platform this would be for.");
    if (isRefreshing()) return kReadingReason;
    for (const ListingVersion& version : platformVersions()) {
        // A version without a state can't be judged and doesn't block. Any other that is not in a
        // released state does, and is named, as in "Version 2.1 isn’t released yet".
        if (!version.state || ListingVersion::releasedStates().contains(*version.state)) continue;
        return (version.versionString ? QStringLiteral("Version ") + *version.versionString
                                      : QStringLiteral("A version")) +
               QStringLiteral(
                   " isn’t released yet, and App Store Connect allows one unreleased version at a time.");
    }
    return {};
}

void ListingModel::newVersion() {
    if (!handlesNewVersion() || newVersionBlockedReason() || !m_selectedPlatform) return;
    Q_EMIT newVersionRequested(*m_selectedPlatform, platformVersions());
}

// The state is checked before the reading reason, so a version that can't take languages says so
// even while a refresh is running.
std::optional<QString> ListingModel::newLanguageBlockedReason() const {
    if (m_isDemo) return kDemoReason;
    if (m_needsListingKey) return listingKeyMessage;
    const std::optional<ListingVersion> version = selectedVersion();
    if (!version) return kNotReadReason;
    if (!isEditableState(version->state))
        return QStringLiteral("Languages are added to a version in preparation.");
    if (isRefreshing() || isVersionTextMissing()) return kReadingReason;
    // The header asks on every change: whether any is left, not which.
    if (!ListingNewLanguageModel::hasAvailableLocale(textLocales()))
        return QStringLiteral("This version has every language the App Store offers.");
    return {};
}

std::shared_ptr<ScreenshotUploadModel> ListingModel::registeredUpload() const {
    if (!m_app || !m_environment.uploads) return nullptr;
    return m_environment.uploads->upload(m_app->id);
}

std::optional<QString> ListingModel::uploadBlockedReason() const {
    if (m_isDemo) return kDemoReason;
    // Only the uploading phase blocks; an upload registered in another phase doesn't prevent a new
    // one. This comes before the role check, so a running upload is named first.
    if (const auto upload = registeredUpload();
        upload && upload->phase() == ScreenshotUploadModel::Phase::uploading)
        return QStringLiteral("Wait for the current upload to finish.");
    if (m_needsListingKey) return listingKeyMessage;
    const std::optional<ListingVersion> version = selectedVersion();
    if (!version) return kNotReadReason;
    if (!isEditableState(version->state))
        return QStringLiteral("Screenshots are uploaded to a version in preparation.");
    if (isRefreshing() || isVersionTextMissing()) return kReadingReason;
    return {};
}

// Prepares a new upload for the selected version and hands it over through the signal. Nothing is
// started here, and this model keeps no reference to it.
void ListingModel::uploadScreenshots() {
    const std::optional<ListingVersion> version = selectedVersion();
    if (!handlesUploadScreenshots() || uploadBlockedReason() || !m_app || !m_snapshot || !version) return;
    if (!m_environment.uploadEnvironment) return;
    ScreenshotUploadModel::Version target;
    target.platform = version->platform.value_or(QString());
    target.versionID = version->id;
    target.versionString = version->versionString;
    target.primaryLocale = m_snapshot->primaryLocale;
    // Languages known from the stored text, so the upload starts out with them.
    target.cachedLocales = textLocales();
    QString workDirectory;
    // Providing the work folder can throw. The error is logged and no signal is sent, so no upload
    // comes about without a folder.
    try {
        workDirectory = m_environment.newUploadWorkDirectory ? m_environment.newUploadWorkDirectory()
                                                             : ScreenshotUploadModel::newWorkDirectory();
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("Listing: no work folder for a screenshot upload: ") +
                QString::fromUtf8(error.what()));
        return;
    }
    Q_EMIT uploadScreenshotsRequested(std::make_shared<ScreenshotUploadModel>(
        *m_app, target, workDirectory, m_environment.uploadEnvironment(*m_app)));
}

// Sends the registered upload through the same signal as a new one, so one receiver shows both.
void ListingModel::showUploadDetails() {
    if (!handlesUploadScreenshots()) return;
    if (const auto upload = registeredUpload()) Q_EMIT uploadScreenshotsRequested(upload);
}

// The snapshot and version go along as they are now, since the receiver gets them only through
// this signal.
void ListingModel::newLanguage() {
    const std::optional<ListingVersion> version = selectedVersion();
    if (!handlesNewLanguage() || newLanguageBlockedReason() || !m_app || !m_snapshot || !version) return;
    Q_EMIT newLanguageRequested(*m_snapshot, *version);
}

// Combines the version's label with the time its own text was fetched, or the snapshot's time when
// that text hasn't been read. Without a selected version it begins with "Not live yet".
QString ListingModel::versionSummary() const {
    if (!m_snapshot) return {};
    const std::optional<ListingVersion> version = selectedVersion();
    QDateTime date = m_snapshot->fetchedAt;
    if (m_selectedVersionID)
        if (const auto text = m_snapshot->texts.constFind(*m_selectedVersionID);
            text != m_snapshot->texts.cend())
            date = text->fetchedAt;
    return (version ? versionLabel(*version) : QStringLiteral("Not live yet")) +
           QStringLiteral(", updated ") + updatedDateText(date);
}

}  // namespace orv
