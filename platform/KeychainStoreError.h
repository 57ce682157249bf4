#pragma once
// Why a keychain operation failed. The status codes are the keychain's own numbers, kept as our
// constants for the callers that branch on them; the texts say what happened, never the number.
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

    // The sentences of a failure status: "The keyring isn’t available." and what to install or start
    // (notAvailable), "The keyring is locked." and how to unlock it (interactionNotAllowed), "The
    // keyring has no such item." (itemNotFound), else "The keyring couldn’t be used."
    static QString statusText(int status);
    // statusText(status) as the description.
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
