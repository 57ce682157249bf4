#include "Services/Storage/ReviewsStore.h"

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

}  // namespace orv
