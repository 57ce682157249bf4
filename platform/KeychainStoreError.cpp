#include "platform/KeychainStoreError.h"

namespace orv {

KeychainStoreError::KeychainStoreError(Kind kind, QString description, int status)
    : Error(std::move(description), int(kind)), m_kind(kind), m_status(status) {}

KeychainStoreError KeychainStoreError::unexpectedStatus(int status) {
    return KeychainStoreError(Kind::unexpectedStatus,
                              QStringLiteral("Keyring access failed (error %1).").arg(status), status);
}

KeychainStoreError KeychainStoreError::notFound() {
    return KeychainStoreError(
        Kind::notFound,
        QStringLiteral("Your keyring on this computer has no API key for this account. Add the account "
                       "with its .p8 key file again with File \u203A Add Account\u2026"),
        0);
}

KeychainStoreError KeychainStoreError::badData() {
    return KeychainStoreError(Kind::badData, QStringLiteral("The stored API key couldn\u2019t be read."), 0);
}

}  // namespace orv
