// The event journal and the analytics / attribution SDKs over it: lines on disk, batches to
// a collector, lines kept while the collector is down or refuses them, and after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "collector_server.h"
#include "sdk/event_journal.h"
#include "sdk/trackers.h"

namespace {

using nlohmann::json;
using sdk::EventJournal;
using sdk::JournalSettings;
using sdktest::CollectorServer;

class JournalTest : public ::testing::Test {
  protected:
    JournalTest() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("parkpilot-sdk-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~JournalTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string File() const { return (dir / "events.jsonl").string(); }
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
        EXPECT_TRUE(journal.SendPending());
        EXPECT_TRUE(journal.PendingLines().empty());
    }
    std::vector<std::string> events;
    for (const std::string& l : server.lines()) events.push_back(json::parse(l)["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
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
        EventJournal next(File(), To(server.url()));
        ASSERT_TRUE(server.WaitForLines(2));
        EXPECT_EQ(json::parse(server.lines()[0])["event"], "e1");
        EXPECT_TRUE(next.SendPending());
        EXPECT_TRUE(next.PendingLines().empty());
    }
}

TEST_F(JournalTest, ALineCutShortIsDroppedAndDoesNotBlockTheOthers) {
    {
        std::ofstream out(File());
        out << R"({"event":"kept"})"
            << "\n"
            << R"({"event":"cut)"
            << "\n";
    }
    EventJournal journal(File(), {});
    journal.Append(Event(3));
    const std::vector<std::string> lines = journal.PendingLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(json::parse(lines[0])["event"], "kept");
    EXPECT_EQ(json::parse(lines[1])["event"], "e3");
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
    sdk::Attribution attribution(dir.string(), JournalSettings{});
    attribution.Init("abcdefghij0123456789AB", &listener);
    attribution.Start();
    EXPECT_EQ(listener.data, std::vector<std::string>{R"({"af_status":"Organic"})"});
    attribution.SendEvent("Level_Complete", {{"description", "Level-3 Complete"}});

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
    EXPECT_TRUE(std::filesystem::exists(dir / sdk::Analytics::kFileName));
    EXPECT_TRUE(std::filesystem::exists(dir / sdk::Attribution::kFileName));
}

TEST_F(JournalTest, KeysOfTheWrongShapeAreRefused) {
    sdk::Analytics analytics(dir.string(), JournalSettings{});
    for (const char* key :
         {"", "abcdefghij0123456789", "ABCDEFGHIJ012345678", "ABCDEFGHIJ012345678-"}) {
        analytics.BuildAndStart(sdk::Analytics::Builder{}, key);
        EXPECT_FALSE(analytics.started()) << key;
    }
    sdk::Attribution attribution(dir.string(), JournalSettings{});
    attribution.Init("short", nullptr);
    attribution.Start();
    EXPECT_FALSE(attribution.started());
}

}  // namespace
