#pragma once
// When the listing texts of each app were last saved from this process, and the notice that one
// was: the edit and fix sheets call post() after they saved texts, and the Listing tab refreshes on
// listingWasSaved. Kept in memory only, for the life of the process (main() makes the one instance).
//
// Main thread.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <optional>

namespace orv {

class ListingSaves : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void post(const QString& appID, const QDateTime& at) {
        const auto known = m_savedAt.constFind(appID);
        if (known == m_savedAt.cend() || *known < at) m_savedAt.insert(appID, at);
        Q_EMIT listingWasSaved(appID);
    }
    std::optional<QDateTime> savedAt(const QString& appID) const {
        const auto known = m_savedAt.constFind(appID);
        if (known == m_savedAt.cend()) return std::nullopt;
        return *known;
    }

Q_SIGNALS:
    // Once per post().
    void listingWasSaved(const QString& appID);

private:
    QHash<QString, QDateTime> m_savedAt;
};

}  // namespace orv
