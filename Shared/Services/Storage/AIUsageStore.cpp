/*
 * Keeps AI token usage as one JSON list per writing program and sums it into daily and weekly
 * totals. record() needs a current writer; it reads that writer's whole list, appends one entry
 * and has write() replace the file without the expired ones. totals() reads both lists and changes
 * nothing. File and decoding errors are logged rather than thrown, so usage counting does not
 * disturb the AI run it belongs to.
 */
#include "Services/Storage/AIUsageStore.h"

#include <QFile>
#include <QJsonArray>
#include <QMutexLocker>
#include <atomic>

#include "platform/AppLog.h"
#include "platform/Error.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

// -1: no writer; else the Writer's value.
std::atomic<int> g_currentWriter{-1};

}  // namespace

std::optional<AIUsageStore::Writer> AIUsageStore::currentWriter() {
    const int value = g_currentWriter.load();
    if (value < 0) return std::nullopt;
    return Writer(value);
}

void AIUsageStore::setCurrentWriter(std::optional<Writer> writer) {
    g_currentWriter = writer ? int(*writer) : -1;
}

// The name is also the file name, so changing it would leave the records already stored under the
// old one unread.
QString AIUsageStore::writerName(Writer writer) {
    return writer == Writer::ui ? QStringLiteral("ui") : QStringLiteral("agent");
}

namespace {

// One table serves both decoding and encoding, so the keys read and the keys written cannot drift
// apart.
constexpr json::RecordCodec usageRecordCodec{
    json::dateField("at", &AIUsageStore::Record::at, json::DateForm::iso8601),
    json::field("usage", &AIUsageStore::Record::usage),
    json::field("backend", &AIUsageStore::Record::backend)};

}  // namespace

AIUsageStore::Record AIUsageStore::Record::fromJson(const json::Object& object) {
    return usageRecordCodec.decode(object);
}

QJsonObject AIUsageStore::Record::toJson() const {
    return usageRecordCodec.encode(*this);
}

AIUsageStore::AIUsageStore(const DataPaths& paths) : m_folder(paths.entry(QStringLiteral("ai-usage"))) {
    try {
        m_folder.makeFolder();
    } catch (const Error&) {
        // Writes there fail on their own terms and are logged then.
    }
}

DataPath AIUsageStore::fileOf(Writer writer) const {
    return m_folder.child(writerName(writer) + ".json");
}

QList<AIUsageStore::Record> AIUsageStore::read(Writer writer) const {
    QFile file(fileOf(writer).path());
    // The normal case before a writer's first record, hence no log line.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QJsonArray items;
    try {
        const QJsonValue document = json::parseDocument(bytes);
        if (!document.isArray())
            throw json::DecodingError(json::DecodingError::typeMismatch, QString(),
                                      QStringLiteral("Expected an array of records"));
        items = document.toArray();
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral("AIUsageStore: couldn't read %1 usage: %2")
                    .arg(writerName(writer), error.description()));
        return {};
    }
    QList<Record> records;
    records.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        try {
            // A record skipped here also leaves the file with the next record(), which writes back
            // only what this method returned.
            records.append(Record::fromJson(json::Object::from(items.at(i), json::joinPath(QString(), i))));
        } catch (const Error& error) {
            ORV_LOG(QStringLiteral("AIUsageStore: skipped an unreadable %1 usage record: %2")
                        .arg(writerName(writer), error.description()));
        }
    }
    return records;
}

void AIUsageStore::write(const QList<Record>& records, Writer writer, const QDateTime& now) {
    // At 15:00 local time on 10 March, records from 2 March 15:00 onwards stay. That is longer
    // than the seven days totals() looks back, so expiry does not cut into its window.
    const QDateTime cutoff = now.toLocalTime().addDays(-8);
    QJsonArray kept;
    for (const Record& record : records)
        if (record.at >= cutoff) kept.append(record.toJson());
    try {
        fileOf(writer).write(json::writeDocument(kept, true));
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral("AIUsageStore: couldn't write %1 usage: %2")
                    .arg(writerName(writer), error.description()));
    }
}

void AIUsageStore::record(const AIUsage& usage, AIBackend backend, const QDateTime& now) {
    const auto writer = currentWriter();
    if (usage.tokens < 1 || !writer) return;
    // Held from the read to the write. Otherwise two runs ending together could both read the same
    // list, and the later write would lose the other's entry.
    QMutexLocker locker(&m_mutex);
    QList<Record> records = read(*writer);
    // Whole seconds: the file's date form has no fractions.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    records.append({at, usage, backend});
    write(records, *writer, now);
}

AIUsageStore::Totals AIUsageStore::totals(const QDateTime& now) const {
    QList<Record> records = read(Writer::ui);
    records += read(Writer::agent);
    const QDateTime local = now.toLocalTime();
    const QDateTime startOfToday = local.date().startOfDay();
    // Six days back plus today makes seven calendar days: at 10:00 on 14 March the window opens on
    // 8 March at 00:00, not at 10:00 on 7 March.
    QDateTime startOfWeek = startOfToday.addDays(-6);
    if (!startOfWeek.isValid()) startOfWeek = startOfToday;
    Totals totals;
    for (const AIBackend& backend : AIBackend::allCases()) {
        Totals::Window window;
        for (const Record& record : records) {
            // A record without a backend counts towards no total, and neither does one stamped
            // later than now, for instance after the clock was set back.
            if (!record.backend || *record.backend != backend || record.at > now) continue;
            // A record of today is added to both windows, as the week includes today.
            if (record.at >= startOfToday) window.today += record.usage;
            if (record.at >= startOfWeek) window.lastSevenDays += record.usage;
        }
        totals.byBackend.insert(backend, window);
    }
    return totals;
}

}  // namespace orv
