#include "platform/KeychainSecretService.h"

// glib names a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

#include "platform/KeychainStoreError.h"

namespace orv {

namespace {

constexpr int dbusTimeoutMs = 5000;

const SecretSchema* schema() {
    static const SecretSchema s = {"com.quistralworks.Orvenna.Secret",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

// The service proxy, opened without loading collections or opening a session up front.
std::unique_ptr<SecretService, ObjectUnref> openService(int& status) {
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!service) {
        status = statusFor(raw);
        return nullptr;
    }
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service), dbusTimeoutMs);
    status = KeychainStoreError::success;
    return std::unique_ptr<SecretService, ObjectUnref>(service);
}

std::unique_ptr<GHashTable, HashUnref> attributes(const QString& service, const QString* account) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    if (account) g_hash_table_insert(table, g_strdup("account"), g_strdup(account->toUtf8().constData()));
    return std::unique_ptr<GHashTable, HashUnref>(table);
}

int search(SecretService* proxy, const QString& service, const QString* account, SecretSearchFlags flags,
           ItemList& found) {
    auto attrs = attributes(service, account);
    GError* raw = nullptr;
    found.list = secret_service_search_sync(proxy, schema(), attrs.get(), flags, nullptr, &raw);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (raw) return statusFor(raw);
    return found.list ? KeychainStoreError::success : KeychainStoreError::itemNotFound;
}

// The items of (service, account), or of the whole service without an account; locked ones too.
int findItems(const QString& service, const QString* account, ItemList& found) {
    int status = 0;
    auto proxy = openService(status);
    if (!proxy) return status;
    return search(proxy.get(), service, account, SECRET_SEARCH_ALL, found);
}

}  // namespace

int KeychainSecretService::store(const QString& service, const QString& account, const QByteArray& secret) {
    int status = 0;
    auto proxy = openService(status);
    if (!proxy) return status;
    GError* raw = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(proxy.get(), SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &raw);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!collection) return raw ? statusFor(raw) : KeychainStoreError::notAvailable;
    std::unique_ptr<SecretCollection, ObjectUnref> held(collection);
    // Storing into a locked collection would ask the user to unlock it.
    if (secret_collection_get_locked(collection)) return KeychainStoreError::interactionNotAllowed;

    auto attrs = attributes(service, &account);
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
    GError* storeRaw = nullptr;
    const gboolean ok =
        secret_service_store_sync(proxy.get(), schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                  label.constData(), value, nullptr, &storeRaw);
    secret_value_unref(value);
    std::unique_ptr<GError, ErrorFree> storeError(storeRaw);
    return ok ? KeychainStoreError::success : statusFor(storeRaw);
}

int KeychainSecretService::lookup(const QString& service, const QString& account, QByteArray& secret) {
    ItemList found;
    const int status = findItems(service, &account, found);
    if (status != KeychainStoreError::success) return status;
    auto* item = static_cast<SecretItem*>(found.list->data);
    if (secret_item_get_locked(item)) return KeychainStoreError::interactionNotAllowed;
    GError* raw = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &raw)) {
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

int KeychainSecretService::remove(const QString& service, const QString& account) {
    ItemList found;
    const int status = findItems(service, &account, found);
    if (status != KeychainStoreError::success) return status;
    for (GList* node = found.list; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) return KeychainStoreError::interactionNotAllowed;
        GError* raw = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &raw)) {
            std::unique_ptr<GError, ErrorFree> error(raw);
            return statusFor(raw);
        }
    }
    return KeychainStoreError::success;
}

int KeychainSecretService::accounts(const QString& service, QStringList& accounts) {
    ItemList found;
    const int status = findItems(service, nullptr, found);
    if (status != KeychainStoreError::success) return status;
    for (GList* node = found.list; node; node = node->next) {
        GHashTable* attrs = secret_item_get_attributes(static_cast<SecretItem*>(node->data));
        if (!attrs) continue;
        const auto* name = static_cast<const char*>(g_hash_table_lookup(attrs, "account"));
        if (name) accounts.append(QString::fromUtf8(name));
        g_hash_table_unref(attrs);
    }
    return KeychainStoreError::success;
}

}  // namespace orv
