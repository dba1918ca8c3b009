// The template-load queue the entity and UI managers share: one load per asset, failures
// that reach every request waiting for it, retries, pooled requests, abandoned loads.
#include "framework/runtime/pending_loads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework_runtime/framework_test.h"

namespace {

struct Request {
    std::string asset;
};

// The three paths differ in how they can be served: SetUp writes the file of kPanel, kMissing has
// no file until a test writes one, and kPooled has none and is picked out by the predicate in
// run_now.
constexpr const char* kPanel = "Assets/MainGame/Templates/UI/Panel.json";
constexpr const char* kMissing = "Assets/MainGame/Templates/UI/Missing.json";
constexpr const char* kPooled = "Assets/MainGame/Templates/UI/Pooled.json";

// Both outcomes of a request go into the one journal, as "run:" or "fail:" lines, so the tests can
// compare what happened and also in which order.
class PendingLoadsTest : public fwtest::FrameworkTest {
  protected:
    void SetUp() override {
        files.write("MainGame/Templates/UI/Panel.json", R"({"name": "Panel"})");
        start_framework([](engine::Node&) {});
    }
    // One manager update: a frame (the resource manager completes its loads), then a pass.
    void pass() {
        frames(1);
        run_now();
    }
    // No frame passes here, so a load started by this call is still open when it returns. What
    // runs is what needs no wait: pooled requests, and assets whose template can be had at once.
    void run_now() {
        loads.run_ready(
            world, [](const Request& r) { return r.asset == kPooled; },
            [this](Request&& r, const fw::TemplatePtr& t) {
                // A pooled request arrives with a null template, which the journal shows as
                // ":pooled".
                journal.add("run:" + r.asset + (t ? ":template" : ":pooled"));
            },
            [] { return false; });
    }

    // The label becomes part of the error text: "test asset" gives "Load test asset failed
    // (NotExist)" at the start of the message.
    fw::PendingLoads<Request> loads{"test asset", [this](Request&& r, std::string error) {
                                        journal.add("fail:" + r.asset + ":" + error);
                                    }};
};

TEST_F(PendingLoadsTest, EveryRequestWaitingForAFailedLoadFailsAndALaterOneRetries) {
    // Requests 1 and 3 want the same missing asset with 2 between them, so the journal shows that
    // one failed load reaches both.
    loads.add(1, {kMissing});
    loads.add(2, {kPanel});
    loads.add(3, {kMissing});
    loads.add(4, {kPooled});
    run_now();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{std::string("run:") + kPooled + ":pooled"}))
        << "a pooled request needs no load; the others wait for theirs";
    // Stops as soon as the queue is empty; the cap of three passes keeps a request that never
    // finishes from hanging the test.
    for (int i = 0; i < 3 && loads.size() > 0; ++i) pass();
    const std::string failure = std::string("fail:") + kMissing + ":Load test asset failed (";
    ASSERT_EQ(journal.lines.size(), 4u);
    // rfind with position 0 is a test for a prefix, so the text after the status is left open.
    // Both failures come before the Panel run, although request 2 was added before request 3.
    EXPECT_EQ(journal.lines[1].rfind(failure + "NotExist)", 0), 0u) << journal.lines[1];
    EXPECT_EQ(journal.lines[2].rfind(failure + "NotExist)", 0), 0u) << journal.lines[2];
    EXPECT_EQ(journal.lines[3], std::string("run:") + kPanel + ":template");

    // The file exists from here on. Request 5 must start a new load and not be answered with the
    // failure remembered from requests 1 and 3.
    files.write("MainGame/Templates/UI/Missing.json", R"({"name": "Missing"})");
    loads.add(5, {kMissing});
    for (int i = 0; i < 3 && loads.size() > 0; ++i) pass();
    EXPECT_EQ(journal.lines.back(), std::string("run:") + kMissing + ":template");
    EXPECT_EQ(loads.size(), 0u);
}

// Nothing keeps a template here: an asset loaded once comes from the resource manager in the
// same pass, read again when its cache has let go of it; only a failure sends the asset back
// to a load of its own.
TEST_F(PendingLoadsTest, AnAssetLoadedOnceRunsWithoutWaitingAgain) {
    loads.add(1, {kPanel});
    // The first pass starts the load in its run_now, after its frame; the frame of the second pass
    // completes it.
    pass();
    pass();
    ASSERT_EQ(journal.lines, std::vector<std::string>{std::string("run:") + kPanel + ":template"});

    resources->clear_template_cache();
    loads.add(2, {kPanel});
    run_now();
    EXPECT_EQ(journal.lines.back(), std::string("run:") + kPanel + ":template");
    EXPECT_EQ(loads.size(), 0u) << "no frame waited";

    // With both the file and the cached template gone, requests 3 and 4 fail within one run_now,
    // without a frame.
    std::filesystem::remove(files.root() + "/MainGame/Templates/UI/Panel.json");
    resources->clear_template_cache();
    loads.add(3, {kPanel});
    loads.add(4, {kPanel});
    run_now();
    const std::string failure = std::string("fail:") + kPanel + ":Load test asset failed (";
    ASSERT_EQ(journal.lines.size(), 4u);
    EXPECT_EQ(journal.lines[2].rfind(failure + "NotExist)", 0), 0u) << journal.lines[2];
    EXPECT_EQ(journal.lines[3].rfind(failure + "NotExist)", 0), 0u) << journal.lines[3];

    files.write("MainGame/Templates/UI/Panel.json", R"({"name": "Panel"})");
    loads.add(5, {kPanel});
    run_now();
    EXPECT_EQ(loads.size(), 1u) << "after a failure the asset is loaded as the first time";
    pass();
    EXPECT_EQ(journal.lines.back(), std::string("run:") + kPanel + ":template");
}

TEST_F(PendingLoadsTest, CancelledAndAbandonedRequestsNeverRunNorFail) {
    loads.add(1, {kPanel});
    loads.add(2, {kMissing});
    run_now();  // both loads are under way
    EXPECT_TRUE(loads.contains_asset(kMissing));
    EXPECT_TRUE(loads.cancel(2));
    EXPECT_FALSE(loads.cancel(2));
    // Abandoning drops the loads under way but not the requests: id 1 is still queued at the end,
    // while id 2 left through cancel.
    loads.abandon();
    frames(3);
    run_now();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty journal.
    EXPECT_TRUE(journal.lines.empty()) << journal.lines.front();
    EXPECT_EQ(loads.ids(), std::vector<int>{1}) << "the abandoned load completed nothing";
}

TEST_F(PendingLoadsTest, WithoutAResourceManagerRequestsFailAtOnce) {
    // The manager is gone before the request is added, so the queue has nobody to ask and fails
    // the request in the same call instead of keeping it for later.
    resources->node().destroy();
    frames(1);
    loads.add(7, {kPanel});
    run_now();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{std::string("fail:") + kPanel +
                                                       ":there is no resource manager"}));
    EXPECT_FALSE(loads.contains(7));
}

}  // namespace
