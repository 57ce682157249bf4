#include "utils/Logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "utils/AtomicFile.h"
#include "utils/QSWConstants.h"
#include "utils/UserDefaults.h"

namespace qsw {

namespace {

const QString kLastRollDateKey = QStringLiteral("QSWLoggerLastRollDate");

QString consolePrefix();

void writeConsole(const QString& text) {
    const QByteArray bytes = (consolePrefix() + text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// "yyyy-MM-dd HH:mm:ss ZZZ" in the process's time zone, e.g. "2025-03-07 14:05:09 +0100".
QString stampText(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    int offset = local.offsetFromUtc();
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    offset = std::abs(offset);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + sign +
           QStringLiteral("%1%2")
               .arg(offset / 3600, 2, 10, QLatin1Char('0'))
               .arg(offset % 3600 / 60, 2, 10, QLatin1Char('0'));
}

// The bytes kept by a roll that cuts at `start`. A byte position may fall inside a line or even inside
// a UTF-8 sequence, and one broken sequence would make the whole file unreadable as text, so the kept
// part begins at the first whole line; with no line end at all, at the first character boundary.
QByteArray keptFrom(const QByteArray& bytes, qsizetype start) {
    if (start <= 0) return bytes;
    if (bytes.at(start - 1) == '\n') return bytes.mid(start);
    const qsizetype lineEnd = bytes.indexOf('\n', start);
    if (lineEnd >= 0) return bytes.mid(lineEnd + 1);
    qsizetype i = start;
    while (i < bytes.size() && (static_cast<uchar>(bytes.at(i)) & 0xC0) == 0x80) ++i;
    return bytes.mid(i);
}

// Process-wide state: made once, never freed, so that lines logged while the process runs its exit
// handlers still find it.
class LoggerState {
public:
    LoggerState() {
        std::atexit([] { LoggerState::instance().shutDown(); });
    }

    static LoggerState& instance() {
        static auto* state = new LoggerState;
        return *state;
    }

    // Settings and clock.
    std::mutex configMutex;
    std::optional<QString> logFileURL;                         // guarded by configMutex
    qint64 maxLogFileSize = 200000;                            // guarded by configMutex
    double rollInterval = 3600.0;                              // guarded by configMutex
    std::function<QDateTime()> now;                            // guarded by configMutex
    UserDefaults* defaults = nullptr;                          // guarded by configMutex
    std::optional<QDateTime> lastRollAttempt;                  // guarded by configMutex
    std::function<QString(const QString&)> messageFilter;      // guarded by configMutex
    std::function<QString(const QString&)> requestLineFilter;  // guarded by configMutex
    bool consoleOnly = false;                                  // guarded by configMutex
    QString consolePrefix;                                     // guarded by configMutex

    QDateTime currentTime() {
        std::function<QDateTime()> provider;
        {
            std::lock_guard lock(configMutex);
            provider = now;
        }
        return provider ? provider() : QDateTime::currentDateTime();
    }

    UserDefaults& defaultsStore() {
        std::lock_guard lock(configMutex);
        return defaults ? *defaults : UserDefaults::standard();
    }

    // The log queue ("QSWLoggerQueue"). Lock order: queueMutex is never held while running a job;
    // jobMutex is held while running one.
    void enqueue(std::function<void()> job) {
        std::unique_lock lock(queueMutex);
        if (stopped) {
            // The worker has been joined at exit: keep the line by writing it here.
            lock.unlock();
            std::lock_guard running(jobMutex);
            job();
            return;
        }
        if (!worker.joinable()) worker = std::thread([this] { run(); });
        jobs.push_back(std::move(job));
        queueChanged.notify_all();
    }

    void waitUntilIdle() {
        std::unique_lock lock(queueMutex);
        if (worker.joinable() && std::this_thread::get_id() == worker.get_id()) return;
        queueChanged.wait(lock, [this] { return jobs.empty() && !busy; });
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "QSWLoggerQueue");
        std::unique_lock lock(queueMutex);
        for (;;) {
            queueChanged.wait(lock, [this] { return stopped || !jobs.empty(); });
            if (jobs.empty()) return;  // stopped and drained
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            lock.unlock();
            {
                std::lock_guard running(jobMutex);
                job();
            }
            lock.lock();
            busy = false;
            queueChanged.notify_all();
        }
    }

    void shutDown() {
        {
            std::lock_guard lock(queueMutex);
            stopped = true;
            queueChanged.notify_all();
        }
        if (worker.joinable()) worker.join();
    }

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> jobs;  // guarded by queueMutex
    bool busy = false;                       // guarded by queueMutex
    bool stopped = false;                    // guarded by queueMutex
    std::thread worker;                      // started by the first job; joined at exit
    std::mutex jobMutex;
};

LoggerState& state() {
    return LoggerState::instance();
}

QString consolePrefix() {
    std::lock_guard lock(state().configMutex);
    return state().consolePrefix;
}

// Whether this log call should schedule a roll. Only the stored date says when the file was last
// cut, but a roll that found nothing to cut stores nothing; remembering the attempt here keeps every
// following call from reading the whole file again until another interval has passed.
bool rollIsDue(const QDateTime& now) {
    const QDateTime last = Logger::lastRollDate();
    auto& s = state();
    std::lock_guard lock(s.configMutex);
    if (std::abs(static_cast<double>(last.msecsTo(now))) / 1000.0 <= s.rollInterval) return false;
    if (s.lastRollAttempt &&
        std::abs(static_cast<double>(s.lastRollAttempt->msecsTo(now))) / 1000.0 <= s.rollInterval) {
        return false;
    }
    s.lastRollAttempt = now;
    return true;
}

// Set after an append that did not write its whole line (a full disk): the file may then end inside
// that line, and the next append must not continue it. Only appends touch it, one at a time under the
// queue's job lock.
bool lastAppendCut = false;

// Whether the file open at `fd` is empty or ends in a line end; a file that cannot be read counts
// as one that does not (an empty line is the lesser harm).
bool endsWithLineEnd(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size == 0) return true;
    char last = 0;
    return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}

void appendLine(const QString& fileLine) {
    const QString path = Logger::resolvedLogFileURL();
    // Made private whatever the umask: the log names the user's apps and accounts. A link planted
    // at the log's name is never followed, so no line lands in the file it points to. Readable too,
    // for the last byte after a cut line.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        Logger::writeDiagnostic(QStringLiteral("*** Caught: ") +
                                (error == ELOOP
                                     ? QStringLiteral("the log file is a link; not writing through it")
                                     : QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    QByteArray bytes = fileLine.toUtf8() + '\n';
    if (lastAppendCut && !endsWithLineEnd(fd)) bytes.prepend('\n');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += wrote;
    }
    lastAppendCut = done < bytes.size();
    ::close(fd);
}

void roll() {
    const QString path = Logger::resolvedLogFileURL();
    // A link at the log's name is not the log: neither read nor replaced.
    if (QFileInfo(path).isSymLink()) return;
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return;
    }
    const qint64 limit = std::max<qint64>(Logger::maxLogFileSize(), 0);
    if (bytes.size() < limit) return;
    const QByteArray kept = keptFrom(bytes, bytes.size() - limit);
    try {
        AtomicFile::write(path, kept);
    } catch (const FileWriteError& e) {
        // The uncut file stays; the next interval tries again.
        Logger::writeDiagnostic(QStringLiteral("*** Caught: ") + e.reason());
        return;
    }
    state().defaultsStore().setDate(kLastRollDateKey, state().currentTime());
}

// `text` after the message filter (the request-line filter for a request line, when one is set), or
// nothing while this thread is inside a filter already (`inFilter` is the caller's own guard): such a
// line would either recurse or pass unfiltered.
std::optional<QString> filteredLogText(const QString& text, bool& inFilter, bool requestLine = false) {
    if (inFilter) return std::nullopt;
    std::function<QString(const QString&)> filter;
    {
        std::lock_guard lock(state().configMutex);
        filter = requestLine && state().requestLineFilter ? state().requestLineFilter : state().messageFilter;
    }
    if (!filter) return text;
    inFilter = true;
    QString message;
    try {
        message = filter(text);
    } catch (...) {
        // The line might hold what the filter was there to remove.
        message = QStringLiteral("<log line withheld: filter failed>");
    }
    inFilter = false;
    return message;
}

}  // namespace

void Logger::writeDiagnostic(const QString& text) {
    static thread_local bool inFilter = false;
    if (const auto message = filteredLogText(text, inFilter)) writeConsole(*message);
}

void Logger::log(const QString& rawMessage, const QString& file, qint64 line, const QString& function,
                 const QList<Options>& options, bool suppressed) {
    if (suppressed) return;
    // A line logged from inside the filter is dropped: it would either recurse or pass unfiltered.
    // A line logged from inside the rest of this call (the defaults store read by the roll check)
    // is filtered but skips the roll check, so it cannot recurse without end.
    static thread_local bool inFilter = false;
    static thread_local int depth = 0;
    const auto filtered = filteredLogText(rawMessage, inFilter, options.contains(Options::requestLine));
    if (!filtered) return;
    const QString& message = *filtered;
    const bool nested = depth > 0;
    ++depth;
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth};
    const bool toFile = !consoleOnly();
    const QDateTime now = state().currentTime();
    if (toFile && !nested && rollIsDue(now)) rollIfNeeded();
    const QString stamp = stampText(now);

    QString fileLine;
    QString consoleText;
    if (options.isEmpty()) {
        const QString fileName = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        const QString position = QLatin1Char('[') + fileName + QLatin1Char(':') + function +
                                 QLatin1Char(':') + QString::number(line) + QStringLiteral("] ");
        consoleText = position + message;
        fileLine = stamp + QLatin1Char(' ') + position + message;
    } else {
        consoleText = message;
        fileLine = stamp + QLatin1Char(' ') + message;
    }
    writeConsole(consoleText);
    if (toFile) state().enqueue([fileLine] { appendLine(fileLine); });
}

QString Logger::logContents() {
    const QString path = resolvedLogFileURL();
    if (!QFileInfo::exists(path)) return QStringLiteral("(No debug logs found)");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("(Data error)");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return QStringLiteral("(Data error)");
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return QStringLiteral("(String error)");
    return text;
}

void Logger::clearLogs() {
    QFile::remove(resolvedLogFileURL());
}

void Logger::rollIfNeeded() {
    state().enqueue([] { roll(); });
}

void Logger::waitForPendingWrites() {
    state().waitUntilIdle();
}

std::optional<QString> Logger::logFileURL() {
    std::lock_guard lock(state().configMutex);
    return state().logFileURL;
}

void Logger::setLogFileURL(const std::optional<QString>& path) {
    std::lock_guard lock(state().configMutex);
    state().logFileURL = path;
}

qint64 Logger::maxLogFileSize() {
    std::lock_guard lock(state().configMutex);
    return state().maxLogFileSize;
}

void Logger::setMaxLogFileSize(qint64 bytes) {
    std::lock_guard lock(state().configMutex);
    state().maxLogFileSize = bytes;
}

double Logger::rollInterval() {
    std::lock_guard lock(state().configMutex);
    return state().rollInterval;
}

void Logger::setRollInterval(double seconds) {
    std::lock_guard lock(state().configMutex);
    state().rollInterval = seconds;
}

QString Logger::resolvedLogFileURL() {
    if (auto path = logFileURL()) return *path;
    // An app group would name a shared container; this platform has none, so whatever the answer,
    // the file falls back to the Documents folder.
    (void)QSWConstants::appGroupIdentifier();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return folder + QStringLiteral("/debugLog.txt");
}

QDateTime Logger::lastRollDate() {
    if (auto date = state().defaultsStore().date(kLastRollDateKey)) return *date;
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

void Logger::setLastRollDate(const QDateTime& date) {
    state().defaultsStore().setDate(kLastRollDateKey, date);
    std::lock_guard lock(state().configMutex);
    state().lastRollAttempt.reset();
}

void Logger::setMessageFilter(std::function<QString(const QString&)> filter) {
    std::lock_guard lock(state().configMutex);
    state().messageFilter = std::move(filter);
}

void Logger::setRequestLineFilter(std::function<QString(const QString&)> filter) {
    std::lock_guard lock(state().configMutex);
    state().requestLineFilter = std::move(filter);
}

void Logger::setNowProvider(std::function<QDateTime()> now) {
    std::lock_guard lock(state().configMutex);
    state().now = std::move(now);
    state().lastRollAttempt.reset();
}

bool Logger::consoleOnly() {
    std::lock_guard lock(state().configMutex);
    return state().consoleOnly;
}

void Logger::setConsoleOnly(bool consoleOnly) {
    std::lock_guard lock(state().configMutex);
    state().consoleOnly = consoleOnly;
}

void Logger::setConsolePrefix(const QString& prefix) {
    std::lock_guard lock(state().configMutex);
    state().consolePrefix = prefix;
}

void Logger::setDefaultsStore(UserDefaults* store) {
    std::lock_guard lock(state().configMutex);
    state().defaults = store;
    state().lastRollAttempt.reset();
}

}  // namespace qsw
