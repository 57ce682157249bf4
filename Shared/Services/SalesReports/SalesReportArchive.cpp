#include "Services/SalesReports/SalesReportArchive.h"

#include "Services/Storage/JsonFileRead.h"

namespace orv {

SalesReportArchive::SalesReportArchive(const DataPaths& paths)
    : m_paths(paths), m_root(paths.entry(QStringLiteral("sales-reports"))) {}

DataPath SalesReportArchive::accountFolder(const QUuid& accountID) const {
    return m_paths.accountFolder(QStringLiteral("sales-reports"), accountID);
}

std::optional<SalesReportImportState> SalesReportArchive::state(const QUuid& accountID) const {
    return JsonFileRead<SalesReportImportState>::read(
               accountFolder(accountID).child(QStringLiteral("state.json")))
        .value;
}

void SalesReportArchive::removeAccount(const QUuid& accountID) const {
    if (!accountFolder(accountID).removeRecursively())
        throw Error(QStringLiteral("The sales report archive of the account could not be deleted."));
}

}  // namespace orv
