#pragma once
// The one validating builder of paths inside the data folder. Every identifier that becomes a path
// component (an App Store app identifier, an account's UUID, a report identifier) is checked here,
// and anything that could name another file ("..", "/", a letter in an app identifier, ...) is
// refused with DataPathError, so outside input never changes which file a store touches.
//
// A plain value holding the data folder; cheap to copy, safe on any thread. Building a path never
// touches the disk.
#include <QString>
#include <QStringList>
#include <QUuid>

#include "Services/Storage/DataPath.h"

namespace orv {

class DataPaths {
public:
    // `rootFolder` is the data folder; it is made absolute and cleaned.
    explicit DataPaths(const QString& rootFolder);
    // The same, for a program that only reads the folder: no path built here changes the disk.
    static DataPaths readOnly(const QString& rootFolder);

    const QString& rootFolder() const { return m_root; }

    // A fixed folder or file of the data folder ("sync-state", "reports", "config.json"): one plain
    // component (see checkComponent).
    DataPath entry(const QString& name) const;
    // cache/instances: the raw report cache, one folder per app below it.
    DataPath instanceCache() const;
    // <folder>/<appID><suffix>, e.g. appFile("sync-state", "123", ".json") or
    // appFile("ratings", "123", "-storefronts.json"). `suffix` may be empty and must hold no "/".
    DataPath appFile(const QString& folder, const QString& appID, const QString& suffix) const;
    // <folder>/<appID>, the per-app folder of e.g. "reports".
    DataPath appFolder(const QString& folder, const QString& appID) const;
    // <folder>/<account UUID in upper-case canonical text>, e.g. the account's archive in
    // "sales-reports". The text form accepts either letter case.
    DataPath accountFolder(const QString& folder, const QUuid& accountID) const;
    DataPath accountFolder(const QString& folder, const QString& accountID) const;
    // reports/<appID>/<kind>_<day>.md: the document of a report insight (see isReportID).
    DataPath reportDocument(const QString& appID, const QString& reportID) const;
    // The app identifiers named by "<appID>.json" files directly inside <folder>; other files are
    // not the stores' and are left out. Unlike the builders above, this reads the folder.
    QStringList storedAppIDs(const QString& folder) const;

    // ---- the rules; each check throws DataPathError naming what was refused ----

    // App Store app identifiers: one or more ASCII digits (the demo app's identifier is numeric too).
    static bool isAppID(const QString& text);
    static void checkAppID(const QString& text);
    // Account identifiers: UUID text 8-4-4-4-12 hex digits, either letter case.
    static bool isAccountID(const QString& text);
    // The upper-case canonical text of a valid account identifier.
    static QString checkedAccountID(const QString& text);
    // Report identifiers are report insights' identifiers: exactly three parts between "|", the first
    // a report kind ("weeklyReport", "monthlyReport", "annualReport"), the third a canonical day
    // "yyyy-MM-dd" of the calendar; the middle part is not part of the document's name.
    static bool isReportID(const QString& text);
    // "<kind>_<day>.md" for a valid report identifier.
    static QString reportDocumentName(const QString& reportID);
    // Canonical calendar days "yyyy-MM-dd" (2024-02-30 is refused), e.g. a daily report's file name.
    static bool isDay(const QString& text);
    // A plain component: not empty, not "." or "..", no "/" and no NUL.
    static bool isComponent(const QString& text);
    static void checkComponent(const QString& text);

    bool isReadOnly() const { return m_readOnly; }

private:
    QString m_root;
    bool m_readOnly = false;
};

}  // namespace orv
