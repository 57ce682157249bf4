#include "Services/Storage/AIUsageStore.h"

#include <QDir>

#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"

namespace orv {

AIUsageStore::AIUsageStore(const QString& root) : m_folder(QDir(root).filePath(QStringLiteral("ai-usage"))) {
    try {
        DataPaths(root).entry(QStringLiteral("ai-usage")).makeFolder();
    } catch (const Error&) {
        // The backends' own writes there fail on their own terms.
    }
}

}  // namespace orv
