#include "app/autoplay.h"

#include <cstdio>

#include "app/memory_figures.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "framework/core/procedure_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/data/car_table.h"
#include "game/data/level_table.h"
#include "game/flow/game_over_procedure.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/autopilot.h"
#include "game/level/level_entity.h"
#include "game/level/parking_lot.h"
#include "game/level/vehicle_entity.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/level_ui_form.h"
#include "game/ui/menu_ui_form.h"
#include "game/ui/player_bot.h"
#include "game/ui/reward_ui_form.h"
#include "game/ui/setting_dialog.h"

namespace app {

namespace {

constexpr double kSettleSeconds = 1.0;       // a form's fade-in before it is pictured or pressed
constexpr double kResultSeconds = 4.5;       // the result screen's stars before its picture
constexpr double kRetrySeconds = 2.0;        // a tap that changed nothing is tried again
constexpr double kMenuSettleSeconds = 1.5;   // the menu fades in, the camera swings round
constexpr double kHitPictureSeconds = 0.15;  // after a hit: the puff and the shake
constexpr double kWinPictureSeconds = 0.7;   // after the win: the confetti in the air
constexpr double kRamSeconds = 6.0;          // the lost level's drive into the course

template <class T>
T* Current(engine::World& world) {
    auto* procedures = world.service<fw::ProcedureComponent>();
    return procedures ? dynamic_cast<T*>(procedures->current_procedure()) : nullptr;
}

int LastLevelId() {
    fw::DataTableComponent* tables = game::GF::DataTable();
    auto* levels = tables ? tables->get_data_table<game::LevelTable>() : nullptr;
    const game::LevelTable* last = levels ? levels->max_id_row() : nullptr;
    return last ? last->Id() : 0;
}

int Money() {
    game::UserDataComponent* user = game::GF::UserData();
    return user ? user->MONEY() : 0;
}

}  // namespace

Autoplay::Autoplay(engine::World& world, AutoplayRange range, std::ostream& out,
                   SaveScreen saveScreen, int carId)
    : mWorld(world),
      mRange(range),
      mOut(out),
      mSaveScreen(std::move(saveScreen)),
      mPilot(std::make_unique<game::Autopilot>(world)),
      mBot(std::make_unique<game::PlayerBot>(world)),
      mCarId(carId),
      mCarChosen(carId == 0) {
    mLevel = range.first;
    Progress();  // the stall clock starts now, not at the program's start
}

Autoplay::~Autoplay() {
    // A run cut short (a quit signal, a restart) still says how far it got.
    if (!mExit && mPlayed > 0) {
        mOut << "autoplay: stopped after " << mPlayed << " levels" << std::endl;
        MemoryLine();
    }
    // The test drive ends with the run (a restarted session starts a new one).
    if (mCarId != 0 && mCarChosen)
        if (game::UserDataComponent* user = game::GF::UserData()) user->SetTestDriveCarId(0);
}

bool Autoplay::ChooseCar() {
    fw::DataTableComponent* tables = game::GF::DataTable();
    auto* cars = tables ? tables->get_data_table<game::CarTable>() : nullptr;
    game::UserDataComponent* user = game::GF::UserData();
    if (!cars || cars->count() == 0 || !user) return true;  // not loaded yet: a later frame
    mCarChosen = true;
    const game::CarTable* row = cars->get_row(mCarId);
    if (!row) {
        mOut << "autoplay: there is no car " << mCarId << " in the car table (ids "
             << cars->min_id_row()->Id() << " to " << cars->max_id_row()->Id() << ")" << std::endl;
        mCarId = 0;
        Finish(2);
        return false;
    }
    user->SetTestDriveCarId(mCarId);
    const std::string& pfb = row->PfbName();
    mOut << "autoplay: every level is driven with car " << mCarId << " ("
         << pfb.substr(pfb.find_last_of('/') + 1) << ")" << std::endl;
    return true;
}

double Autoplay::Now() const {
    return mWorld.time().unscaled_time;
}

void Autoplay::Progress() {
    mLastProgress = Now();
}

void Autoplay::Screen(const std::string& name) {
    if (!mSaveScreen || !mSaved.insert(name).second) return;
    if (!mSaveScreen(name))
        engine::log_warning("Autoplay: the picture '" + name + "' was not saved");
}

std::optional<int> Autoplay::AfterFrame() {
    if (mExit) return mExit;
    if (mRange.last <= 0) mRange.last = LastLevelId();  // once the tables are loaded
    if (!mCarChosen && !ChooseCar()) return mExit;
    if (Now() - mLastProgress > kStallSeconds) {
        std::string forms;
        if (fw::UIComponent* ui = game::GF::UI())
            for (fw::UIForm* f : ui->get_all_loaded_ui_forms()) forms += " " + f->asset_name();
        auto* procedures = mWorld.service<fw::ProcedureComponent>();
        fw::ProcedureBase* current = procedures ? procedures->current_procedure() : nullptr;
        mOut << "autoplay: the flow stalled for " << kStallSeconds << " s (level " << mLevel
             << ", procedure " << (current ? current->name() : std::string("none")) << ", forms"
             << forms << ")";
        if (mPilot && Current<game::GameProcedure>(mWorld))
            mOut << "; autopilot: " << mPilot->Status();
        mOut << std::endl;
        Finish(1);
        return mExit;
    }
    if (mBot->Busy() || Now() < mWaitUntil) return std::nullopt;
    // An ad covering the game is closed as soon as it lets the player go.
    if (mBot->CloseAd()) {
        Screen("ad");
        mWaitUntil = Now() + kSettleSeconds;
        Progress();
        return std::nullopt;
    }

    if (Current<game::MenuProcedure>(mWorld)) {
        if (mStage == Stage::Result && mLosing && mStars == 0) {
            Finish(0);  // the wanted loss, home without a result screen to picture
            return mExit;
        }
        if (mStage == Stage::Result) {
            // Home after the last level, or a result screen that could not open.
            LevelClaimed();
            Progress();
            if (mLevel > mRange.last) {
                if (mSaveScreen && !mLosing) {
                    // One more level, lost on purpose, for the result screen of a loss.
                    mLosing = true;
                    mLevel = mRange.first;
                } else if (++mCycle < mRange.cycles) {
                    mLevel = mRange.first;  // the next cycle, through the level list
                } else {
                    Finish(0);
                }
            }
            return mExit;
        }
        if (mStage == Stage::LevelList)
            LevelListStep();
        else
            MenuStep();
    } else if (Current<game::GameProcedure>(mWorld)) {
        if (mStage == Stage::Result) LevelClaimed();  // NEXT took the player on
        PlayingStep();
    } else if (Current<game::GameOverProcedure>(mWorld)) {
        ResultStep();
    }
    return mExit;
}

void Autoplay::MenuStep() {
    auto* menu = Current<game::MenuProcedure>(mWorld);
    game::UserDataComponent* user = game::GF::UserData();
    if (!menu || !menu->IsReady() || !user) return;
    auto* form = game::PlayerBot::OpenForm<game::MenuUIForm>();
    if (mStage != Stage::Menu || (form && !form->node().active_in_hierarchy())) return;
    // The menu fades in and the camera swings to the preview's car first.
    if (mMenuReadyAt < 0) mMenuReadyAt = Now();
    if (Now() - mMenuReadyAt < kMenuSettleSeconds) return;
    Screen("menu");
    if (mLevel == user->GAME_LEVEL() && !mSaveScreen) {
        // The current level: a tap on the scene, as the menu invites.
        if (mBot->TapScene()) mWaitUntil = Now() + kRetrySeconds;
        return;
    }
    // Another level (or every level while picturing the screens): through the level list.
    engine::Button* list = form ? game::PlayerBot::FindButton(form->node(), "LEVEL") : nullptr;
    if (!list) {
        mOut << "autoplay: level " << mLevel << " cannot be started: the menu has no level list"
             << std::endl;
        Finish(1);
        return;
    }
    if (mBot->Press(*list)) {  // else the menu is still fading in: the next frame
        mStage = Stage::LevelList;
        mWaitUntil = Now() + kSettleSeconds;
    }
}

void Autoplay::LevelListStep() {
    auto* list = game::PlayerBot::OpenForm<game::LevelUIForm>();
    if (!list || !list->listView || !list->listView->content()) {
        mStage = Stage::Menu;  // it closed: back to the menu's choice
        return;
    }
    Screen("level-select");
    // The item of mLevel: pages of PageSize items in the table's order.
    const int index = mLevel - 1;
    const int page = index / game::LevelUIForm::PageSize;
    if (page != list->curPageIdx) {
        const int dir = page > list->curPageIdx ? 1 : -1;
        const size_t bt = dir > 0 ? 1 : 0;
        if (bt < list->pageUpDownBts.size() && list->pageUpDownBts[bt] &&
            mBot->Press(*list->pageUpDownBts[bt])) {
            mWaitUntil = Now() + kSettleSeconds;
            return;
        }
        list->RefreshPage(page);  // no page buttons: the page shown as a swipe would
        return;
    }
    engine::Node& content = list->listView->content()->node();
    engine::Node* item = content.child(static_cast<size_t>(index % game::LevelUIForm::PageSize));
    auto* button = item ? item->get_component<engine::Button>() : nullptr;
    if (button && mBot->Press(*button)) {
        mStage = Stage::Menu;  // play begins when the level's car is driven
        mWaitUntil = Now() + kSettleSeconds;
        return;
    }
    mOut << "autoplay: level " << mLevel << " is locked in the level list" << std::endl;
    Finish(1);
}

void Autoplay::PlayingStep() {
    auto* play = Current<game::GameProcedure>(mWorld);
    game::LevelEntity* level = play ? play->LvEntity() : nullptr;
    game::VehicleEntity* car = level ? level->CurVehicle() : nullptr;
    if (mStage != Stage::Playing) {
        if (!car || !car->CanControl()) return;
        mStage = Stage::Playing;
        mMenuReadyAt = -1;
        mLevel = play->curLvId;
        mPlayStart = mWorld.time().time;
        mLastMission = -1;
        mHpSeen = -1;
        Progress();
    }
    if (level && level->curMissionIdx != mLastMission) {
        mLastMission = level->curMissionIdx;
        mMissionStart = mWorld.time().time;
        Progress();
    }
    if (mWorld.time().time - mPlayStart >= kSettleSeconds) Screen("level-start");
    if (mSaveScreen && level && !mLosing) PlayScreens(*level);
    if (!mLosing) mLoseStart = -1;
    // Half-way: the car on its way to the middle lot, a few seconds after setting out
    // (the next mission starts 2 s after a lot fills).
    const int lots = level ? static_cast<int>(level->targetLotList.size()) : 0;
    if (lots > 1 && mLastMission == lots / 2 && mWorld.time().time - mMissionStart >= 3.5)
        Screen("level-mid");
    if (mLosing && car && car->CanControl()) {
        // The loss is wanted for its screen: the car parks nowhere and takes a hit a
        // second through its own damage report, as a collision with an obstacle gives.
        if (mPilot) {
            // The stick the autopilot last wrote is let go: the ram below is the gamepad's.
            mPilot.reset();
            const std::string stick(game::Const::JOYSTICK);
            mWorld.input().apply(engine::InputEvent::set_axis(stick + ".Horizontal", 0));
            mWorld.input().apply(engine::InputEvent::set_axis(stick + ".Vertical", 0));
        }
        // First straight ahead at full stick, into whatever stands there (a real hit, for
        // its picture), then the reported hits.
        if (mLoseStart < 0) mLoseStart = Now();
        const bool ram = Now() - mLoseStart < kRamSeconds;
        mWorld.input().apply(engine::InputEvent::set_axis("Vertical", ram ? 1.f : 0.f));
        if (!ram && Now() >= mNextHit && car->OnDamgeTrigger) {
            car->OnDamgeTrigger(car->id(), car->node().position());
            mNextHit = Now() + 1.0;
        }
        if (level) PlayScreens(*level);
        Progress();
    }
    if (mSaveScreen && !mLosing) SettingsStep(play);
}

void Autoplay::PlayScreens(game::LevelEntity& level) {
    // Each mission's lot as the car sets off for it, and the lot filling with the car in it.
    const std::string mission = std::to_string(mLevel) + "-" + std::to_string(mLastMission + 1);
    const game::ParkingLot* lot = level.curParkingLot;
    if (mWorld.time().time - mMissionStart >= kSettleSeconds && lot && lot->IsTarget())
        Screen("lot-" + mission);
    if (lot && lot->IsTarget() && lot->Progress() >= 0.5f) Screen("parked-" + mission);
    // The first hit of the run, a moment after it (the puff and the shake under way).
    if (mHpSeen >= 0 && level.CurHp() < mHpSeen && mHitAt < 0) mHitAt = Now();
    mHpSeen = level.CurHp();
    if (mHitAt >= 0 && Now() - mHitAt >= kHitPictureSeconds) Screen("hit");
}

void Autoplay::SettingsStep(game::GameProcedure* play) {
    // The settings dialog over the paused level, closed again with the back key.
    auto* dialog = game::PlayerBot::OpenForm<game::SettingDialog>();
    const bool open = dialog && dialog->node().active_in_hierarchy();
    if (mSettingsStep == 0 && mSaved.count("level-start") && play->GameUI()) {
        engine::Button* button = game::PlayerBot::FindButton(play->GameUI()->node(), "SETTING");
        if (button && mBot->Press(*button)) {
            mSettingsStep = 1;
            mWaitUntil = Now() + kSettleSeconds;
        }
    } else if (mSettingsStep == 1 && open) {
        Screen("settings");
        mBot->Pointer().press_key(engine::Key::Escape);
        mSettingsStep = 2;
        mWaitUntil = Now() + kSettleSeconds;
    }
}

void Autoplay::ResultStep() {
    auto* result = Current<game::GameOverProcedure>(mWorld);
    if (mStage == Stage::Playing) {  // the level just ended
        mStage = Stage::Result;
        mStars = result->StarNum();
        game::LevelEntity* level = game::Autopilot::PlayedLevel();
        mHp = level ? level->CurHp() : 0;
        mSeconds = mWorld.time().time - mPlayStart;
        mMoneyBefore = Money();
        mPressedOut = false;
        mResultOpened = -1;
        mLevel = result->LevelId() + 1;
        mEndedAt = Now();
        Progress();
        if (!result->IsWin()) {
            char line[96];
            std::snprintf(line, sizeof line, "level %2d: lost, %d hp, %.1f s", mLevel - 1, mHp,
                          mSeconds);
            mOut << line << std::endl;
            if (!mLosing) Finish(1);  // else the loss was wanted: its screen is pictured
            return;
        }
        ++mWon;
        mStarsTotal += mStars;
        mSecondsTotal += mSeconds;
        return;
    }
    if (mStage != Stage::Result || mPressedOut) return;
    // The win effect in full burst, before the screens come.
    if (result->IsWin() && Now() - mEndedAt >= kWinPictureSeconds)
        Screen("win-" + std::to_string(mLevel - 1));
    if (auto* unlock = game::PlayerBot::OpenForm<game::RewardUIForm>();
        unlock && unlock->node().active_in_hierarchy()) {
        // The first car is kept: the unlock is declined once its button wakes up.
        engine::Button* decline = unlock->buttons.size() > game::RewardUIForm::DeclineIndex
                                      ? unlock->buttons[game::RewardUIForm::DeclineIndex]
                                      : nullptr;
        if (decline && mBot->CanPress(*decline)) {
            Screen("unlock");
            if (mBot->Press(*decline)) Progress();
        }
        return;
    }
    fw::UIComponent* ui = game::GF::UI();
    fw::UIForm* form =
        ui && result->ResultFormId() >= 0 ? ui->get_ui_form(result->ResultFormId()) : nullptr;
    engine::Node* node = form ? form->node() : nullptr;
    if (!node || !node->active_in_hierarchy()) return;
    if (mResultOpened < 0) mResultOpened = Now();
    if (Now() - mResultOpened < kResultSeconds) return;
    if (mLosing) {
        Screen("result-lost");
        Finish(0);
        return;
    }
    Screen("result-won");
    // NEXT pays the coins and plays on; after the last level HOME pays them and ends.
    const char* id = mLevel > mRange.last ? "BACK" : "NEXT";
    engine::Button* button = game::PlayerBot::FindButton(*node, id);
    if (button && mBot->Press(*button)) {
        mPressedOut = true;
        mWaitUntil = Now() + kSettleSeconds;
        Progress();
    }
}

void Autoplay::LevelClaimed() {
    const int coins = Money() - mMoneyBefore;
    char line[128];
    std::snprintf(line, sizeof line, "level %2d: %d stars, %d hp, %.1f s, %d coins", mLevel - 1,
                  mStars, mHp, mSeconds, coins);
    mOut << line << std::endl;
    mCoinsTotal += coins;
    mStage = Stage::Menu;
    ++mPlayed;
    if (mPlayed == 1 || mPlayed == 10 || mPlayed % 100 == 0) MemoryLine();
    // The sanitizer build says after every level what its allocator holds: its resident
    // memory is mostly the sanitizer's own, and a soak tells which level moved which part.
    if (std::optional<SanitizerHeap> heap = ReadSanitizerHeap()) {
        std::snprintf(
            line, sizeof line, "autoplay: memory after level %d: peak RSS %.1f MB, RSS %.1f MB; ",
            mLevel - 1, PeakRssBytes() / (1024.0 * 1024.0), ResidentBytes() / (1024.0 * 1024.0));
        mOut << line << Describe(*heap) << std::endl;
    }
}

void Autoplay::MemoryLine() {
    char line[128];
    std::snprintf(line, sizeof line, "autoplay: peak RSS %.1f MB after %d levels (%.1f MB now)",
                  PeakRssBytes() / (1024.0 * 1024.0), mPlayed, ResidentBytes() / (1024.0 * 1024.0));
    mOut << line << std::endl;
}

void Autoplay::Finish(int exitCode) {
    char line[128];
    std::snprintf(line, sizeof line, "autoplay: %d of %d levels won, %d stars, %d coins, %.1f s",
                  mWon, std::max(0, mRange.last - mRange.first + 1) * mRange.cycles, mStarsTotal,
                  mCoinsTotal, mSecondsTotal);
    mOut << line << std::endl;
    MemoryLine();
    mStage = Stage::Done;
    mExit = exitCode;
}

}  // namespace app
