#pragma once
// The token usage of the AI runs, kept in the data folder's "ai-usage" for the settings' usage card:
// one JSON file per writing program, "ui.json" by the application (chat turns, one-shot runs) and
// "agent.json" by the agent (AI reports, listing review). Each program writes only its own file, the
// one of `currentWriter`, which its start-up sets; the totals read both. Records live about eight
// days: every write drops older ones.
//
// A file is a JSON array of records {"at": ISO 8601 UTC whole seconds, "usage": AIUsage, "backend":
// raw value, left out when absent}, written pretty-printed with sorted keys, atomically, mode 0600.
// A record that does not decode (an unknown backend, a date with fractional seconds) is skipped alone,
// with a log line; a file that is not such an array reads as empty, with a log line.
//
// Recording and totals may be called from any thread; a mutex serialises this process's
// read-modify-write of its own file (the other program only ever replaces its own file atomically).
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIUsage.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

namespace json {
class Object;
}

class AIUsageStore {
public:
    enum class Writer { ui, agent };

    struct Record {
        QDateTime at;
        AIUsage usage;
        std::optional<AIBackend> backend;

        bool operator==(const Record&) const = default;
        static Record fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    struct Totals {
        struct Window {
            AIUsage today;
            AIUsage lastSevenDays;
            bool operator==(const Window&) const = default;
        };
        // One entry per backend, zero counts included.
        QMap<AIBackend::Value, Window> byBackend;
        bool operator==(const Totals&) const = default;
    };

    // The writer of this process: none until its start-up sets it (the application ui, the agent
    // agent; the MCP server never), and while it is none nothing is recorded. Any thread.
    static std::optional<Writer> currentWriter();
    static void setCurrentWriter(std::optional<Writer> writer);

    // "ui" or "agent".
    static QString writerName(Writer writer);

    // Over the data folder of `paths`; "ai-usage" is created with any missing folders on the way,
    // private to the user and never through a link out of the data folder (a failure is ignored).
    explicit AIUsageStore(const DataPaths& paths);

    const QString& folder() const { return m_folder.path(); }

    // The writer's records; a missing or unreadable file gives none, silently.
    QList<Record> read(Writer writer) const;
    // Replaces the writer's file with the records no older than eight calendar days before `now`.
    // A failure is logged and leaves the old file.
    void write(const QList<Record>& records, Writer writer, const QDateTime& now);
    // Appends one run of `backend` to the current writer's file, stamped `now`; nothing without a
    // current writer or for fewer than 1 token.
    void record(const AIUsage& usage, AIBackend backend, const QDateTime& now);
    // Per backend the usage of today (from the start of `now`'s local day to `now`, both included)
    // and of the last seven days (from six days before that start), over both writers' files.
    Totals totals(const QDateTime& now) const;

private:
    DataPath fileOf(Writer writer) const;

    DataPath m_folder;
    QMutex m_mutex;  // serialises record()'s read-modify-write of this process's file
};

}  // namespace orv
