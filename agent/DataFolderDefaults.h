#pragma once
// The part of the agent's defaults that belongs to one data folder: the schedulers' marks (when the
// reviews were last checked, the day of the last ratings sweep). The agents of two data folders share
// one defaults file; each keeps its marks under keys of its own folder ("<name> <resolved data
// folder>"), so one folder's check never stands for another's and neither writes the other's marks.
//
// Marks written before they were kept per folder ("<name>" alone) belong to the user's own data folder,
// the one nearly every agent served: that folder's first read of a mark takes it over and drops the old
// key. Agents of other folders never see it; their first check is simply due.
//
// Main thread; the store it is given outlives it.
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataFolderDefaults {
public:
    // `userDataRoot`: the user's own data folder (AppEnvironment::userDataRootURL()).
    DataFolderDefaults(qsw::UserDefaults& defaults, const QString& dataRoot, const QString& userDataRoot);

    std::optional<QString> string(const char* name);
    std::optional<QDateTime> date(const char* name);
    void setValue(const char* name, const QJsonValue& value);
    void setDate(const char* name, const QDateTime& date);

    // The key of the mark `name` for this folder.
    QString key(const char* name) const;

private:
    // The folder's mark, taken over from the old key in the user's own folder.
    std::optional<QJsonValue> value(const char* name);

    qsw::UserDefaults& m_defaults;
    QString m_folder;
    bool m_ownsUnscopedMarks;
};

}  // namespace orv
