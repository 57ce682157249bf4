#pragma once
// Where a KeychainStore keeps its items: (service, account) -> secret bytes, each item also recording
// the data folders that use it. Each operation answers a status of KeychainStoreError (success,
// itemNotFound, or a failure status) and never asks the user anything: a locked or missing keyring
// answers at once.
//
// An item is named by (service, account) alone: the folders are a record of who uses it, not part of
// its name, so a lookup or a removal finds the item whatever folders it records, and a store replaces
// the secret of the one item of that name. A data folder copied whole (cp -a) names the same accounts
// as the folder it was copied from, so one item may serve several folders: each records itself on it
// (when it saves the key, and at the application's start), and the item records them all.
//
// Threads: implementations are safe to call from any thread.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

// One listed item: its account name and the data folders that use it. No folder: saved for no data
// folder (a per-user item such as the OpenRouter key), or saved before items recorded their folder,
// or given up by the last folder that recorded it (`givenUp`).
struct KeychainItemInfo {
    QString account;
    QStringList folders;
    // When the last data folder that recorded it gave it up, while no folder records it: the item is
    // kept a while for a copy of that folder that has not started since it was made (KeychainStore).
    std::optional<QDateTime> givenUp = {};

    bool operator==(const KeychainItemInfo&) const = default;

    // The record as an item keeps it, in one text: empty for none, the path itself for one folder (as
    // items recorded before they could record several), a JSON array of the paths for more. An entry
    // of givenUpEntry() stands in the list for a given-up item (a folder is an absolute path).
    static QString folderText(const QStringList& folders);
    static QStringList foldersOf(const QString& text);
    static QString givenUpEntry(const QDateTime& at);
    // The time of a givenUpEntry(), none for a folder.
    static std::optional<QDateTime> givenUpAt(const QString& entry);
};

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // Creates the item recording `folder`, or replaces its secret and adds `folder` to the folders it
    // records; an empty `folder` records none (a per-user item).
    virtual int store(const QString& service, const QString& account, const QString& folder,
                      const QByteArray& secret) = 0;
    virtual int lookup(const QString& service, const QString& account, QByteArray& secret) = 0;
    // itemNotFound when there was nothing to remove.
    virtual int remove(const QString& service, const QString& account) = 0;
    // The service's items; itemNotFound or success with none when empty.
    virtual int items(const QString& service, QList<KeychainItemInfo>& items) = 0;
    // Replaces the folders the item records, its secret unchanged; itemNotFound when it is missing.
    virtual int record(const QString& service, const QString& account, const QStringList& folders) = 0;
};

}  // namespace orv
