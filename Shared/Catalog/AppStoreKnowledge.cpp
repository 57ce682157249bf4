/*
 * Reads prompt texts from Qt resources into function-local statics, so every caller shares one
 * string that lives until the program ends.
 */
#include "Catalog/AppStoreKnowledge.h"

#include <QFile>

#include "utils/Check.h"

namespace orv {

namespace {

QString resourceText(const QString& path) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    QSW_CHECK(opened);
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

const QString& AppStoreKnowledge::text() {
    static const QString knowledge = resourceText(QStringLiteral(":/prompts/app-store-knowledge.txt"));
    return knowledge;
}

const QString& AppStoreKnowledge::reportText() {
    // Calling this first also loads text(), whose string is copied in here behind the core text.
    static const QString knowledge = resourceText(QStringLiteral(":/prompts/analytics-core.txt")) + text();
    return knowledge;
}

}  // namespace orv
