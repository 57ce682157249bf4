#pragma once
// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet's bridge) through libsecret.
// Items carry the attributes "service" and "account" in the default collection. Nothing here ever
// prompts: a locked collection or item answers interactionNotAllowed, a missing service or default
// collection notAvailable, and every D-Bus call has a short time limit, so a dead keyring never
// hangs the caller.
//
// Threads: any; libsecret's synchronous calls run their own main context.
#include "platform/KeychainBackend.h"

namespace orv {

class KeychainSecretService : public KeychainBackend {
public:
    int store(const QString& service, const QString& account, const QByteArray& secret) override;
    int lookup(const QString& service, const QString& account, QByteArray& secret) override;
    int remove(const QString& service, const QString& account) override;
    int accounts(const QString& service, QStringList& accounts) override;
};

}  // namespace orv
