/*
 * Loads libcurl at run time and hands out one process-wide table of its functions. The first get()
 * opens the library, resolves the symbols, runs curl_global_init and only then publishes the
 * table; later calls return it after a single atomic read. A failure throws TransportError and
 * leaves ready false, so the next call starts over.
 */
#include "utils/CurlLibrary.h"

#include <dlfcn.h>

#include <QString>
#include <atomic>
#include <mutex>

#include "utils/TransportError.h"

namespace qsw {

namespace {

// The soname of the library's current ABI, as the system's package installs it.
constexpr const char* kLibraryName = "libcurl.so.4";

// Fills `slot` with the library's function `name`; the first one missing is named in `missing`.
template <typename Function>
void resolve(void* library, const char* name, Function& slot, QString& missing) {
    // The slot's own type decides the cast, since dlsym looks up a name and knows nothing of
    // signatures; the slot must be declared exactly as the library's function.
    slot = reinterpret_cast<Function>(::dlsym(library, name));
    if (!slot && missing.isEmpty()) missing = QString::fromLatin1(name);
}

}  // namespace

const CurlLibrary& CurlLibrary::get() {
    static std::mutex mutex;
    static CurlLibrary table{};
    static std::atomic<bool> ready{false};
    // Acquire pairs with the release store at the end, so a thread that sees true also sees the
    // filled table.
    if (ready.load(std::memory_order_acquire)) return table;
    const std::lock_guard<std::mutex> lock(mutex);
    // A thread that waited for the lock may find the work done by another; relaxed is enough here
    // because the mutex already orders the two.
    if (ready.load(std::memory_order_relaxed)) return table;
    // Kept open for the life of the program: handles and the global set-up live in it.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        throw TransportError(CURLE_FAILED_INIT, QStringLiteral("The HTTP engine could not start."),
                             QString::fromLocal8Bit(reason ? reason : kLibraryName));
    }
    // Filled aside, so an attempt that fails halfway leaves the shared table untouched.
    CurlLibrary loaded{};
    QString missing;
    // Stays local because it is called just once, below; decltype reads the type from the header
    // without needing the function at link time.
    decltype(&::curl_global_init) globalInit = nullptr;
    resolve(library, "curl_global_init", globalInit, missing);
    resolve(library, "curl_easy_init", loaded.easy_init, missing);
    resolve(library, "curl_easy_cleanup", loaded.easy_cleanup, missing);
    resolve(library, "curl_easy_setopt", loaded.easy_setopt, missing);
    resolve(library, "curl_easy_getinfo", loaded.easy_getinfo, missing);
    resolve(library, "curl_easy_perform", loaded.easy_perform, missing);
    resolve(library, "curl_easy_strerror", loaded.easy_strerror, missing);
    resolve(library, "curl_multi_init", loaded.multi_init, missing);
    resolve(library, "curl_multi_cleanup", loaded.multi_cleanup, missing);
    resolve(library, "curl_multi_add_handle", loaded.multi_add_handle, missing);
    resolve(library, "curl_multi_remove_handle", loaded.multi_remove_handle, missing);
    resolve(library, "curl_multi_perform", loaded.multi_perform, missing);
    resolve(library, "curl_multi_poll", loaded.multi_poll, missing);
    resolve(library, "curl_multi_info_read", loaded.multi_info_read, missing);
    resolve(library, "curl_slist_append", loaded.slist_append, missing);
    resolve(library, "curl_slist_free_all", loaded.slist_free_all, missing);
    if (!missing.isEmpty()) {
        ::dlclose(library);
        throw TransportError(CURLE_FAILED_INIT, QStringLiteral("The HTTP engine could not start."),
                             QStringLiteral("%1 lacks %2").arg(QLatin1String(kLibraryName), missing));
    }
    // Runs under the lock and before ready is set, so no caller gets the table before the global
    // set-up has succeeded.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        ::dlclose(library);
        throw TransportError(CURLE_FAILED_INIT, QStringLiteral("The HTTP engine could not start."),
                             QStringLiteral("curl_global_init: %1").arg(int(code)));
    }
    table = loaded;
    ready.store(true, std::memory_order_release);
    return table;
}

}  // namespace qsw
