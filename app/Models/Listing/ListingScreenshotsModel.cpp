/*
 * Each load registers a reading under its key, with a serial, a cancel token and a deadline, and
 * then makes up to two worker calls: one for the version's locale-to-ID map, skipped when the
 * cache already has the locale, and one for the sets behind the matching ID. Deadline and answers
 * first check that their serial is still the registered one, so a late answer changes nothing.
 * Results reach the entry map through setEntry and errors pass through failed(), while the stale
 * set decides which held entries the next load reads again.
 */
#include "app/Models/Listing/ListingScreenshotsModel.h"

#include "Services/ASC/ASCErrorText.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "utils/TransportError.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Rethrowing is the way to look at the type inside an exception_ptr, which must not be null here.
// A timed-out TransportError gives false, so it is shown as a failure.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const qsw::TransportError& transport) {
        return transport.code() == qsw::TransportError::cancelled;
    } catch (...) {
        return false;
    }
}

}  // namespace

size_t qHash(const ListingScreenshotsModel::Key& key, size_t seed) {
    return qHashMulti(seed, key.appID, key.versionID, key.locale);
}

ListingScreenshotsModel::ListingScreenshotsModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {
    if (!m_environment.after) m_environment.after = delayedOnMainThread;
}

ListingScreenshotsModel::~ListingScreenshotsModel() {
    m_cancel.cancel();
    // Each reading has its own token, which m_cancel does not reach, so the readings are cancelled
    // one by one.
    for (const Reading& reading : std::as_const(m_reading)) reading.cancel.cancel();
}

quint64 ListingScreenshotsModel::beginReading(const Key& key) {
    if (const auto previous = m_reading.constFind(key); previous != m_reading.cend())
        previous->cancel.cancel();
    Reading reading;
    reading.serial = ++m_serial;
    const quint64 serial = reading.serial;
    // The deadline is set once per load and not renewed by readSets, so both reads share one
    // readLimit.
    reading.deadline = m_environment.after(m_environment.readLimit, [this, key, serial] {
        if (!isReading(key, serial)) return;
        // Cancelling has to come before endReading, which removes the entry that holds the token.
        m_reading.value(key).cancel.cancel();
        endReading(key);
        failed(key, std::make_exception_ptr(qsw::TransportError(qsw::TransportError::timedOut,
                                                                QStringLiteral("The request timed out."))));
    });
    m_reading.insert(key, reading);
    return serial;
}

bool ListingScreenshotsModel::isReading(const Key& key, quint64 serial) const {
    const auto found = m_reading.constFind(key);
    return found != m_reading.cend() && found->serial == serial;
}

void ListingScreenshotsModel::endReading(const Key& key) {
    // The deadline's timer goes with its handle; the entry is taken out first, as this may run from
    // inside that timer's own call.
    const Reading ended = m_reading.take(key);
    // The empty lambda only carries a copy of the handle, so the timer outlives this call and is
    // released from the event loop.
    if (ended.deadline)
        QMetaObject::invokeMethod(
            this, [deadline = ended.deadline] {}, Qt::QueuedConnection);
}

std::optional<ListingScreenshotsModel::Entry> ListingScreenshotsModel::entry(const Key& key) const {
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend()) return std::nullopt;
    return *found;
}

void ListingScreenshotsModel::setEntry(const Key& key, const Entry& entry) {
    const auto found = m_entries.constFind(key);
    if (found != m_entries.cend() && *found == entry) return;
    m_entries.insert(key, entry);
    Q_EMIT entriesChanged();
}

// An empty result means either that the version's map is not cached or that it lacks the locale.
// load() tells them apart by asking again once the map has been stored. Keys are compared one by
// one because the match ignores case: "en-us" finds "en-US".
std::optional<QString> ListingScreenshotsModel::localizationID(const QString& versionID,
                                                               const QString& locale) const {
    const auto ids = m_localizationIDs.constFind(versionID);
    if (ids == m_localizationIDs.cend()) return std::nullopt;
    for (auto it = ids->cbegin(); it != ids->cend(); ++it)
        if (it.key().compare(locale, Qt::CaseInsensitive) == 0) return it.value();
    return std::nullopt;
}

void ListingScreenshotsModel::load(const TrackedApp& app, const QString& versionID, const QString& locale) {
    const Key key{app.id, versionID, locale};
    const auto current = entry(key);
    if (current && !m_stale.contains(key) && current->kind != Entry::Kind::failed) return;
    // The mark is cleared as the refresh starts, so further loads of a loaded entry return at the
    // check above while it runs.
    m_stale.remove(key);
    // A default Entry is in the loading state. A loaded entry is left alone so that its old sets
    // stay visible during the refresh.
    if (!current || current->kind != Entry::Kind::loaded) setEntry(key, Entry{});
    const quint64 serial = beginReading(key);
    if (const auto id = localizationID(versionID, locale)) {
        readSets(app, key, *id, serial);
        return;
    }
    const qsw::CancelToken cancel = m_reading.value(key).cancel;
    qsw::runPreparedOnWorker<QMap<QString, QString>>(
        this, cancel,
        [this, app, versionID, cancel]() -> std::function<QMap<QString, QString>()> {
            auto read = m_environment.readLocalizationIDs(app, versionID);
            return [read, cancel] { return read(cancel); };
        },
        [this, app, key, serial](qsw::WorkerOutcome<QMap<QString, QString>> outcome) {
            if (!isReading(key, serial)) return;
            if (outcome.error) {
                endReading(key);
                failed(key, outcome.error);
                return;
            }
            // The whole map is kept per version, so another locale of the same version can go
            // straight to readSets.
            m_localizationIDs.insert(key.versionID, *outcome.value);
            if (const auto id = localizationID(key.versionID, key.locale)) {
                readSets(app, key, *id, serial);
            } else {
                endReading(key);
                setEntry(key, Entry{Entry::Kind::loaded, std::nullopt, {}});
            }
        });
}

void ListingScreenshotsModel::readSets(const TrackedApp& app, const Key& key, const QString& localizationID,
                                       quint64 serial) {
    const qsw::CancelToken cancel = m_reading.value(key).cancel;
    qsw::runPreparedOnWorker<QList<ListingScreenshotSet>>(
        this, cancel,
        [this, app, localizationID, cancel]() -> std::function<QList<ListingScreenshotSet>()> {
            auto read = m_environment.readSets(app, localizationID);
            return [read, cancel] { return read(cancel); };
        },
        [this, key, serial](qsw::WorkerOutcome<QList<ListingScreenshotSet>> outcome) {
            if (!isReading(key, serial)) return;
            // The reading is closed before the result is published. A slot on entriesChanged may
            // call load() again for a failed entry, and closing afterwards would remove that new
            // reading.
            endReading(key);
            if (outcome.error)
                failed(key, outcome.error);
            else
                setEntry(key, Entry{Entry::Kind::loaded, *outcome.value, {}});
        });
}

void ListingScreenshotsModel::failed(const Key& key, const std::exception_ptr& error) {
    const auto current = entry(key);
    if (isCancellation(error) || m_cancel.isCancelled()) {
        // A cancelled first load takes its entry away, as a leftover loading entry would make
        // later loads return early. A cancelled refresh keeps its entry and gets back the stale
        // mark that load() cleared.
        if (current && current->kind == Entry::Kind::loading) {
            m_entries.remove(key);
            Q_EMIT entriesChanged();
        } else {
            m_stale.insert(key);
        }
        return;
    }
    // The stale mark is not restored here, so after a failed refresh load() does nothing for this
    // key until the next invalidate().
    if (current && current->kind == Entry::Kind::loaded) return;
    setEntry(key, Entry{Entry::Kind::failed, std::nullopt, ASCErrorText::message(error)});
}

// This starts no read and cancels none. Entries still loading are marked too, so a load for such a
// key replaces the running one.
void ListingScreenshotsModel::invalidate() {
    m_stale = QSet<Key>(m_entries.keyBegin(), m_entries.keyEnd());
    m_localizationIDs.clear();
    ++m_revision;
    Q_EMIT revisionChanged();
}

}  // namespace orv
