#pragma once
// The folder "sales-reports" of the data folder: one folder per App Store Connect account (named by
// the account's UUID in upper-case canonical text) with the daily reports the agent's import
// archived and its "state.json". This is the reading side every program shares: an account's import
// state and the removal of an account's folder.
//
// A plain value over the folder; several may exist at once. Safe on any thread.
#include <QUuid>
#include <optional>

#include "Model/Sales/SalesReportImportState.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

class SalesReportArchive {
public:
    explicit SalesReportArchive(const DataPaths& paths);

    const DataPath& rootURL() const { return m_root; }
    DataPath accountFolder(const QUuid& accountID) const;

    // The account's import state; nothing, silently, when the file is missing or does not decode.
    std::optional<SalesReportImportState> state(const QUuid& accountID) const;
    // Deletes the account's folder with everything in it; throws orv::Error when something is left.
    void removeAccount(const QUuid& accountID) const;

private:
    DataPaths m_paths;
    DataPath m_root;
};

}  // namespace orv
