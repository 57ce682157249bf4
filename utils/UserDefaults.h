#pragma once
// A small typed key-value store that survives the process: one JSON file per program under
// $XDG_CONFIG_HOME/Orvenna/ (default ~/.config/Orvenna/, made private), named after the program. Every
// change is written to disk at once, atomically (AtomicFile, mode 0600). When that write fails the
// change stays in memory, the previous file is kept and a line on standard error says so; the next
// change that reaches the disk takes it along. Safe to use from any thread.
//
// Several processes may share one file (the agents of two data folders): a change reads the file
// again, under an exclusive lock on the file's folder, and writes it with only that change (and this
// store's unsaved ones) on top, so no process writes its older copy over another's keys. Reads answer
// from the copy made at the last load or change.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <optional>

namespace qsw {

class UserDefaults {
public:
    // The store of the running program: <config>/Orvenna/<applicationName>.defaults.json.
    static UserDefaults& standard();
    // The folder the standard stores live in.
    static QString defaultsDirectory();

    explicit UserDefaults(QString filePath);

    QString filePath() const { return m_filePath; }

    std::optional<QJsonValue> value(const QString& key) const;
    // Both answer whether the change reached the disk.
    bool setValue(const QString& key, const QJsonValue& value);
    bool remove(const QString& key);

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // A date stored with setDate; absent when the key is missing or holds something else.
    std::optional<QDateTime> date(const QString& key) const;
    bool setDate(const QString& key, const QDateTime& date);
    // A date as setDate stores it, and back; absent when the value holds something else.
    static QJsonValue dateValue(const QDateTime& date);
    static std::optional<QDateTime> dateOf(const QJsonValue& value);

    // Reads the file again (another program instance may have written it).
    void reload();

private:
    void loadLocked();
    bool saveLocked();
    // Reads the file again under the file lock, applies the unsaved changes and this one (no value:
    // a removal) and writes it.
    bool changeLocked(const QString& key, const std::optional<QJsonValue>& value);

    QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;  // guarded by m_mutex
    // Changes whose write failed, by key; no value: removed. guarded by m_mutex
    QHash<QString, std::optional<QJsonValue>> m_unsaved;
};

}  // namespace qsw
