// Settings, sound and localization helpers over the real framework components: mute and
// volume per group, the language rules, start-up application, effects, vibration, texts.
#include <gtest/gtest.h>

#include "engine/audio/audio_hookup.h"
#include "engine/audio/headless_audio.h"
#include "game/core/const.h"
#include "game/core/data_node_extension.h"
#include "game/core/json_localization_helper.h"
#include "game/core/localization_extension.h"
#include "game/core/setting_extension.h"
#include "game/core/sound_extension.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/tween.h"
#include "test_support.h"

using namespace game;
using Const::SoundGroup;

namespace {

// Drops both arguments, so a test can tell whether and how often a vibration was asked for, but
// not with which values.
struct CountingVibrator : engine::Vibrator {
    int count = 0;
    void vibrate(float, float) override { ++count; }
};

// The framework root of the launch scene with the three sound groups over a headless
// device and a started GF, a main camera, tweens and a vibrator.
class Helpers : public ::testing::Test {
  protected:
    void SetUp() override { Build({"Sound", "Music", "Vibrate"}); }
    // Destroys the nodes while the tween manager, the audio hookup and the device are still alive,
    // instead of leaving it to the members' destructors.
    void TearDown() override { world.destroy_all(); }

    // The common set-up, taking the group names so that a fixture can leave one out. A failed
    // ASSERT returns from here early, with the later pointers still null; gtest then skips the
    // test body, because the fatal failure happened during SetUp.
    void Build(std::vector<std::string> groups) {
        // Both services are members of the fixture, so the world only borrows them and must not
        // outlive them.
        world.set_service<engine::Vibrator>(&vibrator);
        world.set_service<tween::TweenManager>(&tweens);
        auto& node = world.create_node("Framework");
        // The macro has to be a string literal, since it is joined with the path at compile time.
        // The sound and dictionary tests read the shipped files under this root.
        node.add_component<fw::ResourceComponent>().set_root(PP_SOURCE_DIR "/assets");
        events = &node.add_component<fw::EventComponent>();
        base = &node.add_component<fw::BaseComponent>();
        setting = &node.add_component<fw::SettingComponent>();
        localization = &node.add_component<fw::LocalizationComponent>();
        data_node = &node.add_component<fw::DataNodeComponent>();
        sound = &node.add_component<fw::SoundComponent>();
        for (auto& g : groups) ASSERT_TRUE(sound->add_sound_group({g, 2}));
        // Comes after the last component is added. The helpers are handed one component but act on
        // others too: SetMediaMute takes the settings and also mutes the sound group.
        game_test::StartGF(world, node);
        auto& cam = world.create_node("Main Camera");
        // The height of 5 matters to the vibration test, which tells a camera put back where it
        // was from one set to a fixed place.
        cam.set_position({0, 5, -10});
        camera = &cam.add_component<engine::Camera>();
        camera->is_main = true;
    }
    // Steps of a sixtieth of a second: 20 frames are about 0.33 s and 600 are ten seconds.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    // The lookup result is dereferenced unchecked, so ask only for a group that Build added.
    fw::SoundGroup& Group(SoundGroup g) { return *sound->get_sound_group(Const::Name(g)); }

    engine::HeadlessAudioDevice device{16};  // outlives the world's nodes
    CountingVibrator vibrator;
    // The order of these members matters. The hookup and the tweens are constructed from the
    // world, so they must follow it; destruction runs backwards, so they go first, then the world,
    // then the vibrator and the device.
    engine::World world;
    engine::AudioHookup hookup{world, device};
    tween::TweenManager tweens{world};
    // Filled by Build and owned by the world's nodes: null before Build, not to be used after
    // TearDown.
    fw::EventComponent* events = nullptr;
    fw::BaseComponent* base = nullptr;
    fw::SettingComponent* setting = nullptr;
    fw::LocalizationComponent* localization = nullptr;
    fw::DataNodeComponent* data_node = nullptr;
    fw::SoundComponent* sound = nullptr;
    engine::Camera* camera = nullptr;
};

class HelpersWithoutMusic : public Helpers {
  protected:
    // Replaces the base SetUp and must not call it as well, or a second framework node would be
    // built.
    void SetUp() override { Build({"Sound", "Vibrate"}); }
};

}  // namespace

// With nothing stored, a group reads as not muted and at full volume. A setter changes the live
// group and the setting together; the mute is kept under the group's name, the volume under the
// name plus ".Volume".
TEST_F(Helpers, MuteAndVolumePerGroup) {
    EXPECT_FALSE(SettingExtension::GetMediaMute(*setting, SoundGroup::Sound));
    EXPECT_FLOAT_EQ(SettingExtension::GetMediaVolume(*setting, SoundGroup::Music), 1.f);

    SettingExtension::SetMediaMute(*setting, SoundGroup::Sound, true);
    EXPECT_TRUE(Group(SoundGroup::Sound).mute());
    EXPECT_TRUE(setting->get_bool("Sound"));
    EXPECT_TRUE(SettingExtension::GetMediaMute(*setting, SoundGroup::Sound));

    // The value is clamped to 0..1 before it is stored, not just when applied: 1.7 is saved as 1
    // and -0.5 as 0.
    const struct { float in, stored; } volumes[] = {{0.4f, 0.4f}, {1.7f, 1.f}, {-0.5f, 0.f}};
    for (const auto& v : volumes) {
        SettingExtension::SetMediaVolume(*setting, SoundGroup::Music, v.in);
        EXPECT_FLOAT_EQ(setting->get_float("Music.Volume"), v.stored) << v.in;
        EXPECT_FLOAT_EQ(Group(SoundGroup::Music).volume(), v.stored) << v.in;
    }
}

// Without the group, neither key is written, so no setting appears that was never applied.
TEST_F(HelpersWithoutMusic, MissingGroupChangesNothing) {
    SettingExtension::SetMediaMute(*setting, SoundGroup::Music, true);
    SettingExtension::SetMediaVolume(*setting, SoundGroup::Music, 0.2f);
    EXPECT_FALSE(setting->has_setting("Music"));
    EXPECT_FALSE(setting->has_setting("Music.Volume"));
}

// Two steps are checked. GetLanguage turns the stored text into a language: missing or empty gives
// Unspecified, an unknown name gives English, and case counts. SetLanguage then narrows that to a
// supported one: "French" is read as French, but English becomes current.
TEST_F(Helpers, LanguageRules) {
    const struct {
        const char* stored;  // nullptr: nothing stored
        fw::Language read, current;
    } cases[] = {
        {nullptr, fw::Language::Unspecified, fw::Language::English},
        {"", fw::Language::Unspecified, fw::Language::English},
        {"ChineseTraditional", fw::Language::ChineseTraditional, fw::Language::ChineseTraditional},
        {"ChineseSimplified", fw::Language::ChineseSimplified, fw::Language::ChineseSimplified},
        {"chinesetraditional", fw::Language::English, fw::Language::English},
        {"French", fw::Language::French, fw::Language::English},
        {"Klingon", fw::Language::English, fw::Language::English},
    };
    for (const auto& c : cases) {
        // Clears the previous row's text, so that the nullptr row really finds nothing stored.
        setting->remove_setting(Const::Setting::Language);
        if (c.stored) setting->set_string(std::string(Const::Setting::Language), c.stored);
        const fw::Language read = SettingExtension::GetLanguage(*setting);
        EXPECT_EQ(read, c.read) << (c.stored ? c.stored : "(none)");
        SettingExtension::SetLanguage(*setting, read, false);
        EXPECT_EQ(localization->language(), c.current) << (c.stored ? c.stored : "(none)");
    }
    // Saving stores the language asked for, before narrowing.
    SettingExtension::SetLanguage(*setting, fw::Language::Japanese, true);
    EXPECT_EQ(localization->language(), fw::Language::English);
    EXPECT_EQ(setting->get_string(Const::Setting::Language), "Japanese");
    // Removes the "Japanese" saved above; otherwise the last check could not show that passing
    // false stores nothing.
    setting->remove_setting(Const::Setting::Language);
    SettingExtension::SetLanguage(*setting, fw::Language::ChineseSimplified, false);
    EXPECT_FALSE(setting->has_setting(Const::Setting::Language));
}

// The language is chosen in order of precedence: the editor's language in editor resource mode,
// then the stored one, then the device's, narrowed to a supported one. Each later call adds a
// stronger source and expects it to win.
TEST_F(Helpers, StartUpAppliesStoredSettings) {
    localization->set_system_language(fw::Language::French);
    setting->set_bool("Music", true);
    setting->set_bool("Vibrate", true);
    setting->set_float("Sound.Volume", 0.25f);
    SettingExtension::ApplySavedSettings(*setting);
    EXPECT_EQ(localization->language(), fw::Language::English);  // French device, nothing stored
    // The device's language is applied but not saved, which is why the next call can follow the
    // device's change to Chinese.
    EXPECT_FALSE(setting->has_setting(Const::Setting::Language));
    EXPECT_TRUE(Group(SoundGroup::Music).mute());
    EXPECT_TRUE(Group(SoundGroup::Vibrate).mute());
    EXPECT_FALSE(Group(SoundGroup::Sound).mute());
    EXPECT_FLOAT_EQ(Group(SoundGroup::Sound).volume(), 0.25f);
    EXPECT_FLOAT_EQ(Group(SoundGroup::Music).volume(), 1.f);

    localization->set_system_language(fw::Language::ChineseTraditional);
    SettingExtension::ApplySavedSettings(*setting);
    EXPECT_EQ(localization->language(), fw::Language::ChineseTraditional);

    setting->set_string(std::string(Const::Setting::Language), "English");
    SettingExtension::ApplySavedSettings(*setting);
    EXPECT_EQ(localization->language(), fw::Language::English);  // stored beats the device

    base->editor_resource_mode = true;
    base->editor_language = fw::Language::ChineseSimplified;
    SettingExtension::ApplySavedSettings(*setting);
    EXPECT_EQ(localization->language(), fw::Language::ChineseSimplified);  // the editor's
}

// With true as the last argument, English returns the key itself even though the dictionary has a
// text for it, while Chinese is still translated. Leaving the argument out acts like false. The
// {0} placeholder comes back unfilled.
TEST_F(Helpers, LocalStringFallsBackToTheKey) {
    ASSERT_TRUE(JsonLocalizationHelper::ParseData(
        *localization, R"({"LEVEL {0}": "level {0}", "FINISH": "终点"})", {}));
    localization->set_language(fw::Language::English);
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "PART {0}"), "PART {0}");
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "LEVEL {0}"), "level {0}");
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "LEVEL {0}", true), "LEVEL {0}");
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "LEVEL {0}", false),
              "level {0}");
    localization->set_language(fw::Language::ChineseSimplified);
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "LEVEL {0}", true), "level {0}");
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "FINISH", true), "终点");
}

// A null document, cut-off JSON and an array are each refused and add no entries. Inside a valid
// object, a value that is not text is skipped with a warning, and the call still succeeds.
TEST_F(Helpers, JsonDictionaryReading) {
    game_test::LogCapture log;
    EXPECT_FALSE(JsonLocalizationHelper::ParseData(*localization, "null", {}));
    EXPECT_FALSE(JsonLocalizationHelper::ParseData(*localization, "{\"a\": ", {}));
    EXPECT_FALSE(JsonLocalizationHelper::ParseData(*localization, "[\"a\"]", {}));
    EXPECT_TRUE(log.HasPrefix(engine::LogLevel::Error, "Can not parse dictionary"));
    EXPECT_EQ(localization->dictionary_count(), 0u);

    ASSERT_TRUE(JsonLocalizationHelper::ParseData(*localization, R"({"A": "first", "N": 3})", {}));
    ASSERT_TRUE(
        JsonLocalizationHelper::ParseData(*localization, R"({"A": "second", "B": "b"})", {}));
    EXPECT_EQ(localization->get_raw_string("A"), "first");  // the first text stays
    EXPECT_EQ(localization->get_raw_string("B"), "b");
    EXPECT_FALSE(localization->has_raw_string("N"));
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Warning, "Dictionary key 'N' has no text and is skipped."));

    // Through the framework's hook and asset load, with the shipped dictionary.
    localization->set_helper(std::make_unique<JsonLocalizationHelper>());
    // Since the first text of a key stays, old entries are cleared so that the shipped file fills
    // an empty dictionary.
    localization->remove_all_raw_strings();
    bool loaded = false;
    events->subscribe(fw::LoadDictionarySuccessEventArgs::EventId,
                      [&](fw::EventSender, const fw::GameEventArgs&) { loaded = true; });
    localization->load_dictionary("Assets/MainGame/Language/ChineseSimplified.json");
    // Gives the load and its success event frames to arrive in; the text is looked up only after
    // that.
    Frames(3);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(LocalizationExtension::GetLocalString(*localization, "FINISH"), "终点");
}

TEST_F(Helpers, EffectsPlayInTheirGroups) {
    const int click = SoundExtension::PlayEffect(*sound, "ui_click.wav");
    const int loop = SoundExtension::PlayEffect(*sound, "idle.wav", true);
    const int bgm = SoundExtension::PlayBGM(*sound, "moving.wav");
    EXPECT_GT(click, 0);
    EXPECT_NE(click, loop);
    Frames(3);
    // Looks in one group's own list, so a sound playing in the wrong group fails the check.
    auto playing = [&](SoundGroup g, int id) {
        auto ids = Group(g).playing_serial_ids();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    EXPECT_TRUE(playing(SoundGroup::Sound, click));
    EXPECT_TRUE(playing(SoundGroup::Sound, loop));
    EXPECT_TRUE(playing(SoundGroup::Music, bgm));
    // Only the click may end. The idle sound was asked to loop, and the music goes on without
    // being asked to.
    Frames(600);  // ten seconds: longer than every clip
    EXPECT_FALSE(sound->is_playing_sound(click));
    EXPECT_TRUE(sound->is_playing_sound(loop));
    EXPECT_TRUE(sound->is_playing_sound(bgm));
}

// The flag of the Vibrate group holds back both the device's vibration and the camera shake. When
// it is off, the device vibrates on each call, and the second argument decides whether the camera
// shakes too.
TEST_F(Helpers, VibrationObeysItsMuteFlag) {
    SettingExtension::SetMediaMute(*setting, SoundGroup::Vibrate, true);
    SoundExtension::PlayVibrate(*sound, true);
    EXPECT_EQ(vibrator.count, 0);
    EXPECT_FALSE(tweens.is_tweening(&camera->node()));

    SettingExtension::SetMediaMute(*setting, SoundGroup::Vibrate, false);
    SoundExtension::PlayVibrate(*sound, false);
    EXPECT_EQ(vibrator.count, 1);
    EXPECT_FALSE(tweens.is_tweening(&camera->node()));

    SoundExtension::PlayVibrate(*sound, true);
    EXPECT_EQ(vibrator.count, 2);
    EXPECT_TRUE(tweens.is_tweening(&camera->node()));
    Frames(20);  // past the 0.2 s shake
    EXPECT_FALSE(tweens.is_tweening(&camera->node()));
    // The camera started at (0, 5, -10), so a y of 0 shows that the shake ends at a fixed position
    // and not at the one it began from.
    const engine::Vec3 p = camera->node().position();
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_FLOAT_EQ(p.z, -10);
}

// The last argument also writes the value to the settings, under the same path as the node.
TEST_F(Helpers, DataNodeValuesAreStoredOnRequest) {
    DataNodeExtension::SetData(*data_node, "Game.Score", fw::Variable(42), true);
    DataNodeExtension::SetData(*data_node, "Game.Name", fw::Variable(std::string("Ann")), true);
    DataNodeExtension::SetData(*data_node, "Game.Ratio", fw::Variable(0.5f), false);
    // Asked to be stored, yet kept in the data node alone: user data is not written to the
    // settings, unlike the number and the string above.
    DataNodeExtension::SetData(*data_node, "Game.Obj", fw::Variable(fw::UserData(7)), true);
    EXPECT_EQ(data_node->get_data<int>("Game.Score"), 42);
    EXPECT_EQ(setting->get_int("Game.Score"), 42);
    EXPECT_EQ(setting->get_string("Game.Name"), "Ann");
    EXPECT_EQ(data_node->get_data<float>("Game.Ratio"), 0.5f);
    EXPECT_FALSE(setting->has_setting("Game.Ratio"));
    EXPECT_TRUE(data_node->get_node("Game.Obj")->has_data());
    EXPECT_FALSE(setting->has_setting("Game.Obj"));
}
