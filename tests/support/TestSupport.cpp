#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>

namespace orvtest {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        // Blocks for at most a few milliseconds waiting for events; no fixed sleep.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

void drainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/orvtest-XXXXXX")) {}

ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

QString bundleDir() {
#ifdef ORV_BUNDLE_DIR
    return QStringLiteral(ORV_BUNDLE_DIR);
#else
    return QCoreApplication::applicationDirPath();
#endif
}

}  // namespace orvtest
