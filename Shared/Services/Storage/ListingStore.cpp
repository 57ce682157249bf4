/*
 * Maps each app to one file in the "listing" folder and reads, writes, lists or deletes it there,
 * going to the disk on each call.
 */
#include "Services/Storage/ListingStore.h"

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/JsonFileRead.h"
#include "platform/JsonCoding.h"

namespace orv {

std::optional<ListingSnapshot> ListingStore::snapshot(const QString& appID) const {
    try {
        return JsonFileRead<ListingSnapshot>::read(
                   m_paths.appFile(QStringLiteral("listing"), appID, QStringLiteral(".json")))
            .value;
    } catch (const DataPathError&) {
        // An identifier that names no file reads as no snapshot, whereas save() lets the same
        // error reach its caller.
        return std::nullopt;
    }
}

void ListingStore::save(const ListingSnapshot& snapshot, const QString& appID) const {
    const DataPath file = m_paths.appFile(QStringLiteral("listing"), appID, QStringLiteral(".json"));
    file.write(json::writeDocument(snapshot.toJson(), /*pretty=*/false));
}

QStringList ListingStore::storedAppIDs() const {
    return m_paths.storedAppIDs(QStringLiteral("listing"));
}

void ListingStore::remove(const QString& appID) const {
    // Tested first, since appFile() throws for such an identifier.
    if (!DataPaths::isAppID(appID)) return;
    m_paths.appFile(QStringLiteral("listing"), appID, QStringLiteral(".json")).removeRecursively();
}

}  // namespace orv
