/*
 * Turns a lookup answer into one listing in two passes: every entry is decoded first, then the
 * first software entry with the app's number is held against the cutoff. Because decoding finishes
 * before the choice, a malformed entry rejects the answer even when the wanted app stands before
 * it. The platform is worked out from the chosen entry alone, and an unrecognised one does not
 * reject the listing.
 */
#include "Services/AppStore/AppStoreListingLookup.h"

#include <QStringList>
#include <algorithm>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

struct Entry {
    QString wrapperType;
    std::optional<QString> kind;
    std::optional<QStringList> supportedDevices;
    qint64 trackId = 0;
    QString version;
    QDateTime releaseDate;
};

// Takes ASCII digits with at most one leading sign. The digits are checked by hand because
// toLongLong also tolerates surrounding white space: "+42" gives 42, while " 42", "-" and "" give
// nothing. A number too large for 64 bits passes the digit check and fails at the conversion.
std::optional<qint64> signedInteger(const QString& text) {
    QString digits = text;
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    else if (digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    if (digits.isEmpty()) return std::nullopt;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> platformOf(const Entry& entry) {
    if (!entry.kind) return std::nullopt;
    if (*entry.kind == QLatin1String("mac-software")) return QStringLiteral("MAC_OS");
    // An empty device list has to stop here, since all_of is true for an empty range and would
    // report VISION_OS.
    if (*entry.kind != QLatin1String("software") || !entry.supportedDevices ||
        entry.supportedDevices->isEmpty())
        return std::nullopt;
    const QStringList& devices = *entry.supportedDevices;
    // Every device must match, so a list holding both a RealityDevice and an iPhone falls through
    // to IOS below.
    if (std::all_of(devices.begin(), devices.end(),
                    [](const QString& d) { return d.startsWith(QLatin1String("RealityDevice")); }))
        return QStringLiteral("VISION_OS");
    if (std::any_of(devices.begin(), devices.end(), [](const QString& d) {
            return d.startsWith(QLatin1String("iPhone")) || d.startsWith(QLatin1String("iPad")) ||
                   d.startsWith(QLatin1String("iPod"));
        }))
        return QStringLiteral("IOS");
    return std::nullopt;
}

}  // namespace

std::optional<AppStoreListing> AppStoreListingLookup::parse(const QByteArray& body, const QString& appID,
                                                            const QDateTime& cutoff) {
    QList<Entry> entries;
    try {
        const json::Object response = json::Object::parse(body);
        const QJsonValue results = response.raw().value(QStringLiteral("results"));
        if (!results.isArray()) return std::nullopt;
        for (const QJsonValue& value : results.toArray()) {
            const json::Object object = json::Object::from(value, QStringLiteral("results"));
            Entry entry;
            entry.wrapperType = object.get<QString>(QStringLiteral("wrapperType"));
            entry.kind = object.getOptional<QString>(QStringLiteral("kind"));
            entry.supportedDevices = object.getOptional<QStringList>(QStringLiteral("supportedDevices"));
            entry.trackId = object.get<qint64>(QStringLiteral("trackId"));
            entry.version = object.get<QString>(QStringLiteral("version"));
            entry.releaseDate = object.getDate(QStringLiteral("releaseDate"), json::DateForm::iso8601);
            entries << entry;
        }
    } catch (const Error&) {
        return std::nullopt;
    }
    const auto id = signedInteger(appID);
    if (!id) return std::nullopt;
    for (const Entry& entry : entries) {
        if (entry.wrapperType != QLatin1String("software") || entry.trackId != *id) continue;
        // A match released after the cutoff ends the search; later entries with the same trackId
        // are not tried.
        if (entry.releaseDate > cutoff) return std::nullopt;
        return AppStoreListing{entry.version, entry.releaseDate, platformOf(entry)};
    }
    return std::nullopt;
}

}  // namespace orv
