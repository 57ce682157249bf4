#include "platform/KeychainStoreError.h"

namespace orv {

KeychainStoreError::KeychainStoreError(Kind kind, QString description, int status)
    : Error(std::move(description), int(kind)), m_kind(kind), m_status(status) {}

KeychainStoreError KeychainStoreError::unexpectedStatus(int status) {
    return KeychainStoreError(Kind::unexpectedStatus,
                              QStringLiteral("Keychain access failed (error %1).").arg(status), status);
}

KeychainStoreError KeychainStoreError::notFound() {
    return KeychainStoreError(
        Kind::notFound,
        QStringLiteral("This Mac doesn\u2019t have this account\u2019s .p8 key file. Add it with "
                       "Replace\u2026 under Edit\u2026 in Settings \u203A Accounts."),
        0);
}

KeychainStoreError KeychainStoreError::badData() {
    return KeychainStoreError(Kind::badData, QStringLiteral("The stored API key couldn\u2019t be read."), 0);
}

}  // namespace orv
