#include "Services/Storage/AIUsageStore.h"

#include <QDir>

#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"

namespace orv {

AIUsageStore::AIUsageStore(const DataPaths& paths)
    : m_folder(paths.entry(QStringLiteral("ai-usage")).path()) {
    try {
        paths.entry(QStringLiteral("ai-usage")).makeFolder();
    } catch (const Error&) {
        // The backends' own writes there fail on their own terms.
    }
}

}  // namespace orv
