#include "Catalog/AppStoreKnowledge.h"

#include <QFile>

#include "utils/Check.h"

namespace orv {

const QString& AppStoreKnowledge::text() {
    static const QString knowledge = [] {
        QFile file(QStringLiteral(":/prompts/app-store-knowledge.txt"));
        const bool opened = file.open(QIODevice::ReadOnly);
        QSW_CHECK(opened);
        return opened ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return knowledge;
}

}  // namespace orv
