/*
 * Turns the keychain backend's status numbers and raw bytes into Qt values and thrown
 * KeychainStoreErrors, and keeps on each item a record of the data folders that use it. That
 * record is one text: nothing, a single entry, or a JSON array of entries, where an entry is a
 * folder path or a given-up mark. items() separates marks from paths, and claim() and release()
 * build on its result to write the next record. They read the record afresh on each call, as a
 * store holds only its service, backend and folder.
 */
#include "platform/KeychainStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <optional>

#include "platform/KeychainSecretService.h"
#include "platform/KeychainStoreError.h"

namespace orv {

// One entry is written bare and several as compact JSON: {"/a"} gives /a, and {"/a", "/b"} gives
// ["/a","/b"]. foldersOf() must be able to read both forms.
QString KeychainItemInfo::folderText(const QStringList& folders) {
    if (folders.isEmpty()) return {};
    if (folders.size() == 1) return folders.first();
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(folders)).toJson(QJsonDocument::Compact));
}

QStringList KeychainItemInfo::foldersOf(const QString& text) {
    if (text.isEmpty()) return {};
    // A folder is an absolute path: a record of several is the only text that begins with "[".
    if (!text.startsWith(QLatin1Char('['))) return {text};
    // Text that fails to parse gives an empty array, so a damaged record reads as no folders.
    // Empty and repeated entries are dropped, so claim() and release() work on distinct paths.
    QStringList folders;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array())
        if (value.isString() && !value.toString().isEmpty() && !folders.contains(value.toString()))
            folders.append(value.toString());
    return folders;
}

namespace {

const QString kGivenUp = QStringLiteral("given-up ");

}  // namespace

// The mark shares the list with folder paths and can't be mistaken for one, since an absolute path
// doesn't begin with this word. Noon UTC on 1 March 2025 gives "given-up 2025-03-01T12:00:00Z".
QString KeychainItemInfo::givenUpEntry(const QDateTime& at) {
    return kGivenUp + at.toUTC().toString(Qt::ISODate);
}

// Answers nothing for an ordinary folder path, which is how items() tells the two kinds of entry
// apart.
std::optional<QDateTime> KeychainItemInfo::givenUpAt(const QString& entry) {
    if (!entry.startsWith(kGivenUp)) return std::nullopt;
    // An unreadable time becomes 1970, so the item counts as older than any keep period instead of
    // being kept for ever.
    const QDateTime at = QDateTime::fromString(entry.mid(kGivenUp.size()), Qt::ISODate);
    // One whose time can't be read was given up as long ago as any.
    return at.isValid() ? at : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

KeychainStore::KeychainStore(QString service, std::shared_ptr<KeychainBackend> backend, QString folder)
    : m_service(std::move(service)), m_backend(std::move(backend)), m_folder(std::move(folder)) {}

// Made on the first call and shared from then on by every store that takes the default backend;
// C++ runs this initialisation once even when threads race for it.
std::shared_ptr<KeychainBackend> KeychainStore::secretServiceBackend() {
    static const auto backend = std::make_shared<KeychainSecretService>();
    return backend;
}

KeychainStore KeychainStore::apiKeys(std::shared_ptr<KeychainBackend> backend) {
    return KeychainStore(QString::fromLatin1(apiKeysService), std::move(backend));
}

KeychainStore KeychainStore::openRouterKey(std::shared_ptr<KeychainBackend> backend) {
    return KeychainStore(QString::fromLatin1(openRouterService), std::move(backend));
}

KeychainStore KeychainStore::withFolder(QString folder) const {
    return KeychainStore(m_service, m_backend, std::move(folder));
}

// QUuid writes lower-case digits, so the upper-casing matters: names are compared by case, and the
// prefix tests in deleteAll() and releaseAll() start from this same text.
QString KeychainStore::mainKeyAccount(const QUuid& accountID) {
    return accountID.toString(QUuid::WithoutBraces).toUpper();
}

QString KeychainStore::listingKeyAccount(const QUuid& accountID) {
    return mainKeyAccount(accountID) + QStringLiteral("/listing");
}

void KeychainStore::set(const QString& secret, const QString& account) const {
    const int status = m_backend->store(m_service, account, m_folder, secret.toUtf8());
    if (status != KeychainStoreError::success) throw KeychainStoreError::unexpectedStatus(status);
}

QString KeychainStore::string(const QString& account) const {
    QByteArray bytes;
    const int status = m_backend->lookup(m_service, account, bytes);
    if (status == KeychainStoreError::itemNotFound) throw KeychainStoreError::notFound();
    if (status != KeychainStoreError::success) throw KeychainStoreError::unexpectedStatus(status);
    // Stateless makes a sequence cut off at the end of the bytes an error instead of holding it
    // back for a next call. Decoding happens on conversion to QString, so hasError() means
    // something only after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw KeychainStoreError::badData();
    return text;
}

void KeychainStore::deleteItem(const QString& account) const {
    const int status = m_backend->remove(m_service, account);
    if (status != KeychainStoreError::success && status != KeychainStoreError::itemNotFound)
        throw KeychainStoreError::unexpectedStatus(status);
}

QStringList KeychainStore::accountNames() const {
    QStringList names;
    for (const KeychainItemInfo& item : items()) names.append(item.account);
    return names;
}

// A service without items is an empty list, not an error. Callers never see a given-up mark among
// the folders, only as givenUp.
QList<KeychainItemInfo> KeychainStore::items() const {
    QList<KeychainItemInfo> found;
    const int status = m_backend->items(m_service, found);
    if (status == KeychainStoreError::itemNotFound) return {};
    if (status != KeychainStoreError::success) throw KeychainStoreError::unexpectedStatus(status);
    for (KeychainItemInfo& item : found) {
        std::optional<QDateTime> givenUp;
        for (const QString& entry : std::as_const(item.folders))
            if (const auto at = KeychainItemInfo::givenUpAt(entry)) givenUp = at;
        // Marks leave the list whether or not they count. {"given-up …", "/a"} becomes {"/a"} with
        // givenUp unset, while a mark alone becomes an empty list with givenUp set.
        item.folders.removeIf(
            [](const QString& entry) { return KeychainItemInfo::givenUpAt(entry).has_value(); });
        // A folder that saved it again since uses it.
        if (item.folders.isEmpty()) item.givenUp = givenUp;
    }
    return found;
}

void KeychainStore::deleteAll(const QUuid& under) const {
    const QStringList names = accountNames();
    // The slash keeps the bare main key out of the match, as its name ends where the slash would
    // stand.
    const QString prefix = mainKeyAccount(under) + QLatin1Char('/');
    for (const QString& name : names)
        if (name.startsWith(prefix)) deleteItem(name);
}

namespace {

std::optional<KeychainItemInfo> itemOf(const QList<KeychainItemInfo>& items, const QString& account) {
    for (const KeychainItemInfo& item : items)
        if (item.account == account) return item;
    return std::nullopt;
}

}  // namespace

// An item that vanished between the caller's reading and this write is no error: there is nothing
// left to record on.
void KeychainStore::record(const QString& account, const QStringList& folders) const {
    const int status = m_backend->record(m_service, account, folders);
    if (status != KeychainStoreError::success && status != KeychainStoreError::itemNotFound)
        throw KeychainStoreError::unexpectedStatus(status);
}

void KeychainStore::claim(const QString& account) const {
    if (m_folder.isEmpty()) return;
    const std::optional<KeychainItemInfo> item = itemOf(items(), account);
    if (!item || (item->folders.isEmpty() && !item->givenUp) || item->folders.contains(m_folder)) return;
    // items() has already taken out a given-up mark, so writing this list also ends the given-up
    // state.
    record(account, item->folders + QStringList{m_folder});
}

// With {"/a", "/b"} recorded, releasing for /a leaves {"/b"}, and releasing for /b then leaves
// only a given-up mark; both answer false because the secret stays. An item with neither folders
// nor a mark falls through to deleteItem().
bool KeychainStore::release(const QString& account) const {
    if (!m_folder.isEmpty()) {
        const std::optional<KeychainItemInfo> item = itemOf(items(), account);
        if (!item) return true;
        if (!item->folders.isEmpty() || item->givenUp) {
            QStringList others = item->folders;
            others.removeAll(m_folder);
            // Writes only if this folder was in the list; otherwise the record stands as it is.
            if (!others.isEmpty() && others.size() != item->folders.size()) record(account, others);
            // The last folder gives it up: a copy of it may name the account and not have started yet.
            if (others.isEmpty() && !item->givenUp)
                record(account, {KeychainItemInfo::givenUpEntry(QDateTime::currentDateTimeUtc())});
            // An item already given up gets here unwritten, so its first time stands and a
            // repeated release doesn't prolong its keeping.
            return false;
        }
    }
    deleteItem(account);
    return true;
}

void KeychainStore::releaseAll(const QUuid& under) const {
    const QString prefix = mainKeyAccount(under) + QLatin1Char('/');
    for (const QString& name : accountNames())
        if (name.startsWith(prefix)) release(name);
}

}  // namespace orv
