#include "platform/KeychainSecretService.h"

// glib names a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/KeychainStoreError.h"

namespace orv {

namespace {

// Each D-Bus call of the service proxy gives up after this long.
constexpr int dbusTimeoutMs = 5000;
// Every keychain step (opening the service, a search, a load, a store, a removal) is waited for at
// most this long, whatever happens on the bus or inside libsecret.
constexpr int stepDeadlineMs = 10000;

// The data folders that use an item (KeychainItemInfo::folderText); absent on per-user items and on
// items saved before items recorded their folder.
constexpr const char* folderAttribute = "folder";

const SecretSchema* schema() {
    static const SecretSchema s = {"com.quistralworks.Orvenna.Secret",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {folderAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SecretSchemaAttributeType(0)}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ItemList {
    GList* list = nullptr;
    ~ItemList() { g_list_free_full(list, g_object_unref); }
};

int statusFor(GError* error) {
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return KeychainStoreError::interactionNotAllowed;
    return KeychainStoreError::notAvailable;
}

// One asynchronous libsecret step, run on a main context private to the calling thread and waited
// for until its callback comes or the deadline passes. A step past its deadline is cancelled and
// left behind: its late callback, if one ever comes, only frees its record.
struct PendingStep {
    GAsyncResult* result = nullptr;
    bool abandoned = false;
};

void stepFinished(GObject*, GAsyncResult* result, gpointer data) {
    auto* step = static_cast<PendingStep*>(data);
    if (step->abandoned) {
        delete step;
        return;
    }
    step->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean deadlinePassed(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// `start(cancellable, callback, data)` begins the step; the answer is its result, or null when the
// deadline passed first.
template <typename Start>
std::unique_ptr<GAsyncResult, ObjectUnref> awaitStep(Start start) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    auto* step = new PendingStep;
    bool late = false;
    GSource* timer = g_timeout_source_new(stepDeadlineMs);
    g_source_set_callback(timer, deadlinePassed, &late, nullptr);
    g_source_attach(timer, context);
    start(cancellable, &stepFinished, static_cast<gpointer>(step));
    while (!step->result && !late) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    GAsyncResult* result = step->result;
    if (result) {
        delete step;
    } else {
        step->abandoned = true;
        g_cancellable_cancel(cancellable);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(cancellable);
    return std::unique_ptr<GAsyncResult, ObjectUnref>(result);
}

// The one Secret Service proxy of the process, opened by the first call that needs it. Items found
// through a proxy refer back to it only weakly, so a proxy per call would vanish under the item
// still loading its secret; this one lives for the process. A proxy that failed a call is dropped so
// the next call opens a fresh one (the keyring may have restarted under it).
std::timed_mutex serviceMutex;
SecretService* sharedService = nullptr;  // guarded by serviceMutex; one reference held here

std::unique_ptr<SecretService, ObjectUnref> openService(int& status) {
    // A thread that cannot even wait its turn within the deadline gets the dead keyring's answer.
    std::unique_lock lock(serviceMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(stepDeadlineMs))) {
        status = KeychainStoreError::notAvailable;
        return nullptr;
    }
    if (!sharedService) {
        // Opened without loading collections or opening a session up front.
        auto result = awaitStep([](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancellable, callback,
                                data);
        });
        if (!result) {
            status = KeychainStoreError::notAvailable;
            return nullptr;
        }
        GError* raw = nullptr;
        SecretService* service = secret_service_open_finish(result.get(), &raw);
        std::unique_ptr<GError, ErrorFree> error(raw);
        if (!service) {
            status = statusFor(raw);
            return nullptr;
        }
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service), dbusTimeoutMs);
        sharedService = service;
    }
    status = KeychainStoreError::success;
    return std::unique_ptr<SecretService, ObjectUnref>(SECRET_SERVICE(g_object_ref(sharedService)));
}

// After a failed call on `service`: forget it, unless another thread has already replaced it.
void dropService(SecretService* service) {
    std::lock_guard lock(serviceMutex);
    if (sharedService != service) return;
    g_object_unref(sharedService);
    sharedService = nullptr;
}

// The status of a finished step, with the proxy dropped on a failure of the bus or the service.
int settle(SecretService* service, int status) {
    if (status == KeychainStoreError::notAvailable) dropService(service);
    return status;
}

// The attributes of (service, account), or of the whole service without an account; with the
// folder when one is given and not empty (searches give none, so they match whatever folder).
std::unique_ptr<GHashTable, HashUnref> attributes(const QString& service, const QString* account,
                                                  const QString* folder = nullptr) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    if (account) g_hash_table_insert(table, g_strdup("account"), g_strdup(account->toUtf8().constData()));
    if (folder && !folder->isEmpty())
        g_hash_table_insert(table, g_strdup(folderAttribute), g_strdup(folder->toUtf8().constData()));
    return std::unique_ptr<GHashTable, HashUnref>(table);
}

// The folder an item records; empty when it records none.
QString folderOf(SecretItem* item) {
    GHashTable* attrs = secret_item_get_attributes(item);
    if (!attrs) return {};
    const auto* folder = static_cast<const char*>(g_hash_table_lookup(attrs, folderAttribute));
    QString text = folder ? QString::fromUtf8(folder) : QString();
    g_hash_table_unref(attrs);
    return text;
}

int search(SecretService* proxy, const QString& service, const QString* account, SecretSearchFlags flags,
           ItemList& found) {
    auto attrs = attributes(service, account);
    auto result = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_search(proxy, schema(), attrs.get(), flags, cancellable, callback, data);
    });
    if (!result) return KeychainStoreError::notAvailable;
    GError* raw = nullptr;
    found.list = secret_service_search_finish(proxy, result.get(), &raw);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (raw) return statusFor(raw);
    return found.list ? KeychainStoreError::success : KeychainStoreError::itemNotFound;
}

// The items of (service, account), or of the whole service without an account; locked ones too.
// `proxy` keeps the service the items refer to alive while the caller uses them.
int findItems(const QString& service, const QString* account, ItemList& found,
              std::unique_ptr<SecretService, ObjectUnref>& proxy) {
    int status = 0;
    proxy = openService(status);
    if (!proxy) return status;
    return settle(proxy.get(), search(proxy.get(), service, account, SECRET_SEARCH_ALL, found));
}

// Makes the item record the folders of `text`, when it records other ones.
int relabel(SecretItem* item, const QString& service, const QString& account, const QString& text) {
    if (folderOf(item) == text) return KeychainStoreError::success;
    if (secret_item_get_locked(item)) return KeychainStoreError::interactionNotAllowed;
    auto attrs = attributes(service, &account, &text);
    auto relabelled = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_item_set_attributes(item, schema(), attrs.get(), cancellable, callback, data);
    });
    if (!relabelled) return KeychainStoreError::notAvailable;
    GError* attrsRaw = nullptr;
    if (!secret_item_set_attributes_finish(item, relabelled.get(), &attrsRaw)) {
        std::unique_ptr<GError, ErrorFree> error(attrsRaw);
        return statusFor(attrsRaw);
    }
    return KeychainStoreError::success;
}

// Gives an existing item of the name its new secret, in place, and adds `folder` to those it records
// (an empty one: it records none): a new item beside it would leave two of one name (the keyring
// replaces only an item whose attributes all match, and an item of other folders, or of none, does
// not).
int updateItem(SecretItem* item, const QString& service, const QString& account, const QString& folder,
               const QByteArray& secret) {
    if (secret_item_get_locked(item)) return KeychainStoreError::interactionNotAllowed;
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    auto set = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_item_set_secret(item, value, cancellable, callback, data);
    });
    secret_value_unref(value);
    if (!set) return KeychainStoreError::notAvailable;
    GError* raw = nullptr;
    if (!secret_item_set_secret_finish(item, set.get(), &raw)) {
        std::unique_ptr<GError, ErrorFree> error(raw);
        return statusFor(raw);
    }
    QStringList folders = KeychainItemInfo::foldersOf(folderOf(item));
    if (folder.isEmpty())
        folders.clear();
    else if (!folders.contains(folder))
        folders.append(folder);
    return relabel(item, service, account, KeychainItemInfo::folderText(folders));
}

int createItem(SecretService* proxy, const QString& service, const QString& account, const QString& folder,
               const QByteArray& secret) {
    auto found = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_collection_for_alias(proxy, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable,
                                    callback, data);
    });
    if (!found) return KeychainStoreError::notAvailable;
    GError* raw = nullptr;
    SecretCollection* collection = secret_collection_for_alias_finish(found.get(), &raw);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!collection) return raw ? statusFor(raw) : KeychainStoreError::notAvailable;
    std::unique_ptr<SecretCollection, ObjectUnref> held(collection);
    // Storing into a locked collection would ask the user to unlock it.
    if (secret_collection_get_locked(collection)) return KeychainStoreError::interactionNotAllowed;

    auto attrs = attributes(service, &account, &folder);
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
    auto stored = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_store(proxy, schema(), attrs.get(), SECRET_COLLECTION_DEFAULT, label.constData(),
                             value, cancellable, callback, data);
    });
    secret_value_unref(value);
    if (!stored) return KeychainStoreError::notAvailable;
    GError* storeRaw = nullptr;
    const gboolean ok = secret_service_store_finish(proxy, stored.get(), &storeRaw);
    std::unique_ptr<GError, ErrorFree> storeError(storeRaw);
    return ok ? KeychainStoreError::success : statusFor(storeRaw);
}

// Replaces the secret of every item of the name (there is one unless something else made more), or
// makes the item in the default collection.
int storeSecret(SecretService* proxy, const QString& service, const QString& account, const QString& folder,
                const QByteArray& secret) {
    ItemList found;
    const int status = search(proxy, service, &account, SECRET_SEARCH_ALL, found);
    if (status == KeychainStoreError::itemNotFound)
        return createItem(proxy, service, account, folder, secret);
    if (status != KeychainStoreError::success) return status;
    for (GList* node = found.list; node; node = node->next) {
        const int updated =
            updateItem(static_cast<SecretItem*>(node->data), service, account, folder, secret);
        if (updated != KeychainStoreError::success) return updated;
    }
    return KeychainStoreError::success;
}

int loadSecret(SecretItem* item, QByteArray& secret) {
    if (secret_item_get_locked(item)) return KeychainStoreError::interactionNotAllowed;
    auto loaded = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_item_load_secret(item, cancellable, callback, data);
    });
    if (!loaded) return KeychainStoreError::notAvailable;
    GError* raw = nullptr;
    if (!secret_item_load_secret_finish(item, loaded.get(), &raw)) {
        std::unique_ptr<GError, ErrorFree> error(raw);
        return statusFor(raw);
    }
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return KeychainStoreError::interactionNotAllowed;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    secret = QByteArray(bytes, qsizetype(length));
    secret_value_unref(value);
    return KeychainStoreError::success;
}

int deleteItems(const ItemList& found) {
    for (GList* node = found.list; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) return KeychainStoreError::interactionNotAllowed;
        auto deleted = awaitStep([&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_item_delete(item, cancellable, callback, data);
        });
        if (!deleted) return KeychainStoreError::notAvailable;
        GError* raw = nullptr;
        if (!secret_item_delete_finish(item, deleted.get(), &raw)) {
            std::unique_ptr<GError, ErrorFree> error(raw);
            return statusFor(raw);
        }
    }
    return KeychainStoreError::success;
}

}  // namespace

int KeychainSecretService::store(const QString& service, const QString& account, const QString& folder,
                                 const QByteArray& secret) {
    int status = 0;
    auto proxy = openService(status);
    if (!proxy) return status;
    return settle(proxy.get(), storeSecret(proxy.get(), service, account, folder, secret));
}

int KeychainSecretService::lookup(const QString& service, const QString& account, QByteArray& secret) {
    std::unique_ptr<SecretService, ObjectUnref> proxy;  // outlives the items that refer to it
    ItemList found;
    const int status = findItems(service, &account, found, proxy);
    if (status != KeychainStoreError::success) return status;
    return settle(proxy.get(), loadSecret(static_cast<SecretItem*>(found.list->data), secret));
}

int KeychainSecretService::remove(const QString& service, const QString& account) {
    std::unique_ptr<SecretService, ObjectUnref> proxy;  // outlives the items that refer to it
    ItemList found;
    const int status = findItems(service, &account, found, proxy);
    if (status != KeychainStoreError::success) return status;
    return settle(proxy.get(), deleteItems(found));
}

int KeychainSecretService::record(const QString& service, const QString& account,
                                  const QStringList& folders) {
    std::unique_ptr<SecretService, ObjectUnref> proxy;  // outlives the items that refer to it
    ItemList found;
    const int status = findItems(service, &account, found, proxy);
    if (status != KeychainStoreError::success) return status;
    const QString text = KeychainItemInfo::folderText(folders);
    for (GList* node = found.list; node; node = node->next) {
        const int relabelled = relabel(static_cast<SecretItem*>(node->data), service, account, text);
        if (relabelled != KeychainStoreError::success) return settle(proxy.get(), relabelled);
    }
    return KeychainStoreError::success;
}

int KeychainSecretService::items(const QString& service, QList<KeychainItemInfo>& items) {
    std::unique_ptr<SecretService, ObjectUnref> proxy;  // outlives the items that refer to it
    ItemList found;
    const int status = findItems(service, nullptr, found, proxy);
    if (status != KeychainStoreError::success) return status;
    for (GList* node = found.list; node; node = node->next) {
        GHashTable* attrs = secret_item_get_attributes(static_cast<SecretItem*>(node->data));
        if (!attrs) continue;
        const auto* name = static_cast<const char*>(g_hash_table_lookup(attrs, "account"));
        const auto* folder = static_cast<const char*>(g_hash_table_lookup(attrs, folderAttribute));
        if (name)
            items.append({QString::fromUtf8(name),
                          KeychainItemInfo::foldersOf(folder ? QString::fromUtf8(folder) : QString())});
        g_hash_table_unref(attrs);
    }
    return KeychainStoreError::success;
}

}  // namespace orv
