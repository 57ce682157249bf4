#include "agent/MCPLaunchRegistry.h"

#include <QRegularExpression>

#include "Services/AI/MCPServerWiring.h"
#include "platform/Digest.h"

namespace orv {

QString MCPLaunchRegistry::digestOf(const QString& token) {
    return Digest::hexOf(token.toLatin1());
}

bool MCPLaunchRegistry::isDigest(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

namespace {

struct Held {
    std::weak_ptr<MCPLaunchRegistry> registry;
    QString digest;
    ~Held() {
        if (const auto live = registry.lock()) live->end(digest, MCPLaunchRegistry::agentItself);
    }
};

}  // namespace

std::shared_ptr<const void> MCPLaunchRegistry::hold(const QString& token) {
    auto held = std::make_shared<Held>();
    held->registry = weak_from_this();
    held->digest = digestOf(token);
    add(held->digest, agentItself);
    return held;
}

bool MCPLaunchRegistry::add(const QString& digest, quint64 connection) {
    if (!isDigest(digest)) return false;
    const QMutexLocker lock(&m_mutex);
    m_runs.insert(digest, connection);
    return true;
}

void MCPLaunchRegistry::end(const QString& digest, quint64 connection) {
    const QMutexLocker lock(&m_mutex);
    const auto found = m_runs.find(digest, connection);
    if (found != m_runs.end()) m_runs.erase(found);
}

void MCPLaunchRegistry::endAll(quint64 connection) {
    const QMutexLocker lock(&m_mutex);
    m_runs.removeIf([connection](const auto& entry) { return entry.value() == connection; });
}

bool MCPLaunchRegistry::confirms(const QString& token) const {
    if (!MCPServerWiring::isLaunchToken(token)) return false;
    const QString digest = digestOf(token);
    const QMutexLocker lock(&m_mutex);
    return m_runs.contains(digest);
}

}  // namespace orv
