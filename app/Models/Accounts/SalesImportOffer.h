#pragma once
// The offer to import daily sales reports: a vendor number is checked against App Store Connect
// (one daily sales summary report) and stored on the account, which turns the agent's sales import
// on. A failure that settles nothing (a network fault, a server error, an unexpected status) keeps
// the number unchecked rather than refusing it.
//
// The check blocks on the network and runs on a worker thread; the store is read and written on the
// main thread. Main thread only.
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Sales/SalesReportImportState.h"
#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;
class KeychainStore;

class SalesImportOffer {
public:
    SalesImportOffer() = delete;

    // The check of a (trimmed, plausible) number for an account: nothing when it works, else the
    // message and whether it settles the matter. Worker thread; blocking.
    using Check = std::function<std::optional<SalesReportCheckMessage>(const QString& vendorNumber,
                                                                       const Account& account)>;
    // Asks for yesterday's daily sales summary report with a client for the account whose key is in
    // `keychain`.
    static Check defaultCheck(const KeychainStore& keychain);

    static QString notAVendorNumberText();

    // Validates, checks and stores the typed number; `done` runs later on the main thread (not when
    // `context` is gone, nor after a check once `cancel` was cancelled) with nothing on success (also
    // when the check was inconclusive and when the account went away) or the text to show.
    static void save(const QString& typed, const QUuid& accountID, DataStore& store, Check check,
                     QObject* context, const qsw::CancelToken& cancel,
                     std::function<void(std::optional<QString>)> done);

    // Whether the first import for the account's current vendor number is still under way: a
    // number just entered, or an import not finished and not failing for 300 seconds or more.
    static bool isImportingSales(const std::optional<Account>& account,
                                 const std::optional<SalesReportImportState>& state);
};

}  // namespace orv
