#pragma once
// Every tracked app's App Store icon: the artwork address is found through the public App Store
// lookup (AppIconLookup), the artwork is downloaded when that address differs from the one the icon
// file came from (or the file is missing), kept as "icons/<appID>.png" in the data folder and as a
// rounded image in memory, and announced by iconDidChange with the app's id. The demo app
// is never looked up; its icon comes from the bundled artwork (installIconAsset).
//
// Besides the start-up and the app picker's refreshes, an app that has data (a metrics change) but
// still no icon file is looked up again, at most once every 900 seconds.
//
// Rules the service keeps for the artwork it downloads: only an https address (plain http only to a
// loopback host while the lookup runs against a loopback stand-in), a body of at most 5 MB within a
// deadline, only a 200 answer that holds an image becomes an icon, and `iconSourceURL` moves to the
// new address only once the file was written, so a failed write is tried again at the next launch.
// Icon files are named only through the data folder's checked path builder.
//
// Lives on the main thread, created by the application's main() and passed down. Lookups and
// downloads run one after another on the service's own worker; their results come back to the main
// thread. Destroying the service cancels the worker's work and waits for it; nothing it started calls
// back afterwards.
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLatin1String>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Services/AppStore/AppStoreEndpoint.h"
#include "app/Services/Common/AppIconLookup.h"
#include "app/Services/Common/IconTransfer.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataStore;

class AppIconService : public QObject {
    Q_OBJECT

public:
    // An app waits this long after its last lookup before a metrics change looks it up again.
    static constexpr int deferredLookupSeconds = 900;

    // What the service reaches outside itself. Each field has a default that uses the real thing.
    struct Environment {
        // The lookup's GET; default IconTransfer::lookupFetch on the service's cancel token.
        AppStoreEndpoint::Fetch lookupFetch;
        // Waits on the worker between requests; answers false when cancelled. Default: a cancellable
        // sleep on the service's token.
        AppIconLookup::Pause pause;
        double delayScale = 1.0;
        // The artwork GET on the worker; default IconTransfer::fetchArtwork.
        std::function<std::optional<IconTransfer::Response>(const QUrl&, const qsw::CancelToken&)>
            downloadFetch;
        // Now; default the system clock.
        std::function<QDateTime()> clock;
    };

    AppIconService(DataStore& store, Environment environment, QObject* parent = nullptr);
    explicit AppIconService(DataStore& store, QObject* parent = nullptr)
        : AppIconService(store, Environment(), parent) {}
    ~AppIconService() override;

    // The app's rounded icon; a null image when it has none. Reads the icon file once per app and run
    // (a missing or unreadable file is looked for again on the next call).
    QImage icon(const QString& appID);

    // Looks up and downloads the icons of `apps` (the demo app and apps already being refreshed are
    // left out). `done`, when given, runs on the main thread once every lookup and download of this
    // call has ended, never inline; not when the service is destroyed first.
    void refresh(const QList<TrackedApp>& apps, std::function<void()> done = {});

    // Writes the app's icon file from a bundled PNG image (resources/assets/<name>.png), caches it and
    // announces it. False, with nothing cached or posted, when the asset cannot be
    // read or the file cannot be written.
    bool installIconAsset(const QString& assetName, const QString& appID);

    // The square image with its corners rounded (radius 0.225 × side), the source stretched into it.
    static QImage roundedIcon(const QImage& image);

    // ---- the deferred look-up of apps that have data but no icon ----
    void metricsDidChange(const std::optional<QString>& appID);
    void scheduleDeferredLookups();
    // When the armed wake-up fires; nothing when none is armed.
    std::optional<QDateTime> deferredWakeUp() const { return m_deferredWakeUp; }
    QSet<QString> deferredIDs() const { return m_deferred; }
    // When a lookup of the app last started in this run.
    std::optional<QDateTime> lastLookup(const QString& appID) const;
    bool isInFlight(const QString& appID) const { return m_inFlight.contains(appID); }

Q_SIGNALS:
    // An app's icon changed.
    void iconDidChange(const QString& appID);

private:
    struct Download;
    QDateTime now() const;
    bool hasIconFile(const QString& appID) const;
    void downloadNext(std::shared_ptr<QList<std::pair<TrackedApp, QString>>> queue, QStringList ids,
                      std::function<void()> done);
    void applyDownload(const TrackedApp& app, const QString& address, const Download& result);
    void finishRefresh(const QStringList& ids, const std::function<void()>& done);
    void setIcon(const QString& appID, const QImage& rounded);
    void announce(const QString& appID);

    DataStore& m_store;
    Environment m_env;
    qsw::CancelToken m_cancel;
    // One worker: lookups and downloads run one after another.
    qsw::WorkerPool m_worker;

    QHash<QString, QImage> m_cache;
    // Kept beside the cache; every change of an app's icon removes its entry. Nothing fills it yet.
    QHash<QString, QImage> m_grayCache;
    QSet<QString> m_inFlight;
    QHash<QString, QDateTime> m_lastLookup;
    QSet<QString> m_deferred;
    QTimer m_deferredTimer;
    std::optional<QDateTime> m_deferredWakeUp;
};

}  // namespace orv
