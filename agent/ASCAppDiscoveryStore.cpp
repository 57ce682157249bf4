/*
 * Reads the ledger once, in the constructor, and writes it back whole on save(); a parse or write
 * exception ends here, so the owner goes on with the ledger in memory.
 */
#include "agent/ASCAppDiscoveryStore.h"

#include <QFile>
#include <exception>

#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "utils/Error.h"

namespace orv {

ASCAppDiscoveryStore::ASCAppDiscoveryStore(const DataPaths& paths)
    : m_url(paths.entry(QString::fromLatin1(fileName))) {
    QFile file(m_url.path());
    if (!file.open(QIODevice::ReadOnly)) return;
    try {
        m_ledger = ASCAppDiscoveryLedger::fromJson(json::Object::parse(file.readAll()));
    } catch (const std::exception&) {
        m_ledger = {};
    }
}

void ASCAppDiscoveryStore::save() {
    try {
        m_url.write(json::writeDocument(m_ledger.toJson(), true));
    } catch (const qsw::Error& e) {
        // qsw::Error has its own description(); any other exception offers only what(), taken as
        // UTF-8.
        ORV_LOG(QStringLiteral("ASCAppDiscoveryStore: failed to save: %1").arg(e.description()));
    } catch (const std::exception& e) {
        ORV_LOG(QStringLiteral("ASCAppDiscoveryStore: failed to save: %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace orv
