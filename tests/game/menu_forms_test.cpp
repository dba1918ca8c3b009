// The main menu and the level list on their shipped templates and the shipped UI table,
// through the UI manager in a headless world with a UI camera, so that taps go through the
// real pointer input and raycaster: the menu's labels and buttons, the screen left clear
// for the tap that starts play, the level list's pages, page buttons and dots, locked
// items, stars, and the back key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "menu_forms_fixture.h"

using namespace game;

namespace {

// The menu fixture over a UI camera and 720x1280 screen, so that taps go through the
// pointer input and the raycaster.
class MenuFormsTest : public game_test::MenuFormsFixture<game_test::UIFormTest> {
  protected:
    // Sets the screen size and the UI camera before GF starts, because GF fits the root canvas
    // once, to what it finds then. Set later, the canvas would be fitted to another screen and
    // taps would miss their nodes.
    void BeforeGF() override {
        world.screen().resize(720, 1280);
        pointer = std::make_unique<engine::UiSystem>(world);
        camera = game_test::AddUICamera(world, *ui);
    }
    // The fixture tears down while the UI system still exists; the UI system is freed after that.
    void TearDown() override {
        MenuFormsFixture::TearDown();
        pointer.reset();
    }

    // The screen point at fractions of the node's rect.
    engine::Vec2 ScreenPoint(engine::Node& node, float fx = 0.5f, float fy = 0.5f) {
        // Lays out first, so that the corners reflect changes since the last frame, such as a form
        // that has just opened or items switched on.
        pointer->layout();
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 lo = camera->world_to_screen_point(corners[0]);
        const engine::Vec3 hi = camera->world_to_screen_point(corners[2]);
        // Corners 0 and 2 are opposite ones, so the fractions interpolate between them: a rect
        // from (100, 200) to (300, 260) gives (200, 230) at the default 0.5, 0.5.
        return {lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy};
    }
    // A tap at a screen point through the real pointer input, then frames to settle.
    void Tap(engine::Vec2 p) {
        // The press is scripted for the current frame count and the release for one frame later,
        // so the two frames run below take in both. With fewer frames the release would still be
        // pending when the test checks its result.
        const uint64_t next = world.time().frame_count;
        script.at(next, engine::InputEvent::pointer_down(p));
        script.at(next + 1, engine::InputEvent::pointer_up(p));
        Frames(2);
    }
    void Tap(engine::Node& node) { Tap(ScreenPoint(node)); }

    // Counts by each item's own active flag: a page that is not full keeps its 15 child nodes and
    // switches off those it has no level for.
    static int ActiveItems(const LevelUIForm& list) {
        int n = 0;
        for (engine::Node* item : Items(list)) n += item->active_self() ? 1 : 0;
        return n;
    }
    static std::string Label(engine::Node& item) {
        return item.get_component_in_children<engine::Text>(true)->text;
    }
    // One flag per image under "Stars", in child order. A star is lit by enabling its image, not
    // by activating its node, so 2 stars read as true, true, false.
    static std::vector<bool> Stars(engine::Node& item) {
        std::vector<bool> lit;
        for (auto* image :
             item.find_child("Stars")->get_components_in_children<engine::Image>(true))
            lit.push_back(image->enabled());
        return lit;
    }
    // One flag per dot, so comparing the result with a list checks the number of dots as well as
    // which one is on. Each child must carry a Toggle.
    static std::vector<bool> DotsOn(const LevelUIForm& list) {
        std::vector<bool> on;
        for (size_t k = 0; k < list.pageDots->child_count(); ++k)
            on.push_back(list.pageDots->child(k)->get_component<engine::Toggle>()->is_on());
        return on;
    }
    // Button 0 turns back and button 1 turns forward, matching PageUpDown(-1) and PageUpDown(+1).
    static bool PrevOn(const LevelUIForm& list) { return list.pageUpDownBts[0]->interactable; }
    static bool NextOn(const LevelUIForm& list) { return list.pageUpDownBts[1]->interactable; }

    std::unique_ptr<engine::UiSystem> pointer;
    // Not owned; set in BeforeGF and used by ScreenPoint.
    engine::Camera* camera = nullptr;
};

// The menu procedure without its preview (so that it is current at once), and a level
// procedure that only records the level it is entered with.
class QuietMenu : public MenuProcedure {
  public:
    void on_enter(fw::ProcedureOwner&) override {}
    void on_update(fw::ProcedureOwner&, float, float) override {}
    void on_leave(fw::ProcedureOwner&, bool) override {}
};
class RecordingGame : public GameProcedure {
  public:
    void on_init(fw::ProcedureOwner&) override {}
    void on_enter(fw::ProcedureOwner& fsm) override {
        // The level arrives as data on the state machine under LevelKey. Entering without that
        // data records -1, so such an entry still shows up in the list.
        entered.push_back(fsm.get_data<int>(MenuProcedure::LevelKey).value_or(-1));
    }
    void on_leave(fw::ProcedureOwner&, bool) override {}
    std::vector<int> entered;
};

// With the procedures running: the menu procedure first, or the level procedure first.
class LevelChoiceTest : public MenuFormsTest {
  protected:
    // The procedure component is added before GF starts so that GF picks it up; StartProcedures
    // checks that both refer to the same one.
    void BeforeGF() override {
        MenuFormsTest::BeforeGF();
        procedures = &framework->add_component<fw::ProcedureComponent>();
    }
    void StartProcedures(bool inMenu) {
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<QuietMenu>());
        auto recording = std::make_unique<RecordingGame>();
        // The raw pointer is taken before the move below gives ownership to the component; tests
        // read the recorded levels through it.
        game = recording.get();
        list.push_back(std::move(recording));
        // The template argument chooses the procedure that start() enters first; the list holds
        // the same two either way.
        if (inMenu)
            procedures->set_procedures<QuietMenu>(std::move(list));
        else
            procedures->set_procedures<RecordingGame>(std::move(list));
        ASSERT_TRUE(procedures->start());
        // Starting in the level procedure already records an entry, so it is dropped here and the
        // tests see just what a click causes.
        game->entered.clear();
        ASSERT_EQ(GF::Procedure(), procedures);
    }
    fw::ProcedureComponent* procedures = nullptr;
    RecordingGame* game = nullptr;
};

// Menu ---------------------------------------------------------------------------------

TEST_F(MenuFormsTest, MenuShowsTheLevelAndMoneyOfItsOpeningInTheCurrentLanguage) {
    // Both levels used below, 7 and 24, need a row, since the player data reads a level without
    // one as the nearest that has one.
    LoadLevels(Ids(1, 24));
    struct Case {
        const char* pattern;  // the dictionary's "LEVEL {0}", or null for none
        int level, money;
        const char* levelText;
        const char* moneyText;
    } cases[] = {
        {nullptr, 7, 12345, "LEVEL 7", "12.35K"},
        {"第{0}关", 24, 999, "第24关", "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelText);
        // The added string stays for later cases, so the case without a pattern has to come first.
        // There the key itself serves as the pattern and gives "LEVEL 7".
        if (c.pattern) localization->add_raw_string("LEVEL {0}", c.pattern);
        user->SetGAME_LEVEL(c.level);
        // Amounts from the thousands up are shortened to two decimals: 12345 is 12.345 thousand
        // and shows as "12.35K", while 999 stays as it is.
        user->SetMONEY(c.money);
        auto* menu = Open<MenuUIForm>(UIViews::MenuUIForm);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->levelNumText->text, c.levelText);
        EXPECT_EQ(menu->moneyNumText->text, c.moneyText);
        // Changes the stored money under the open menu; the label must keep the amount read at
        // opening.
        user->SetMONEY(c.money + 5000);
        Frames(2);
        EXPECT_EQ(menu->moneyNumText->text, c.moneyText) << "not updated while open";
        // The next case needs a new opening, as that is when the menu reads its texts.
        UIExtension::CloseUIForms(*ui, UIViews::MenuUIForm, "");
        Frames(1);
    }
}

TEST_F(MenuFormsTest, MenuButtonsOpenTheLevelListTheShopAndTheSettingsDialog) {
    LoadLevels(Ids(1, 24));
    auto* menu = Open<MenuUIForm>(UIViews::MenuUIForm);
    ASSERT_NE(menu, nullptr);
    engine::Node& form = menu->node();
    struct Case {
        const char* button;
        UIViews opens;
        const char* group;
    } cases[] = {
        {"LevelButton", UIViews::LevelUIForm, "UIForm"},
        {"ShopButton", UIViews::ShopUIForm, "UIForm"},
        {"TopBar/Setting", UIViews::SettingDialog, "Dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Emptied for each case, so that the comparison below proves exactly one click sound per
        // tap.
        sounds.clear();
        Tap(*form.find(c.button));
        Frames(3);
        EXPECT_TRUE(IsOpen(c.opens));
        auto forms = ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, c.opens));
        // One tap must open one instance. This is an assertion because front() below needs a form
        // to be there.
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms.front()->group().name(), c.group);
        EXPECT_EQ(sounds, std::vector<std::string>{"Assets/MainGame/Audio/ui_click.wav"});
        // Closes the opened form so that the next button is tapped from the menu again.
        UIExtension::CloseUIForms(*ui, c.opens, "");
        Frames(1);
    }
    menu->ClickUIButton("PLAY");  // not a menu button: nothing opens
    // Opening can take a few frames, so a form opened by mistake gets time to appear before the
    // check.
    Frames(3);
    for (UIViews view : {UIViews::LevelUIForm, UIViews::ShopUIForm, UIViews::SettingDialog})
        EXPECT_FALSE(IsOpen(view));
}

TEST_F(MenuFormsTest, MenuLeavesTheScreenClearForTheTapThatStartsPlay) {
    LoadLevels(Ids(1, 24));
    auto* menu = Open<MenuUIForm>(UIViews::MenuUIForm);
    ASSERT_NE(menu, nullptr);
    engine::Node& form = menu->node();
    // The title, the hint and the middle of the screen take no touches...
    for (const char* part : {"TopBar/Title", "TopBar/Title/Level", "TapHint", "TapHint/Plate",
                             "TapHint/Plate/Text", "TapHint/Hand", "TopBar/Money"})
        EXPECT_FALSE(GF::IsPointerOverUIObject(ScreenPoint(*form.find(part)))) << part;
    // Samples a grid of points 40 apart: 18 columns by 32 rows, 576 in total. The limit is 576 *
    // 85 / 100 = 489 in whole numbers, so at least 490 points must be free of UI.
    int clear = 0, total = 0;
    for (float y = 20; y < 1280; y += 40)
        for (float x = 20; x < 720; x += 40, ++total)
            clear += GF::IsPointerOverUIObject({x, y}) ? 0 : 1;
    EXPECT_GT(clear, total * 85 / 100) << "most of the screen starts play";
    // ...the buttons do, their labels included.
    for (const char* button :
         {"LevelButton", "ShopButton", "TopBar/Setting", "LevelButton/Label", "ShopButton/Label"})
        EXPECT_TRUE(GF::IsPointerOverUIObject(ScreenPoint(*form.find(button)))) << button;
}

TEST_F(MenuFormsTest, TheTapHintPulsesWhileTheMenuIsOpenAndStopsWhenItCloses) {
    LoadLevels(Ids(1, 24));
    auto* menu = Open<MenuUIForm>(UIViews::MenuUIForm);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->tapHint, nullptr);
    world.time().time_scale = 0;  // real time: it pulses under a pause too
    Seconds(0.3);
    EXPECT_GT(menu->tapHint->local_scale().x, 1.01f);
    // Counted while the pulse is running. Comparing with this count, not with zero, keeps the test
    // independent of other tweens that may be active.
    const int before = static_cast<int>(tweens.active_count());
    UIExtension::CloseUIForms(*ui, UIViews::MenuUIForm, "");
    Seconds(0.3);
    EXPECT_EQ(static_cast<int>(tweens.active_count()), before - 1);
    // The closed form is still readable here. Its hint must be back at exactly 1, or the next
    // opening would start from a size left over from the pulse.
    EXPECT_FLOAT_EQ(menu->tapHint->local_scale().x, 1);
}

// Level list ---------------------------------------------------------------------------

TEST_F(MenuFormsTest, ThirtyOneLevelsMakeThreePagesAndTheLastShowsOneItem) {
    // With 15 levels to a page, 31 levels fill pages of 15, 15 and 1, so the last zero-based page
    // index is (31 - 1) / 15 = 2.
    LoadLevels(Ids(1, 31));
    // The highest level is current, so every item is unlocked and shows its number; locked items
    // have empty labels, which would defeat the label checks below.
    user->SetGAME_LEVEL(31);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    // The item nodes number 15 whatever the page shows. Asserted because the test indexes up to
    // 14.
    ASSERT_EQ(Items(*list).size(), 15u);
    EXPECT_EQ(list->maxPageIdx, 2);
    EXPECT_EQ(list->curPageIdx, 2);
    EXPECT_EQ(ActiveItems(*list), 1);
    EXPECT_EQ(Label(*Items(*list)[0]), "31");
    EXPECT_TRUE(PrevOn(*list));
    EXPECT_FALSE(NextOn(*list)) << "the last page";

    list->PageUpDown(+1);  // past the last page: nothing changes
    EXPECT_EQ(list->curPageIdx, 2);
    list->PageUpDown(-1);
    EXPECT_EQ(list->curPageIdx, 1);
    EXPECT_EQ(ActiveItems(*list), 15);
    // The first item of page 1 is row 1 * 15 + 0, counted from zero, which holds level 16; the
    // last is row 15 + 14, level 30.
    EXPECT_EQ(Label(*Items(*list)[0]), "16");
    EXPECT_EQ(Label(*Items(*list)[14]), "30");
    EXPECT_TRUE(PrevOn(*list));
    EXPECT_TRUE(NextOn(*list));
    list->PageUpDown(-1);
    EXPECT_EQ(list->curPageIdx, 0);
    EXPECT_FALSE(PrevOn(*list)) << "the first page";
    EXPECT_TRUE(NextOn(*list));
    // A step below page 0 is ignored, just like the one past the end.
    list->PageUpDown(-1);
    EXPECT_EQ(list->curPageIdx, 0);
    EXPECT_EQ(Label(*Items(*list)[0]), "1");
}

TEST_F(MenuFormsTest, PageButtonsTurnPagesThroughThePointer) {
    LoadLevels(Ids(1, 31));
    // Level 1 is in the first row, so the list opens on page 0 with the back button off.
    user->SetGAME_LEVEL(1);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    engine::Node& prev = list->pageUpDownBts[0]->node();
    engine::Node& next = list->pageUpDownBts[1]->node();
    Tap(prev);
    EXPECT_EQ(list->curPageIdx, 0) << "not interactable on the first page";
    Tap(next);
    Tap(next);
    EXPECT_EQ(list->curPageIdx, 2);
    // The forward button is off by now, so this third tap must neither turn the page nor, as
    // checked at the end, close the list.
    Tap(next);
    EXPECT_EQ(list->curPageIdx, 2);
    Tap(prev);
    EXPECT_EQ(list->curPageIdx, 1);
    EXPECT_TRUE(IsOpen(UIViews::LevelUIForm));
}

TEST_F(MenuFormsTest, TheListOpensOnThePageOfTheCurrentLevelsRow) {
    struct Case {
        const char* name;
        std::vector<int> ids;
        int level, page;
    } cases[] = {
        {"first row", Ids(1, 31), 1, 0},
        {"15th row", Ids(1, 31), 15, 0},
        {"16th row", Ids(1, 31), 16, 1},
        {"30th row", Ids(1, 31), 30, 1},
        {"31st row", Ids(1, 31), 31, 2},
        // Rows out of id order: the row's place counts, not the id.
        {"level 16 in the 5th row",
         {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         16,
         0},
        {"level 5 in the 16th row",
         {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         5,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is loaded before the level is set, since the player data matches the current
        // level against the table's rows.
        LoadLevels(c.ids);
        user->SetGAME_LEVEL(c.level);
        auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->curPageIdx, c.page);
        // The expected item comes from the level's place in the row order. In the reversed list
        // level 5 is at index 15, so it is on page 15 / 15 = 1 as item 15 % 15 = 0.
        const size_t row =
            static_cast<size_t>(std::find(c.ids.begin(), c.ids.end(), c.level) - c.ids.begin());
        EXPECT_EQ(Label(*Items(*list)[row % 15]), std::to_string(c.level));
        UIExtension::CloseUIForms(*ui, UIViews::LevelUIForm, "");
        Frames(1);
    }
}

// The player data reads a current level without a row as the nearest one (12 of the tie
// 10 / 12), so the list opens on that level's page.
TEST_F(MenuFormsTest, ACurrentLevelWithoutARowOpensThePageOfTheNearestLevel) {
    // Leaves 30 rows, with level 31 at index 29 and level 12 at index 10.
    std::vector<int> ids = Ids(1, 10);
    for (int id = 12; id <= 31; ++id) ids.push_back(id);  // no level 11
    LoadLevels(ids);
    // Opens on page 1 first, so that page 0 after the second opening proves the page was worked
    // out again and not kept from before.
    user->SetGAME_LEVEL(31);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->curPageIdx, 1);
    UIExtension::CloseUIForms(*ui, UIViews::LevelUIForm, "");
    Frames(1);

    user->SetGAME_LEVEL(11);
    ASSERT_EQ(user->GAME_LEVEL(), 12);
    // Captures from here on, so just the second opening is checked for error lines.
    game_test::LogCapture log;
    auto* again = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_EQ(again, list) << "the pooled instance";
    EXPECT_EQ(list->curPageIdx, 0);
    EXPECT_EQ(Label(*Items(*list)[0]), "1");
    for (auto& [level, line] : log.lines) EXPECT_NE(level, engine::LogLevel::Error) << line;
}

TEST_F(MenuFormsTest, LockedItemsShowNoNumberAndCannotBePressed) {
    LoadLevels(Ids(1, 24));
    // Levels 1 to 4 are unlocked, which are items 0 to 3. The cases take both sides of that
    // border, items 3 and 4, and both ends of the page.
    user->SetGAME_LEVEL(4);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    const auto items = Items(*list);
    struct Case {
        size_t item;
        const char* label;
        bool unlocked, current;
    } cases[] = {
        {0, "1", true, false}, {3, "4", true, true}, {4, "", false, false}, {14, "", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        engine::Node& item = *items[c.item];
        EXPECT_EQ(Label(item), c.label);
        EXPECT_EQ(item.get_component<engine::Button>()->interactable, c.unlocked);
        EXPECT_EQ(item.find_child("Lock")->active_self(), !c.unlocked);
        EXPECT_EQ(item.find_child("Current")->active_self(), c.current);
        // Locked or not, an item has a single click listener, so it is the interactable flag that
        // blocks a locked one. A second listener would handle one tap twice.
        EXPECT_EQ(item.get_component<engine::Button>()->listener_count(), 1u);
    }
    sounds.clear();
    Tap(*items[4]->find_child("Tile"));  // a locked level: nothing, not even a click sound
    // Calls the handler directly with the level number of item 4, passing by the button, to show
    // that the handler refuses locked levels by itself.
    list->OnItemClick(5);
    // Leaves time for a wrongly started close to finish, so that the list would show as closed
    // below.
    Seconds(0.3);
    EXPECT_TRUE(IsOpen(UIViews::LevelUIForm));
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MenuFormsTest, ItemsShowTheStarsEarned) {
    LoadLevels(Ids(1, 24));
    // Levels 1 to 5 lie below the current one, so the five items checked are unlocked and their
    // stars depend on the results alone.
    user->SetGAME_LEVEL(6);
    user->AddCompleteLevel(1, 3);
    user->AddCompleteLevel(2, 2);
    user->AddCompleteLevel(3, 1);
    // Completed with no stars, which must look the same as level 5, which has no result at all.
    user->AddCompleteLevel(4, 0);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    const auto items = Items(*list);
    using Lit = std::vector<bool>;
    EXPECT_EQ(Stars(*items[0]), (Lit{true, true, true}));
    EXPECT_EQ(Stars(*items[1]), (Lit{true, true, false})) << "2 stars: the first two images";
    EXPECT_EQ(Stars(*items[2]), (Lit{true, false, false}));
    EXPECT_EQ(Stars(*items[3]), (Lit{false, false, false}));
    EXPECT_EQ(Stars(*items[4]), (Lit{false, false, false})) << "not completed";

    // A later opening reads the stars again; the items' old stars do not stay.
    UIExtension::CloseUIForms(*ui, UIViews::LevelUIForm, "");
    // Stored while the list is closed, so the new value can reach the items only through the next
    // opening.
    user->AddCompleteLevel(2, 3);
    auto* again = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Stars(*Items(*again)[1]), (Lit{true, true, true}));
    // The list's own copy of the results is keyed by the level number as text.
    EXPECT_EQ(again->completeLvDic.at("2"), 3);
}

TEST_F(MenuFormsTest, PageDotsAreMadeOnceAndFollowThePage) {
    LoadLevels(Ids(1, 31));
    // Level 20 is row index 19, and 19 / 15 = 1, so the middle dot of three is on at opening.
    user->SetGAME_LEVEL(20);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    using On = std::vector<bool>;
    EXPECT_EQ(DotsOn(*list), (On{false, true, false})) << "one dot in the template, two made";
    list->PageUpDown(+1);
    EXPECT_EQ(DotsOn(*list), (On{false, false, true}));

    UIExtension::CloseUIForms(*ui, UIViews::LevelUIForm, "");
    Frames(1);
    user->SetGAME_LEVEL(3);
    auto* again = Open<LevelUIForm>(UIViews::LevelUIForm);
    // The same form instance comes back with its dots still in place; making dots at each opening
    // without counting those would leave more than three.
    ASSERT_EQ(again, list);
    EXPECT_EQ(DotsOn(*list), (On{true, false, false})) << "no more dots made";

    // Fewer pages later: the dots stay (they are never removed).
    UIExtension::CloseUIForms(*ui, UIViews::LevelUIForm, "");
    // 15 levels fit on one page, but the three dots made for 31 levels remain, so the expected
    // list below still has three entries.
    LoadLevels(Ids(1, 15));
    Open<LevelUIForm>(UIViews::LevelUIForm);
    EXPECT_EQ(list->maxPageIdx, 0);
    EXPECT_EQ(DotsOn(*list), (On{true, false, false}));
    // A single page is the first and the last at once, so both buttons are off.
    EXPECT_FALSE(PrevOn(*list));
    EXPECT_FALSE(NextOn(*list));
}

TEST_F(MenuFormsTest, TheCloseButtonAndTheBackKeyCloseTheList) {
    LoadLevels(Ids(1, 24));
    // The menu stays open beneath the list, so each way of closing can be seen to close the list
    // and nothing else.
    auto* menu = Open<MenuUIForm>(UIViews::MenuUIForm);
    ASSERT_NE(menu, nullptr);
    for (bool useBackKey : {false, true}) {
        SCOPED_TRACE(useBackKey ? "back key" : "close button");
        auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
        ASSERT_NE(list, nullptr);
        if (useBackKey)
            PressBack();
        else
            Tap(list->closeBt->node());
        // Waits out the closing before asking whether the form is open.
        Seconds(0.3);
        EXPECT_FALSE(IsOpen(UIViews::LevelUIForm));
        EXPECT_TRUE(IsOpen(UIViews::MenuUIForm)) << "the menu has no back-key close";
    }
    // With the list gone, the key reaches the menu alone, which must ignore it.
    PressBack();
    EXPECT_TRUE(IsOpen(UIViews::MenuUIForm));
}

}  // namespace

namespace {

TEST_F(LevelChoiceTest, AnUnlockedItemStartsItsLevelThroughTheMenuAndClosesTheList) {
    LoadLevels(Ids(1, 31));
    // Level 20 opens the list on page 1, so one step back leads to the first page, where item 2 is
    // level 3.
    user->SetGAME_LEVEL(20);
    StartProcedures(true);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    list->PageUpDown(-1);
    // Cleared after the page turn, so that only sounds from the tap are compared.
    sounds.clear();
    Tap(*Items(*list)[2]->find_child("Tile"));  // level 3 on the first page
    Seconds(0.3);
    // One entry with value 3 shows that the tap was handled once and that the item's level number
    // reached the level procedure through the state machine's data.
    EXPECT_EQ(game->entered, std::vector<int>{3});
    EXPECT_EQ(procedures->current_procedure(), game);
    EXPECT_FALSE(IsOpen(UIViews::LevelUIForm));
    EXPECT_EQ(sounds, std::vector<std::string>{"Assets/MainGame/Audio/ui_click.wav"})
        << "one click sound";
}

TEST_F(LevelChoiceTest, ItemsStartNothingOutsideTheMenuOrAboveTheCurrentLevel) {
    LoadLevels(Ids(1, 31));
    user->SetGAME_LEVEL(20);
    StartProcedures(false);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    // Level 20 is unlocked, so the only reason to refuse it is that the menu procedure is not the
    // current one.
    list->OnItemClick(20);
    Seconds(0.3);
    EXPECT_TRUE(game->entered.empty()) << "the level procedure is current";
    EXPECT_TRUE(IsOpen(UIViews::LevelUIForm));
    UIExtension::CloseUIForms(*ui, UIViews::LevelUIForm, "");

    // Switches to the menu procedure by hand. This does not enter the level procedure, so the
    // record stays empty for the checks that follow.
    procedures->fsm()->change_state(*procedures->get_procedure<QuietMenu>());
    list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    list->OnItemClick(21);  // just above the current level: locked
    Seconds(0.3);
    EXPECT_TRUE(game->entered.empty());
    // A refused click must leave the list open; the next click uses the same list.
    EXPECT_TRUE(IsOpen(UIViews::LevelUIForm));
    // The limit includes the current level: 21 was refused above, 20 is accepted.
    list->OnItemClick(20);  // the current level itself
    Seconds(0.3);
    EXPECT_EQ(game->entered, std::vector<int>{20});
}

}  // namespace
