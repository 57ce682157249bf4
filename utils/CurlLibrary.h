#pragma once
// libcurl, opened with the first transfer rather than linked: linked, the library and the thirty it
// brings (TLS, Kerberos, LDAP, SSH, IDN...) are loaded and bound before main() of every program, and
// the application's first window waits for them although it sends nothing then. The functions are
// the library's own, reached through this table; the first call opens the library and sets it up
// (curl_global_init) once.
//
// Any thread.
#include <curl/curl.h>

namespace qsw {

struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;

    // The opened library. Throws TransportError (CURLE_FAILED_INIT) with the loader's reason when it
    // cannot be opened or lacks a function; a later call tries again.
    static const CurlLibrary& get();
};

}  // namespace qsw
