#pragma once
// Where a KeychainStore keeps its items: (service, account) -> secret bytes, each item also recording
// the data folder it was saved for. Each operation answers a status of KeychainStoreError (success,
// itemNotFound, or a failure status) and never asks the user anything: a locked or missing keyring
// answers at once.
//
// An item is named by (service, account) alone: the folder is a record of where it was saved, not
// part of its name, so a lookup or a removal finds the item whatever folder it records, and a store
// replaces the one item of that name and records its new folder.
//
// Threads: implementations are safe to call from any thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

// One listed item: its account name and the data folder it was saved for. An empty folder: saved
// for no data folder (a per-user item such as the OpenRouter key), or saved before items recorded
// their folder.
struct KeychainItemInfo {
    QString account;
    QString folder;

    bool operator==(const KeychainItemInfo&) const = default;
};

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // Creates the item or replaces its secret; records `folder` (empty: none).
    virtual int store(const QString& service, const QString& account, const QString& folder,
                      const QByteArray& secret) = 0;
    virtual int lookup(const QString& service, const QString& account, QByteArray& secret) = 0;
    // itemNotFound when there was nothing to remove.
    virtual int remove(const QString& service, const QString& account) = 0;
    // The service's items; itemNotFound or success with none when empty.
    virtual int items(const QString& service, QList<KeychainItemInfo>& items) = 0;
};

}  // namespace orv
