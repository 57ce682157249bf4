/*
 * Converts the state of an account's report import to and from JSON. The day sets are keyed by
 * report kind in memory and by text in the file; `kindDays` and `raw` translate between the two,
 * and an unknown kind fails the whole decode. Optional parts keep the difference between absent
 * and empty in both directions, and the last error is redacted on its way out.
 */
#include "Model/Sales/SalesReportImportState.h"

#include "platform/AppLog.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

using KindDays = SalesReportImportState::KindDays;

// `path` is the location of the map being read and is used only to name the failing key in the
// error.
KindDays kindDays(const std::map<QString, std::set<QString>>& raw, const QString& path) {
    KindDays out;
    for (const auto& [key, days] : raw) {
        const auto kind = SalesReportKind::fromRawValue(key);
        if (!kind)
            throw json::DecodingError(json::DecodingError::dataCorrupted, json::joinPath(path, key),
                                      QStringLiteral("Unknown sales report kind"));
        out[*kind] = days;
    }
    return out;
}

std::map<QString, std::set<QString>> raw(const KindDays& days) {
    std::map<QString, std::set<QString>> out;
    for (const auto& [kind, set] : days) out[kind.rawValue()] = set;
    return out;
}

}  // namespace

SalesReportImportState SalesReportImportState::fromJson(const json::Object& object) {
    using Raw = std::map<QString, std::set<QString>>;
    // Uses one key for both the lookup and the error path, so the two cannot drift apart.
    const auto read = [&](const char* key) {
        const QString k = QString::fromLatin1(key);
        return kindDays(object.get<Raw>(k), object.pathOf(k));
    };
    SalesReportImportState state;
    state.vendorNumber = object.get<QString>(QStringLiteral("vendorNumber"));
    state.emptyDays = read("emptyDays");
    state.goneDays = read("goneDays");
    // The presence check comes first because `read` gives a plain map: without it, a file that
    // lacks the key could not be told from one that holds an empty map.
    if (object.contains(QStringLiteral("refusedDays"))) state.refusedDays = read("refusedDays");
    state.completedAt = object.getOptionalDate(QStringLiteral("completedAt"), json::DateForm::iso8601);
    state.lastError = object.getOptional<QString>(QStringLiteral("lastError"));
    state.lastErrorCode = object.getOptional<QString>(QStringLiteral("lastErrorCode"));
    state.lastErrorAt = object.getOptionalDate(QStringLiteral("lastErrorAt"), json::DateForm::iso8601);
    state.failingSince = object.getOptionalDate(QStringLiteral("failingSince"), json::DateForm::iso8601);
    // A file without this key reads as false, which matches `toJson` writing it only when true.
    state.archiveChecked = object.get<bool>(QStringLiteral("archiveChecked"), false);
    return state;
}

QJsonObject SalesReportImportState::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("vendorNumber"), vendorNumber)
        .set(QStringLiteral("emptyDays"), raw(emptyDays))
        .set(QStringLiteral("goneDays"), raw(goneDays));
    if (refusedDays) b.set(QStringLiteral("refusedDays"), raw(*refusedDays));
    // Redaction touches only the written text. `lastError` in memory stays as it was, so a state
    // read back can compare unequal to the one that was saved.
    b.setDate(QStringLiteral("completedAt"), completedAt, json::DateForm::iso8601)
        // Without the secrets a server may have echoed into it.
        .set(QStringLiteral("lastError"),
             lastError ? std::optional<QString>(AppLog::redactSecrets(*lastError)) : std::nullopt)
        .set(QStringLiteral("lastErrorCode"), lastErrorCode)
        .setDate(QStringLiteral("lastErrorAt"), lastErrorAt, json::DateForm::iso8601)
        .setDate(QStringLiteral("failingSince"), failingSince, json::DateForm::iso8601);
    if (archiveChecked) b.set(QStringLiteral("archiveChecked"), true);
    return b.build();
}

}  // namespace orv
