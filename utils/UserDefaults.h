#pragma once
// A small typed key-value store that survives the process: one JSON file per program under
// $XDG_CONFIG_HOME/Orvenna/ (default ~/.config/Orvenna/, made private), named after the program.
//
// A change is kept in memory at once (every read, on any thread, sees it) and written behind, on the
// store's own writer thread: the changes of a moment are coalesced into one atomic write of the file
// (AtomicFile, mode 0600), at most `writeDelay` after the first of them, so a caller never waits on the
// disk (a click that saves the window's state, a frame that restores it). flush() writes what is
// pending and waits for it: each program's end calls it for its store, and the destructor does. A
// write that fails keeps its changes in memory and pending, is logged, and is tried again with the
// next change or flush; flush() answers whether everything reached the disk.
//
// Several processes may share one file (the agents of two data folders): the writer reads the file
// again, under an exclusive lock on the file's folder, and writes it with only this store's pending
// changes on top, so no process writes its older copy over another's keys. Reads answer from the copy
// made at the last load or write, with this store's pending changes.
//
// A file that is not a regular file, or that does not read as a JSON object, is never written over:
// it is moved aside (<name>.unreadable-<seconds>) and the store starts empty.
//
// Threads: every member may be called from any thread; none but flush() and the destructor waits for
// the disk (the constructor and reload() read the file). The writer holds the store's lock only to
// take the pending changes and to put back what it wrote, never over the file's input and output.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "utils/SerialQueue.h"

namespace qsw {

class UserDefaults {
public:
    // How long a change waits for others to join it in one write.
    static constexpr std::chrono::milliseconds writeDelay{1000};

    // The store of the running program: <config>/Orvenna/<applicationName>.defaults.json.
    static UserDefaults& standard();
    // The folder the standard stores live in.
    static QString defaultsDirectory();

    explicit UserDefaults(QString filePath, std::chrono::milliseconds delay = writeDelay);
    // Flushes.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const { return m_filePath; }

    std::optional<QJsonValue> value(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // A date stored with setDate; absent when the key is missing or holds something else.
    std::optional<QDateTime> date(const QString& key) const;
    void setDate(const QString& key, const QDateTime& date);
    // A date as setDate stores it, and back; absent when the value holds something else.
    static QJsonValue dateValue(const QDateTime& date);
    static std::optional<QDateTime> dateOf(const QJsonValue& value);

    // Writes every change made before the call that is not on disk yet, without waiting out the
    // delay, and waits for the write; answers whether all of them are on disk now.
    bool flush();

    // Reads the file again (another program instance may have written it); pending changes stay on top.
    void reload();

private:
    using Changes = QHash<QString, std::optional<QJsonValue>>;

    // Records the change (no value: a removal) and makes sure a write is coming.
    void change(const QString& key, const std::optional<QJsonValue>& value);
    // A write is queued unless one already waits. Called with m_mutex held.
    void queueWriteLocked();
    // The writer's turn: waits out the delay (or a flush), then writes what is pending.
    void writePending();
    // Reads the file under the folder's lock, lays `changes` on top and writes it; the file's new
    // content, or nothing when the write failed (`failure` says why).
    std::optional<QJsonObject> writeFile(const Changes& changes, QString& failure);
    // The file's object; empty (and the file moved aside) when it does not read as one.
    QJsonObject readFile() const;
    static void apply(QJsonObject& values, const Changes& changes);

    const QString m_filePath;
    const std::chrono::milliseconds m_delay;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QJsonObject m_values;  // guarded by m_mutex
    // Changes not on disk yet, by key; no value: removed. guarded by m_mutex
    Changes m_unsaved;
    bool m_writeQueued = false;  // guarded by m_mutex
    bool m_writing = false;      // guarded by m_mutex
    int m_flushes = 0;           // flush() calls waiting; guarded by m_mutex
    bool m_failing = false;      // the last write failed; guarded by m_mutex
    // Last: it is joined before the state its items use goes.
    SerialQueue m_writer{"UserDefaults writer"};
};

}  // namespace qsw
