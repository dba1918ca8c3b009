#pragma once
// libcurl, loaded at the first web transfer rather than with the program, so that its TLS,
// LDAP, SSH, Kerberos, ... libraries (some thirty) stay off the start. Loaded once per
// process by whichever thread transfers first, set up once (curl_global_init) and kept until
// the process ends: libcurl's global set-up is not to be undone while other threads may
// still use it. Desktop Linux has "libcurl.so.4"; an Android build ships "libcurl.so" in the
// app's library folder, found by the same look-up.
#include <curl/curl.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace fw {

// The libcurl functions the framework and SDKs call, by their libcurl names less "curl_".
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_cleanup)(CURLM*);
};

// Opens the first of `file_names` that loads, finds every function and sets libcurl up.
// Null, with `error` saying which file or function failed, when none does.
std::unique_ptr<CurlLibrary> load_curl_library(std::initializer_list<const char*> file_names,
                                               std::string& error);

// The process's libcurl, loaded at the first call; null (after one error line at that
// first call) when it is not installed. Safe from any thread.
const CurlLibrary* curl_library();

// Why curl_library() is null, for the errors of the transfers that fail for it.
const std::string& curl_library_error();

}  // namespace fw
