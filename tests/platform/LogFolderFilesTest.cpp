// The files the log folder keeps for the redactor: private, and never written through a link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AppLog.h"
#include "support/ScopedUmask.h"
#include "support/TestSupport.h"
#include "utils/Logger.h"

namespace {

// The marker keeps a file that cannot be opened from passing for an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(LogFolderFiles, SaltAndVersionArePrivateWhateverTheUmask) {
    // A umask of 0 takes no permission bits away, so the 0600 must come from how the files are
    // created.
    orvtest::ScopedUmask open(0);
    orvtest::TempDir dir;
    orv::AppLog::prepareLogFolder(dir.path());
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file(".log-reference-salt"))), 0600);
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file(".log-privacy-version"))), 0600);
}

TEST(LogFolderFiles, ALinkedFileIsRefusedNotWrittenThrough) {
    orvtest::TempDir logs;
    // The log gets a folder of its own, apart from the ones being prepared, because the last check
    // reads the refusal from it.
    qsw::Logger::setLogFileURL(logs.file("log.txt"));
    for (const char* name : {".log-privacy-version", ".log-reference-salt"}) {
        SCOPED_TRACE(name);
        orvtest::TempDir dir;
        orvtest::TempDir outside;
        const QString victim = outside.file("victim");
        // A dangling link for the salt (it is written only when missing), a live one for the version.
        if (QByteArray(name) == ".log-privacy-version") {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("precious");
        }
        // The link's target lies in another folder, so a write that followed it would show there:
        // as changed content for the version, as a newly created file for the salt.
        ASSERT_TRUE(QFile::link(victim, dir.file(name)));
        orv::AppLog::prepareLogFolder(dir.path());
        EXPECT_TRUE(QFileInfo(dir.file(name)).isSymLink());
        if (QByteArray(name) == ".log-privacy-version")
            EXPECT_EQ(readFile(victim), "precious");
        else
            EXPECT_FALSE(QFileInfo::exists(victim));
    }
    // Log lines may still be on their way to the file, so they are waited for before it is read.
    qsw::Logger::waitForPendingWrites();
    EXPECT_TRUE(
        qsw::Logger::logContents().contains("AppLog: could not write .log-privacy-version (link refused"));
    // The log file is set for the whole process, so it is unset before `logs` goes out of scope.
    qsw::Logger::setLogFileURL(std::nullopt);
}

}  // namespace
