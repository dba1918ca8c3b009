// Web requests: a local HTTP server on 127.0.0.1, file:// addresses, failures and timeouts,
// results delivered on the main thread with the caller's user data.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/runtime/web_fetch.h"
#include "framework/runtime/web_request_component.h"
#include "framework/runtime/web_request_events.h"
#include "framework_runtime/framework_fixture.h"
#include "support/test_http_server.h"

using namespace fw;

namespace {

// Success and failure events are flattened into one record, so a test can check the order across
// both kinds. The thread id is taken inside the handler and shows where the event was delivered.
struct Result {
    bool ok = false;
    int serial = 0;
    std::string text;  // bytes or error
    UserData user_data;
    std::thread::id thread;
};

class WebRequestTest : public fwtest::FrameworkFixture {
  protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        web = &framework->add_component<WebRequestComponent>();
        events->subscribe(
            WebRequestSuccessEventArgs::EventId, [this](EventSender, const GameEventArgs& a) {
                auto& s = static_cast<const WebRequestSuccessEventArgs&>(a);
                results.push_back(
                    {true, s.serial_id, s.bytes, s.user_data, std::this_thread::get_id()});
            });
        events->subscribe(
            WebRequestFailureEventArgs::EventId, [this](EventSender, const GameEventArgs& a) {
                auto& f = static_cast<const WebRequestFailureEventArgs&>(a);
                results.push_back(
                    {false, f.serial_id, f.error_message, f.user_data, std::this_thread::get_id()});
            });
    }

    // Runs frames until `count` results arrived (or 10 s of waiting passed).
    void await(size_t count) {
        // The steady clock isn't moved by changes to the system time. Ten seconds leaves ample
        // room for the 0.5 s timeout used in one of the tests.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (results.size() < count && std::chrono::steady_clock::now() < deadline) {
            world.frame(1.0 / 60);
            // world.frame() is handed a fixed step, however little real time has passed. The sleep
            // gives the transfers real time to progress between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The loop also ends when one frame delivers more than `count` results, and equality
        // rejects that surplus.
        ASSERT_EQ(results.size(), count);
    }

    WebRequestComponent* web = nullptr;
    std::vector<Result> results;
};

}  // namespace

TEST_F(WebRequestTest, GetAndPostReachALocalServerAndReportOnTheMainThread) {
    testsupport::TestHttpServer server;
    server.put("/hello", "hello world");
    // The string is wrapped on purpose: a bare literal would be stored as const char*, and the
    // any_cast<std::string> below would throw.
    const int get = web->add_web_request(server.url("/hello"), std::string("version"));
    const int post = web->add_post_request(server.url("/echo"), "a=1&b=2", 7);
    // Nothing was put at this path. The HTTP error status has to arrive as a failure event with
    // 404 in its message, not as a success with an error page.
    const int missing = web->add_web_request(server.url("/missing"), 8);
    EXPECT_TRUE(results.empty()) << "nothing is delivered inside the call";
    await(3);
    // Results are expected in the order of the requests, so each index is first tied to its serial
    // id.
    ASSERT_EQ(results[0].serial, get);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].text, "hello world");
    EXPECT_EQ(std::any_cast<std::string>(results[0].user_data), "version");
    EXPECT_EQ(results[0].thread, std::this_thread::get_id());
    ASSERT_EQ(results[1].serial, post);
    EXPECT_TRUE(results[1].ok);
    EXPECT_EQ(results[1].text, "a=1&b=2");
    EXPECT_EQ(std::any_cast<int>(results[1].user_data), 7);
    ASSERT_EQ(results[2].serial, missing);
    EXPECT_FALSE(results[2].ok);
    EXPECT_NE(results[2].text.find("404"), std::string::npos) << results[2].text;
    EXPECT_EQ(web->pending_count(), 0u);
}

TEST_F(WebRequestTest, FileAddressesReadLocalFiles) {
    // The spaces in the name force escaping. The address must contain %20, and the fetch must undo
    // it to find the file on disk.
    const std::string path =
        files.write("MainGame/version with space.txt", "{\"InternalResourceVersion\": 3}");
    const std::string uri = remote_path_of(path);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(uri.rfind("file:///", 0), 0u);
    EXPECT_NE(uri.find("%20"), std::string::npos);
    web->add_web_request(uri, 1);
    web->add_web_request(remote_path_of(files.root() + "/MainGame/absent.txt"), 2);
    await(2);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].text, "{\"InternalResourceVersion\": 3}");
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(std::any_cast<int>(results[1].user_data), 2);
}

TEST_F(WebRequestTest, AClosedPortABadSchemeAndASilentServerFail) {
    testsupport::TestHttpServer server;
    server.fault("/silent", testsupport::TestHttpServer::Fault::Hang);
    // Short enough for the silent server to fail well within the 10 s that await() allows.
    web->timeout_seconds = 0.5;
    web->add_web_request(
        "http://127.0.0.1:" + std::to_string(testsupport::TestHttpServer::closed_port()) + "/x", 1);
    web->add_web_request("gopher://127.0.0.1/x", 2);
    web->add_web_request(server.url("/silent"), 3);
    await(3);
    // The order of the three failures is left open here; each one only has to fail with a message.
    for (const Result& r : results) {
        EXPECT_FALSE(r.ok) << r.serial;
        EXPECT_FALSE(r.text.empty()) << "a failure says why";
    }
}

TEST_F(WebRequestTest, AResponseLongerThanTheCapFails) {
    testsupport::TestHttpServer server;
    server.fault("/endless", testsupport::TestHttpServer::Fault::Endless);
    server.put("/small", std::string(1000, 's'));
    // The cap equals the size of /small, so a body of exactly 1000 bytes must still be accepted.
    web->max_response_bytes = 1000;  // just the small one fits
    web->add_web_request(server.url("/endless"), 1);
    web->add_web_request(server.url("/small"), 2);
    await(2);
    EXPECT_FALSE(results[0].ok);
    // The wording shows that the size cap ended the endless transfer, rather than the timeout.
    EXPECT_NE(results[0].text.find("larger"), std::string::npos) << results[0].text;
    EXPECT_TRUE(results[1].ok);
    EXPECT_EQ(results[1].text.size(), 1000u);
}

TEST(WebFetch, ARedirectToAFileIsNotFollowed) {
    // A tiny server that redirects every request to a local file.
    fwtest::TempAssets files;
    const std::string secret = files.write("secret.txt", "secret");
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one. getsockname() then writes it back into
    // `a`, from where the request address takes it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Serves a single connection: accept() blocks until web_fetch() connects, then one 302
    // pointing at the file is sent.
    std::thread t([&] {
        const int c = ::accept(fd, nullptr, nullptr);
        char buf[2048];
        (void)::recv(c, buf, sizeof buf, 0);
        const std::string out = "HTTP/1.1 302 Found\r\nLocation: " + remote_path_of(secret) +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(c);
    });
    // web_fetch() is called directly, without component or world, and returns its result to the
    // caller. The server therefore has to run on a thread of its own.
    WebFetchRequest r;
    r.uri = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    r.timeout_seconds = 5;
    const WebFetchResult result = web_fetch(r);
    // The thread uses `fd`, so it is joined before the socket is closed.
    t.join();
    ::close(fd);
    // Whether an unfollowed redirect counts as an error or as a plain response is left open. Only
    // a success that carries the file's text is ruled out.
    EXPECT_FALSE(result.ok && result.body == "secret");
}

TEST_F(WebRequestTest, DestroyingTheComponentAbortsWaitingTransfers) {
    testsupport::TestHttpServer server;
    server.fault("/silent", testsupport::TestHttpServer::Fault::Hang);
    server.put("/hello", "hello world");
    web->timeout_seconds = 30;
    web->add_web_request(server.url("/silent"), 1);
    web->add_web_request(server.url("/hello"), 2);
    // Gives the transfers time to get under way, so that destroy() meets one that is hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    web->destroy();  // must not wait for the 30 s timeout
    world.frame(1.0 / 60);
    // The bound lies far below the 30 s timeout, so a destroy() that waited for the silent
    // transfer would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The /hello transfer may well have finished during the sleep, but no frame ran before
    // destroy(), so its result must be dropped as well.
    EXPECT_TRUE(results.empty());
}
