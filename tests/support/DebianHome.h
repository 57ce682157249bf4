#pragma once
// A home folder laid out as Debian makes one for a new user (the files of /etc/skel: .bashrc, .profile,
// .bash_logout), outside the temporary folders: in the build tree ("<build>/test-homes/home-XXXXXX"),
// not in the home of whoever runs the tests, removed with the object. Where the tree can't be written
// (the read-only view of it the tests' kernel guests have), in the cache folder of the home the tests
// run with, which is then a home of their own. The AI tools' tests run there, so that no rule on /tmp
// or /var/tmp can make them pass. Also a picture of everything in it, to compare before and after a
// run, and the home's path through a link (linkedPath(): a folder above it reached by a link, as a
// linked /home or a home moved to another disk is).
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace orvtest {

class DebianHome {
public:
    DebianHome() : m_dir(homesFolder() + "/home-XXXXXX") {
        const QByteArray skel[][2] = {{".bashrc", "# ~/.bashrc: executed by bash(1) for non-login shells.\n"},
                                      {".profile", "# ~/.profile: executed by the command interpreter.\n"},
                                      {".bash_logout", "# ~/.bash_logout: executed by bash(1) on exit.\n"}};
        for (const auto& [name, text] : skel) {
            const QString from = QStringLiteral("/etc/skel/") + QString::fromLatin1(name);
            writeFile(file(QString::fromLatin1(name)), QFileInfo(from).isFile() ? readFile(from) : text);
        }
        QFile(path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ~DebianHome() {
        if (!m_link.isEmpty()) QFile::remove(m_link);
    }

    bool isValid() const { return m_dir.isValid(); }
    // The home as reached through a link to the folder that holds it (made on first use).
    QString linkedPath() {
        if (m_link.isEmpty()) {
            const QFileInfo info(path());
            m_link = info.absolutePath() + "/via-link-" + info.fileName();
            QFile::link(info.absolutePath(), m_link);
        }
        return m_link + "/" + QFileInfo(path()).fileName();
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

    // Every entry beneath it, by relative path: its kind and bytes (for files), or where a link leads.
    QMap<QString, QString> picture() const {
        QMap<QString, QString> entries;
        QDirIterator it(path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString relative = QDir(path()).relativeFilePath(info.filePath());
            if (info.isSymLink())
                entries.insert(relative, "link " + info.symLinkTarget());
            else if (info.isDir())
                entries.insert(relative, "folder");
            else
                entries.insert(relative,
                               "file " + QString::fromUtf8(readFile(info.filePath()).toHex()).left(64));
        }
        return entries;
    }

    // A picture as lines, for a readable difference.
    static std::string text(const QMap<QString, QString>& picture) {
        QStringList lines;
        for (auto it = picture.cbegin(); it != picture.cend(); ++it)
            lines.append(it.key() + ": " + it.value());
        return lines.join(u'\n').toStdString();
    }

private:
    // The folder the homes are made in, made if need be.
    static QString homesFolder() {
        const QString inTree = QDir::cleanPath(bundleDir() + "/../test-homes");
        if (QDir(inTree).mkpath(".") && QFileInfo(inTree).isWritable()) return inTree;
        const QString inHome = qEnvironmentVariable("HOME", QDir::homePath()) + "/.cache/orvenna-test-homes";
        QDir(inHome).mkpath(".");
        return inHome;
    }

    QTemporaryDir m_dir;
    QString m_link;
};

}  // namespace orvtest
