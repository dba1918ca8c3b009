/*
 * Binds libcurl at run time: opens the first library that loads, fills a table of function
 * pointers by name, and runs the global set-up before handing the table out. The table is complete
 * or not returned at all, so callers need not test single pointers. curl_library() and
 * curl_library_error() share one cached outcome, failure included, so a failed load is not tried
 * again in the same process.
 */
#include "framework/runtime/curl_library.h"

#include <dlfcn.h>

#include "engine/core/log.h"

namespace fw {

namespace {

struct Loaded {
    std::unique_ptr<CurlLibrary> library;
    std::string error;
};

const Loaded& process_curl() {
    // The static is initialised once even when several threads arrive together; the others wait
    // for the first to finish. That also keeps the error line to one per process.
    static const Loaded loaded = [] {
        Loaded l;
        l.library = load_curl_library({"libcurl.so.4", "libcurl.so"}, l.error);
        if (!l.library) engine::log_error("Web: " + l.error + "; web requests fail");
        return l;
    }();
    return loaded;
}

template <typename Fn>
bool find(void* handle, const char* name, Fn& fn, std::string& missing) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    // Only the first missing name is kept, so the error names one function even when many look-ups
    // fail.
    if (!fn && missing.empty()) missing = name;
    return fn != nullptr;
}

}  // namespace

std::unique_ptr<CurlLibrary> load_curl_library(std::initializer_list<const char*> file_names,
                                               std::string& error) {
    void* handle = nullptr;
    std::string tried;
    for (const char* name : file_names) {
        // RTLD_NOW makes unresolved symbols fail here, where the next name can still be tried, not
        // at a later call. RTLD_LOCAL keeps libcurl's symbols from resolving references in
        // libraries loaded afterwards.
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        // dlerror() clears its message when read, so it is called once per failure and the result
        // kept.
        const char* why = dlerror();
        tried += std::string(tried.empty() ? "" : "; ") + (why ? why : name);
    }
    if (!handle) {
        error = "libcurl cannot be loaded (" + tried + ")";
        return nullptr;
    }
    auto lib = std::make_unique<CurlLibrary>();
    CURLcode (*global_init)(long) = nullptr;
    std::string missing;
    find(handle, "curl_global_init", global_init, missing);
    find(handle, "curl_easy_init", lib->easy_init, missing);
    find(handle, "curl_easy_setopt", lib->easy_setopt, missing);
    find(handle, "curl_easy_perform", lib->easy_perform, missing);
    find(handle, "curl_easy_getinfo", lib->easy_getinfo, missing);
    find(handle, "curl_easy_cleanup", lib->easy_cleanup, missing);
    find(handle, "curl_easy_strerror", lib->easy_strerror, missing);
    find(handle, "curl_slist_append", lib->slist_append, missing);
    find(handle, "curl_slist_free_all", lib->slist_free_all, missing);
    find(handle, "curl_multi_init", lib->multi_init, missing);
    find(handle, "curl_multi_add_handle", lib->multi_add_handle, missing);
    find(handle, "curl_multi_perform", lib->multi_perform, missing);
    find(handle, "curl_multi_poll", lib->multi_poll, missing);
    find(handle, "curl_multi_info_read", lib->multi_info_read, missing);
    find(handle, "curl_multi_remove_handle", lib->multi_remove_handle, missing);
    find(handle, "curl_multi_cleanup", lib->multi_cleanup, missing);
    // Checked before global_init is called, since that pointer may itself be the one missing.
    if (!missing.empty()) {
        error = "libcurl has no " + missing + " (too old a libcurl)";
        dlclose(handle);
        return nullptr;
    }
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = "libcurl cannot be initialised";
        dlclose(handle);
        return nullptr;
    }
    return lib;  // the handle stays open for the life of the process
}

const CurlLibrary* curl_library() {
    return process_curl().library.get();
}

const std::string& curl_library_error() {
    return process_curl().error;
}

}  // namespace fw
