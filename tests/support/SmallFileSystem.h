#pragma once
// A small tmpfs of its own, so a test can fill a real file system to the last byte. Mounting needs
// root (CI runs as root); where it is not permitted, `skipReason()` says why and the test skips.
// Unmounted (lazily) and removed with the object.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

#include "support/TestSupport.h"

namespace orvtest {

class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes = 256) : m_path(m_parent.file(QStringLiteral("fs"))) {
        QDir().mkpath(m_path);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_skipReason = QStringLiteral("cannot mount a tmpfs to fill (needs root): ") +
                           QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_path; }

    // Takes every free byte left, in a file of its own; false when the disk never filled.
    bool fill() const {
        const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/.filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray block(4096, 'x');
        bool full = false;
        for (qsizetype size : {qsizetype(4096), qsizetype(1)}) {
            for (int i = 0; i < (1 << 20); ++i) {
                if (::write(fd, block.constData(), size_t(size)) != ssize_t(size)) {
                    full = true;
                    break;
                }
            }
        }
        ::close(fd);
        return full;
    }

private:
    TempDir m_parent;
    QString m_path;
    bool m_mounted = false;
    QString m_skipReason;
};

}  // namespace orvtest

// Skips the test when no small file system can be mounted here.
#define ORV_REQUIRE_SMALL_FILE_SYSTEM(fs) \
    if (!(fs).isMounted()) GTEST_SKIP() << qPrintable((fs).skipReason())
