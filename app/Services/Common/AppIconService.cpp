/*
 * Keeps each app's icon in step with its store artwork. A refresh marks its apps in flight, runs
 * one lookup on the worker, then works through a shared queue of artwork addresses: each
 * download's completion applies the result on the main thread and starts the next, until the queue
 * is empty and the apps leave the in-flight set. Metrics changes take a second route: ids without
 * an icon file wait in a deferred set until they are due, then go through the same refresh. The
 * worker's steps run on copies, so the caches and sets are touched on the main thread alone.
 */
#include "app/Services/Common/AppIconService.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <chrono>
#include <cmath>

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "platform/AppLog.h"
#include "platform/Error.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString iconsFolder = QStringLiteral("icons");

// The bundled asset's PNG bytes (resources/assets/<name>.png, rendered at 256 pixels from the SVG beside it).
// Names are plain words; anything else names no asset.
std::optional<QByteArray> assetBytes(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plain.match(name).hasMatch()) return std::nullopt;
    QFile file(QStringLiteral(":/assets/") + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace

// What the worker made of one artwork address.
struct AppIconService::Download {
    // The artwork decoded and rounded; null when there is nothing to show.
    QImage rounded;
    // Whether the icon file now holds the artwork.
    bool written = false;
};

AppIconService::AppIconService(DataStore& store, Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_env(std::move(environment)) {
    // The defaults are filled in here and not in the initializer list because m_env is declared,
    // and so built, before m_cancel, which two of them capture.
    if (!m_env.lookupFetch) m_env.lookupFetch = IconTransfer::lookupFetch(m_cancel);
    if (!m_env.pause) {
        m_env.pause = [cancel = m_cancel](int milliseconds) {
            return cancel.sleepUnlessCancelled(std::chrono::milliseconds(milliseconds));
        };
    }
    if (!m_env.downloadFetch) {
        m_env.downloadFetch = [](const QUrl& url, const qsw::CancelToken& cancel) {
            return IconTransfer::fetchArtwork(url, cancel);
        };
    }
    m_deferredTimer.setSingleShot(true);
    connect(&m_deferredTimer, &QTimer::timeout, this, [this] {
        m_deferredWakeUp.reset();
        qsw::runCallback("AppIconService deferred lookup", [this] { scheduleDeferredLookups(); });
    });
    connect(&m_store.changes(), &DataStoreChanges::metricsChanged, this, &AppIconService::metricsDidChange);
}

AppIconService::~AppIconService() {
    // Cancelling first keeps the wait short, since the default pause and transfers watch the
    // token. Waiting in the destructor body lets running work end while the members still exist.
    m_cancel.cancel();
    m_worker.waitForDone();
}

QDateTime AppIconService::now() const {
    return m_env.clock ? m_env.clock() : QDateTime::currentDateTimeUtc();
}

bool AppIconService::hasIconFile(const QString& appID) const {
    try {
        return m_store.paths().appFile(iconsFolder, appID, QStringLiteral(".png")).exists();
    } catch (const DataPathError&) {
        // An id that gives no valid path counts as having no icon file, so callers need no
        // handling of their own.
        return false;
    }
}

std::optional<QDateTime> AppIconService::lastLookup(const QString& appID) const {
    const auto found = m_lastLookup.constFind(appID);
    if (found == m_lastLookup.cend()) return std::nullopt;
    return *found;
}

QImage AppIconService::roundedIcon(const QImage& image) {
    // Sizes are worked out in logical units and only the buffer in pixels. A 512 × 400 image at
    // ratio 2 has side 400 / 2 = 200, a buffer of 400 × 400 pixels and a corner radius of 200 ×
    // 0.225 = 45 units, which is 90 pixels.
    const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const qreal side = std::min(image.width(), image.height()) / ratio;
    // A null or empty image has side 0 and comes back as it was; there would be no buffer to paint
    // on.
    if (!(side > 0)) return image;
    const int pixels = static_cast<int>(std::lround(side * ratio));
    QImage rounded(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    rounded.setDevicePixelRatio(ratio);
    // A new QImage's pixels are uninitialized, and the clip keeps the painter out of the corners,
    // so without this fill they would show garbage.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, side, side);
    QPainterPath clip;
    clip.addRoundedRect(square, side * 0.225, side * 0.225);
    painter.setClipPath(clip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(square, image);
    painter.end();
    return rounded;
}

QImage AppIconService::icon(const QString& appID) {
    const auto cached = m_cache.constFind(appID);
    if (cached != m_cache.cend()) return *cached;
    QImage image;
    try {
        // No file, no image: a reader asked for a missing file first tries every other suffix and
        // loads every image format plugin to do so.
        const DataPath file = m_store.paths().appFile(iconsFolder, appID, QStringLiteral(".png"));
        if (!file.exists()) return {};
        image = QImage(file.path(), "PNG");
    } catch (const DataPathError&) {
        return {};
    }
    if (image.isNull()) return {};
    QImage rounded = roundedIcon(image);
    m_cache.insert(appID, rounded);
    return rounded;
}

void AppIconService::setIcon(const QString& appID, const QImage& rounded) {
    m_cache.insert(appID, rounded);
    m_grayCache.remove(appID);
}

bool AppIconService::installIconAsset(const QString& assetName, const QString& appID) {
    const auto bytes = assetBytes(assetName);
    if (!bytes) return false;
    // The asset is decoded before anything is written, so one that does not decode leaves the
    // present icon file alone.
    const QImage image = QImage::fromData(*bytes, "PNG");
    if (image.isNull()) return false;
    try {
        m_store.paths().appFile(iconsFolder, appID, QStringLiteral(".png")).write(*bytes);
    } catch (const Error&) {
        return false;
    }
    setIcon(appID, roundedIcon(image));
    announce(appID);
    return true;
}

void AppIconService::refresh(const QList<TrackedApp>& apps, std::function<void()> done) {
    QList<TrackedApp> kept;
    QStringList ids;
    for (const TrackedApp& app : apps) {
        // The in-flight set is only extended after this loop, so an app listed twice in one call
        // passes twice: `kept` gets two entries and `ids` one. The second entry is normally
        // skipped in downloadNext, once the first has recorded its address.
        if (app.isDemo == true || m_inFlight.contains(app.id)) continue;
        kept.append(app);
        if (!ids.contains(app.id)) ids.append(app.id);
    }
    if (kept.isEmpty()) {
        // Even with nothing to do, the completion is posted to the event loop, so a caller never
        // sees it run before refresh returns.
        if (done) qsw::mainAsync(this, std::move(done));
        return;
    }
    const QDateTime started = now();
    QHash<QString, QSet<QString>> storefronts;
    for (const QString& id : ids) {
        m_inFlight.insert(id);
        // The time is recorded when the lookup starts, whatever comes of it, so a failed lookup
        // also holds back the deferred path for deferredLookupSeconds.
        m_lastLookup.insert(id, started);
        // The storefront codes are collected here so that the worker gets plain copies and never
        // reads the store.
        QSet<QString> codes;
        if (const auto ratings = m_store.ratings().storefrontRatings(id))
            for (auto it = ratings->cbegin(); it != ratings->cend(); ++it) codes.insert(it.key());
        storefronts.insert(id, codes);
    }

    const AppIconLookup::Transport transport{m_env.lookupFetch, m_env.pause, m_env.delayScale};
    qsw::runOnWorker<AppIconLookup::Result>(
        this, m_cancel,
        [ids, storefronts, transport] { return AppIconLookup::lookUpArtwork(ids, storefronts, transport); },
        [this, kept, ids, done = std::move(done)](qsw::WorkerOutcome<AppIconLookup::Result> outcome) mutable {
            if (!outcome.value) return;
            const AppIconLookup::Result& result = *outcome.value;
            if (!result.unlistedIDs.isEmpty()) {
                QStringList references;
                for (const QString& id : result.unlistedIDs)
                    references.append(AppLog::reference(QStringLiteral("app"), id));
                ORV_LOG(QStringLiteral("Icons: no App Store listing for ") +
                        references.join(QStringLiteral(", ")));
            }
            if (!result.failedIDs.isEmpty())
                ORV_LOG(QStringLiteral("Icons: lookup failed for ") +
                        QString::number(result.failedIDs.size()) + QStringLiteral(" app(s)"));
            // The queue is shared because each download's completion hands it to the next step.
            // Apps without an address get no entry, but their ids stay in `ids`, so finishRefresh
            // still releases them.
            auto queue = std::make_shared<QList<std::pair<TrackedApp, QString>>>();
            for (const TrackedApp& app : kept) {
                const auto address = result.artworkURLs.constFind(app.id);
                if (address != result.artworkURLs.cend()) queue->append({app, *address});
            }
            downloadNext(queue, ids, std::move(done));
        },
        &m_worker);
}

void AppIconService::downloadNext(std::shared_ptr<QList<std::pair<TrackedApp, QString>>> queue,
                                  QStringList ids, std::function<void()> done) {
    // Passes over entries that need no download and returns as soon as it has started one; that
    // download's completion calls this method again. One refresh therefore has at most one
    // download running, and skipped entries add no recursion.
    while (!queue->isEmpty()) {
        auto [app, address] = queue->takeFirst();
        // The store's record is the newer one: an earlier download of this refresh may have moved it.
        const TrackedApp current = m_store.app(app.id).value_or(app);
        // Both conditions are needed: with the address unchanged but the file deleted, the artwork
        // is fetched again.
        if (current.iconSourceURL == address && hasIconFile(app.id)) continue;
        const QUrl url(address);
        if (!IconTransfer::isAcceptableArtwork(url)) continue;
        std::optional<DataPath> file;
        try {
            file = m_store.paths().appFile(iconsFolder, app.id, QStringLiteral(".png"));
        } catch (const DataPathError&) {
            continue;
        }
        const auto fetch = m_env.downloadFetch;
        const qsw::CancelToken cancel = m_cancel;
        qsw::runOnWorker<Download>(
            this, cancel,
            [url, fetch, cancel, file = *file] {
                Download result;
                const auto response = fetch(url, cancel);
                if (!response || response->status != 200) return result;
                // No format is named, so Qt detects it from the content. Decoding before the write
                // keeps a 200 answer that is not an image from replacing a good icon file.
                const QImage image = QImage::fromData(response->body);
                if (image.isNull()) return result;
                try {
                    // The file gets the artwork as downloaded, not the rounded image; icon()
                    // rounds it again when it loads the file in a later run.
                    file.write(response->body);
                    result.written = true;
                } catch (const Error&) {
                    // The old file stands; the address is not recorded, so the next launch tries again.
                }
                // Reached after a failed write too, so the new icon is still shown for the rest of
                // this run.
                result.rounded = roundedIcon(image);
                return result;
            },
            [this, queue, ids, done, current, address](qsw::WorkerOutcome<Download> outcome) mutable {
                if (!outcome.value) return;
                applyDownload(current, address, *outcome.value);
                downloadNext(queue, ids, std::move(done));
            },
            &m_worker);
        return;
    }
    finishRefresh(ids, done);
}

void AppIconService::applyDownload(const TrackedApp& app, const QString& address, const Download& result) {
    // A failed download changes nothing: the cached icon and the recorded address stay, and no
    // signal is sent.
    if (result.rounded.isNull()) return;
    setIcon(app.id, result.rounded);
    if (result.written) {
        // The record is read again because the store may have changed during the download; writing
        // back the older copy would undo that. An app removed meanwhile is not put back.
        if (auto stored = m_store.app(app.id)) {
            stored->iconSourceURL = address;
            m_store.updateApp(*stored);
        }
    }
    announce(app.id);
}

// Call this after setIcon: a directly connected observer runs inside the emit and may ask icon()
// for the new image at once.
void AppIconService::announce(const QString& appID) {
    qsw::runCallback("app icon observer", [&] { Q_EMIT iconDidChange(appID); });
}

void AppIconService::finishRefresh(const QStringList& ids, const std::function<void()>& done) {
    // The ids are released before `done` runs, so the completion can refresh the same apps again
    // without their being left out.
    for (const QString& id : ids) m_inFlight.remove(id);
    if (done) qsw::runCallback("AppIconService refresh completion", done);
}

// Without an id, every stored app is considered. Ids are only added here; scheduleDeferredLookups
// drops those that no longer need a lookup.
void AppIconService::metricsDidChange(const std::optional<QString>& appID) {
    for (const TrackedApp& app : m_store.storedApps()) {
        if (appID && app.id != *appID) continue;
        if (app.isDemo == true || hasIconFile(app.id)) continue;
        m_deferred.insert(app.id);
    }
    scheduleDeferredLookups();
}

// Rebuilds the whole schedule on each call, so it can be called at any time. The deferred set is
// first cut down to apps that are still stored and still lack a file, then the due ones are looked
// up and the timer is set for the earliest of the rest.
void AppIconService::scheduleDeferredLookups() {
    m_deferredTimer.stop();
    m_deferredWakeUp.reset();
    QList<TrackedApp> pending;
    for (const TrackedApp& app : m_store.storedApps())
        if (m_deferred.contains(app.id) && !hasIconFile(app.id)) pending.append(app);
    m_deferred.clear();
    for (const TrackedApp& app : pending) m_deferred.insert(app.id);

    const QDateTime current = now();
    const auto nextLookup = [&](const QString& id) {
        const auto last = m_lastLookup.constFind(id);
        // Never looked up in this run: due at once.
        return last == m_lastLookup.cend() ? QDateTime() : last->addSecs(deferredLookupSeconds);
    };
    QList<TrackedApp> due;
    for (const TrackedApp& app : pending) {
        const QDateTime next = nextLookup(app.id);
        if (!next.isValid() || next <= current) {
            due.append(app);
            // A due app leaves the set whether or not its lookup succeeds; if it still has no
            // icon, the next metrics change puts it back.
            m_deferred.remove(app.id);
        }
    }
    if (!due.isEmpty()) refresh(due);

    std::optional<QDateTime> earliest;
    for (const QString& id : std::as_const(m_deferred)) {
        const QDateTime next = nextLookup(id);
        // Ids still in the set have a recorded lookup, as those without one were due above, so
        // `next` is a valid time here.
        if (!earliest || next < *earliest) earliest = next;
    }
    if (!earliest) return;
    // For a last lookup at 12:00:00 and a pass at 12:05:00, the next is due at 12:15:00 and the
    // wait is 600000 ms. The floor of 1000 ms turns a remainder of 200 ms into a full second, so
    // the timer cannot fire in quick succession.
    const qint64 waitMs = std::max<qint64>(1000, current.msecsTo(*earliest));
    m_deferredWakeUp = current.addMSecs(waitMs);
    m_deferredTimer.start(std::chrono::milliseconds(waitMs));
}

}  // namespace orv
