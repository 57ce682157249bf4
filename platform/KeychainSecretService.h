#pragma once
// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet's bridge) through libsecret.
// Items carry the attributes "service" and "account", and "folder" (the data folders that use them,
// KeychainItemInfo::folderText) when they record any; new items go to the default collection, and a store of
// an existing name updates that item in place. Nothing here ever prompts: a locked collection or item answers
// interactionNotAllowed, a missing service or default collection notAvailable. Every D-Bus call has
// a short time limit and every step a deadline after which it answers notAvailable, so a dead
// keyring never hangs the caller.
//
// The process keeps one Secret Service proxy, opened by the first call under a lock; every call goes
// through it, and a proxy that failed is replaced by the next call.
//
// Threads: any; each step runs on a main context private to the calling thread.
#include "platform/KeychainBackend.h"

namespace orv {

class KeychainSecretService : public KeychainBackend {
public:
    int store(const QString& service, const QString& account, const QString& folder,
              const QByteArray& secret) override;
    int lookup(const QString& service, const QString& account, QByteArray& secret) override;
    int remove(const QString& service, const QString& account) override;
    int items(const QString& service, QList<KeychainItemInfo>& items) override;
    int record(const QString& service, const QString& account, const QStringList& folders) override;
};

}  // namespace orv
