#include "Services/ASC/ListingReader.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <memory>

#include "Model/ASC/ASCDocument.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/ASC/ListingService.h"
#include "Services/Storage/DataStore.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

// The version-list time: when the list was read, else when the whole snapshot was.
QDateTime readerVersionListTime(const ListingSnapshot& snapshot) {
    return snapshot.versionListFetchedAt.value_or(snapshot.fetchedAt);
}

std::unique_ptr<ASCServerInterface> listingClient(const Account& account, const KeychainStore& keys) {
    auto client = std::make_unique<ASCServerInterface>(account, keys, ASCServerInterface::Purpose::listing);
    client->setRetryBaseDelay(1.0);
    return client;
}

// Hands `done` its answer on the main thread after the current work, unless `context` is gone.
template <typename T>
void answerLater(QObject* context, std::function<void(std::optional<T>, std::exception_ptr)> done,
                 std::optional<T> value, std::exception_ptr error) {
    qsw::mainAsync(context, [done = std::move(done), value = std::move(value), error] {
        qsw::runCallback("listing read completion", [&] { done(value, error); });
    });
}

}  // namespace

ListingReader::ListingReader(DataStore& store, KeychainStore apiKeys, QObject* parent)
    : QObject(parent), m_store(store), m_apiKeys(std::move(apiKeys)), m_listings(store.paths()) {
    m_pool.setMaxThreadCount(2);
}

ListingReader::~ListingReader() {
    m_cancel.cancel();
    m_pool.waitForDone();
}

template <typename T>
void ListingReader::onWorker(std::function<T(const qsw::CancelToken&)> work,
                             std::function<void(std::optional<T>, std::exception_ptr)> then) {
    const qsw::CancelToken cancel = m_cancel;
    m_pool.start([this, cancel, work = std::move(work), then = std::move(then)]() mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value = work(cancel);
        } catch (...) {
            error = std::current_exception();
        }
        qsw::mainAsync(this, [then = std::move(then), value = std::move(value), error]() mutable {
            qsw::runCallback("listing read", [&] { then(std::move(value), error); });
        });
    });
}

ListingSnapshot ListingReader::merge(const std::optional<ListingSnapshot>& previous, ListingSnapshot fresh) {
    if (!previous) return fresh;
    ListingSnapshot result = std::move(fresh);
    const QDateTime previousListTime = readerVersionListTime(*previous);
    if (previousListTime > readerVersionListTime(result)) {
        result.versions = previous->versions;
        result.versionListFetchedAt = previousListTime;
    }
    if (previous->fetchedAt > result.fetchedAt) {
        result.primaryLocale = previous->primaryLocale;
        result.appInfo = previous->appInfo;
        result.pendingAppInfo = previous->pendingAppInfo;
        result.fetchedAt = previous->fetchedAt;
    }
    QSet<QString> kept;
    for (const ListingVersion& version : result.versions) kept.insert(version.id);
    QMap<QString, ListingVersionText> texts;
    for (auto it = previous->texts.begin(); it != previous->texts.end(); ++it)
        if (kept.contains(it.key())) texts.insert(it.key(), it.value());
    for (auto it = result.texts.begin(); it != result.texts.end(); ++it) {
        if (!kept.contains(it.key())) continue;
        const auto stored = texts.constFind(it.key());
        if (stored != texts.constEnd() && stored->fetchedAt > it->fetchedAt) continue;
        texts.insert(it.key(), it.value());
    }
    result.texts = texts;
    return result;
}

std::optional<ListingSnapshot> ListingReader::withVersionText(ListingSnapshot stored, const QString& versionID,
                                                              const ListingVersionText& text) {
    if (!stored.version(versionID)) throw ListingService::ListingError(ListingService::ListingError::Kind::versionGone);
    const auto existing = stored.texts.constFind(versionID);
    if (existing != stored.texts.constEnd() && existing->fetchedAt > text.fetchedAt) return std::nullopt;
    stored.texts.insert(versionID, text);
    return stored;
}

std::optional<Account> ListingReader::listingAccount(const TrackedApp& app, QObject* context, Done& done) const {
    try {
        const Account account = ListingService::requireAccount(app, m_store);
        ListingService::requireListingKey(account, app);
        return account;
    } catch (...) {
        answerLater<ListingSnapshot>(context, std::move(done), std::nullopt, std::current_exception());
        return std::nullopt;
    }
}

void ListingReader::readListing(const TrackedApp& app, const QDateTime& now, QObject* context, Done done) {
    const auto account = listingAccount(app, context, done);
    if (!account) return;
    const QString appID = app.id;
    const KeychainStore keys = m_apiKeys;
    QPointer<QObject> caller(context);
    onWorker<ListingSnapshot>(
        [account = *account, keys, appID, now](const qsw::CancelToken& cancel) {
            return listingClient(account, keys)->listingSnapshot(appID, now, cancel);
        },
        [this, caller, appID, done = std::move(done)](std::optional<ListingSnapshot> fresh, std::exception_ptr error) {
            if (!caller) return;
            if (error) return done(std::nullopt, error);
            std::optional<ListingSnapshot> result;
            try {
                result = merge(m_listings.snapshot(appID), std::move(*fresh));
                m_listings.save(*result, appID);
            } catch (...) {
                return done(std::nullopt, std::current_exception());
            }
            done(std::move(result), nullptr);
        });
}

void ListingReader::readVersion(const TrackedApp& app, const QString& versionID, const QDateTime& now,
                                QObject* context, Done done) {
    const auto account = listingAccount(app, context, done);
    if (!account) return;
    if (!m_listings.snapshot(app.id)) return readListing(app, now, context, std::move(done));

    const QString appID = app.id;
    const KeychainStore keys = m_apiKeys;
    QPointer<QObject> caller(context);
    onWorker<ListingVersionText>(
        [account = *account, keys, versionID, now](const qsw::CancelToken& cancel) {
            const auto client = listingClient(account, keys);
            const QList<QJsonObject> items = client->getAllPages(
                QStringLiteral("/v1/appStoreVersions/") + ASCServerInterface::segment(versionID) +
                    QStringLiteral("/appStoreVersionLocalizations"),
                {{QStringLiteral("limit"), QStringLiteral("50")},
                 {QStringLiteral("fields[appStoreVersionLocalizations]"),
                  QStringLiteral("locale,description,keywords,promotionalText,whatsNew")}},
                cancel);
            QJsonArray data;
            for (const QJsonObject& item : items) data.append(item);
            return ListingVersionText{now, ASCDocument::versionLocalizations(QJsonObject{{QStringLiteral("data"), data}})};
        },
        [this, caller, appID, versionID, done = std::move(done)](std::optional<ListingVersionText> text,
                                                                 std::exception_ptr error) {
            if (!caller) return;
            if (error) return done(std::nullopt, error);
            std::optional<ListingSnapshot> result;
            try {
                const auto stored = m_listings.snapshot(appID);
                if (!stored) throw ListingService::ListingError(ListingService::ListingError::Kind::snapshotGone);
                result = withVersionText(*stored, versionID, *text);
                if (result)
                    m_listings.save(*result, appID);
                else
                    result = stored;
            } catch (...) {
                return done(std::nullopt, std::current_exception());
            }
            done(std::move(result), nullptr);
        });
}

void ListingReader::readScreenshots(const Account& account, const QString& versionID,
                                    const std::optional<QString>& locale, QObject* context, ScreenshotsDone done) {
    const KeychainStore keys = m_apiKeys;
    QPointer<QObject> caller(context);
    onWorker<VersionScreenshots>(
        [account, keys, versionID, locale](const qsw::CancelToken& cancel) {
            return listingClient(account, keys)->versionScreenshots(versionID, locale, cancel);
        },
        [caller, done = std::move(done)](std::optional<VersionScreenshots> screenshots, std::exception_ptr error) {
            if (caller) done(std::move(screenshots), error);
        });
}

}  // namespace orv
