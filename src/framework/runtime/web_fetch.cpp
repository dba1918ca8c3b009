#include "framework/runtime/web_fetch.h"

#include <cstdio>
#include <filesystem>

#include "framework/runtime/curl_library.h"

namespace fw {

namespace {

struct Body {
    std::string* bytes;
    int64_t max_bytes;
    std::atomic<int64_t>* received;
    bool too_long = false;
};

size_t append_body(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<Body*>(out);
    const size_t n = size * count;
    // Tested before appending, so the body never grows past the cap: with a cap of 100 and 90
    // bytes held, a chunk of 20 is dropped whole. curl reports the short return only as a write
    // error, so `too_long` keeps the real reason.
    if (body->max_bytes > 0 && static_cast<int64_t>(body->bytes->size() + n) > body->max_bytes) {
        body->too_long = true;
        return 0;  // aborts the transfer
    }
    body->bytes->append(data, n);
    if (body->received) body->received->fetch_add(static_cast<int64_t>(n));
    return n;
}

// A non-zero return makes curl abort the transfer. Without a flag the transfer just goes on.
int check_cancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    return flag && flag->load() ? 1 : 0;
}

}  // namespace

WebFetchResult web_fetch(const WebFetchRequest& request, const std::atomic<bool>* cancel,
                         std::atomic<int64_t>* received) {
    WebFetchResult result;
    const CurlLibrary* lib = curl_library();
    if (!lib) {
        result.error = curl_library_error();
        return result;
    }
    CURL* curl = lib->easy_init();
    if (!curl) {
        result.error = "cannot start a transfer";
        return result;
    }
    char error_text[CURL_ERROR_SIZE] = {};
    lib->easy_setopt(curl, CURLOPT_URL, request.uri.c_str());
    // Covers the first address only; redirects have their own list below, which leaves out file
    // even when it is allowed here.
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR,
                     request.remote_only ? "http,https" : "http,https,file");
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM on worker threads
    // curl wants whole milliseconds, so 0.5 becomes 500. It takes 0 as no time limit.
    lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_seconds * 1000));
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    Body body{&result.body, request.max_bytes, received};
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Lets curl refuse early when the size is announced up front; append_body enforces the cap
    // when it is not.
    if (request.max_bytes > 0)
        lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.max_bytes));
    if (request.low_speed_bytes > 0 && request.low_speed_seconds > 0) {
        lib->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.low_speed_bytes);
        lib->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.low_speed_seconds);
    }
    // curl leaves its progress callback off by default; without this line check_cancel would never
    // run.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancel);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    if (request.post) {
        lib->easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the data contain zero bytes. curl does not copy the buffer, so
        // `request` must stay unchanged until the transfer ends.
        lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.post_data.size()));
        lib->easy_setopt(curl, CURLOPT_POSTFIELDS, request.post_data.data());
    }

    const CURLcode code = lib->easy_perform(curl);
    // The status must be read before the cleanup, which frees the handle.
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    lib->easy_cleanup(curl);

    // Comes before the general error case, which would otherwise report a bare write error for a
    // body over the cap.
    if (body.too_long || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the response is larger than the " + std::to_string(request.max_bytes) +
                       " bytes expected";
        result.body.clear();
    } else if (code != CURLE_OK) {
        // The buffer starts zeroed, so an empty one means curl gave no details and the generic
        // text for the code is used.
        result.error = error_text[0] ? error_text : lib->easy_strerror(code);
        result.body.clear();
    } else if (result.status >= 400) {
        result.error = "HTTP error " + std::to_string(result.status);
        result.body.clear();
    } else {
        result.ok = true;
    }
    return result;
}

std::string remote_path_of(std::string_view local_path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(local_path), ec);
    if (ec) p = std::filesystem::path(local_path);
    const std::string plain = p.lexically_normal().generic_string();
    std::string out = "file://";
    // Unsigned, so that bytes above 127 print as two hex digits; a negative char would be
    // sign-extended and overflow the four-character buffer's format.
    for (unsigned char c : plain) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace fw
