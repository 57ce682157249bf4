#pragma once
// The screenshot sets App Store Connect holds for one version of an app in one language, read and
// cached per (app, version, locale): loading, loaded (no list when the version lacks the locale) or
// failed. A load of an entry already loading or loaded does nothing; a failed one is retried; after
// invalidate() every entry is read again on its next load while it keeps showing its old sets, and
// a failed refresh keeps them. A read that has not answered within `readLimit` (a network that drops
// what it sends, a name server that never answers) is cancelled and fails as timed out, so the card
// offers Try Again rather than waiting on the transport's own, much longer limits.
//
// Main thread; entriesChanged and revisionChanged fire only on a real change. The readers are
// prepared on the main thread (account and key checks, which may throw) and run on a worker.
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingScreenshotSet.h"
#include "utils/CancelToken.h"

namespace orv {

class ListingScreenshotsModel : public QObject {
    Q_OBJECT

public:
    struct Key {
        QString appID;
        QString versionID;
        QString locale;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        enum class Kind { loading, loaded, failed };
        Kind kind = Kind::loading;
        std::optional<QList<ListingScreenshotSet>> sets;  // loaded
        QString message;                                  // failed
        bool operator==(const Entry&) const = default;
    };

    template <typename T>
    using Reader =
        std::function<std::function<T(const qsw::CancelToken&)>(const TrackedApp&, const QString&)>;
    struct Environment {
        // (app, version id): locale -> localisation id (ASCServerInterface::versionLocalizations).
        Reader<QMap<QString, QString>> readLocalizationIDs;
        // (app, localisation id): the sets holding screenshots (ASCServerInterface::screenshotSets).
        Reader<QList<ListingScreenshotSet>> readSets;
        // Runs `work` once on the main thread after `delay`, unless the handle goes first. Default: a
        // monotonic QTimer.
        std::function<std::shared_ptr<void>(std::chrono::milliseconds delay, std::function<void()> work)>
            after;
        // How long one load (the localisation ids and the sets) may take.
        std::chrono::milliseconds readLimit{20000};
    };

    explicit ListingScreenshotsModel(Environment environment, QObject* parent = nullptr);
    ~ListingScreenshotsModel() override;

    std::optional<Entry> entry(const Key& key) const;
    const QHash<Key, Entry>& entries() const { return m_entries; }
    int revision() const { return m_revision; }
    void load(const TrackedApp& app, const QString& versionID, const QString& locale);
    void invalidate();

Q_SIGNALS:
    void entriesChanged();
    void revisionChanged();

private:
    void setEntry(const Key& key, const Entry& entry);
    // One load under way for a key: its own cancel token and its deadline; `serial` tells a late
    // answer of a load that timed out or was replaced from the current one.
    struct Reading {
        quint64 serial = 0;
        qsw::CancelToken cancel;
        std::shared_ptr<void> deadline;
    };
    quint64 beginReading(const Key& key);
    bool isReading(const Key& key, quint64 serial) const;
    void endReading(const Key& key);
    void readSets(const TrackedApp& app, const Key& key, const QString& localizationID, quint64 serial);
    void failed(const Key& key, const std::exception_ptr& error);
    std::optional<QString> localizationID(const QString& versionID, const QString& locale) const;

    Environment m_environment;
    QHash<Key, Entry> m_entries;
    int m_revision = 0;
    QSet<Key> m_stale;
    QHash<QString, QMap<QString, QString>> m_localizationIDs;
    QHash<Key, Reading> m_reading;
    quint64 m_serial = 0;
    qsw::CancelToken m_cancel;
};

size_t qHash(const ListingScreenshotsModel::Key& key, size_t seed = 0);

}  // namespace orv
