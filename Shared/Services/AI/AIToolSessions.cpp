#include "Services/AI/AIToolSessions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>

#include "platform/AppLog.h"
#include "utils/AtomicFile.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

const QString kLogPrefix = QStringLiteral("AI");
const QString kUUID =
    QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
// Entries of one folder looked at, at most: a store holds a folder a chat's day or project.
constexpr int kMaxEntries = 100000;

// Where a tool keeps its sessions beneath its home: the folder, the names of the folders beneath it,
// level by level, and the session file's name, whose last capture is the session's id.
struct Layout {
    QString root;
    QList<QRegularExpression> folders;
    QRegularExpression file;
};

const Layout& layoutOf(AIToolSandbox::Tool tool) {
    static const Layout claude{QStringLiteral("projects"),
                               {QRegularExpression(QStringLiteral("^[A-Za-z0-9._-]{1,255}$"))},
                               QRegularExpression(QStringLiteral("^(%1)\\.jsonl$").arg(kUUID))};
    static const Layout codex{
        QStringLiteral("sessions"),
        {QRegularExpression(QStringLiteral("^[0-9]{4}$")), QRegularExpression(QStringLiteral("^[0-9]{2}$")),
         QRegularExpression(QStringLiteral("^[0-9]{2}$"))},
        QRegularExpression(QStringLiteral("^rollout-[0-9T:.-]{1,64}-(%1)\\.jsonl$").arg(kUUID))};
    return tool == AIToolSandbox::Tool::claude ? claude : codex;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A folder beneath `parent`, never through a link.
int openFolderAt(int parent, const QString& name) {
    return ::openat(parent, QFile::encodeName(name).constData(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

struct Session {
    QString relative;  // beneath the home, the layout's root included
    QString id;
};

// The sessions beneath the folder `folder` at `level` of `layout`, `relative` its place.
void collect(int folder, const Layout& layout, int level, const QString& relative, QList<Session>& sessions) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    QStringList names;
    for (int seen = 0; seen < kMaxEntries; ++seen) {
        const dirent* entry = ::readdir(entries);
        if (!entry) break;
        names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(entries);
    names.sort();
    for (const QString& name : names) {
        if (level < layout.folders.size()) {
            if (!layout.folders.at(level).match(name).hasMatch() || name == QLatin1String(".") ||
                name == QLatin1String(".."))
                continue;
            const Descriptor inner(openFolderAt(folder, name));
            if (inner.get() >= 0) collect(inner.get(), layout, level + 1, relative + u'/' + name, sessions);
        } else if (const QRegularExpressionMatch match = layout.file.match(name); match.hasMatch()) {
            sessions.append({relative + u'/' + name, match.captured(match.lastCapturedIndex()).toLower()});
        }
    }
}

QList<Session> sessionsIn(const QString& home, const Layout& layout) {
    QList<Session> sessions;
    const Descriptor folder(::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return sessions;
    const Descriptor root(openFolderAt(folder.get(), layout.root));
    if (root.get() >= 0) collect(root.get(), layout, 0, layout.root, sessions);
    return sessions;
}

// The session file at `relative` beneath `home`, read whole: folders on the way and the file itself
// never through a link, a regular file only, at most AIToolSessions::sessionBytes.
std::optional<QByteArray> readSession(const QString& home, const QString& relative) {
    const QStringList parts = relative.split(u'/');
    int folder = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; folder >= 0 && i + 1 < parts.size(); ++i) {
        const int inner = openFolderAt(folder, parts.at(i));
        ::close(folder);
        folder = inner;
    }
    if (folder < 0) return std::nullopt;
    const Descriptor file(::openat(folder, QFile::encodeName(parts.last()).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    ::close(folder);
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > AIToolSessions::sessionBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += n;
    }
    // A file still growing is not a whole session.
    char more = 0;
    if (::read(file.get(), &more, 1) != 0) return std::nullopt;
    return bytes;
}

bool writeSession(const QString& home, const QString& relative, const QByteArray& bytes) {
    try {
        qsw::AtomicFile::write(home + u'/' + relative, bytes, {0600, home});
        return true;
    } catch (const qsw::FileWriteError& e) {
        ORV_LOG(QStringLiteral("%1: a session could not be kept: %2").arg(kLogPrefix, e.reason()));
        return false;
    }
}

}  // namespace

bool AIToolSessions::isSessionID(const QString& id) {
    static const QRegularExpression uuid(QStringLiteral("^%1$").arg(kUUID));
    return uuid.match(id).hasMatch();
}

bool AIToolSessions::copyIn(AIToolSandbox::Tool tool, const QString& store, const QString& home,
                            const QString& id) {
    if (!isSessionID(id)) return false;
    for (const Session& session : sessionsIn(store, layoutOf(tool))) {
        if (session.id != id.toLower()) continue;
        const std::optional<QByteArray> bytes = readSession(store, session.relative);
        if (!bytes) {
            ORV_LOG(QStringLiteral("%1: a session to resume could not be read").arg(kLogPrefix));
            return false;
        }
        return writeSession(home, session.relative, *bytes);
    }
    return false;
}

void AIToolSessions::keep(AIToolSandbox::Tool tool, const QString& home, const QString& store,
                          const std::optional<QString>& resumed) {
    const Layout& layout = layoutOf(tool);
    const QList<Session> written = sessionsIn(home, layout);
    if (written.isEmpty()) return;
    try {
        qsw::PrivateFolder::make(store);
    } catch (const qsw::FileWriteError& e) {
        ORV_LOG(QStringLiteral("%1: the sessions could not be kept: %2").arg(kLogPrefix, e.reason()));
        return;
    }
    const QList<Session> stored = sessionsIn(store, layout);
    int kept = 0;
    for (const Session& session : written) {
        const auto same = std::find_if(stored.cbegin(), stored.cend(),
                                       [&](const Session& other) { return other.id == session.id; });
        const bool isResumed = resumed && resumed->toLower() == session.id;
        if (same != stored.cend() && !isResumed) {
            ORV_LOG(
                QStringLiteral("%1: the run wrote a session it did not resume, which the store has: not kept")
                    .arg(kLogPrefix));
            continue;
        }
        if (kept == sessionsKept) {
            ORV_LOG(QStringLiteral("%1: the run wrote more than %2 sessions: the rest are not kept")
                        .arg(kLogPrefix)
                        .arg(sessionsKept));
            return;
        }
        const std::optional<QByteArray> bytes = readSession(home, session.relative);
        if (!bytes) {
            ORV_LOG(QStringLiteral("%1: a session of the run is no regular file of at most %2 MB: not kept")
                        .arg(kLogPrefix)
                        .arg(sessionBytes / (1024 * 1024)));
            continue;
        }
        if (writeSession(store, same != stored.cend() ? same->relative : session.relative, *bytes)) ++kept;
    }
}

}  // namespace orv
