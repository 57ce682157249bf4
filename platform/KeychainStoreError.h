#pragma once
// Why a keychain operation failed. The status codes are the keychain's own numbers, kept as our
// constants so that the texts users and support already know stay the same on this platform.
#include <QString>

#include "platform/Error.h"

namespace orv {

class KeychainStoreError : public Error {
public:
    enum class Kind { unexpectedStatus, notFound, badData };

    // Status numbers the backends answer.
    static constexpr int success = 0;
    static constexpr int itemNotFound = -25300;
    // The keyring is locked and unlocking it would need a prompt.
    static constexpr int interactionNotAllowed = -25308;
    // No secret service, or no keyring to keep items in.
    static constexpr int notAvailable = -25291;
    // A stored copy could not be verified.
    static constexpr int verificationFailed = -67671;

    // "Keyring access failed (error <status>)."
    static KeychainStoreError unexpectedStatus(int status);
    static KeychainStoreError notFound();
    static KeychainStoreError badData();

    Kind kind() const { return m_kind; }
    // The status of unexpectedStatus; 0 otherwise.
    int status() const { return m_status; }

private:
    KeychainStoreError(Kind kind, QString description, int status);

    Kind m_kind;
    int m_status = 0;
};

}  // namespace orv
