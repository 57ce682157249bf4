#pragma once
// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet's bridge) through libsecret.
// Items carry the attributes "service" and "account" in the default collection. Nothing here ever
// prompts: a locked collection or item answers interactionNotAllowed, a missing service or default
// collection notAvailable. Every D-Bus call has a short time limit and every step a deadline after
// which it answers notAvailable, so a dead keyring never hangs the caller.
//
// The process keeps one Secret Service proxy, opened by the first call under a lock; every call goes
// through it, and a proxy that failed is replaced by the next call.
//
// Threads: any; each step runs on a main context private to the calling thread.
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
