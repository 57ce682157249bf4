#include "Services/Storage/ListingStore.h"

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/JsonFileRead.h"

namespace orv {

std::optional<ListingSnapshot> ListingStore::snapshot(const QString& appID) const {
    try {
        return JsonFileRead<ListingSnapshot>::read(
                   m_paths.appFile(QStringLiteral("listing"), appID, QStringLiteral(".json")))
            .value;
    } catch (const DataPathError&) {
        return std::nullopt;
    }
}

}  // namespace orv
