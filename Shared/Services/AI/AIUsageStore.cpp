/*
 * Creates the "ai-usage" folder under the given root, missing parents included.
 */
#include "Services/AI/AIUsageStore.h"

#include <QDir>

namespace orv {

AIUsageStore::AIUsageStore(const QString& root) : m_folder(QDir(root).filePath(QStringLiteral("ai-usage"))) {
    QDir().mkpath(m_folder);
}

}  // namespace orv
