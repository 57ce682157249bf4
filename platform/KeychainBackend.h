#pragma once
// Where a KeychainStore keeps its items: (service, account) -> secret bytes. Each operation answers
// a status of KeychainStoreError (success, itemNotFound, or a failure status) and never asks the
// user anything: a locked or missing keyring answers at once.
//
// Threads: implementations are safe to call from any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv {

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // Creates the item or replaces its secret.
    virtual int store(const QString& service, const QString& account, const QByteArray& secret) = 0;
    virtual int lookup(const QString& service, const QString& account, QByteArray& secret) = 0;
    // itemNotFound when there was nothing to remove.
    virtual int remove(const QString& service, const QString& account) = 0;
    // The account names of the service's items; itemNotFound or success with none when empty.
    virtual int accounts(const QString& service, QStringList& accounts) = 0;
};

}  // namespace orv
