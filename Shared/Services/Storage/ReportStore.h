#pragma once
// How the programs find the agent's AI reports in the data folder's "reports": each report's
// Markdown document, the latest status of each app's report cadences, and the failures still worth
// showing. The application also removes documents whose insights went and the folder of an app no
// longer tracked. Writing documents and status files belongs to the agent.
//
// Layout of "reports":
//   <appID>/<kind>_<day>.md   the document of the report insight "<kind>|<subject>|<day>"
//   <appID>/.status-<name>.json  the latest status of one cadence (the agent writes weekly, monthly,
//                                annual)
//   <appID>/.status.json      an older per-app status, read for cadences without a file of their own
//   .status.json              an older folder-wide status, read only for an app without any status
//                             in its own folder
// Status files: ReportStore::Status as JSON with ISO-8601 dates, written atomically by the agent,
// which posts reportStatusDidChange after each save.
//
// Owned by the data store; main thread only. No cache: every call reads the folder again. Nothing
// here reports an error: a missing or unreadable file or folder reads as absent, failed removals are
// ignored.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Catalog/ReportCadence.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

namespace json {
class Object;
}
struct SyncSettings;
class NotificationCenter;

class ReportStore {
public:
    // One report attempt. JSON keys are the field names; "attemptedAt", "appName", "cadence" and
    // "isAuthFailure" are required, the others are left out when absent.
    struct Status {
        QDateTime attemptedAt;
        std::optional<QString> appID;
        QString appName;
        // "Weekly", "Monthly" or "Annual".
        QString cadence;
        std::optional<QString> backend;
        // A status with an error is a failed attempt.
        std::optional<QString> error;
        // The failure came from the AI tool's sign-in.
        bool isAuthFailure = false;

        bool operator==(const Status&) const = default;

        static Status fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    // Over the data folder of `paths`; its "reports" is created when missing (a failure is ignored).
    explicit ReportStore(const DataPaths& paths);

    const DataPath& dirURL() const { return m_dir; }

    // Whether this process writes documents and status files (the agent's store), and where it
    // posts reportStatusDidChange (no user info). Not a writer until told.
    void setWriter(bool isWriter, NotificationCenter* notifications) {
        m_isWriter = isWriter;
        m_notifications = notifications;
    }
    bool isWriter() const { return m_isWriter; }

    // Writes a report's Markdown to its document location (UTF-8, atomically), making the app's
    // folder first; whether it wrote. Nothing without a location; outside the writer it logs
    // "ReportStore: refusing to write a report from a non-writer process"; a failed write is logged
    // as "ReportStore: failed to write a report for <app reference>: <error>".
    bool write(const QString& markdown, const QString& insightID, const QString& appID) const;
    // Writes one status (ISO-8601 dates, atomically): with an app to "<appID>/.status-<cadence
    // name>.json" (the app's older ".status.json" goes when its cadence is the same), without one to
    // ".status.json" of "reports"; then posts reportStatusDidChange. Outside the writer, or when
    // encoding or writing fails, the previous status stays and nothing is posted; only a link out of
    // the data folder is logged (by DataPath).
    void saveStatus(const Status& status) const;
    // "weekly", "monthly", "annual" for the three cadences; otherwise the text in lower case with
    // only its letters and digits.
    static QString cadenceFileName(const QString& cadence);

    // The document of a report insight of an app: none unless the identifier has three parts, the
    // first a report kind and the third a canonical day, and the app identifier is an App Store one.
    std::optional<DataPath> documentURL(const QString& insightID, const QString& appID) const;
    // The document's text; none without a location or when the file cannot be read as UTF-8.
    std::optional<QString> read(const QString& insightID, const QString& appID) const;
    // Removes the documents of the given report insights of one app.
    void removeReports(const QStringList& insightIDs, const QString& appID) const;
    // Removes the app's folder with everything in it.
    void remove(const QString& appID) const;
    // The names of the sub-folders of "reports", sorted; empty when it cannot be listed.
    QStringList appFolderNames() const;

    // Every current status, one per app folder and cadence (see the layout), in no particular order.
    // Of two ".status-" files of one folder with the same cadence, the later name in sorted order
    // wins.
    QList<Status> statuses() const;

    // Per app identifier, its latest failed status still worth showing: failures that are no
    // sign-in failure, carry an app identifier and are relevant (isRelevant, with the settings'
    // report switches). The later attempt wins; of equal times the first in `statuses`.
    static QMap<QString, Status> latestFailures(const QList<Status>& statuses, const QString& today,
                                                const SyncSettings& settings);
    // Whether a failed status still concerns the report that is due on `today` ("yyyy-MM-dd", UTC):
    // its cadence is switched on, the last complete period as of the attempt's UTC day is still the
    // last complete one today, and today is at most 7 (weekly), 14 (monthly) or 31 (annual) days after
    // that period's end. A cadence text other than "Weekly", "Monthly", "Annual" is always relevant.
    static bool isRelevant(const Status& status, const QString& today,
                           const std::function<bool(ReportCadence)>& isEnabled);

private:
    DataPath m_dir;
    bool m_isWriter = false;
    NotificationCenter* m_notifications = nullptr;
};

}  // namespace orv
