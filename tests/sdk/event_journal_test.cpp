// The event journal and the analytics / attribution SDKs over it: lines on disk, batches to
// a collector, lines kept while the collector is down or refuses them, and after a restart.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "collector_server.h"
#include "framework_core/test_support.h"
#include "sdk/event_journal.h"
#include "sdk/trackers.h"

namespace {

using nlohmann::json;
using sdk::EventJournal;
using sdk::JournalSettings;
using sdktest::CollectorServer;

// Drives EventJournal, and the analytics and attribution classes that write through it, against
// real files and local sockets. An event goes from Append to a line of the journal file, from
// there in batches to a collector, and leaves the file once the collector has accepted it. A
// second journal opened on the same path plays the part of a restart, so several tests end by
// reading the pending lines through a fresh one. Each test has a temporary folder of its own,
// which is removed with the fixture.
class JournalTest : public ::testing::Test {
  protected:
    JournalTest() {
        // Random numbers in the folder name keep test processes running at the same time out of
        // each other's files.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("parkpilot-sdk-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~JournalTest() override {
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string File() const { return (dir / "events.jsonl").string(); }
    // The default batch of 50 splits the 120-event backlogs below into 50, 50 and 20.
    static JournalSettings To(const std::string& url, size_t batch = 50) {
        JournalSettings s;
        s.collectorUrl = url;
        s.batchSize = batch;
        s.retrySeconds = 60;  // retries only when a test asks
        s.requestTimeoutSeconds = 5;
        return s;
    }
    static json Event(int n) { return {{"event", "e" + std::to_string(n)}}; }

    std::filesystem::path dir;
};

TEST_F(JournalTest, WithoutACollectorEveryEventStaysOnDiskAsOneJsonLine) {
    EventJournal journal(File(), {});
    // The line break inside the text must be stored escaped; written raw, it would split this
    // event into two lines of the file.
    journal.Append({{"event", "a"}, {"params", {{"text", "line\nbreak 启动"}}}});
    journal.Append(Event(2));
    const std::vector<std::string> lines = journal.PendingLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(json::parse(lines[0])["params"]["text"], "line\nbreak 启动");
    EXPECT_EQ(json::parse(lines[1])["event"], "e2");
    EXPECT_FALSE(journal.SendPending()) << "nothing can be sent, so something is left";
}

TEST_F(JournalTest, ACollectorGetsEveryEventInBatchesAndTheFileEmpties) {
    CollectorServer server;
    {
        EventJournal journal(File(), To(server.url(), 2));
        for (int i = 0; i < 5; ++i) journal.Append(Event(i));
        ASSERT_TRUE(server.WaitForLines(5));
        // The collector can hold the lines before the journal has handled its answer. SendPending
        // settles that, so the empty file checked next does not depend on timing.
        EXPECT_TRUE(journal.SendPending());
        EXPECT_TRUE(journal.PendingLines().empty());
    }
    std::vector<std::string> events;
    for (const std::string& l : server.lines()) events.push_back(json::parse(l)["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
    // Each event ends in one line break, so counting them gives the batch size: five events need
    // at least three bodies.
    for (const std::string& body : server.bodies())
        EXPECT_LE(std::count(body.begin(), body.end(), '\n'), 2) << "batches of at most 2";
}

TEST_F(JournalTest, EventsTheCollectorDidNotTakeStayOnDiskAndGoWithALaterRun) {
    struct Case {
        const char* name;
        bool serverUp;
        int status;
    };
    for (const Case& c :
         {Case{"collector down", false, 200}, Case{"collector refuses", true, 503}}) {
        SCOPED_TRACE(c.name);
        // Both cases use the same path, and lines left by the first would be counted in the
        // second.
        std::filesystem::remove(File());
        CollectorServer refusing;
        refusing.status = c.status;
        const std::string url =
            c.serverUp ? refusing.url()
                       : "http://127.0.0.1:" + std::to_string(sdktest::ClosedPort()) + "/";
        {
            EventJournal journal(File(), To(url));
            journal.Append(Event(1));
            journal.Append(Event(2));
            EXPECT_FALSE(journal.SendPending());
            EXPECT_EQ(journal.PendingLines().size(), 2u);
        }
        EXPECT_TRUE(refusing.bodies().empty());

        // The next run finds them and sends them first.
        CollectorServer server;
        // Nothing is appended to this journal: opening it on the old file is enough to get both
        // lines sent.
        EventJournal next(File(), To(server.url()));
        ASSERT_TRUE(server.WaitForLines(2));
        EXPECT_EQ(json::parse(server.lines()[0])["event"], "e1");
        EXPECT_TRUE(next.SendPending());
        EXPECT_TRUE(next.PendingLines().empty());
    }
}

TEST_F(JournalTest, ALineCutShortIsDroppedAndDoesNotBlockTheOthers) {
    // Cut with and without its line end (a process killed inside the write).
    for (const char* end : {"\n", ""}) {
        {
            std::ofstream out(File(), std::ios::trunc);
            out << R"({"event":"kept"})"
                << "\n"
                << R"({"event":"cut)" << end;
        }
        EventJournal journal(File(), {});
        // Without the line end, simply adding to the file would give {"event":"cut{"event":"e3"}
        // and lose the new event along with the cut one.
        journal.Append(Event(3));
        const std::vector<std::string> lines = journal.PendingLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(json::parse(lines[0])["event"], "kept");
        EXPECT_EQ(json::parse(lines[1])["event"], "e3");
    }
}

// A collector that takes the connection and the request and never answers.
class SilentCollector {
  public:
    SilentCollector() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        // sin_port was left at 0, so the system picked a free port at bind; getsockname reads back
        // which one.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentCollector() {
        // Stays -1 until TakeRequest has accepted a connection.
        if (client_ >= 0) ::close(client_);
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }
    // Waits (at most 10 s) for a request's headers to arrive.
    bool TakeRequest() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        client_ = ::accept(fd_, nullptr, nullptr);
        std::string in;
        char buf[4096];
        // Headers may arrive in several pieces, so the text is gathered until the blank line that
        // ends them. Any body still on its way is left unread, and no answer is written.
        while (client_ >= 0 && in.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client_, POLLIN, 0};
            if (::poll(&c, 1, 10000) <= 0) return false;
            const ssize_t n = ::recv(client_, buf, sizeof buf, 0);
            if (n <= 0) return false;
            in.append(buf, static_cast<size_t>(n));
        }
        // False here means that accept failed, since the loop is then skipped.
        return client_ >= 0;
    }

  private:
    int fd_ = -1, client_ = -1, port_ = 0;
};

TEST_F(JournalTest, StoppingDoesNotWaitForACollectorThatDoesNotAnswer) {
    SilentCollector silent;
    JournalSettings settings = To(silent.url(), 50);
    settings.requestTimeoutSeconds = 60;
    auto journal = std::make_unique<EventJournal>(File(), settings);
    for (int n = 0; n < 120; ++n) journal->Append(Event(n));  // a backlog of three batches
    // Stopping earlier could miss the case under test: the journal must already be waiting for an
    // answer when it is destroyed.
    ASSERT_TRUE(silent.TakeRequest());

    const auto start = std::chrono::steady_clock::now();
    journal.reset();  // the first batch is in flight
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The stop ends the request instead of waiting out its 60 s. The bound is far from
    // both that and the stop's usual tenth of a second, so a loaded machine passes too;
    // how fast a stop is belongs to a benchmark.
    EXPECT_LT(took.count(), 20.0);
    // Without a collector this journal only reads the file back. All 120 lines count, including
    // the 50 that were in flight, because no answer confirmed them.
    EXPECT_EQ(EventJournal(File(), {}).PendingLines().size(), 120u) << "unsent lines stay";
}

// While it lives, no file of this process may grow beyond `bytes`: what a full disk does to
// the journal, without filling one. Writes past it fail (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Set before the limit is lowered, so that no write in between can raise the signal with
        // its default action, which ends the process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit changes. The hard one stays as it was, which lets the destructor
        // raise the soft limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undone in the opposite order: the limit is lifted first, while the signal is still
        // ignored.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(JournalTest, AFullDiskIsReportedAndTheEventsWaitInMemoryUntilThereIsRoom) {
    EventJournal journal(File(), {});
    journal.Append(Event(1));
    const auto size = std::filesystem::file_size(File());
    {
        // {"event":"e2"} is 14 characters long, so 8 bytes of room cut the write off in the middle
        // of the line.
        const FileSizeLimit full(size + 8);  // room for a part of a line only
        fwtest::LogCapture log;
        journal.Append(Event(2));
        journal.Append(Event(3));
        // Two appends fail, yet only one error is logged.
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
        EXPECT_TRUE(log.has_part(engine::LogLevel::Error,
                                 "Event journal: cannot write '" + File() + "' (File too large)"));
        EXPECT_EQ(std::filesystem::file_size(File()), size) << "no part of a line stays";
        // One line from the file plus two held in memory.
        EXPECT_EQ(journal.PendingLines().size(), 3u);
    }
    journal.Append(Event(4));
    // Read through a second journal, which sees only the file, so this proves that the waiting
    // events were written there. Their order shows that e2 and e3 went in ahead of e4.
    const std::vector<std::string> lines = EventJournal(File(), {}).PendingLines();
    ASSERT_EQ(lines.size(), 4u);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(json::parse(lines[n])["event"], Event(n + 1)["event"]);
}

TEST_F(JournalTest, ARewriteCutShortByAFullDiskKeepsTheUnsentLines) {
    {
        EventJournal writer(File(), {});
        // The padding makes each line longer than 80 bytes, so the 70 lines left after one batch
        // need over 5600 bytes, far beyond the limit of 2000 set below.
        for (int n = 0; n < 120; ++n)
            writer.Append({{"event", "e" + std::to_string(n)}, {"pad", std::string(60, 'p')}});
    }
    CollectorServer server;
    fwtest::LogCapture log;
    {
        // The 70 lines left after the first batch need more room than there is.
        const FileSizeLimit full(2000);
        EventJournal journal(File(), To(server.url()));
        ASSERT_TRUE(server.WaitForLines(50));
        // The rewrite can only follow the collector's answer, so the lines reaching the server do
        // not mean that the error is logged yet; hence the polling.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!log.has_part(engine::LogLevel::Error, "Event journal: cannot rewrite") &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(log.has_part(engine::LogLevel::Error, "the sent events stay in it"));
    }
    EXPECT_EQ(EventJournal(File(), {}).PendingLines().size(), 120u)
        << "sent twice at worst, never lost";
    // A rewrite that fails must not leave its side file behind.
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
}

TEST_F(JournalTest, AnalyticsAndAttributionRecordTheirEventsWithoutTheirKeys) {
    sdk::Analytics analytics(dir.string(), JournalSettings{});
    sdk::Analytics::Builder builder;
    builder.WithAppVersion("1.2.3").WithLogEnabled(true);
    analytics.BuildAndStart(builder, "ABCDEFGHIJ0123456789");
    EXPECT_TRUE(analytics.started());
    analytics.LogEvent("Level_Complete", {{"description", "Level-3 Complete"}});

    struct Listener : sdk::ConversionListener {
        std::vector<std::string> data;
        void OnConversionDataSuccess(const std::string& d) override { data.push_back(d); }
        void OnConversionDataFail(const std::string&) override {}
        void OnAppOpenAttribution(const std::string&) override {}
        void OnAppOpenAttributionFailure(const std::string&) override {}
    } listener;
    // The listener is passed as a bare pointer, so it is declared earlier and outlives this
    // object.
    sdk::Attribution attribution(dir.string(), JournalSettings{});
    attribution.Init("abcdefghij0123456789AB", &listener);
    attribution.Start();
    // Checked straight after Start() with no waiting, so the conversion data has to arrive within
    // that call, and exactly once.
    EXPECT_EQ(listener.data, std::vector<std::string>{R"({"af_status":"Organic"})"});
    attribution.SendEvent("Level_Complete", {{"description", "Level-3 Complete"}});

    // at(0) throws when nothing was recorded, so the test fails cleanly instead of reading past an
    // empty vector.
    const json a = json::parse(analytics.journal().PendingLines().at(0));
    EXPECT_EQ(a["sdk"], "analytics");
    EXPECT_EQ(a["event"], "Level_Complete");
    EXPECT_EQ(a["params"], json({{"description", "Level-3 Complete"}}));
    EXPECT_EQ(a["app_version"], "1.2.3");
    EXPECT_TRUE(a["time_ms"].is_number_integer());
    const json b = json::parse(attribution.journal().PendingLines().at(0));
    EXPECT_EQ(b["sdk"], "attribution");
    for (const std::string& line : {a.dump(), b.dump()}) {
        EXPECT_EQ(line.find("ABCDEFGHIJ0123456789"), std::string::npos);
        EXPECT_EQ(line.find("abcdefghij0123456789AB"), std::string::npos);
    }
    // Both SDKs were given the same folder, so each must keep its events under a file name of its
    // own.
    EXPECT_TRUE(std::filesystem::exists(dir / sdk::Analytics::kFileName));
    EXPECT_TRUE(std::filesystem::exists(dir / sdk::Attribution::kFileName));
}

TEST_F(JournalTest, KeysOfTheWrongShapeAreRefused) {
    sdk::Analytics analytics(dir.string(), JournalSettings{});
    // Besides the empty key, these are 20 characters in lower case, 19 valid characters, and 20
    // with a dash at the end. The accepted key in the test above has 20 capitals and digits.
    for (const char* key :
         {"", "abcdefghij0123456789", "ABCDEFGHIJ012345678", "ABCDEFGHIJ012345678-"}) {
        analytics.BuildAndStart(sdk::Analytics::Builder{}, key);
        EXPECT_FALSE(analytics.started()) << key;
    }
    sdk::Attribution attribution(dir.string(), JournalSettings{});
    attribution.Init("short", nullptr);
    // Start() after a refused Init must leave the object stopped.
    attribution.Start();
    EXPECT_FALSE(attribution.started());
}

}  // namespace
