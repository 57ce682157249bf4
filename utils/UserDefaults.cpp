#include "utils/UserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cerrno>
#include <cstdio>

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

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {
    QMutexLocker lock(&m_mutex);
    loadLocked();
}

void UserDefaults::loadLocked() {
    m_values = {};
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Never write over a file we could not read: keep it aside for the user.
        file.close();
        const QString aside =
            m_filePath + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch());
        QFile::rename(m_filePath, aside);
        Logger::writeDiagnostic(QStringLiteral("*** UserDefaults: unreadable %1 moved aside")
                                    .arg(QFileInfo(m_filePath).fileName()));
        return;
    }
    m_values = doc.object();
}

bool UserDefaults::saveLocked() {
    try {
        AtomicFile::write(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
        return true;
    } catch (const FileWriteError& e) {
        // The logger keeps its own state here, so this store writes a console diagnostic instead of
        // a log line (which could come back here through the roll check).
        Logger::writeDiagnostic(
            QStringLiteral("*** UserDefaults: could not save %1 (%2); the previous file is kept")
                .arg(QFileInfo(m_filePath).fileName(), e.reason()));
        return false;
    }
}

void UserDefaults::reload() {
    QMutexLocker lock(&m_mutex);
    loadLocked();
}

std::optional<QJsonValue> UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return it.value();
}

bool UserDefaults::changeLocked(const QString& key, const std::optional<QJsonValue>& value) {
    m_unsaved.insert(key, value);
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
    loadLocked();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (it.value())
            m_values.insert(it.key(), *it.value());
        else
            m_values.remove(it.key());
    }
    const bool saved = saveLocked();
    if (lock >= 0) ::close(lock);
    if (saved) m_unsaved.clear();
    return saved;
}

bool UserDefaults::setValue(const QString& key, const QJsonValue& value) {
    QMutexLocker lock(&m_mutex);
    return changeLocked(key, value);
}

bool UserDefaults::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    return changeLocked(key, std::nullopt);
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

bool UserDefaults::setDate(const QString& key, const QDateTime& date) {
    return setValue(key, dateValue(date));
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
