// Downloads into the data folder: files put in place whole, progress, failures that leave
// the old file alone, places outside the folder refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/core/setting_component.h"
#include "framework/runtime/download_component.h"
#include "framework/runtime/download_events.h"
#include "framework_runtime/framework_fixture.h"
#include "support/test_folder.h"
#include "support/test_http_server.h"

using namespace fw;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing file shows up as a failed comparison, not as an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadTest : public fwtest::FrameworkFixture {
  protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        server.put("/hello", "hello world");
        std::string slow;
        // Each piece is 256 * 1024 / 8 = 32768 copies of one digit, '0' to '7', so the first and
        // last byte of the finished file tell whether both ends of the body arrived in the right
        // place.
        for (int i = 0; i < 8; ++i) slow += std::string(kSlowSize / 8, static_cast<char>('0' + i));
        server.put("/slow", slow);
        server.fault("/slow", testsupport::TestHttpServer::Fault::Pieces);
        server.put("/cut", std::string(20, 'c'));
        server.fault("/cut", testsupport::TestHttpServer::Fault::Truncate);
        // The data folder inside the test's own, so that places outside it stay the test's.
        data.path = folder.file("data");
        // The folder must exist before a test starts: has_part_files() walks it, which throws on a
        // missing directory, and one test writes its old file straight into it.
        fs::create_directory(data.path);
        world.set_service<DataFolder>(&data);
        downloads = &framework->add_component<DownloadComponent>();
        // The cast throws std::bad_any_cast unless the user data holds exactly a std::string, so
        // the tests wrap their tags in std::string and do not pass bare literals.
        auto tag = [](const UserData& u) { return std::any_cast<std::string>(u); };
        events->subscribe(DownloadSuccessEventArgs::EventId,
                          [this, tag](EventSender, const GameEventArgs& a) {
                              auto& e = static_cast<const DownloadSuccessEventArgs&>(a);
                              outcomes.push_back("success " + tag(e.user_data) + " " +
                                                 std::to_string(e.current_length));
                              paths.push_back(e.download_path);
                              // Read inside the handler, so it proves the file was already in its
                              // final place when the event fired. A later success overwrites it.
                              file_at_success = read_file(e.download_path);
                          });
        events->subscribe(DownloadFailureEventArgs::EventId,
                          [this, tag](EventSender, const GameEventArgs& a) {
                              auto& e = static_cast<const DownloadFailureEventArgs&>(a);
                              EXPECT_FALSE(e.error_message.empty());
                              outcomes.push_back("failure " + tag(e.user_data));
                          });
        events->subscribe(DownloadUpdateEventArgs::EventId,
                          [this, tag](EventSender, const GameEventArgs& a) {
                              auto& e = static_cast<const DownloadUpdateEventArgs&>(a);
                              EXPECT_GT(e.current_length, 0);
                              // Lengths of different files must not mix here, because the progress
                              // test expects each entry to be larger than the one before.
                              if (tag(e.user_data) == "slow") progress.push_back(e.current_length);
                          });
    }
    // Frames until `count` outcomes arrived (or 10 s passed).
    void await(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The server sends in real time while a frame steps a fixed 1/60 s, so the limit is on the
        // steady clock and a short sleep between frames gives the transfer time to move.
        while (outcomes.size() < count && std::chrono::steady_clock::now() < deadline) {
            world.frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The count covers the whole test, as outcomes is not cleared between waits. Equality also
        // catches an extra outcome that came in the last frame.
        ASSERT_EQ(outcomes.size(), count);
    }
    fs::path place(const std::string& relative) const { return fs::path(data.path) / relative; }
    bool has_part_files() const {
        // The walk is recursive because a download may go to a subfolder, such as Update/big.bin.
        for (auto& e : fs::recursive_directory_iterator(data.path))
            if (e.path().extension() == ".download") return true;
        return false;
    }

    // /hello, /slow (kSlowSize bytes, '0' + piece number, in 8 pieces 30 ms apart), /cut
    // (half of what it promises).
    static constexpr size_t kSlowSize = 256 * 1024;
    testsupport::TestHttpServer server;
    testsupport::TestFolder folder;
    DataFolder data;
    DownloadComponent* downloads = nullptr;
    std::vector<std::string> outcomes, paths;
    std::vector<int64_t> progress;
    std::string file_at_success;
};

TEST_F(DownloadTest, AFileArrivesWholeInTheDataFolderWithProgressOnTheWay) {
    const int first =
        downloads->add_download("Update/big.bin", server.url("/slow"), std::string("slow"));
    const int second =
        downloads->add_download("hello.txt", server.url("/hello"), std::string("hello"));
    EXPECT_EQ(second, first + 1);
    // Nothing has run a frame yet, so both downloads are still pending and no outcome can have
    // been delivered.
    EXPECT_EQ(downloads->pending_count(), 2u);
    EXPECT_TRUE(outcomes.empty());
    await(2);
    const auto size = kSlowSize;
    // The slow file is reported first although the other is far shorter: outcomes keep the order
    // of the add_download calls. The 11 is the length of "hello world".
    EXPECT_EQ(outcomes, (std::vector<std::string>{"success slow " + std::to_string(size),
                                                  "success hello 11"}));
    // The Update folder was not there before, so this also shows that missing folders on the way
    // are created.
    EXPECT_EQ(paths[0], place("Update/big.bin").string());
    const std::string big = read_file(place("Update/big.bin"));
    ASSERT_EQ(big.size(), size);
    EXPECT_EQ(big.front(), '0');
    EXPECT_EQ(big.back(), '7');
    EXPECT_EQ(read_file(place("hello.txt")), "hello world");
    // The hello download finished last, so the content kept by the success handler is its content.
    EXPECT_EQ(file_at_success, "hello world") << "in place when the event arrives";
    ASSERT_GE(progress.size(), 2u) << "the slow file reports progress over several frames";
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    // The last progress report may come before the final bytes, so it is only bounded by the full
    // size.
    EXPECT_LE(progress.back(), static_cast<int64_t>(size));
    EXPECT_FALSE(has_part_files());
    EXPECT_EQ(downloads->pending_count(), 0u);
}

TEST_F(DownloadTest, AFailedDownloadLeavesTheOldFileAsItWas) {
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // first download is added.
    std::ofstream(place("config.txt")) << "old";
    // Four ways to fail, one target: a body cut short, an error answer, no connection, and a URL
    // that is not a web address. The cut one matters most for the old file, since part of a new
    // body has already arrived.
    downloads->add_download("config.txt", server.url("/cut"), std::string("cut"));
    downloads->add_download("config.txt", server.url("/missing"), std::string("404"));
    downloads->add_download(
        "config.txt",
        "http://127.0.0.1:" + std::to_string(testsupport::TestHttpServer::closed_port()) + "/x",
        std::string("closed"));
    downloads->add_download("config.txt", "file:///etc/hostname", std::string("file"));
    await(4);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failure cut", "failure 404", "failure closed",
                                                  "failure file"}));
    EXPECT_EQ(read_file(place("config.txt")), "old");
    EXPECT_FALSE(has_part_files());

    downloads->add_download("config.txt", server.url("/hello"), std::string("new"));
    // Four failures from above plus this success make five outcomes.
    await(5);
    EXPECT_EQ(read_file(place("config.txt")), "hello world") << "a good download replaces it";
}

TEST_F(DownloadTest, PlacesOutsideTheDataFolderAreRefused) {
    const std::string outside = folder.file("outside.txt");
    // One climbs out directly, one goes down first and then climbs, one is absolute, and the last
    // two name no file. The first three all lead to the same outside.txt next to the data folder,
    // so a single existence check at the end covers them.
    const std::string places[] = {"../outside.txt", "a/../../outside.txt", outside, "", "folder/"};
    // The place doubles as the user data, so each outcome names the place it belongs to. The empty
    // place gives "failure " with nothing after it.
    for (const std::string& p : places) downloads->add_download(p, server.url("/hello"), p);
    await(std::size(places));
    for (size_t i = 0; i < std::size(places); ++i) EXPECT_EQ(outcomes[i], "failure " + places[i]);
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(DownloadTest, DestroyingTheComponentAbortsAndCleansUp) {
    downloads->add_download("big.bin", server.url("/slow"), std::string("slow"));
    downloads->add_download("hello.txt", server.url("/hello"), std::string("hello"));
    world.frame(1.0 / 60);
    // The pieces come 30 ms apart and there are eight, so 40 ms lands in the middle of the slow
    // transfer with the second download still waiting behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    downloads->destroy();
    // One more frame gives a late event the chance to arrive, so the empty outcomes below mean
    // that none was sent.
    world.frame(1.0 / 60);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(fs::exists(place("big.bin")));
    EXPECT_FALSE(fs::exists(place("hello.txt")));
    EXPECT_FALSE(has_part_files());
}

}  // namespace
