/*
 * Implements the shared test helpers on Qt and POSIX calls. Waiting runs the calling thread's
 * event loop, so slots and timers can fire inside the helper. The environment and stderr helpers
 * change process-wide state when constructed and put it back when destroyed, so overlapping
 * objects must end in reverse order of creation.
 */
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace orvtest {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // Asks once more, so a condition that another thread fulfils between the loop's check and
        // the expiry still counts.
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

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

QDateTime utc(const QString& day, int hour, int minute) {
    return QDateTime(QDate::fromString(day, Qt::ISODate), QTime(hour, minute), Qt::UTC);
}

QDateTime utc(const char* isoText) {
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODate);
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/orvtest-XXXXXX")) {}

QString bundleDir() {
#ifdef ORV_BUNDLE_DIR
    return QStringLiteral(ORV_BUNDLE_DIR);
#else
    return QCoreApplication::applicationDirPath();
#endif
}

// m_had tells a variable set to empty from one that was unset, which m_old alone would blur. The
// name pointer is kept, not copied, so it must outlive the object.
ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_had) {
        qputenv(m_name, m_old);
    } else {
        qunsetenv(m_name);
    }
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    // Drops the file type but keeps setuid, setgid and sticky: 0100644 becomes 0644.
    return info.st_mode & 07777;
}

StderrCapture::StderrCapture() {
    m_file.open();
    // Text buffered before the capture has to leave now, or it would end up in the file.
    std::fflush(stderr);
    m_saved = ::dup(2);
    ::dup2(m_file.handle(), 2);
}

StderrCapture::~StderrCapture() {
    restore();
}

QString StderrCapture::text() {
    restore();
    // A second handle reads from the start, because writes through descriptor 2 moved the offset
    // it shares with m_file.
    QFile read(m_file.fileName());
    if (!read.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(read.readAll());
}

void StderrCapture::restore() {
    // Negative means already restored, so the destructor does nothing after text().
    if (m_saved < 0) return;
    // Flushes while descriptor 2 is still the file, so buffered text is captured.
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
}

QString ownAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    QString found;
    for (const ifaddrs* entry = list; entry && found.isEmpty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == IN_LOOPBACKNET) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text)) found = QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace orvtest
