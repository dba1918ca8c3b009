/*
 * Plays short generated WAV files through SoundComponent on a headless device and checks which
 * serial ids play, fail or get replaced. A play request returns its serial id at once; a clip that
 * isn't cached loads during later frames, and the outcome arrives as a success or failure event
 * that the fixture collects. Time passes only through world.frame(), so fades and clip ends are
 * counted in frames of 1/60 s. Sound groups take their channels out of the device's fixed supply,
 * which is why several tests compare the free channel count before and after.
 */
#include "framework/sound/sound_component.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_hookup.h"
#include "engine/audio/headless_audio.h"
#include "engine/core/node.h"
#include "engine/core/scenes.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine_audio/test_wav.h"
#include "framework/core/event.h"
#include "framework/runtime/resource_component.h"

namespace {

namespace fs = std::filesystem;
using fw::PlaySoundErrorCode;
using fw::PlaySoundParams;
using fw::SoundComponent;

// A framework root with the resource manager, the event pool and the sound manager over a
// headless device, reading assets from a temporary folder.
class SoundFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name keeps the folders of different tests apart, so they don't remove each
        // other's files.
        root = fs::temp_directory_path() /
               ("pp_sound_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "Audio");
        // The lengths matter: 0.1 s is over within a few frames, while 2 s outlasts the frames a
        // test runs before it checks a sound that doesn't loop.
        write("Audio/click.wav", test_wav::pcm16(0.1));
        write("Audio/long.wav", test_wav::pcm16(2.0));
        // The file exists and begins like a WAV, so loading gets past the lookup and fails on the
        // contents.
        write("Audio/broken.wav", "RIFF....WAVEjunk");

        auto& node = world.create_node("Framework");
        node.add_component<fw::ResourceComponent>().set_root(root.string());
        events = &node.add_component<fw::EventComponent>();
        sound = &node.add_component<SoundComponent>();
        events->subscribe(fw::PlaySoundSuccessEventArgs::EventId,
                          [this](fw::EventSender, const fw::GameEventArgs& a) {
                              auto& e = static_cast<const fw::PlaySoundSuccessEventArgs&>(a);
                              successes.push_back(e.serial_id);
                              // Sounds played without a string as user data add no tag, so `tags`
                              // can be shorter than `successes`.
                              if (auto* tag = std::any_cast<std::string>(&e.user_data))
                                  tags.push_back(*tag);
                          });
        events->subscribe(fw::PlaySoundFailureEventArgs::EventId,
                          [this](fw::EventSender, const fw::GameEventArgs& a) {
                              auto& e = static_cast<const fw::PlaySoundFailureEventArgs&>(a);
                              failures.emplace_back(e.serial_id, e.error_code);
                          });
    }
    void TearDown() override {
        // The components go first, while the folder they read from still exists.
        world.destroy_all();
        fs::remove_all(root);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    // Two frames are enough here for a requested clip to load and start.
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    fw::SoundGroup& group(const std::string& name, int agents, bool avoid_same = false) {
        EXPECT_TRUE(sound->add_sound_group({name, agents, avoid_same}));
        return *sound->get_sound_group(name);
    }
    // The channel a serial id plays on (-1 when none).
    int channel_of(int serial) {
        // Channel numbers begin at 0, so "not found" has to be a negative value and the test is >=
        // 0, not > 0.
        for (auto* g : sound->get_all_sound_groups())
            if (int ch = g->channel_of(serial); ch >= 0) return ch;
        return -1;
    }

    fs::path root;
    engine::HeadlessAudioDevice device{16};  // outlives the world's nodes
    engine::World world;
    // Declared after the device and the world because it refers to both; members are destroyed in
    // reverse order, so it goes first.
    engine::AudioHookup hookup{world, device};
    fw::EventComponent* events = nullptr;
    SoundComponent* sound = nullptr;
    std::vector<int> successes;
    std::vector<std::string> tags;
    // Serial id and reason, in the order the events arrived.
    std::vector<std::pair<int, PlaySoundErrorCode>> failures;
};

TEST_F(SoundFixture, SerialIdComesAtOnceAndTheSoundStartsWhenLoaded) {
    group("Sound", 2);
    const int a = sound->play_sound("Assets/Audio/click.wav", "Sound", 0, {}, std::string("A"));
    const int b = sound->play_sound("Assets/Audio/long.wav", "Sound");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(sound->is_loading_sound(a));
    // Both requests are pending, listed in the order they were made, and nothing plays until a
    // frame has run.
    EXPECT_EQ(sound->get_all_loading_sound_serial_ids(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(sound->is_playing_sound(a));
    frames();
    EXPECT_FALSE(sound->is_loading_sound(a));
    EXPECT_TRUE(sound->is_playing_sound(a));
    EXPECT_TRUE(sound->is_playing_sound(b));
    EXPECT_EQ(successes, (std::vector<int>{1, 2}));
    // Only the first request carried a tag, although both succeeded.
    EXPECT_EQ(tags, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(failures.empty());

    // A clip played before starts at once; the 0.1 s click has ended by now.
    frames(10);
    // Ten more frames add about 0.167 s, which is longer than the 0.1 s clip.
    EXPECT_FALSE(sound->is_playing_sound(a));
    const int c = sound->play_sound("Assets/Audio/click.wav", "Sound");
    EXPECT_FALSE(sound->is_loading_sound(c));
    EXPECT_TRUE(sound->is_playing_sound(c));
    // Three plays used two different files, so the repeated click came from the cache.
    EXPECT_EQ(sound->cached_clip_count(), 2u);
}

TEST_F(SoundFixture, FailuresAreReportedWithTheirReason) {
    group("Sound", 1);
    // A group without agents does exist, so playing in it must give a different reason than an
    // unknown group name.
    group("Vibrate", 0);
    const std::pair<std::pair<const char*, const char*>, PlaySoundErrorCode> cases[] = {
        {{"Assets/Audio/click.wav", "Nope"}, PlaySoundErrorCode::SoundGroupNotExist},
        {{"Assets/Audio/click.wav", "Vibrate"}, PlaySoundErrorCode::SoundGroupHasNoAgent},
        {{"Assets/Audio/missing.wav", "Sound"}, PlaySoundErrorCode::LoadAssetFailure},
        {{"Assets/Audio/broken.wav", "Sound"}, PlaySoundErrorCode::LoadAssetFailure},
        {{"Assets/../../etc/passwd", "Sound"}, PlaySoundErrorCode::LoadAssetFailure},
    };
    // Failed requests get a serial id too. The expected list is built from the returned ids, so
    // the events must also arrive in request order, whether the group or the file was at fault.
    std::vector<std::pair<int, PlaySoundErrorCode>> want;
    for (const auto& [req, code] : cases)
        want.emplace_back(sound->play_sound(req.first, req.second), code);
    frames();
    EXPECT_EQ(failures, want);
    EXPECT_TRUE(successes.empty());
    // "Sound" holds one of the 16 channels and "Vibrate" none. The failed requests must not hold
    // any more.
    EXPECT_EQ(device.free_channel_count(), 15);
}

TEST_F(SoundFixture, AFullGroupReplacesTheLowestPriorityThenTheOldest) {
    struct Case {
        const char* what;
        bool avoid_same;
        std::vector<int> priorities;  // played in order as serials 1, 2, 3
        // Listed by agent, not by age: {3, 2} means that the third sound took over the agent of
        // the first.
        std::vector<int> playing;     // serials playing afterwards
        bool third_fails;
    };
    // The groups have two agents, so the third sound forces a choice. With priorities {1, 0, 2}
    // the second is lowest and gives way, leaving {1, 3}. With {0, 1, 1} the first gives way for
    // its priority, leaving {3, 2}. With {1, 1, 0} the newcomer ranks below both and is turned
    // away.
    const Case cases[] = {
        {"same priority replaces the oldest", false, {0, 0, 0}, {3, 2}, false},
        {"same priority is kept when avoided", true, {0, 0, 0}, {1, 2}, true},
        {"higher replaces the lowest", true, {1, 0, 2}, {1, 3}, false},
        {"lower is ignored", false, {1, 1, 0}, {1, 2}, true},
        {"lowest before oldest", false, {0, 1, 1}, {3, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound->stop_all_loaded_sounds();
        const std::string name = c.what;
        // Each case adds a group under its own name, and earlier groups keep their channels: five
        // cases with two agents take 10 of the 16.
        group(name, 2, c.avoid_same);
        std::vector<int> ids;
        for (int p : c.priorities) {
            ids.push_back(sound->play_sound("Assets/Audio/long.wav", name, p));
            // A frame between the plays lets the first load finish and the sounds enter the group
            // one after another, which settles which is the oldest.
            frames(1);
        }
        std::vector<int> want;
        // The table counts sounds from 1 within its case, while real serial ids keep rising across
        // cases, so the numbers are translated through `ids`.
        for (int s : c.playing) want.push_back(ids[s - 1]);
        EXPECT_EQ(sound->get_sound_group(name)->playing_serial_ids(), want);
        const std::pair<int, PlaySoundErrorCode> ignored{
            ids[2], PlaySoundErrorCode::IgnoredDueToLowPriority};
        // `failures` gathers over all cases. Comparing the last entry with this case's own third
        // id keeps an earlier failure from being mistaken for a new one.
        EXPECT_EQ(!failures.empty() && failures.back() == ignored, c.third_fails);
    }
}

TEST_F(SoundFixture, MuteAndVolumeApplyPerGroup) {
    auto& effects = group("Sound", 2);
    auto& music = group("Music", 1);
    PlaySoundParams half;
    half.volume_in_sound_group = 0.5f;
    half.loop = true;
    const int e = sound->play_sound("Assets/Audio/long.wav", "Sound", 0, half);
    const int m = sound->play_sound("Assets/Audio/long.wav", "Music", 0, half);
    frames();
    // Channels can be looked up only after the frames, once the clips have loaded and the sounds
    // have started.
    const int ech = channel_of(e), mch = channel_of(m);
    ASSERT_GE(ech, 0);
    ASSERT_GE(mch, 0);

    effects.set_mute(true);
    EXPECT_FLOAT_EQ(device.channel(ech).volume, 0);
    // Muting one group leaves the other at its own level, the 0.5 given in the play parameters.
    EXPECT_FLOAT_EQ(device.channel(mch).volume, 0.5f);
    EXPECT_TRUE(sound->is_playing_sound(e));  // muted sounds go on silently

    // A sound started in a muted group is silent too; unmuting restores the gain.
    const int e2 = sound->play_sound("Assets/Audio/long.wav", "Sound");
    // The clip is cached by now, so the sound starts inside the call and already has a channel
    // without another frame.
    EXPECT_FLOAT_EQ(device.channel(channel_of(e2)).volume, 0);
    effects.set_mute(false);
    EXPECT_FLOAT_EQ(device.channel(ech).volume, 0.5f);

    // Group volume is limited to 0..1, and NaN becomes 0. The channel gets the product with the
    // sound's own 0.5: setting 0.4 gives 0.2, and setting 2 is cut to 1 and gives 0.5.
    const std::pair<float, float> volumes[] = {{0.4f, 0.4f}, {2, 1}, {-1, 0}, {NAN, 0}};
    for (auto [in, out] : volumes) {
        music.set_volume(in);
        EXPECT_FLOAT_EQ(music.volume(), out) << in;
        EXPECT_FLOAT_EQ(device.channel(mch).volume, out * 0.5f) << in;
    }
    EXPECT_FALSE(sound->add_sound_group({"Music", 3}));  // names are unique
}

TEST_F(SoundFixture, StopFadesOutAndCancelsLoads) {
    group("Sound", 2);
    PlaySoundParams loop;
    // Looping rules out that the clip simply ends by itself, so only the stop can silence the
    // channel.
    loop.loop = true;
    const int a = sound->play_sound("Assets/Audio/long.wav", "Sound", 0, loop);
    frames();
    // Kept before the stop, because afterwards the serial id no longer counts as playing while the
    // channel is still fading.
    const int ch = channel_of(a);
    EXPECT_TRUE(sound->stop_sound(a, 0.5f));
    EXPECT_FALSE(sound->is_playing_sound(a));
    EXPECT_TRUE(device.is_playing(ch));  // fading out
    EXPECT_FALSE(sound->stop_sound(a));  // already stopped
    // The 0.5 s fade takes 30 frames; 40 frames, about 0.67 s, leave some margin.
    for (int i = 0; i < 40; ++i) world.frame(1.0 / 60);
    EXPECT_FALSE(device.is_playing(ch));

    // Stopped while loading: it never starts and reports nothing.
    const int b = sound->play_sound("Assets/Audio/click.wav", "Sound");
    EXPECT_TRUE(sound->stop_sound(b));
    frames();
    EXPECT_FALSE(sound->is_playing_sound(b));
    // Only the first sound ever reported success; the cancelled load added nothing.
    EXPECT_EQ(successes, (std::vector<int>{a}));
    // An id that was never handed out is refused instead of causing an error.
    EXPECT_FALSE(sound->stop_sound(12345));
}

TEST_F(SoundFixture, StopAllStopsPlayingAndLoadingSounds) {
    group("Sound", 3);
    group("Music", 1);
    PlaySoundParams loop;
    loop.loop = true;
    sound->play_sound("Assets/Audio/long.wav", "Sound", 0, loop);
    sound->play_sound("Assets/Audio/long.wav", "Music", 0, loop);
    frames();
    // Only long.wav has been cached so far, so the click really is in the loading state when the
    // stops are called.
    const int loading = sound->play_sound("Assets/Audio/click.wav", "Sound");
    // The two calls cover separate states: the first cancels pending loads, the second stops
    // sounds that have already started.
    sound->stop_all_loading_sounds();
    sound->stop_all_loaded_sounds();
    EXPECT_FALSE(sound->is_loading_sound(loading));
    frames();
    for (int ch = 0; ch < device.channel_count(); ++ch) EXPECT_FALSE(device.is_playing(ch));
    // The two looping sounds had started before the stop; the cancelled click must not add a third
    // success.
    EXPECT_EQ(successes.size(), 2u);
}

TEST_F(SoundFixture, DestroyingTheManagerGivesChannelsBackAndIgnoresLateLoads) {
    group("Sound", 4);
    // Adding the group takes its four channels from the 16 at once, before any sound is played.
    EXPECT_EQ(device.free_channel_count(), 12);
    sound->play_sound("Assets/Audio/click.wav", "Sound");
    EXPECT_EQ(world.service<SoundComponent>(), sound);
    // The click is still loading at this point, so its load can only complete after the manager is
    // gone.
    sound->destroy();
    EXPECT_EQ(world.service<SoundComponent>(), nullptr);
    // All 16 are free directly after destroy(), without a frame in between.
    EXPECT_EQ(device.free_channel_count(), 16);
    frames();
    EXPECT_TRUE(successes.empty());
}

TEST(SoundScene, GroupsComeFromTheTemplate) {
    engine::HeadlessAudioDevice device(8);  // outlives the world's nodes, as in the app
    engine::World world;
    engine::AudioHookup hookup(world, device);
    // The template names its component as text, so the type has to be registered before a template
    // can be built.
    fw::register_sound_components(world.registry());
    auto* node = engine::instantiate_template(world, R"({"name": "Framework", "components": [
        {"type": "SoundComponent", "groups": [
            {"name": "Sound", "agents": 4},
            {"name": "Music", "agents": 1, "volume": 0.5, "mute": true},
            {"name": "Vibrate", "agents": 0, "avoid_being_replaced_by_same_priority": true}]}]})",
                                              "launch.json", nullptr);
    ASSERT_TRUE(node);
    auto* sound = node->get_component<SoundComponent>();
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sound_group_count(), 3u);
    EXPECT_EQ(sound->get_sound_group("Sound")->agent_count(), 4);
    EXPECT_TRUE(sound->get_sound_group("Music")->mute());
    EXPECT_FLOAT_EQ(sound->get_sound_group("Music")->volume(), 0.5f);
    EXPECT_TRUE(sound->get_sound_group("Vibrate")->avoid_being_replaced_by_same_priority);
    // Of 8 channels, 4 go to "Sound", 1 to "Music" and 0 to "Vibrate", which leaves 3.
    EXPECT_EQ(device.free_channel_count(), 3);

    // Each entry pairs a faulty "groups" value with a fragment the error message must contain: an
    // unknown key, a missing name, a repeated name, a negative count, a count of the wrong type,
    // and an object in place of the array.
    const std::pair<const char*, const char*> bad[] = {
        {R"([{"name": "A", "agents": 1, "loud": true}])", "unknown sound group key 'loud'"},
        {R"([{"agents": 1}])", "needs a name"},
        {R"([{"name": "A"}, {"name": "A"}])", "taken"},
        {R"([{"name": "A", "agents": -2}])", "agents must be"},
        {R"([{"name": "A", "agents": "four"}])", "agents"},
        {R"({"name": "A"})", "expected an array"},
    };
    for (const auto& [groups, want] : bad) {
        std::string error;
        const std::string text =
            std::string(R"({"components": [{"type": "SoundComponent", "groups": )") + groups +
            "}]}";
        EXPECT_FALSE(engine::instantiate_template(world, text, "bad.json", nullptr, &error))
            << groups;
        // Only a part of the message is matched, so its remaining wording may change freely.
        EXPECT_NE(error.find(want), std::string::npos) << error;
    }
    EXPECT_EQ(device.free_channel_count(), 3);  // failed templates keep no channels
}

}  // namespace
