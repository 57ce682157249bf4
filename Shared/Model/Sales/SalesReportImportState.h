#pragma once
// One account's sales report import state, "sales-reports/<account id>/state.json": the vendor
// number the archive was built for, the days App Store Connect has no report for (404), no longer
// offers (410) or refuses for the account, and how the last runs went. The agent's import writes
// it; the other programs only read it.
//
// JSON: "vendorNumber", "emptyDays", "goneDays" required; "refusedDays", "completedAt",
// "lastError", "lastErrorCode", "lastErrorAt", "failingSince" optional (left out when absent), and
// "archiveChecked" (true, or left out when false). A kind map is {kind: [day, ...]}, the array read as
// a set. Times are ISO-8601, whole seconds, "Z".
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <set>

#include "Model/Sales/SalesReportKind.h"

namespace orv {

namespace json {
class Object;
}

struct SalesReportImportState {
    using KindDays = std::map<SalesReportKind, std::set<QString>>;

    QString vendorNumber;
    KindDays emptyDays;
    KindDays goneDays;
    std::optional<KindDays> refusedDays;
    std::optional<QDateTime> completedAt;
    std::optional<QString> lastError;
    std::optional<QString> lastErrorCode;
    std::optional<QDateTime> lastErrorAt;
    std::optional<QDateTime> failingSince;
    // Every archived file has been checked to hold a report of its kind; those written since are
    // checked as they come. Until then the import looks at the whole archive once.
    bool archiveChecked = false;

    bool operator==(const SalesReportImportState&) const = default;

    static SalesReportImportState fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
