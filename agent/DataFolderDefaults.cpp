/*
 * Keeps one folder's marks in a shared defaults store by putting the resolved folder after each
 * name. Reads through string() and date() both pass value(), which may first move an old mark to
 * the folder's key, while writes go straight to that key.
 */
#include "agent/DataFolderDefaults.h"

#include "Services/Agent/AgentSocketPath.h"
#include "utils/UserDefaults.h"

namespace orv {

// Both roots are resolved before the comparison, so different spellings that resolve alike count
// as one folder. The flag reads m_folder, which must therefore stay declared before it.
DataFolderDefaults::DataFolderDefaults(qsw::UserDefaults& defaults, const QString& dataRoot,
                                       const QString& userDataRoot)
    : m_defaults(defaults),
      m_folder(AgentSocketPath::resolvedDataRoot(dataRoot)),
      m_ownsUnscopedMarks(m_folder == AgentSocketPath::resolvedDataRoot(userDataRoot)) {}

QString DataFolderDefaults::key(const char* name) const {
    return QString::fromLatin1(name) + QLatin1Char(' ') + m_folder;
}

std::optional<QJsonValue> DataFolderDefaults::value(const char* name) {
    // The folder's own mark wins, and the old key is then left untouched.
    if (std::optional<QJsonValue> own = m_defaults.value(key(name))) return own;
    if (!m_ownsUnscopedMarks) return std::nullopt;
    const QString unscoped = QString::fromLatin1(name);
    const std::optional<QJsonValue> old = m_defaults.value(unscoped);
    if (!old) return std::nullopt;
    // Both changes reach the file in one write: the mark is never lost between the two keys.
    m_defaults.setValue(key(name), *old);
    m_defaults.remove(unscoped);
    return old;
}

std::optional<QString> DataFolderDefaults::string(const char* name) {
    const std::optional<QJsonValue> v = value(name);
    // A mark of another type reads as none.
    if (!v || !v->isString()) return std::nullopt;
    return v->toString();
}

std::optional<QDateTime> DataFolderDefaults::date(const char* name) {
    const std::optional<QJsonValue> v = value(name);
    if (!v) return std::nullopt;
    return qsw::UserDefaults::dateOf(*v);
}

void DataFolderDefaults::setValue(const char* name, const QJsonValue& value) {
    m_defaults.setValue(key(name), value);
}

void DataFolderDefaults::setDate(const char* name, const QDateTime& date) {
    m_defaults.setDate(key(name), date);
}

}  // namespace orv
