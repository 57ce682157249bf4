#include "Services/AI/AIToolSignIn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/AppLog.h"
#include "platform/Digest.h"
#include "platform/JsonCoding.h"
#include "utils/AtomicFile.h"
#include "utils/BoundedFile.h"
#include "utils/WorkerCall.h"
#include "utils/WorkerPool.h"

namespace orv {

namespace {

const QString kSignInLog = QStringLiteral("AI");
constexpr qint64 kSignInLimitBytes = 1 << 20;
// A lock held longer than this puts the step off: the tools hold theirs for a write.
constexpr auto kLockWait = std::chrono::milliseconds(12000);
constexpr auto kLockRetry = std::chrono::milliseconds(50);
// Claude Code takes over a lock folder whose time is older than this, as proper-lockfile does.
constexpr qint64 kStaleLockSeconds = 10;
constexpr int kLookMs = 500;
constexpr int kPutOffLooks = 10;

using SignInTool = AIToolSandbox::Tool;

QByteArray signInPathName(const QString& path) {
    return QFile::encodeName(path);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// How each tool locks its sign-in: Codex flock()s a file, Claude Code makes a folder.
struct LockKind {
    SignInTool tool;
    const char* name;
    bool folder;
};
constexpr LockKind kLocks[] = {
    {SignInTool::claude, ".storage-write.lock", true},
    {SignInTool::codex, "auth.json.lock", false},
};

const LockKind& lockKindOf(SignInTool tool) {
    for (const LockKind& kind : kLocks)
        if (kind.tool == tool) return kind;
    return kLocks[0];
}

// The tool's own lock on the sign-in in `folder`, held while the object lives.
class ToolLock {
public:
    ToolLock(const ToolLock&) = delete;
    ToolLock& operator=(const ToolLock&) = delete;
    ToolLock(ToolLock&& other) noexcept
        : m_path(std::move(other.m_path)),
          m_fd(std::exchange(other.m_fd, -1)),
          m_folder(std::exchange(other.m_folder, false)) {}
    ~ToolLock() {
        if (m_fd >= 0) ::close(m_fd);
        if (m_folder) ::rmdir(signInPathName(m_path).constData());
    }

    // Nothing when it stayed held by another for kLockWait. `clearsOthers`: something else at the lock's
    // place (a link, a file where a folder belongs) is removed first: in the tool home it is the
    // tool's to leave, outside it is never touched.
    static std::optional<ToolLock> take(SignInTool tool, const QString& folder, bool clearsOthers) {
        const LockKind& kind = lockKindOf(tool);
        const QString path = QDir(folder).filePath(QLatin1String(kind.name));
        const QByteArray name = signInPathName(path);
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (kind.folder) {
                if (::mkdir(name.constData(), 0700) == 0) return ToolLock(path, -1, true);
                struct stat info {};
                if (errno == EEXIST && ::lstat(name.constData(), &info) == 0) {
                    if (!S_ISDIR(info.st_mode) && clearsOthers) {
                        ::unlink(name.constData());
                        continue;
                    }
                    if (S_ISDIR(info.st_mode) && ::time(nullptr) - info.st_mtim.tv_sec >= kStaleLockSeconds) {
                        // A holder that died left it: the tool would take it over too.
                        ::rmdir(name.constData());
                        continue;
                    }
                } else if (errno != EEXIST) {
                    return std::nullopt;
                }
            } else {
                const int fd =
                    ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
                struct stat info {};
                if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
                    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return ToolLock(path, fd, false);
                    ::close(fd);
                } else {
                    if (fd >= 0) ::close(fd);
                    if (!clearsOthers || ::unlink(name.constData()) != 0) return std::nullopt;
                    continue;
                }
            }
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(kLockRetry);
        }
    }

private:
    ToolLock(QString path, int fd, bool folder) : m_path(std::move(path)), m_fd(fd), m_folder(folder) {}
    QString m_path;
    int m_fd = -1;
    bool m_folder = false;
};

// A file as it was found.
struct Seen {
    enum class Kind { absent, file, other } kind = Kind::absent;
    QByteArray bytes;
    qint64 modifiedNs = 0;

    bool operator==(const Seen& other) const { return kind == other.kind && bytes == other.bytes; }
    // What `agreed` keeps of it: nothing for no file, the digest of a file's bytes.
    QString state() const {
        switch (kind) {
            case Kind::absent:
                return {};
            case Kind::file:
                return Digest::hexOf(bytes);
            case Kind::other:
                break;
        }
        return QStringLiteral("other");
    }
};

qint64 modifiedNs(const struct stat& info) {
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// `path` read as BoundedFile reads it; `followLink` for the user's file, which may be a dotfile link.
Seen lookAt(const QString& path, bool followLink) {
    QString at = path;
    if (followLink) {
        struct stat info {};
        if (::lstat(signInPathName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            at = QFileInfo(path).canonicalFilePath();
            if (at.isEmpty()) return {};
        }
    }
    const qsw::BoundedFile::Result read = qsw::BoundedFile::read(at, kSignInLimitBytes);
    Seen seen;
    switch (read.status) {
        case qsw::BoundedFile::Status::read:
            seen.kind = Seen::Kind::file;
            seen.bytes = read.bytes;
            break;
        case qsw::BoundedFile::Status::missing:
            return {};
        case qsw::BoundedFile::Status::refused:
        case qsw::BoundedFile::Status::tooLarge:
        case qsw::BoundedFile::Status::failed:
            seen.kind = Seen::Kind::other;
            break;
    }
    struct stat info {};
    if (::stat(signInPathName(at).constData(), &info) == 0) seen.modifiedNs = modifiedNs(info);
    return seen;
}

std::optional<json::Object> objectOf(const QByteArray& bytes) {
    try {
        return json::Object::parse(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString stringIn(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The claims of a JSON web token, unverified: what the token says of itself.
QJsonObject claimsOf(const QString& token) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) return {};
    const QByteArray payload = QByteArray::fromBase64(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const std::optional<json::Object> object = objectOf(payload);
    return object ? object->raw() : QJsonObject();
}

QString codexAccount(const QJsonObject& signIn) {
    const QJsonObject tokens = signIn.value(QStringLiteral("tokens")).toObject();
    if (const QString account = stringIn(tokens, "account_id"); !account.isEmpty())
        return QStringLiteral("chatgpt:") + account;
    const QJsonObject claims = claimsOf(stringIn(tokens, "id_token"));
    const QJsonObject auth = claims.value(QStringLiteral("https://api.openai.com/auth")).toObject();
    if (const QString account = stringIn(auth, "chatgpt_account_id"); !account.isEmpty())
        return QStringLiteral("chatgpt:") + account;
    if (const QString key = stringIn(signIn, "OPENAI_API_KEY"); !key.isEmpty())
        return QStringLiteral("key:") + Digest::hexOf(key.toUtf8());
    return {};
}

QString claudeAccount(const QByteArray& globalConfig) {
    const std::optional<json::Object> config = objectOf(globalConfig);
    if (!config) return {};
    return stringIn(config->raw().value(QStringLiteral("oauthAccount")).toObject(), "accountUuid");
}

// Whether the box's sign-in may stand for the user's: a sign-in of the tool, of the same account.
bool sameAccount(const AIToolSignIn::Files& files, const QByteArray& copy, const QByteArray& user) {
    if (!AIToolSignIn::isSignIn(files.tool, copy)) return false;
    const auto accountBeside = [](const QString& path) {
        return path.isEmpty() ? QByteArray() : lookAt(path, true).bytes;
    };
    const QString boxed = AIToolSignIn::accountOf(files.tool, copy, accountBeside(files.copyAccount));
    const QString own = AIToolSignIn::accountOf(files.tool, user, accountBeside(files.userAccount));
    // Claude Code's sign-in names its account only where the tool has written it down.
    if (files.tool == SignInTool::claude) return boxed.isEmpty() || own.isEmpty() || boxed == own;
    return !boxed.isEmpty() && boxed == own;
}

// The copy's place, resolved, with the tool home as the folder it must stay in.
struct CopyPlace {
    QString path;
    QString home;
};

std::optional<CopyPlace> copyPlace(const QString& copy) {
    const QString home = QFileInfo(folderOf(copy)).canonicalFilePath();
    if (home.isEmpty()) return std::nullopt;
    return CopyPlace{QDir(home).filePath(QFileInfo(copy).fileName()), home};
}

// Makes the copy hold `user` (or nothing); false when it could not.
bool putCopy(const CopyPlace& place, const Seen& user) {
    const QByteArray name = signInPathName(place.path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // What the tool left there (a link, a FIFO, a folder) is its own to lose.
        if ((S_ISDIR(info.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData())) != 0) {
            ORV_LOG(QStringLiteral("%1: the tool home's sign-in is no file and could not be removed")
                        .arg(kSignInLog));
            return false;
        }
    }
    if (user.kind != Seen::Kind::file) return ::unlink(name.constData()) == 0 || errno == ENOENT;
    try {
        qsw::AtomicFile::write(place.path, user.bytes, {0600, place.home});
        return true;
    } catch (const qsw::FileWriteError& e) {
        ORV_LOG(QStringLiteral("%1: could not copy the sign-in into the tool home: %2")
                    .arg(kSignInLog, e.reason()));
        return false;
    }
}

bool putUser(const QString& user, const QByteArray& bytes) {
    try {
        // A dotfile link is written at its end, as editors do.
        qsw::AtomicFile::write(user, bytes, {0600, {}});
        return true;
    } catch (const qsw::FileWriteError& e) {
        ORV_LOG(
            QStringLiteral("%1: could not give a refreshed sign-in back: %2").arg(kSignInLog, e.reason()));
        return false;
    }
}

// What the sign-in's files look like now, to tell a change without reading them.
struct Identity {
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modified = -1;
    qint64 changed = -1;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const QString& path, bool followLink) {
    struct stat info {};
    const QByteArray name = signInPathName(path);
    if ((followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) return {};
    return {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), modifiedNs(info),
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

// One copy kept in step. Touched by the thread keeping it only (its first sync aside, made before).
struct Kept {
    AIToolSignIn::Files files;
    Identity copy;
    Identity user;
    // A step put off is taken again a few looks later; it is logged once.
    int putOffLooks = 0;
    bool loggedPutOff = false;
    AIToolSignIn::Agreed agreed;
    // Let go once the last step is done.
    std::shared_ptr<const void> keepAlive;
    bool ending = false;  // guarded by the keeper's mutex

    void sync() {
        const Identity copyBefore = identityOf(files.copy, false);
        const Identity userBefore = identityOf(files.user, true);
        if (AIToolSignIn::sync(files, agreed) == AIToolSignIn::Step::putOff) {
            putOffLooks = kPutOffLooks;
            if (!std::exchange(loggedPutOff, true))
                ORV_LOG(QStringLiteral("%1: the sign-in of %2 stayed locked or unreadable; it is looked at "
                                       "again later")
                            .arg(kSignInLog, files.user));
            return;
        }
        // As they were before the step: a change made while it ran is looked at next (what the step
        // wrote itself costs one more step that finds both the same).
        copy = copyBefore;
        user = userBefore;
    }
    bool due() {
        if (putOffLooks > 0) return --putOffLooks == 0;
        return identityOf(files.copy, false) != copy || identityOf(files.user, true) != user;
    }
};

// The one thread that keeps every copy of this process in step; it runs while there are copies.
class Keeper {
public:
    static Keeper& shared() {
        static Keeper keeper;
        return keeper;
    }

    ~Keeper() {
        {
            const QMutexLocker lock(&m_mutex);
            m_leaving = true;
        }
        m_woken.wakeAll();
        // (m_pool, the last member, waits for the loop before the rest goes.)
    }

    void add(const std::shared_ptr<Kept>& kept) {
        const QMutexLocker lock(&m_mutex);
        m_kept.append(kept);
        if (m_loop.isValid() && !m_loop.isFinished() && !m_loopEnding) return;
        if (m_loop.isValid()) m_loop.waitForFinished();
        m_loopEnding = false;
        m_exit = qsw::CancelToken();
        m_loop = qsw::runOnWorkerWithoutAnswer(
            m_exit, [this] { loop(); }, &m_pool);
    }

    bool settled() {
        const QMutexLocker lock(&m_mutex);
        return m_kept.isEmpty();
    }

    void end(const std::shared_ptr<Kept>& kept) {
        {
            const QMutexLocker lock(&m_mutex);
            kept->ending = true;
        }
        m_woken.wakeAll();
    }

private:
    Keeper() = default;

    void loop() {
        for (;;) {
            QList<std::shared_ptr<Kept>> kept;
            QList<std::shared_ptr<Kept>> ending;
            {
                QMutexLocker lock(&m_mutex);
                if (m_leaving) return;
                if (std::none_of(m_kept.cbegin(), m_kept.cend(),
                                 [](const auto& each) { return each->ending; }))
                    m_woken.wait(&m_mutex, kLookMs);
                if (m_leaving) return;
                const bool exiting = m_exit.isCancelled();
                for (const std::shared_ptr<Kept>& each : std::as_const(m_kept))
                    (each->ending || exiting ? ending : kept).append(each);
            }
            // The last step of a copy whose run has ended (or of every copy, at the program's exit).
            for (const std::shared_ptr<Kept>& each : std::as_const(ending)) each->sync();
            for (const std::shared_ptr<Kept>& each : std::as_const(kept))
                if (each->due()) each->sync();
            for (const std::shared_ptr<Kept>& each : std::as_const(ending)) each->keepAlive.reset();
            const QMutexLocker lock(&m_mutex);
            for (const std::shared_ptr<Kept>& each : std::as_const(ending)) m_kept.removeOne(each);
            if (m_kept.isEmpty() || m_exit.isCancelled()) {
                // A copy added from now on starts the loop again.
                m_loopEnding = true;
                return;
            }
        }
    }

    QMutex m_mutex;
    QWaitCondition m_woken;
    QList<std::shared_ptr<Kept>> m_kept;  // guarded by m_mutex
    QFuture<void> m_loop;                 // guarded by m_mutex
    bool m_loopEnding = false;            // guarded by m_mutex
    bool m_leaving = false;               // guarded by m_mutex
    qsw::CancelToken m_exit;              // guarded by m_mutex; cancelled by the program's exit
    qsw::WorkerPool m_pool{1};
};

}  // namespace

bool AIToolSignIn::isSignIn(SignInTool tool, const QByteArray& signIn) {
    const std::optional<json::Object> object = objectOf(signIn);
    if (!object) return false;
    const QJsonObject raw = object->raw();
    if (tool == SignInTool::claude) {
        const QJsonObject oauth = raw.value(QStringLiteral("claudeAiOauth")).toObject();
        return !stringIn(oauth, "accessToken").isEmpty() && !stringIn(oauth, "refreshToken").isEmpty();
    }
    const QJsonObject tokens = raw.value(QStringLiteral("tokens")).toObject();
    return (!stringIn(tokens, "access_token").isEmpty() && !stringIn(tokens, "refresh_token").isEmpty()) ||
           !stringIn(raw, "OPENAI_API_KEY").isEmpty();
}

QString AIToolSignIn::accountOf(SignInTool tool, const QByteArray& signIn, const QByteArray& account) {
    if (!isSignIn(tool, signIn)) return {};
    if (tool == SignInTool::claude) return claudeAccount(account);
    const std::optional<json::Object> object = objectOf(signIn);
    return object ? codexAccount(object->raw()) : QString();
}

namespace {

// Writes the user's file under the tool's own lock there, taken for the write alone (the tools replace
// the file whole, so a look needs none): only while the file is still `expected`. False when the lock
// stayed held, the file changed meanwhile or the write failed: the step is put off.
bool putUserOver(const AIToolSignIn::Files& files, const Seen& expected, const QByteArray& bytes) {
    const std::optional<ToolLock> lock = ToolLock::take(files.tool, folderOf(files.user), false);
    return lock && lookAt(files.user, true) == expected && putUser(files.user, bytes);
}

// The first step's look at a sign-in an earlier run left: a newer one of the same account is the user's
// refresh that never went back. It goes either way (the step then makes the copy anew).
void takeEarlier(const AIToolSignIn::Files& files, const Seen& user) {
    if (files.earlier.isEmpty()) return;
    const Seen earlier = lookAt(files.earlier, false);
    if (earlier.kind == Seen::Kind::absent) return;
    if (earlier.kind == Seen::Kind::file && user.kind == Seen::Kind::file &&
        earlier.modifiedNs > user.modifiedNs && earlier.bytes != user.bytes &&
        sameAccount(files, earlier.bytes, user.bytes) && putUserOver(files, user, earlier.bytes))
        ORV_LOG(QStringLiteral("%1: a sign-in refreshed in an earlier run's box went back to %2")
                    .arg(kSignInLog, files.user));
    struct stat info {};
    if (::lstat(signInPathName(files.earlier).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
        ::unlink(signInPathName(files.earlier).constData());
}

}  // namespace

AIToolSignIn::Step AIToolSignIn::sync(const Files& files, Agreed& agreed) {
    const std::optional<CopyPlace> place = copyPlace(files.copy);
    if (!place) return Step::putOff;
    // The tool home's lock for the whole step: the tool in the box writes its copy under it.
    const std::optional<ToolLock> copyLock = ToolLock::take(files.tool, place->home, true);
    if (!copyLock) return Step::putOff;
    // Where the user has no folder for the tool's state there is no sign-in to read or write.
    const bool userFolder = QFileInfo(folderOf(files.user)).isDir();
    Seen user = userFolder ? lookAt(files.user, true) : Seen{};
    if (user.kind == Seen::Kind::other) return Step::putOff;
    if (!agreed) {
        takeEarlier(files, user);
        user = userFolder ? lookAt(files.user, true) : Seen{};
    }
    const Seen copy = lookAt(place->path, false);
    if (copy == user) {
        agreed = user.state();
        return Step::none;
    }
    // Before the first step the copy is none of the box's: the user's is taken.
    const bool copyChanged = agreed && copy.state() != *agreed;
    const bool userChanged = !agreed || user.state() != *agreed;
    if (copyChanged && !userChanged) {
        if (copy.kind == Seen::Kind::file && user.kind == Seen::Kind::file &&
            sameAccount(files, copy.bytes, user.bytes)) {
            if (!putUserOver(files, user, copy.bytes)) return Step::putOff;
            agreed = copy.state();
            ORV_LOG(QStringLiteral("%1: a sign-in refreshed in the box went back to %2")
                        .arg(kSignInLog, files.user));
            return Step::toUser;
        }
        ORV_LOG(QStringLiteral("%1: the box's sign-in names another account or is none; %2 is kept")
                    .arg(kSignInLog, files.user));
        if (!putCopy(*place, user)) return Step::putOff;
        agreed = user.state();
        return Step::refused;
    }
    // The user's own tool changed it since (or both did): the user's is the newer one.
    if (!putCopy(*place, user)) return Step::putOff;
    agreed = user.state();
    return Step::toCopy;
}

std::shared_ptr<const void> AIToolSignIn::keep(const Files& files, std::shared_ptr<const void> keepAlive) {
    auto kept = std::make_shared<Kept>();
    kept->files = files;
    kept->keepAlive = std::move(keepAlive);
    kept->sync();
    Keeper::shared().add(kept);
    return std::shared_ptr<const void>(nullptr, [kept](const void*) { Keeper::shared().end(kept); });
}

bool AIToolSignIn::settled() {
    return Keeper::shared().settled();
}

}  // namespace orv
