// Resource manager: paths confined to the root, loads that complete on a later update,
// failures, the template cache and the world's asset source.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "framework/runtime/resource_component.h"
#include "framework_runtime/temp_assets.h"

using namespace fw;

namespace {

// Both vectors grow together, so entry i of one belongs to the same finished load as entry i of
// the other.
struct Outcome {
    std::vector<std::string> log;  // "ok:NAME:TEXT" or "fail:NAME:STATUS"
    std::vector<UserData> user_data;
};

// The callbacks hold a reference to out, which must therefore outlive the loads it is given to.
// The duration and the error message are dropped; a failure is recorded by its status name.
LoadAssetCallbacks record(Outcome& out) {
    return {[&out](const LoadedAsset& a, float, const UserData& ud) {
                out.log.push_back("ok:" + a.name + ":" + a.text());
                out.user_data.push_back(ud);
            },
            [&out](const std::string& name, LoadResourceStatus s, const std::string&,
                   const UserData& ud) {
                out.log.push_back("fail:" + name + ":" + load_resource_status_name(s));
                out.user_data.push_back(ud);
            }};
}

// The files are declared before the world, so the world is destroyed first and its resource
// manager does not outlive the folder it reads from.
struct ResourceFixture : ::testing::Test {
    fwtest::TempAssets files;
    engine::World world;
    ResourceComponent* res = nullptr;
    void SetUp() override {
        engine::Node& root = world.create_node("Framework");
        world.begin_batch();
        // The world's node owns the component; res is a plain pointer that is valid as long as
        // that node lives.
        res = &root.add_component<ResourceComponent>();
        res->set_mode(ResourceMode::Package);
        res->set_root(files.root());
        world.end_batch();
    }
};

}  // namespace

TEST(ResolveAssetPath, StaysInsideTheRoot) {
    const std::string r = "/data/assets";
    struct Case {
        // A std::string and not a C string, because the last case holds a NUL byte. Its explicit
        // length of 31 keeps what follows the NUL; without it the name would end as the harmless
        // "MainGame/a".
        std::string name;
        // An empty result means refused. "Assets/MainGame/../MainGame/A.txt" steps back only to
        // the root and is accepted; "Assets/MainGame/../../secret.txt" goes one step above it and
        // is not. "Assets/" and "Assets/." name the root itself, which is no file.
        std::string expected;
    } cases[] = {
        {"Assets/MainGame/DataTable/CarTable.txt", r + "/MainGame/DataTable/CarTable.txt"},
        {"MainGame/Config/GameConfig.txt", r + "/MainGame/Config/GameConfig.txt"},
        {"Assets/MainGame/./A.txt", r + "/MainGame/A.txt"},
        {"Assets/MainGame/../MainGame/A.txt", r + "/MainGame/A.txt"},
        {"Assets/../secret.txt", ""},
        {"Assets/MainGame/../../secret.txt", ""},
        {"MainGame/../../../etc/passwd", ""},
        {"/etc/passwd", ""},
        {"Assets//etc/passwd", ""},
        {"Assets/", ""},
        {"Assets/.", ""},
        {"", ""},
        {std::string("MainGame/a\0/../../../etc/passwd", 31), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_asset_path(r, c.name), c.expected) << c.name;
    // Without a root nothing resolves; joining the name to an empty root would otherwise give a
    // path from the top of the file system.
    EXPECT_EQ(resolve_asset_path("", "Assets/MainGame/A.txt"), "");
}

TEST_F(ResourceFixture, LoadsCompleteOnALaterUpdateWithTheirUserData) {
    files.write("MainGame/Config/GameConfig.txt", "config text");
    // The length is given because the first byte is zero, and a plain literal would make an empty
    // string.
    files.write("MainGame/Bin/blob.bytes", std::string("\x00\x01\x02", 3));
    Outcome out;
    res->load_text("Assets/MainGame/Config/GameConfig.txt", record(out), 7);
    res->load_bytes("Assets/MainGame/Bin/blob.bytes", record(out), std::string("mine"));
    // The missing file is queued like the others; its failure too is reported on the update and
    // not from this call.
    res->load_text("Assets/MainGame/Config/Missing.txt", record(out), 9);
    EXPECT_TRUE(out.log.empty()) << "nothing completes inside the call";
    EXPECT_EQ(res->loading_count(), 3u);

    world.frame(1.0 / 60);
    // One frame completes all three loads, in the order they were asked for. The assertion stops
    // the test here if the indexes below would be out of range.
    ASSERT_EQ(out.log.size(), 3u);
    EXPECT_EQ(out.log[0], "ok:Assets/MainGame/Config/GameConfig.txt:config text");
    EXPECT_EQ(out.log[1], "ok:Assets/MainGame/Bin/blob.bytes:" + std::string("\x00\x01\x02", 3));
    EXPECT_EQ(out.log[2], "fail:Assets/MainGame/Config/Missing.txt:NotExist");
    // any_cast throws unless the stored type matches exactly, so these lines check the type as
    // well as the value. The failed load hands back its user data too.
    EXPECT_EQ(std::any_cast<int>(out.user_data[0]), 7);
    EXPECT_EQ(std::any_cast<std::string>(out.user_data[1]), "mine");
    EXPECT_EQ(std::any_cast<int>(out.user_data[2]), 9);
    EXPECT_EQ(res->loading_count(), 0u);
}

TEST_F(ResourceFixture, ALoadStartedInACallbackWaitsForTheNextUpdate) {
    files.write("MainGame/a.txt", "A");
    files.write("MainGame/b.txt", "B");
    Outcome out;
    LoadAssetCallbacks chain = record(out);
    // Only the success callback is replaced, so a failure of a.txt would still land in the log.
    chain.success = [&](const LoadedAsset& a, float, const UserData&) {
        out.log.push_back("ok:" + a.name);
        // This load is added while the manager is delivering results. It must not join the pass
        // that is running, or a chain of such loads could keep one update going without end.
        res->load_text("Assets/MainGame/b.txt", record(out));
    };
    res->load_text("Assets/MainGame/a.txt", chain);
    world.frame(1.0 / 60);
    EXPECT_EQ(out.log, std::vector<std::string>{"ok:Assets/MainGame/a.txt"});
    world.frame(1.0 / 60);
    EXPECT_EQ(out.log.back(), "ok:Assets/MainGame/b.txt:B");
}

TEST_F(ResourceFixture, NamesClimbingOutOfTheRootAreRefusedEverywhere) {
    // A real file just outside the root must stay unreachable.
    const std::filesystem::path outside =
        std::filesystem::path(files.root()).parent_path() /
        (std::filesystem::path(files.root()).filename().string() + "_secret.txt");
    { std::ofstream(outside) << "secret"; }
    const std::string name = "Assets/../" + outside.filename().string();
    EXPECT_FALSE(res->exists(name));
    EXPECT_FALSE(res->read(name).has_value());
    Outcome out;
    res->load_text(name, record(out));
    world.frame(1.0 / 60);
    // The load reports the same status as for a missing file.
    EXPECT_EQ(out.log, std::vector<std::string>{"fail:" + name + ":NotExist"});
    // Removed by hand, since it lies outside the folder that the fixture manages.
    std::filesystem::remove(outside);
}

TEST_F(ResourceFixture, TemplatesAreParsedOnceAndReadyToInstantiate) {
    files.write("MainGame/Templates/Entity/Box.json", R"({"name": "Box", "position": [1, 2, 3]})");
    files.write("MainGame/Templates/Entity/Bad.json", "{ not json");
    TemplatePtr first, second;
    Outcome out;
    LoadAssetCallbacks keep = record(out);
    // The first template delivered goes into first and a later one into second. Successes are no
    // longer logged, so the log holds failures alone.
    keep.success = [&](const LoadedAsset& a, float, const UserData&) {
        (first ? second : first) = a.template_asset;
    };
    res->load_template("Assets/MainGame/Templates/Entity/Box.json", keep);
    res->load_template("Assets/MainGame/Templates/Entity/Bad.json", keep);
    world.frame(1.0 / 60);
    ASSERT_TRUE(first);
    EXPECT_EQ(out.log, std::vector<std::string>{
                           "fail:Assets/MainGame/Templates/Entity/Bad.json:AssetError"});

    // The second load comes from the cache: the file is gone, the parsed form is shared.
    std::filesystem::remove(files.root() + "/MainGame/Templates/Entity/Box.json");
    res->load_template("Assets/MainGame/Templates/Entity/Box.json", keep);
    world.frame(1.0 / 60);
    // Compares the pointers, not the contents: both loads must hand out the same parsed template.
    EXPECT_EQ(first, second);
    // Box is the one entry; the template that failed to parse takes no place in the cache.
    EXPECT_EQ(res->cached_template_count(), 1u);

    // The template can still be instantiated although its file has been removed.
    engine::Node* n = first->instantiate(world, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->name(), "Box");
    EXPECT_EQ(n->local_position(), engine::Vec3(1, 2, 3));
}

// The cache keeps the kKeptRecentTemplates templates asked for last, and any other that
// something still holds; one more unheld template lets go of the one asked for longest ago,
// which is then read from its file again.
TEST_F(ResourceFixture, TemplateCacheKeepsTheRecentOnesAndTheHeldOnes) {
    constexpr size_t kept = ResourceComponent::kKeptRecentTemplates;
    auto write = [&](size_t i, const std::string& text) {
        files.write("MainGame/Templates/Entity/T" + std::to_string(i) + ".json",
                    R"({"name": ")" + text + R"("})");
    };
    // The template is released when this returns, so asking for a name through it refreshes the
    // template's place in the cache without holding it.
    auto named = [&](size_t i) {
        const TemplatePtr t =
            res->read_template("Assets/MainGame/Templates/Entity/T" + std::to_string(i) + ".json");
        return t ? t->json.at("name").get<std::string>() : "(none)";
    };
    for (size_t i = 0; i <= kept + 1; ++i) write(i, "T" + std::to_string(i));
    // T0 stays held to the end of the test, which is what keeps it in the cache once newer
    // templates push it out of the recent ones.
    const TemplatePtr held = res->read_template("Assets/MainGame/Templates/Entity/T0.json");
    ASSERT_TRUE(held);
    // Reads exactly as many templates as the cache keeps, T1 being the oldest of them. T0 comes on
    // top because it is held, hence kept + 1 entries.
    for (size_t i = 1; i <= kept; ++i) EXPECT_EQ(named(i), "T" + std::to_string(i));
    EXPECT_EQ(res->cached_template_count(), kept + 1) << "the held one and the recent ones";

    // Changed files show only in templates read again.
    for (size_t i = 0; i <= kept; ++i) write(i, "new");
    // The old text proves that no file was read. Asking also makes T1 the newest, which leaves T2
    // as the oldest of the recent ones.
    EXPECT_EQ(named(1), "T1") << "the oldest of the recent ones, asked for again";
    EXPECT_EQ(named(kept + 1), "T" + std::to_string(kept + 1)) << "one more: T2 goes";
    EXPECT_EQ(res->cached_template_count(), kept + 1);
    EXPECT_EQ(named(3), "T3") << "just inside the bound: still cached";
    // Reading T2 again takes a place among the recent ones, and T4 is now the oldest and goes.
    EXPECT_EQ(named(2), "new") << "just outside: read and parsed again";
    EXPECT_EQ(named(0), "T0") << "held elsewhere: cached however old";

    res->clear_template_cache();
    EXPECT_EQ(named(1), "new");
    std::filesystem::remove(files.root() + "/MainGame/Templates/Entity/T4.json");
    // Starts at a status other than the expected one, so the check below proves that the call has
    // set it.
    LoadResourceStatus status = LoadResourceStatus::AssetError;
    std::string error;
    EXPECT_FALSE(res->read_template("Assets/MainGame/Templates/Entity/T4.json", &status, &error));
    EXPECT_EQ(status, LoadResourceStatus::NotExist);
    EXPECT_EQ(error, "the asset does not exist");
}

TEST_F(ResourceFixture, ReadsKeepAFileUntilItIsReplacedOrRemoved) {
    const std::string name = "Assets/MainGame/Config/A.txt";
    const std::string path = files.write("MainGame/Config/A.txt", "one");
    const std::optional<engine::AssetStamp> first = res->stamp(name);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, path);
    EXPECT_EQ(res->read(name), "one");
    EXPECT_EQ(res->read(name), "one");
    // The second read is answered from memory; the counter still shows one read from the disk.
    EXPECT_EQ(res->file_cache().disk_reads(), 1u);

    // The new text is as long as the old one, three bytes, so the size alone cannot reveal the
    // change. Renaming puts a different file under the same name, and the stamp must tell the two
    // apart.
    files.write("MainGame/Config/A.tmp", "two");
    std::filesystem::rename(files.root() + "/MainGame/Config/A.tmp", path);
    EXPECT_NE(res->stamp(name), first);
    EXPECT_EQ(res->read(name), "two");
    EXPECT_EQ(res->file_cache().disk_reads(), 2u);

    std::filesystem::remove(path);
    // A removed file has no stamp, and the text kept from the earlier read must not be served in
    // its place.
    EXPECT_EQ(res->stamp(name), std::nullopt);
    EXPECT_EQ(res->read(name), std::nullopt);
    Outcome out;
    res->load_text(name, record(out));
    world.frame(1.0 / 60);
    EXPECT_EQ(out.log, std::vector<std::string>{"fail:" + name + ":NotExist"});
}

TEST_F(ResourceFixture, InitResourcesCompletesOnTheNextUpdate) {
    int done = 0;
    res->init_resources([&] { ++done; });
    EXPECT_EQ(done, 0);
    world.frame(1.0 / 60);
    EXPECT_EQ(done, 1);
    // A second frame shows that the callback is used up after its first call.
    world.frame(1.0 / 60);
    EXPECT_EQ(done, 1);
}

TEST(ResourceAssetSource, InstallsItselfAndTakesOverTheAppsFolder) {
    fwtest::TempAssets files;
    files.write("MainGame/Templates/Entity/Wheel.json", R"({"name": "Wheel"})");
    files.write("MainGame/Templates/Entity/Car.json",
                R"({"name": "Car", "children": [
                     {"template": "Assets/MainGame/Templates/Entity/Wheel.json"}]})");
    // Declared before the world, which keeps a pointer to it, so it is destroyed after the world.
    engine::FileAssetSource app_files(files.root());
    engine::World world;
    world.set_assets(&app_files);
    engine::Node& fw_root = world.create_node("Framework");
    // Adding the component is enough to install it as asset source and service. No root is set
    // here: it takes the folder from the source that was installed before.
    auto& res = fw_root.add_component<ResourceComponent>();
    res.set_mode(ResourceMode::Package);

    EXPECT_EQ(world.assets(), &res);
    EXPECT_EQ(world.service<ResourceComponent>(), &res);
    EXPECT_EQ(res.root(), files.root());
    // Templates that include others read through the resource manager.
    engine::Node* car = engine::instantiate_template_asset(
        world, "Assets/MainGame/Templates/Entity/Car.json", nullptr);
    ASSERT_NE(car, nullptr);
    EXPECT_NE(car->find("Wheel"), nullptr);

    // Destroying the node must give the world its earlier source back; a pointer to the destroyed
    // component would dangle.
    fw_root.destroy();
    EXPECT_EQ(world.assets(), &app_files);
    EXPECT_EQ(world.service<ResourceComponent>(), nullptr);
}

TEST(ResourceAssetSource, PackageModeWithoutAFolderFailsLoadsAsNotReady) {
    engine::World world;
    auto& res = world.create_node("Framework").add_component<ResourceComponent>();
    res.set_mode(ResourceMode::Package);
    // Neither a root nor an earlier asset source exists here. The load is still accepted and fails
    // on the next update with NotReady, which callers can tell apart from a file that does not
    // exist.
    Outcome out;
    res.load_text("Assets/MainGame/a.txt", record(out));
    world.frame(1.0 / 60);
    EXPECT_EQ(out.log, std::vector<std::string>{"fail:Assets/MainGame/a.txt:NotReady"});
}
