#include "app/Models/Accounts/ASCKeyProbe.h"

#include <QUuid>

#include "Services/ASC/ASCServerInterface.h"
#include "app/Models/Accounts/KeyTestVerdicts.h"

namespace orv {

namespace {

ASCServerInterface oneTimeInterface(const KeychainStore& keychain, const QString& name, const QString& issuer,
                                    const QString& keyID, const QString& pem) {
    Account probe;
    probe.id = QUuid::createUuid();
    probe.name = name;
    probe.issuerId = issuer;
    probe.keyId = keyID;
    return ASCServerInterface(probe, keychain, ASCServerInterface::Purpose::general,
                              ASCServerInterface::OnceKey{keyID, pem});
}

}  // namespace

ASCKeyCheck ASCKeyProbe::checkKey(const KeychainStore& keychain, const QString& pem, const QString& issuer,
                                  const QString& keyID, const QStringList& trackedAppIDs) {
    ASCServerInterface interface =
        oneTimeInterface(keychain, QStringLiteral("Key check"), issuer, keyID, pem);
    return ASCKeyCheck::run(interface, trackedAppIDs);
}

std::optional<SalesReportCheckMessage> ASCKeyProbe::checkVendorNumber(const KeychainStore& keychain,
                                                                      const QString& vendorNumber,
                                                                      const QString& issuer,
                                                                      const QString& keyID,
                                                                      const QString& pem) {
    ASCServerInterface interface =
        oneTimeInterface(keychain, QStringLiteral("Vendor check"), issuer, keyID, pem);
    return KeyTestVerdicts::verifyVendorNumber(vendorNumber, interface);
}

}  // namespace orv
