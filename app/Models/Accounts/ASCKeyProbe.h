#pragma once
// The tests of a key the user chose before anything is stored: the key is held in memory only (a
// one-time key of a throw-away account record) and never reaches the keyring. The add-account and the
// account-edit models run these on worker threads; each call blocks on the network and throws what
// made the request fail.
#include <QString>
#include <QStringList>
#include <optional>

#include "Services/ASC/ASCKeyCheck.h"
#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "platform/KeychainStore.h"

namespace orv {

class ASCKeyProbe {
public:
    ASCKeyProbe() = delete;

    // What the key may read, and which of `trackedAppIDs` its team does not list.
    static ASCKeyCheck checkKey(const KeychainStore& keychain, const QString& pem, const QString& issuer,
                                const QString& keyID, const QStringList& trackedAppIDs);
    // One day's sales report for the vendor number, signed with the key: nothing when it came, else
    // the message and whether it settles the matter.
    static std::optional<SalesReportCheckMessage> checkVendorNumber(const KeychainStore& keychain,
                                                                    const QString& vendorNumber,
                                                                    const QString& issuer,
                                                                    const QString& keyID, const QString& pem);
};

}  // namespace orv
