// Updatable resources: the version list format, the read-write store, and whole updates
// against the test HTTP server, with faults injected into the list and the files, a
// SIGKILL in the middle and a full disk. After every fault the resources read as the last
// complete set, nothing half-written stays behind, and a retry completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/core/assets.h"
#include "framework/core/setting_component.h"
#include "framework/runtime/resource_component.h"
#include "framework/runtime/resource_store.h"
#include "framework/runtime/version_list.h"
#include "framework_runtime/temp_assets.h"
#include "support/test_http_server.h"
#include "update_pack.h"

using namespace fw;
using Fault = testsupport::TestHttpServer::Fault;

namespace {

namespace fs = std::filesystem;

TEST(VersionListFormat, NamesFromAServerStayInsideTheFolder) {
    // Besides climbing and absolute paths, the unsafe cases cover empty parts, parts that start
    // with a dot, a trailing slash, and characters such as a space, a colon, a backslash or a
    // letter outside ASCII.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"MainGame/DataTable/LevelTable.txt", true},
        {"a-b_c.1/x", true},
        {"../evil.txt", false},
        {"MainGame/../../evil.txt", false},
        {"/etc/passwd", false},
        {"MainGame//A.txt", false},
        {"MainGame/./A.txt", false},
        {".hidden", false},
        {"MainGame/A.txt/", false},
        {"C:\\\\x", false},
        {"a b.txt", false},
        {"naïve.txt", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_safe_resource_name(c.name), c.safe) << c.name;
    // The limit on the length is inclusive: 240 characters pass and 241 do not.
    EXPECT_TRUE(is_safe_resource_name(std::string(240, 'a')));
    EXPECT_FALSE(is_safe_resource_name(std::string(241, 'a')));
}

TEST(VersionListFormat, RoundTripsAndRefusesWhatAServerMustNotAsk) {
    VersionList list;
    // Version and hash codes are signed, so negative values must survive the trip through text.
    list.internal_resource_version = -7;
    // The fields are name, length, hash, zipped length and zipped hash. The entries are
    // deliberately out of order: b.txt comes first here and second after parsing.
    list.files = {{"b.txt", 3, -1, 11, 5}, {"a/x.bin", 0, 0, 8, 2}};
    const std::string bytes = serialize_version_list(list);
    std::string error;
    auto back = parse_version_list(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->internal_resource_version, -7);
    ASSERT_EQ(back->files.size(), 2u);
    EXPECT_EQ(back->files[0].name, "a/x.bin") << "sorted by name";
    EXPECT_EQ(back->files[1], list.files[0]);
    // Writing the parsed list again gives the same bytes. The digest of a list is taken over its
    // bytes, so one content must have one text.
    EXPECT_EQ(serialize_version_list(*back), bytes);

    // An entry that is valid by itself; listed twice below, it can be refused for nothing but the
    // repeated name.
    const std::string file =
        R"({"Name":"a.txt","Length":1,"HashCode":1,"ZipLength":9,"ZipHashCode":1})";
    auto with = [](const std::string& files) {
        return R"({"InternalResourceVersion":1,"Files":[)" + files + "]}";
    };
    const std::string cap = std::to_string(kMaxResourceFileLength);
    // One byte above the largest length a file may have; the cap itself is accepted at the end of
    // this test.
    const std::string over = std::to_string(kMaxResourceFileLength + 1);
    struct Bad {
        std::string text;
        // A fragment the error must contain, so that a list refused for some other reason does not
        // pass. The version 4294967296 is 2^32 and does not fit in 32 bits.
        const char* why;
    } bad[] = {
        {"not json", "not JSON"},
        {R"({"Files":[]})", "InternalResourceVersion"},
        {R"({"InternalResourceVersion":4294967296,"Files":[]})", "out of range"},
        {with(R"({"Name":"../x","Length":1,"HashCode":1,"ZipLength":9,"ZipHashCode":1})"),
         "refused"},
        {with(R"({"Name":"x","Length":)" + over +
              R"(,"HashCode":1,"ZipLength":9,"ZipHashCode":1})"),
         "out of range"},
        {with(R"({"Name":"x","Length":-1,"HashCode":1,"ZipLength":9,"ZipHashCode":1})"),
         "out of range"},
        {with(R"({"Name":"x","Length":1,"HashCode":1,"ZipLength":0,"ZipHashCode":1})"),
         "out of range"},
        {with(file + "," + file), "twice"},
    };
    for (const Bad& b : bad) {
        // Cleared in each round, or the message of the case before could satisfy the search below.
        error.clear();
        EXPECT_FALSE(parse_version_list(b.text, &error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << b.text << " -> " << error;
    }
    // Just inside the per-file cap.
    EXPECT_TRUE(parse_version_list(with(R"({"Name":"x","Length":)" + cap +
                                        R"(,"HashCode":1,"ZipLength":9,"ZipHashCode":1})")));
}

TEST(VersionListFormat, InflatesOnlyToExactlyTheListedLength) {
    const std::string plain = "hello hello hello hello";
    const std::string zipped = zlib_compress(plain);
    std::string out;
    EXPECT_TRUE(zlib_inflate_exact(zipped, static_cast<int64_t>(plain.size()), out));
    EXPECT_EQ(out, plain);
    // The expected length is exact in both directions: one byte less or more than the real 23
    // fails, so output can neither run past the listed length nor fall short of it.
    EXPECT_FALSE(zlib_inflate_exact(zipped, static_cast<int64_t>(plain.size()) - 1, out));
    EXPECT_FALSE(zlib_inflate_exact(zipped, static_cast<int64_t>(plain.size()) + 1, out));
    // A byte after the end of the stream is refused as well, although the data before it is
    // complete.
    EXPECT_FALSE(zlib_inflate_exact(zipped + "x", static_cast<int64_t>(plain.size()), out));
    // Cutting two bytes hits the checksum at the end of a zlib stream, so the text itself is
    // intact and the stream must still be refused.
    EXPECT_FALSE(zlib_inflate_exact(zipped.substr(0, zipped.size() - 2),
                                    static_cast<int64_t>(plain.size()), out));
    // The standard check value of CRC-32. As a signed 32-bit number it is negative, -873187034.
    EXPECT_EQ(crc32_of("123456789"), static_cast<int32_t>(0xCBF43926u));
    // The hex form is made from the bit pattern, in lower case and without a minus sign, so a
    // negative hash still gives eight digits.
    EXPECT_EQ(hash_hex(static_cast<int32_t>(0xCBF43926u)), "cbf43926");
}

// ---- whole updates ----

std::string slurp(const fs::path& p) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string and no error.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files in `dir` (recursively) whose name ends with `suffix`.
int count_files(const fs::path& dir, const std::string& suffix = "") {
    int n = 0;
    std::error_code ec;
    // A folder that does not exist counts as empty; tests call this before anything has been
    // stored.
    if (!fs::exists(dir, ec)) return 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string p = e.path().string();
        // The size is checked first because the subtraction below would wrap for a path shorter
        // than the suffix. With an empty suffix every regular file matches.
        if (e.is_regular_file() && p.size() >= suffix.size() &&
            p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++n;
    }
    return n;
}

// One device: a world with a resource manager in updatable mode over a packaged folder and
// a data folder. Several devices may share the folders, one after another (a restart).
struct Device {
    engine::World world;
    DataFolder data;
    ResourceComponent* res = nullptr;
    // What the callbacks of the last update_to reported, in order, such as "NeedUpdate", "list
    // ok", "check 0 0 2 19 ..." and "update True".
    std::vector<std::string> steps;

    Device(const std::string& packaged, const std::string& data_dir) {
        data.path = data_dir;
        // The data folder is registered before the component is added, so the resource manager can
        // find it from the start.
        world.set_service<DataFolder>(&data);
        engine::Node& root = world.create_node("Framework");
        world.begin_batch();
        res = &root.add_component<ResourceComponent>();
        res->set_mode(ResourceMode::Updatable);
        res->set_root(packaged);
        world.end_batch();
    }

    // The update the launch runs: version check, list, resource check, resource update.
    // Returns once the chain ended (or 20 real seconds passed).
    void update_to(const std::string& prefix, int32_t version, const VersionListDigest& d) {
        // The same device may run several updates, so the steps of the one before are dropped.
        steps.clear();
        res->set_update_prefix_uri(prefix);
        bool done = false;
        // Held as a lambda because it is reached in two ways: directly when the version is already
        // current, or from the success callback of the list, which takes a copy and runs on a
        // later frame.
        auto check = [this, &done] {
            res->check_resources(
                [this, &done](int moved, int removed, int count, int64_t total, int64_t zip) {
                    // The five numbers are files carried over, files removed, files to fetch, and
                    // the plain and zipped bytes of those.
                    steps.push_back("check " + std::to_string(moved) + " " +
                                    std::to_string(removed) + " " + std::to_string(count) + " " +
                                    std::to_string(total) + " " + std::to_string(zip));
                    // With nothing to fetch the chain ends here and no "update" step is recorded.
                    if (count == 0) {
                        done = true;
                        return;
                    }
                    res->update_resources([this, &done](const std::string&, bool ok) {
                        steps.push_back(ok ? "update True" : "update False");
                        done = true;
                    });
                });
        };
        // Answers at once from the version number; the server is asked only when the answer is
        // NeedUpdate.
        const CheckVersionListResult r = res->check_version_list(version);
        steps.push_back(check_version_list_result_name(r));
        if (r == CheckVersionListResult::NeedUpdate) {
            // The digest is known before the list is fetched, so the downloaded bytes can be
            // checked against it.
            res->update_version_list(d.length, d.hash_code, d.zip_length, d.zip_hash_code,
                                     {[this, check](const std::string&, const std::string&) {
                                          steps.push_back("list ok");
                                          check();
                                      },
                                      [this, &done](const std::string&, const std::string& e) {
                                          steps.push_back("list failed: " + e);
                                          done = true;
                                      }});
        } else {
            // Even a current version has its files checked, which is how a damaged file is found
            // and fetched again.
            check();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // Frames drive the update. The short sleep leaves real time for the transfers, which
            // do not follow the simulated clock.
            world.frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A chain that ran out of time leaves a step of its own, so the test fails with a readable
        // list instead of hanging.
        if (!done) steps.push_back("unfinished");
    }

    std::string text(const std::string& name) {
        // The marker tells a file that cannot be read apart from one that is empty.
        return res->read("Assets/" + name).value_or("<missing>");
    }
};

class ResourceUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        packaged.write("MainGame/A.txt", "packaged A");
        packaged.write("MainGame/B.txt", "packaged B");
    }

    // Publishes a version on the server at /cdn/<version>: the packaged files with
    // `changes` applied ("" removes a file). Returns the list's digest.
    VersionListDigest publish(int32_t version, std::map<std::string, std::string> changes) {
        // Needed only while the update folder is built; what is served lies under site, which
        // lasts as long as the test.
        fwtest::TempAssets source;
        std::map<std::string, std::string> files = {{"MainGame/A.txt", "packaged A"},
                                                    {"MainGame/B.txt", "packaged B"}};
        // A change overrides the packaged content or adds a file. An empty text stays in the map
        // but is not written below, which removes the file from the version.
        for (auto& [name, content] : changes) files[name] = content;
        for (auto& [name, content] : files)
            if (!content.empty()) source.write(name, content);
        const fs::path out = fs::path(site.root()) / std::to_string(version);
        const updatepack::BuildResult r =
            updatepack::build_update_folder(source.root(), version, out.string());
        EXPECT_TRUE(r.ok) << r.error;
        // Publishing a version again puts its files on the server anew, which the fault test
        // relies on in each round.
        server.put_folder("/cdn/" + std::to_string(version), out);
        return r.digest;
    }
    std::string prefix(int32_t version) const {
        return server.url("/cdn/" + std::to_string(version) + "/Android");
    }
    // The server path of a published file.
    std::string file_path(int32_t version, const std::string& name) const {
        // A published name goes on after a dot with a part this helper does not know, so the file
        // is looked up by its beginning. The dot keeps A.txt from matching a longer name.
        for (const std::string& p :
             server.paths("/cdn/" + std::to_string(version) + "/Android/" + name + "."))
            return p;
        // Empty if nothing matches; a test that puts a fault on the path has to publish the
        // version first.
        return "";
    }
    std::unique_ptr<Device> device() {
        // Each call opens the same two folders anew, so replacing one device with another acts as
        // a restart of the app.
        return std::make_unique<Device>(packaged.root(), data.root());
    }
    fs::path store() const { return fs::path(data.root()) / "Resources"; }
    // No part file anywhere, and every file the active list names is held.
    void expect_consistent() {
        // Counted before the store is opened below, because opening removes part files and would
        // hide them.
        EXPECT_EQ(count_files(store(), ".part"), 0);
        ResourceStore s(store().string());
        s.open();
        // Without an active list the packaged files are the whole set, and there is nothing to
        // compare.
        if (!s.active()) return;
        for (const VersionFile& f : s.active()->files) {
            const std::string from_package = slurp(fs::path(packaged.root()) / f.name);
            // A listed file is either held in the store or identical to the packaged one by its
            // hash; otherwise the active list promises a file nobody can read.
            EXPECT_TRUE(s.holds(f) || crc32_of(from_package) == f.hash_code) << f.name;
        }
    }

    fwtest::TempAssets packaged, data, site;
    testsupport::TestHttpServer server;
};

TEST_F(ResourceUpdateTest, AnUpdateBringsChangedFilesAndKeepsPackagedOnes) {
    const auto v1 = publish(1, {{"MainGame/A.txt", "A of version 1"}, {"MainGame/C.txt", "new C"}});
    auto d = device();
    EXPECT_EQ(d->text("MainGame/A.txt"), "packaged A");
    d->update_to(prefix(1), 1, v1);
    // The plain lengths of the two files to fetch: "A of version 1" has 14 bytes and "new C" has
    // 5, so the step begins with "check 0 0 2 19 ". The zipped size depends on the compression and
    // is left open.
    const std::string changed = std::to_string(14 + 5);
    ASSERT_EQ(d->steps.size(), 4u) << testing::PrintToString(d->steps);
    EXPECT_EQ(d->steps[0], "NeedUpdate");
    EXPECT_EQ(d->steps[1], "list ok");
    EXPECT_EQ(d->steps[2].rfind("check 0 0 2 " + changed + " ", 0), 0u) << d->steps[2];
    EXPECT_EQ(d->steps[3], "update True");
    EXPECT_EQ(d->text("MainGame/A.txt"), "A of version 1");
    EXPECT_EQ(d->text("MainGame/B.txt"), "packaged B");
    EXPECT_EQ(d->text("MainGame/C.txt"), "new C");
    EXPECT_EQ(d->res->internal_resource_version(), 1);
    // B has the hash of the packaged file, so its name must not occur in any request.
    for (const std::string& r : server.requests())
        EXPECT_EQ(r.find("MainGame/B.txt"), std::string::npos) << "B was never fetched";
    expect_consistent();

    // A restart reads the downloaded set; the same version needs nothing.
    d.reset();
    d = device();
    EXPECT_EQ(d->text("MainGame/A.txt"), "A of version 1");
    d->update_to(prefix(1), 1, v1);
    EXPECT_EQ(d->steps, (std::vector<std::string>{"Updated", "check 0 0 0 0 0"}));

    // Version 2 changes C only: A is kept, the old C goes.
    const auto v2 = publish(2, {{"MainGame/A.txt", "A of version 1"}, {"MainGame/C.txt", "C2"}});
    d->update_to(prefix(2), 2, v2);
    ASSERT_EQ(d->steps.size(), 4u) << testing::PrintToString(d->steps);
    // One file carried over (A), one removed (the old C), one to fetch (the new C) with the two
    // bytes of "C2".
    EXPECT_EQ(d->steps[2].rfind("check 1 1 1 2 ", 0), 0u) << d->steps[2];
    EXPECT_EQ(d->text("MainGame/C.txt"), "C2");
    EXPECT_EQ(count_files(store() / "files"), 2) << "A and the new C; the old C removed";
    expect_consistent();
}

TEST_F(ResourceUpdateTest, AListWithOnlyPackagedContentBecomesActiveWithoutDownloads) {
    // No changes, so every listed file matches a packaged one. The check finds nothing to fetch
    // and must make the list active itself, since no resource update follows it.
    const auto v5 = publish(5, {});
    auto d = device();
    d->update_to(prefix(5), 5, v5);
    EXPECT_EQ(d->steps, (std::vector<std::string>{"NeedUpdate", "list ok", "check 0 0 0 0 0"}));
    EXPECT_EQ(d->res->internal_resource_version(), 5);
    // The second run shows that the version was recorded: without that it would be NeedUpdate
    // again.
    d->update_to(prefix(5), 5, v5);
    EXPECT_EQ(d->steps[0], "Updated");
}

// Each fault leaves the last complete set readable, nothing half-written, and a retry
// without the fault completes.
TEST_F(ResourceUpdateTest, AFaultyFileLeavesTheOldSetAndARetryCompletes) {
    // Faults in the list end the chain before the check, faults in a file end it during the
    // resource update.
    enum class Where { List, File };
    struct Case {
        const char* name;
        Where where;
        Fault fault;
        // Flipping one bit in the middle keeps the length, so the hash has to catch it; dropping
        // the last byte changes the length as well. Null serves the bytes as published.
        std::function<std::string(std::string)> damage;  // applied to the served bytes
    } cases[] = {
        {"list 404", Where::List, Fault::NotFound, nullptr},
        {"list 500", Where::List, Fault::ServerError, nullptr},
        {"list truncated", Where::List, Fault::Truncate, nullptr},
        {"list wrong hash", Where::List, Fault::None,
         [](std::string b) { return b[b.size() / 2] ^= 1, b; }},
        {"file 404", Where::File, Fault::NotFound, nullptr},
        {"file 500", Where::File, Fault::ServerError, nullptr},
        {"file truncated", Where::File, Fault::Truncate, nullptr},
        {"file wrong hash", Where::File, Fault::None,
         [](std::string b) { return b[b.size() / 2] ^= 1, b; }},
        {"file wrong length", Where::File, Fault::None,
         [](std::string b) { return b.substr(0, b.size() - 1); }},
        {"file huge", Where::File, Fault::Endless, nullptr},
    };
    const auto v1 = publish(1, {{"MainGame/A.txt", "A1"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Every case starts from an empty store, so files that arrived in the case before cannot
        // help this one.
        fs::remove_all(store(), ec);
        {
            // The braces end this device before the faulty update begins on the same folders.
            auto d = device();
            d->update_to(prefix(1), 1, v1);  // the complete old set: version 1
            ASSERT_EQ(d->text("MainGame/A.txt"), "A1");
        }
        const int32_t v = 2;
        const auto v2 = publish(
            v, {{"MainGame/A.txt", "A1"}, {"MainGame/B.txt", "B2"}, {"MainGame/C.txt", "C2"}});
        // The list is served under a name made from its hash. For file faults C is chosen, so B
        // may arrive whole and must still not be read while the set is incomplete.
        const std::string path =
            c.where == Where::List ? "/cdn/2/Android/" + version_list_file_name(v2.hash_code) + ".z"
                                   : file_path(v, "MainGame/C.txt");
        ASSERT_FALSE(path.empty());
        // The folder under site mirrors the server path without "/cdn/", so the undamaged bytes
        // can be read from there and put back for the retry.
        const std::string good =
            slurp(fs::path(site.root()) / path.substr(std::string("/cdn/").size()));
        ASSERT_FALSE(good.empty());
        if (c.damage) server.put(path, c.damage(good));
        server.fault(path, c.fault);

        auto d = device();
        d->update_to(prefix(v), v, v2);
        ASSERT_GE(d->steps.size(), 2u);
        // The last step tells where the chain stopped. A list failure is compared by its
        // beginning, because the reason follows it.
        EXPECT_EQ(d->steps.back().rfind(c.where == Where::List ? "list failed" : "update False", 0),
                  0u)
            << testing::PrintToString(d->steps);
        // Version 1 stays active, whichever part of version 2 failed.
        EXPECT_EQ(d->res->internal_resource_version(), 1);
        EXPECT_EQ(d->text("MainGame/B.txt"), "packaged B") << "no part of version 2 is read";
        EXPECT_EQ(d->text("MainGame/C.txt"), "<missing>");
        EXPECT_EQ(d->text("MainGame/A.txt"), "A1");
        expect_consistent();

        server.clear_faults();
        // Put back in every case, including those where a fault was set and the bytes were not
        // touched.
        server.put(path, good);
        d = device();
        d->update_to(prefix(v), v, v2);
        EXPECT_EQ(d->steps.back(), "update True") << testing::PrintToString(d->steps);
        EXPECT_EQ(d->text("MainGame/B.txt"), "B2");
        EXPECT_EQ(d->text("MainGame/C.txt"), "C2");
        expect_consistent();
    }
}

TEST_F(ResourceUpdateTest, AListNamingAFileOutsideTheFolderIsRefusedWhole) {
    VersionList evil;
    evil.internal_resource_version = 9;
    const std::string payload = zlib_compress("owned");
    evil.files = {{"MainGame/A.txt", 5, crc32_of("owned"), static_cast<int64_t>(payload.size()),
                   crc32_of(payload)}};
    // The name is exchanged in the finished text, and the digest is computed after that. Lengths
    // and hashes therefore agree, which leaves the name as the reason for the refusal.
    std::string plain = serialize_version_list(evil);
    const std::string marker = "MainGame/A.txt";
    plain.replace(plain.find(marker), marker.size(), "../../../A.txt");
    const std::string zipped = zlib_compress(plain);
    const auto digest = digest_version_list(plain, zipped);
    server.put("/evil/Android/" + version_list_file_name(digest.hash_code) + ".z", zipped);
    // The file itself is on offer too, so an update that went on would not stop just because it is
    // absent.
    server.put("/evil/Android/../../../A.txt.x.z", payload);

    auto d = device();
    d->update_to(server.url("/evil/Android"), 9, digest);
    ASSERT_EQ(d->steps.size(), 2u);
    EXPECT_NE(d->steps[1].find("refused"), std::string::npos) << d->steps[1];
    // A refused list must not be stored as pending either, or a later start could take it up.
    EXPECT_FALSE(fs::exists(store() / ResourceStore::kPendingList));
    // Counts the whole data folder and not just the store, since the name would lead out of the
    // store.
    EXPECT_EQ(count_files(fs::path(data.root())), 0) << "nothing written anywhere";
    EXPECT_EQ(d->text("MainGame/A.txt"), "packaged A");
}

TEST_F(ResourceUpdateTest, AVersionFileAskingForAHugeListIsRefusedBeforeAnyRequest) {
    auto d = device();
    // One byte above the cap for the plain list, with a small zipped length. No version is
    // published: the update has to fail on the numbers alone, before the server is asked.
    d->update_to(prefix(1), 1, {kMaxVersionListLength + 1, 1, 100, 1});
    ASSERT_EQ(d->steps.size(), 2u);
    EXPECT_EQ(d->steps[1].rfind("list failed", 0), 0u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ResourceUpdateTest, AStoppedUpdateLeavesTheOldSetAndKeepsWhatArrived) {
    const auto v1 = publish(1, {{"MainGame/A.txt", "A1"}, {"MainGame/C.txt", "C1"}});
    // The request for C stays open, which holds the update in the middle for as long as the test
    // needs.
    server.fault(file_path(1, "MainGame/C.txt"), Fault::Hang);
    auto d = device();
    // The chain is written out here because update_to returns only when the chain has ended or its
    // time is up, and this test has to act in between.
    d->res->set_update_prefix_uri(prefix(1));
    bool checked = false;
    d->res->check_version_list(1);
    d->res->update_version_list(v1.length, v1.hash_code, v1.zip_length, v1.zip_hash_code,
                                {[&](auto&, auto&) {
                                     d->res->check_resources([&](int, int, int, int64_t, int64_t) {
                                         checked = true;
                                         d->res->update_resources([&](auto&, bool) {
                                             // Stopping is silent: neither success nor failure may
                                             // be reported afterwards.
                                             ADD_FAILURE() << "a stopped update never reports";
                                         });
                                     });
                                 },
                                 nullptr});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A hanging request shows that the update has reached C; stopping earlier would test less.
    while (server.hanging() == 0 && std::chrono::steady_clock::now() < deadline) {
        d->world.frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(checked);
    ASSERT_EQ(server.hanging(), 1u);
    EXPECT_TRUE(d->res->updating());
    EXPECT_GT(d->res->update_total_zip_length(), 0);
    d->res->stop_update();
    EXPECT_FALSE(d->res->updating());
    // A few more frames give a late report the chance to appear and fail the test.
    for (int i = 0; i < 5; ++i) d->world.frame(1.0 / 60);
    // A has arrived but belongs to a list that is not active, so reads still give the packaged
    // text.
    EXPECT_EQ(d->text("MainGame/A.txt"), "packaged A");
    d.reset();  // joins the aborted transfer
    expect_consistent();
    EXPECT_EQ(count_files(store() / "files"), 1) << "A arrived and is kept for the retry";

    server.clear_faults();
    d = device();
    d->update_to(prefix(1), 1, v1);
    ASSERT_EQ(d->steps.size(), 4u) << testing::PrintToString(d->steps);
    // One file carried over and one to fetch: the new device found the finished A on disk.
    EXPECT_EQ(d->steps[2].rfind("check 1 0 1 ", 0), 0u) << "only C is fetched again";
    EXPECT_EQ(d->text("MainGame/C.txt"), "C1");
}

TEST_F(ResourceUpdateTest, ADamagedDownloadedFileGivesWayToThePackagedOne) {
    const auto v1 = publish(1, {{"MainGame/A.txt", "A of v1"}});
    auto d = device();
    d->update_to(prefix(1), 1, v1);
    ASSERT_EQ(d->text("MainGame/A.txt"), "A of v1");
    // The new text is as long as the old, seven bytes, so the length cannot give the damage away;
    // it takes the hash.
    for (auto& e : fs::recursive_directory_iterator(store() / "files"))
        if (e.is_regular_file()) std::ofstream(e.path(), std::ios::binary) << "A of v9";
    // The same running device notices the damage when it reads, without a restart, and falls back
    // to the packaged file.
    EXPECT_EQ(d->text("MainGame/A.txt"), "packaged A");
    // The next check finds the damage and fetches the file again.
    d->update_to(prefix(1), 1, v1);
    EXPECT_EQ(d->steps.back(), "update True");
    EXPECT_EQ(d->text("MainGame/A.txt"), "A of v1");
}

TEST_F(ResourceUpdateTest, OpeningTheStoreRemovesPartFilesAndFilesNoListNames) {
    const auto v1 = publish(1, {{"MainGame/A.txt", "A1"}});
    // The temporary device is gone at the end of this statement, so the files below are planted in
    // a store nobody has open.
    device()->update_to(prefix(1), 1, v1);
    std::ofstream(store() / "files" / "MainGame" / "A.txt.00000000.part") << "half";
    // Looks like a finished file with its suffix, but the active list does not name it, so it must
    // go as well.
    std::ofstream(store() / "files" / "MainGame" / "stray.txt.12345678") << "stray";
    std::ofstream(store() / "VersionList.json.part") << "half";
    auto d = device();
    EXPECT_EQ(d->text("MainGame/A.txt"), "A1");
    // Only the A of the active list is left.
    EXPECT_EQ(count_files(store() / "files"), 1);
    EXPECT_FALSE(fs::exists(store() / "VersionList.json.part"));

    // A list that cannot be parsed must not block the start: it is set aside under another name
    // and the packaged files are read again.
    std::ofstream(store() / ResourceStore::kActiveList) << "{damaged";
    d = device();
    EXPECT_EQ(d->text("MainGame/A.txt"), "packaged A");
    EXPECT_TRUE(fs::exists(store() / "VersionList.json.damaged"));
}

// ---- cut-offs of the whole process ----

// Runs `body` in a child process and returns its exit status (as waitpid gives it).
// The child makes its own world; it leaves by _exit so nothing of the parent is torn down.
template <class Body>
pid_t fork_child(Body body) {
    // The parent gets the process id, or -1 if no child could be made, and has to call waitpid
    // itself. In the child, what body returns becomes the exit code.
    const pid_t pid = fork();
    if (pid == 0) {
        const int code = body();
        // Runs neither exit handlers nor static destructors, which the child shares as copies with
        // the test process. The locals of body are already destroyed here.
        _exit(code);
    }
    return pid;
}

TEST_F(ResourceUpdateTest, ASigkillInTheMiddleLeavesTheOldSetAndARestartFinishes) {
    const auto v1 = publish(1, {{"MainGame/A.txt", "A1"}, {"MainGame/C.txt", "C1"}});
    // The server stays in the parent, so it outlives the child and can tell when the child's
    // request hangs.
    server.fault(file_path(1, "MainGame/C.txt"), Fault::Hang);
    const pid_t child = fork_child([&] {
        auto d = device();
        d->update_to(prefix(1), 1, v1);
        return 0;
    });
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.hanging() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(server.hanging(), 1u) << "the child is in the middle of C";
    // SIGKILL cannot be caught, so no destructor or cleanup runs in the child; what is on disk
    // stays exactly as it was.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto d = device();  // the restart
    // Version 0 means that no list became active before the kill.
    EXPECT_EQ(d->res->internal_resource_version(), 0);
    EXPECT_EQ(d->text("MainGame/A.txt"), "packaged A") << "the old set, not half of the new";
    // Checked after the restart: the killed child could not remove its own part file, so this
    // relies on the new device having opened the store.
    expect_consistent();
    server.clear_faults();
    d->update_to(prefix(1), 1, v1);
    EXPECT_EQ(d->steps.back(), "update True") << testing::PrintToString(d->steps);
    // A was complete before the kill and is carried over, which leaves one file to fetch.
    EXPECT_EQ(d->steps[2].rfind("check 1 0 1 ", 0), 0u) << "A is reused, C fetched";
    EXPECT_EQ(d->text("MainGame/A.txt"), "A1");
    EXPECT_EQ(d->text("MainGame/C.txt"), "C1");
}

// A full disk is simulated with RLIMIT_FSIZE in a child process (a small tmpfs needs
// root): writing past the limit fails with EFBIG, as a full disk fails with ENOSPC.
TEST_F(ResourceUpdateTest, AFullDiskFailsTheUpdateAndLeavesTheOldSet) {
    std::string big(64 * 1024, '\0');
    uint32_t x = 12345;
    // A fixed sequence of scrambled bytes that hardly compresses, so the zipped file is also far
    // above the limit; zeros would shrink to almost nothing. The top byte is used because the low
    // bits of such a generator repeat quickly.
    for (char& c : big) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const auto v1 = publish(1, {{"MainGame/A.txt", "A1"}});
    device()->update_to(prefix(1), 1, v1);
    const auto v2 = publish(2, {{"MainGame/A.txt", "A1"}, {"MainGame/Big.bin", big}});

    const pid_t child = fork_child([&] {
        // By default this signal ends the process. Ignored, it lets the write return an error,
        // which the update can handle.
        signal(SIGXFSZ, SIG_IGN);
        // The limit of 16 KiB holds for each file. The list and A fit under it and Big.bin with 64
        // KiB does not, so the failure comes during the resource update and not with the list.
        const rlimit limit{16 * 1024, 16 * 1024};
        // Set in the child alone, so the parent can write the full file in the retry below.
        setrlimit(RLIMIT_FSIZE, &limit);
        auto d = device();
        d->update_to(prefix(2), 2, v2);
        const bool failed = d->steps.back() == "update False";
        // Zero only if the update failed and version 1 is still active; the parent sees nothing of
        // the child but this code.
        return failed && d->res->internal_resource_version() == 1 ? 0 : 1;
    });
    int status = 0;
    waitpid(child, &status, 0);
    // Tells a child that returned from one that was ended by a signal, for which the exit code
    // would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the update failed and version 1 stayed active";
    expect_consistent();
    auto d = device();
    EXPECT_EQ(d->text("MainGame/A.txt"), "A1");
    // The same update without the limit completes, so the failed attempt left nothing behind that
    // blocks it.
    d->update_to(prefix(2), 2, v2);
    EXPECT_EQ(d->steps.back(), "update True");
    EXPECT_EQ(d->text("MainGame/Big.bin"), big);
}

}  // namespace
