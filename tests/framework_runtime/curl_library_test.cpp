// libcurl opened at the first transfer: the process's copy, and the errors of a missing or
// wrong library.
#include "framework/runtime/curl_library.h"

#include <gtest/gtest.h>

namespace {

// Checks the table of libcurl functions that is filled from a library opened at run time. The
// first test uses the shared copy and calls through its pointers without starting a transfer; the
// second passes its own lists of library names to the loader and reads the error text.
TEST(CurlLibrary, TheInstalledLibraryLoadsOnceWithEveryFunction) {
    const fw::CurlLibrary* lib = fw::curl_library();
    ASSERT_NE(lib, nullptr) << fw::curl_library_error();
    // A second call must return the same pointer, not a newly loaded table.
    EXPECT_EQ(fw::curl_library(), lib);
    CURL* easy = lib->easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(lib->easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    lib->easy_cleanup(easy);
    EXPECT_STREQ(lib->easy_strerror(CURLE_OK), "No error");
}

TEST(CurlLibrary, AMissingOrWrongLibraryIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> names;
        const char* reason;
    };
    // The second library opens but lacks the libcurl functions, so the error names the missing
    // symbol instead of the file.
    const Case cases[] = {
        {"absent", {"libpp-no-such-curl.so.4"}, "libpp-no-such-curl.so.4"},
        {"not libcurl", {"libz.so.1"}, "libcurl has no curl_global_init"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(fw::load_curl_library(c.names, error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // The first name that loads wins.
    std::string error;
    EXPECT_NE(fw::load_curl_library({"libpp-no-such-curl.so.4", "libcurl.so.4"}, error), nullptr)
        << error;
}

}  // namespace
