/*
 * Maps an app identifier to one reviews file and reads, saves, lists or deletes it; reading
 * answers none for an identifier that names no file, while saving and deleting let that error
 * through.
 */
#include "Services/Storage/ReviewsStore.h"

#include <QFile>

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/JsonFileRead.h"

namespace orv {

std::optional<ReviewsSnapshot> ReviewsStore::snapshot(const QString& appID) const {
    try {
        return JsonFileRead<ReviewsSnapshot>::read(
                   m_paths.appFile(QStringLiteral("reviews"), appID, QStringLiteral(".json")))
            .value;
    } catch (const DataPathError&) {
        return std::nullopt;
    }
}

void ReviewsStore::save(const ReviewsSnapshot& snapshot, const QString& appID) const {
    const DataPath file = m_paths.appFile(QStringLiteral("reviews"), appID, QStringLiteral(".json"));
    file.write(json::writeDocument(snapshot.toJson(), /*pretty=*/false));
}

QStringList ReviewsStore::storedAppIDs() const {
    return m_paths.storedAppIDs(QStringLiteral("reviews"));
}

void ReviewsStore::remove(const QString& appID) const {
    const DataPath file = m_paths.appFile(QStringLiteral("reviews"), appID, QStringLiteral(".json"));
    // Removal goes through an object, not the static call, so that errorString can supply the
    // system's reason as the thrown error's detail.
    QFile handle(file.path());
    if (!handle.remove())
        throw Error(QStringLiteral("The reviews file could not be deleted."), 0, handle.errorString());
}

}  // namespace orv
