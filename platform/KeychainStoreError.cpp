/*
 * Builds the errors that the keychain store throws, pairing each kind with a sentence fit to show
 * the user. Failures known only by a backend status get their text from statusText(), while a
 * missing or unreadable key has a text of its own.
 */
#include "platform/KeychainStoreError.h"

namespace orv {

// The base class receives the kind as its code, not the backend's status, which is kept apart in
// m_status.
KeychainStoreError::KeychainStoreError(Kind kind, QString description, int status)
    : Error(std::move(description), int(kind)), m_kind(kind), m_status(status) {}

QString KeychainStoreError::statusText(int status) {
    switch (status) {
        case notAvailable:
            return QStringLiteral(
                "The keyring isn\u2019t available. Orvenna keeps its keys in a keyring that offers the "
                "Secret Service, such as GNOME Keyring (the gnome-keyring package) or KeePassXC with its "
                "Secret Service turned on: install or start one, then try again.");
        case interactionNotAllowed:
            return QStringLiteral(
                "The keyring is locked. Unlock it (with your login password, or in Passwords and Keys), "
                "then try again.");
        case itemNotFound:
            return QStringLiteral("The keyring has no such item.");
        // Takes every number without a case of its own, success included, so ask only about a
        // failure.
        default:
            return QStringLiteral("The keyring couldn\u2019t be used.");
    }
}

KeychainStoreError KeychainStoreError::unexpectedStatus(int status) {
    return KeychainStoreError(Kind::unexpectedStatus, statusText(status), status);
}

// The status here is 0, the same number as success, so callers must branch on kind() to recognise
// this error.
KeychainStoreError KeychainStoreError::notFound() {
    return KeychainStoreError(
        Kind::notFound,
        QStringLiteral("Your keyring on this computer has no API key for this account. Choose its .p8 key "
                       "file again with Settings \u203A Accounts \u203A Edit\u2026 \u203A Replace\u2026"),
        0);
}

KeychainStoreError KeychainStoreError::badData() {
    return KeychainStoreError(Kind::badData, QStringLiteral("The stored API key couldn\u2019t be read."), 0);
}

}  // namespace orv
