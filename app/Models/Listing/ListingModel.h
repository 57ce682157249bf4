#pragma once
// The state behind the Listing tab: the app it shows, that app's stored listing snapshot, the
// platform, version and language chosen, the reads through the agent (one task at a time per
// request, follow-up version reads chained, late replies of another app dropped by a generation),
// whether the app's account lacks a key that may read the listing, the listing review and the
// screenshot sets of the selection, and the availability rules of the tab's actions.
//
// The model never reads App Store Connect or the data folder itself: the agent reads through the
// Environment's closures (a reply of none means the agent wrote the app's snapshot file), and the
// snapshot file is decoded on a worker by `loadSnapshot`, which answers on the main thread.
//
// Main thread. Every observed value notifies through one coalesced changed() per event-loop turn,
// and only when a value really changed.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

#include "Catalog/AppStorePlatform.h"
#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Listing/ListingSnapshot.h"
#include "app/Models/Listing/ListingReviewModel.h"
#include "app/Models/Listing/ListingScreenshotsModel.h"
#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "utils/CancelToken.h"
#include "utils/CoalescedCall.h"

namespace orv {

class DataPaths;
class ScreenshotUploads;

class ListingModel : public QObject {
    Q_OBJECT

public:
    // What the tab last asked the agent to read.
    struct Read {
        enum class Kind { listing, version };
        Kind kind = Kind::listing;
        QString appID;
        bool isDemo = false;  // listing
        QString versionID;    // version
        bool operator==(const Read&) const = default;
        static Read listing(const QString& appID, bool isDemo) { return {Kind::listing, appID, isDemo, {}}; }
        static Read version(const QString& appID, const QString& versionID) {
            return {Kind::version, appID, false, versionID};
        }
    };
    // None: the read succeeded; a text: the message to show.
    using Reply = std::optional<QString>;
    using ReadDone = std::function<void(const Reply&)>;
    struct AwaitedVersion {
        QString platform;
        QString number;
    };

    struct Environment {
        // Each answers once, on the main thread, unless `context` is gone.
        std::function<void(const QString& appID, QObject* context, ReadDone done)> refreshListing;
        std::function<void(const QString& appID, const QString& versionID, QObject* context, ReadDone done)>
            fetchVersion;
        // Decodes listing/<appID>.json off the main thread; answers once on the main thread, unless
        // `context` is gone or `cancel` was cancelled.
        using LoadSnapshot =
            std::function<void(const QString& appID, QObject* context, const qsw::CancelToken& cancel,
                               std::function<void(std::optional<ListingSnapshot>)> done)>;
        LoadSnapshot loadSnapshot;
        std::function<std::optional<ListingSnapshot>(const QString& appID)> demoSnapshot;
        std::function<std::optional<Account>(const TrackedApp& app)> accountFor;
        std::function<std::optional<QString>(const QString& appID)> savedPlatform;
        std::function<void(const QString& platform, const QString& appID)> savePlatform;
        std::function<std::optional<QDateTime>(const QString& appID)> listingSavedAt;
        std::function<QDateTime()> now;
        // Runs `done` after the demo read's pause (0.9 seconds in the application).
        std::function<void(QObject* context, std::function<void()> done)> demoDelay;
        ListingReviewModel::Environment review;
        ListingScreenshotsModel::Environment screenshots;
        // The registry of running screenshot uploads (none: no upload is ever running).
        ScreenshotUploads* uploads = nullptr;
        // The reads, scan and sync of a new upload model for the app.
        std::function<ScreenshotUploadModel::Environment(const TrackedApp& app)> uploadEnvironment;
        // A fresh private work folder for a new upload; throws when none can be made.
        std::function<QString()> newUploadWorkDirectory;
    };

    // A `loadSnapshot` that decodes the data folder's listing files on a worker.
    static Environment::LoadSnapshot storeSnapshotLoader(const DataPaths& paths);

    explicit ListingModel(Environment environment, QObject* parent = nullptr);
    ~ListingModel() override;

    // ---- stored state ----
    const std::optional<TrackedApp>& app() const { return m_app; }
    const std::optional<ListingSnapshot>& snapshot() const { return m_snapshot; }
    bool isDemo() const { return m_isDemo; }
    bool isRefreshing() const { return m_runningReads > 0; }
    const std::optional<QString>& failure() const { return m_failure; }
    bool needsListingKey() const { return m_needsListingKey; }
    const std::optional<Read>& lastRead() const { return m_lastRead; }
    const std::optional<QString>& selectedPlatform() const { return m_selectedPlatform; }
    const std::optional<QString>& selectedVersionID() const { return m_selectedVersionID; }
    const std::optional<QString>& selectedLocale() const { return m_selectedLocale; }
    quint64 generation() const { return m_generation; }
    const std::optional<AwaitedVersion>& awaitedVersion() const { return m_awaitedVersion; }
    const std::optional<QString>& awaitedLocale() const { return m_awaitedLocale; }
    ListingReviewModel& review() const { return *m_review; }
    ListingScreenshotsModel& screenshots() const { return *m_screenshots; }

    // Whether the owner listens for edit, new-version and new-language requests and fixes (the
    // actions are offered only then).
    bool handlesEdit() const;
    bool handlesNewVersion() const;
    bool handlesNewLanguage() const;
    bool handlesFix() const;
    // The review card's "Fix…" of one finding (fixRequested).
    void fix(const Insight& finding);
    // The needs-key box's button: the settings of the shown app's account (openAccountSettings).
    void showAccountSettings();
    bool handlesUploadScreenshots() const;

    // ---- selection ----
    void setApp(const std::optional<TrackedApp>& app);
    void refreshIfStale();
    void updateNeedsListingKey();
    void reselect(bool keep);
    void selectPlatform(const QString& platform);
    void selectVersion(const QString& versionID);
    // The language picker: ignored when it names the current locale in another letter case.
    void setSelectedLocale(const QString& locale);
    void setAwaitedVersion(const std::optional<AwaitedVersion>& awaited);
    void setAwaitedLocale(const std::optional<QString>& locale);
    std::optional<ListingVersion> defaultVersion(const QList<ListingVersion>& versions) const;
    void loadScreenshots();

    // ---- reads ----
    void refresh();
    void readVersion(const QString& versionID, const QString& appID);
    void retry(const Read& read);
    void retryLastRead();
    void refreshAfterSave();

    // ---- derived values ----
    QList<ListingSnapshot::VersionGroup> versionGroups() const;
    AppStorePlatform::Presentation selectedPlatformPresentation() const;
    std::optional<ListingVersion> selectedVersion() const;
    QString versionLabel(const ListingVersion& version) const;
    QStringList localeOptions() const { return localeOptions(m_selectedVersionID); }
    std::optional<ListingLocalization> selectedLocalization() const;
    std::optional<QString> pendingName() const;
    std::optional<QString> pendingSubtitle() const;
    bool isVersionTextMissing() const;
    bool hasTexts() const;
    QStringList textLocales() const;
    bool isPrimaryLocaleSelected() const;
    std::optional<ListingScreenshotsModel::Entry> screenshotsEntry() const;
    QString screenshotsTaskID() const;
    // The versions of the selected platform's group (empty without one).
    QList<ListingVersion> platformVersions() const;

    // ---- action rules ----
    bool canReview() const;
    void startReview();
    bool reviewedVersionIsOutdated() const;
    std::optional<ListingVersion> newerVersionForReview() const;
    void dropReviewOfOtherVersion();
    bool isEditableVersion(const ListingVersion& version) const;
    bool canEdit() const;
    QString editHelp() const;
    void edit();
    std::optional<QString> newVersionBlockedReason() const;
    void newVersion();
    std::optional<QString> newLanguageBlockedReason() const;
    void newLanguage();
    QString versionSummary() const;
    // Why no screenshot upload can start now, or none.
    std::optional<QString> uploadBlockedReason() const;
    // A new upload model for the selected version, handed to uploadScreenshotsRequested.
    void uploadScreenshots();
    // The app's registered upload, handed to uploadScreenshotsRequested.
    void showUploadDetails();
    // The upload the registry holds for the shown app, or null.
    std::shared_ptr<ScreenshotUploadModel> registeredUpload() const;
    ScreenshotUploads* uploads() const { return m_environment.uploads; }

    static const QString listingKeyMessage;

Q_SIGNALS:
    // Coalesced: at most once per event-loop turn after any observed value changed.
    void changed();
    // A read failed with `message`.
    void readFailed(const QString& message, const orv::ListingModel::Read& read);
    // The needs-key box asks for the account's settings.
    void openAccountSettings(const QUuid& accountID);
    // The review card's "Fix…" of one finding.
    void fixRequested(const orv::Insight& finding);
    void editRequested(const QString& platform, const QString& versionID, const QString& locale);
    void newVersionRequested(const QString& platform, const QList<orv::ListingVersion>& versions);
    // The new-language sheet for the selected version of the snapshot.
    void newLanguageRequested(const orv::ListingSnapshot& snapshot, const orv::ListingVersion& version);
    // The screenshot upload sheet for a new or the running upload.
    void uploadScreenshotsRequested(const std::shared_ptr<orv::ScreenshotUploadModel>& upload);

private:
    struct Task;
    template <typename T>
    void set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        notify();
    }
    void notify();
    QStringList localeOptions(const std::optional<QString>& versionID) const;
    void selectLocale(const std::optional<QString>& versionID, bool keep);
    void startTask(const Read& read, bool wholeListing);
    void runStep(std::shared_ptr<Task> task);
    void stepDone(std::shared_ptr<Task> task, const Reply& reply);
    void afterApply(std::shared_ptr<Task> task, const Reply& reply);
    void finishTask(std::shared_ptr<Task> task, const Reply& reply);
    void applyStoredSnapshot(const std::optional<ListingSnapshot>& stored);
    std::optional<QString> nextVersionToRead(bool afterSuccess, const QSet<QString>& alreadyRead) const;
    void runRead(const Read& read, QObject* context, ReadDone done);
    bool sameApp(const QString& appID) const { return m_app && m_app->id == appID; }
    void whenReadsFinish(std::function<void()> then);
    void readsFinished();
    void watchUploads();

    Environment m_environment;
    std::optional<TrackedApp> m_app;
    std::optional<ListingSnapshot> m_snapshot;
    bool m_isDemo = false;
    int m_runningReads = 0;
    std::optional<QString> m_failure;
    bool m_needsListingKey = false;
    std::optional<Read> m_lastRead;
    std::optional<QString> m_selectedPlatform;
    std::optional<QString> m_selectedVersionID;
    std::optional<QString> m_selectedLocale;
    quint64 m_generation = 0;
    std::optional<AwaitedVersion> m_awaitedVersion;
    std::optional<QString> m_awaitedLocale;
    ListingReviewModel* m_review;
    ListingScreenshotsModel* m_screenshots;
    qsw::CoalescedCall m_notifyCall{this, [this] { Q_EMIT changed(); }};
    // Waiting for the running reads to end (refreshAfterSave).
    QList<std::function<void()>> m_afterReads;
    QList<QMetaObject::Connection> m_uploadWatches;
    // Cancelled by the destructor: a snapshot decode not begun by then is not made.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
