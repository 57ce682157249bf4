#include "utils/UserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <cerrno>
#include <utility>

#include "utils/AtomicFile.h"
#include "utils/Logger.h"
#include "utils/PrivateFolder.h"

namespace qsw {

namespace {
// Dates are kept as {"date": "<ISO-8601 with milliseconds, UTC>"} so a date never reads as text.
const QString kDateKey = QStringLiteral("date");
}  // namespace

QString UserDefaults::defaultsDirectory() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Orvenna");
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults* store = [] {
        QString name = QCoreApplication::applicationName();
        if (name.isEmpty()) name = QStringLiteral("Orvenna");
        return new UserDefaults(defaultsDirectory() + QLatin1Char('/') + name +
                                QStringLiteral(".defaults.json"));
    }();
    return *store;
}

UserDefaults::UserDefaults(QString filePath, std::chrono::milliseconds delay)
    : m_filePath(std::move(filePath)), m_delay(delay) {
    m_values = readFile();
}

UserDefaults::~UserDefaults() {
    flush();
}

QJsonObject UserDefaults::readFile() const {
    const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    QJsonParseError error{};
    QJsonDocument doc;
    if (regular) {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            doc = QJsonDocument::fromJson(file.readAll(), &error);
    } else {
        ::close(fd);
    }
    if (regular && error.error == QJsonParseError::NoError && doc.isObject()) return doc.object();
    // Never write over a file we could not read (nor through a pipe or a device): keep it aside for
    // the user. This may run while the standard store is being made for the logger, so the line goes
    // to the console alone.
    const QString aside =
        m_filePath + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch());
    QFile::rename(m_filePath, aside);
    Logger::writeDiagnostic(
        QStringLiteral("*** UserDefaults: unreadable %1 moved aside").arg(QFileInfo(m_filePath).fileName()));
    return {};
}

void UserDefaults::apply(QJsonObject& values, const Changes& changes) {
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value())
            values.insert(it.key(), *it.value());
        else
            values.remove(it.key());
    }
}

std::optional<QJsonObject> UserDefaults::writeFile(const Changes& changes, QString& failure) {
    // The folder is locked from the read to the rename (no file of its own is left beside the
    // stores): another process's change lands before or after this one. A folder that cannot be made
    // fails the write below, which says so.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    try {
        PrivateFolder::make(folder);
    } catch (const FileWriteError&) {
    }
    const int lock = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0)
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    QJsonObject values = readFile();
    apply(values, changes);
    std::optional<QJsonObject> written;
    try {
        AtomicFile::write(m_filePath, QJsonDocument(values).toJson(QJsonDocument::Indented));
        written = std::move(values);
    } catch (const FileWriteError& e) {
        failure = e.reason();
    }
    if (lock >= 0) ::close(lock);
    return written;
}

void UserDefaults::queueWriteLocked() {
    if (m_writeQueued) return;
    m_writeQueued = true;
    m_writer.async([this] { writePending(); });
}

void UserDefaults::writePending() {
    Changes changes;
    {
        std::unique_lock lock(m_mutex);
        // The changes of the next moment join this write; a flush ends the wait.
        m_changed.wait_for(lock, m_delay, [this] { return m_flushes > 0; });
        m_writeQueued = false;
        changes = std::exchange(m_unsaved, {});
        if (changes.isEmpty()) {
            m_changed.notify_all();
            return;
        }
        m_writing = true;
    }
    QString failure;
    const std::optional<QJsonObject> written = writeFile(changes, failure);
    QString line;
    {
        std::lock_guard lock(m_mutex);
        const QString name = QFileInfo(m_filePath).fileName();
        if (written) {
            // Changes made while the file was written stay on top of what it holds now.
            m_values = *written;
            apply(m_values, m_unsaved);
            if (m_failing) line = QStringLiteral("UserDefaults: %1 saved again").arg(name);
        } else {
            // Kept, and taken along by the next write; a change made meanwhile is the newer one.
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                if (!m_unsaved.contains(it.key())) m_unsaved.insert(it.key(), it.value());
            QStringList keys = m_unsaved.keys();
            keys.sort();
            line = QStringLiteral(
                       "*** UserDefaults: could not save %1 (%2); the previous file is kept, "
                       "and the changes to %3 wait for the next write")
                       .arg(name, failure, keys.join(QStringLiteral(", ")));
        }
        m_failing = !written;
    }
    // Not under the lock (the log's own roll check may change a store, this one among them), and
    // before a flush waiting for this write returns.
    if (!line.isEmpty()) QSW_LOG_OPTS(line, QList<Logger::Options>{Logger::Options::noFileInfo});
    {
        std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    m_changed.notify_all();
}

bool UserDefaults::flush() {
    std::unique_lock lock(m_mutex);
    if (!m_unsaved.isEmpty()) queueWriteLocked();
    ++m_flushes;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_writeQueued && !m_writing; });
    --m_flushes;
    return m_unsaved.isEmpty();
}

void UserDefaults::reload() {
    QJsonObject values = readFile();
    std::lock_guard lock(m_mutex);
    apply(values, m_unsaved);
    m_values = std::move(values);
}

std::optional<QJsonValue> UserDefaults::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return it.value();
}

void UserDefaults::change(const QString& key, const std::optional<QJsonValue>& value) {
    std::lock_guard lock(m_mutex);
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    m_unsaved.insert(key, value);
    queueWriteLocked();
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value) {
    change(key, value);
}

void UserDefaults::remove(const QString& key) {
    change(key, std::nullopt);
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const auto v = value(key);
    if (!v || !v->isString()) return std::nullopt;
    return v->toString();
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const auto v = value(key);
    if (!v || !v->isBool()) return std::nullopt;
    return v->toBool();
}

std::optional<double> UserDefaults::number(const QString& key) const {
    const auto v = value(key);
    if (!v || !v->isDouble()) return std::nullopt;
    return v->toDouble();
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    return dateOf(*v);
}

void UserDefaults::setDate(const QString& key, const QDateTime& date) {
    setValue(key, dateValue(date));
}

QJsonValue UserDefaults::dateValue(const QDateTime& date) {
    return QJsonObject{{kDateKey, date.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<QDateTime> UserDefaults::dateOf(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonValue text = value.toObject().value(kDateKey);
    if (!text.isString()) return std::nullopt;
    QDateTime d = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace qsw
