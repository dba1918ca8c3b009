/*
 * Fills a fixed set of item nodes with one page of level ids at a time and reuses those nodes when
 * the page turns. OnInit resolves the template's parts and binds the buttons, so it has to run
 * before the rest. OnOpen reads the ids and the stars afresh, then picks the page that holds the
 * player's level. Page changes go through RefreshPage, which checks the range, updates the page
 * buttons and dots, and hands the shown items to SetItemData. That binds a press to OnItemClick,
 * which leads to the menu procedure.
 */
#include "game/ui/level_ui_form.h"

#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/data/level_table.h"
#include "game/flow/menu_procedure.h"
#include "game/ui/form_parts.h"

namespace game {

namespace {

constexpr const char* kLevelPageDotsName = "PageDots";

}  // namespace

void LevelUIForm::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    listView = FormParts::Get<engine::ScrollRect>(form, listViewPath);
    pageDots = listView ? listView->node().find_child(kLevelPageDotsName) : nullptr;
    if (listView && !pageDots)
        engine::log_warning("LevelUIForm: the list view has no child 'PageDots'");
    pageUpDownBts = FormParts::GetAll<engine::Button>(form, pageUpDownBtPaths);
    if (pageUpDownBts.size() != 2)
        engine::log_warning("LevelUIForm: pageUpDownBts names " +
                            std::to_string(pageUpDownBts.size()) + " buttons, not 2");
    // Copes with a template that names fewer or more than two buttons: a missing one is skipped
    // and a third gets no listener.
    for (size_t i = 0; i < pageUpDownBts.size() && i < 2; ++i) {
        if (!pageUpDownBts[i]) continue;
        pageUpDownBts[i]->remove_all_listeners();
        // The direction is captured by value, so button 0 keeps -1 and button 1 keeps +1 after the
        // loop ends.
        pageUpDownBts[i]->add_listener([this, dir = i == 0 ? -1 : 1] { PageUpDown(dir); });
    }
    closeBt = FormParts::Get<engine::Button>(form, closeBtPath);
    if (closeBt) {
        closeBt->remove_all_listeners();
        closeBt->add_listener([this] { OnClickClose(); });
    }
}

void LevelUIForm::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    UserDataComponent* user = GF::UserData();
    // Taken once per opening, so stars earned later show at the next opening. Without player data
    // the map is empty and items show no stars.
    completeLvDic = user ? user->GetCompleteLevels() : std::map<std::string, int>();
    mLevelIds = LevelIds();
    const int count = static_cast<int>(mLevelIds.size());
    // Rounds up to whole pages, then turns the count into a last index: 31 levels give 45 / 15 - 1
    // = 2, and 30 give 44 / 15 - 1 = 1. An empty table gives -1, which makes RefreshPage refuse
    // any index.
    maxPageIdx = (count + PageSize - 1) / PageSize - 1;
    // The page of the player's level: -1 (nothing shown) when no row has its id.
    int page = -1;
    const int level = GameLevel();
    for (int p = 0; p < count; ++p)
        if (mLevelIds[static_cast<size_t>(p)] == level) {
            // The page follows from the row's position, not from the id: a level in row 17
            // (counted from 0) is on page 17 / 15 = 1.
            page = p / PageSize;
            break;
        }
    RefreshPage(page);
}

std::vector<int> LevelUIForm::LevelIds() const {
    fw::DataTableComponent* tables = GF::DataTable();
    if (!tables) tables = GF::DataTable();
    auto* table = tables ? tables->get_data_table<LevelTable>() : nullptr;
    std::vector<int> ids;
    if (!table) {
        engine::log_warning("LevelUIForm: no level table is loaded");
        return ids;
    }
    for (const LevelTable* row : table->get_all_rows()) ids.push_back(row->Id());
    return ids;
}

// Reads the player data at each call instead of keeping a copy. Without player data it gives 0, so
// levels with positive ids count as locked.
int LevelUIForm::GameLevel() const {
    UserDataComponent* user = GF::UserData();
    return user ? user->GAME_LEVEL() : 0;
}

void LevelUIForm::PageUpDown(int dir) {
    // The sum may fall outside the pages; RefreshPage then returns without changing the current
    // one.
    RefreshPage(curPageIdx + dir);
}

void LevelUIForm::RefreshPage(int i) {
    // Comes before curPageIdx is set, so a refused index leaves the current page as it was. It
    // also ensures that maxPageIdx is not negative in the code below.
    if (i < 0 || i > maxPageIdx) return;
    curPageIdx = i;
    if (pageUpDownBts.size() > 0 && pageUpDownBts[0]) pageUpDownBts[0]->interactable = i > 0;
    if (pageUpDownBts.size() > 1 && pageUpDownBts[1])
        pageUpDownBts[1]->interactable = i < maxPageIdx;
    RefreshPageDots(i);

    engine::RectTransform* content = listView ? listView->content() : nullptr;
    if (!content) return;
    const size_t a = static_cast<size_t>(PageSize) * static_cast<size_t>(i);
    // The range is a up to but not including b. With 31 levels page 2 has a = 30 and b = 31, so
    // one item is shown.
    const size_t b = std::min(a + PageSize, mLevelIds.size());
    engine::Node& items = content->node();
    // Goes over the item nodes the template has, not over PageSize: nodes beyond the page's last
    // level are hidden, and fewer than 15 nodes show fewer levels.
    for (size_t k = 0; k < items.child_count(); ++k) {
        engine::Node* item = items.child(k);
        const bool shown = a + k < b;
        item->set_active(shown);
        // The check also guards the index, since a + k < b keeps it inside mLevelIds.
        if (shown) SetItemData(*item, mLevelIds[a + k]);
    }
}

void LevelUIForm::RefreshPageDots(int i) {
    if (!pageDots) return;
    // The number of dots is the last index plus one. The cast is sound because RefreshPage gets
    // here only with maxPageIdx at 0 or more.
    FormParts::ShowPageDot(world(), *pageDots, pageDot, static_cast<size_t>(maxPageIdx) + 1, i,
                           "LevelUIForm");
}

void LevelUIForm::SetItemData(engine::Node& item, int id) {
    // The player's current level counts as unlocked: at level 7, id 7 can be pressed and id 8
    // cannot.
    const bool unlocked = GameLevel() >= id;
    auto* button = item.get_component<engine::Button>();
    if (button) button->interactable = unlocked;
    if (auto* label = item.get_component_in_children<engine::Text>(true))
        label->set_text(unlocked ? std::to_string(id) : std::string());
    if (engine::Node* lock = item.find_child("Lock")) lock->set_active(!unlocked);
    if (engine::Node* current = item.find_child("Current")) current->set_active(id == GameLevel());

    // The map's keys are decimal text, so the id is converted for the lookup; a level without an
    // entry has 0 stars.
    const auto earned = completeLvDic.find(std::to_string(id));
    const int stars = earned == completeLvDic.end() ? 0 : earned->second;
    if (engine::Node* starNode = item.find_child("Stars")) {
        const auto images = starNode->get_components_in_children<engine::Image>(true);
        // The first `stars` pictures are switched on and the rest off: with 2 stars, images 0 and
        // 1 show and image 2 does not. Switching off matters because the node may have shown
        // another level before.
        for (size_t j = 0; j < images.size(); ++j)
            images[j]->set_enabled(static_cast<int>(j) < stars);
    }

    if (!button) return;
    // Items are reused from page to page. Without this, a press would also run the listener bound
    // for the level shown here earlier.
    button->remove_all_listeners();
    button->add_listener([this, id] { OnItemClick(id); });
}

void LevelUIForm::OnItemClick(int id) {
    // Checks the lock again at the press, apart from the button's own interactable state, as this
    // method is public.
    if (GameLevel() < id) return;
    fw::ProcedureComponent* procedures = GF::Procedure();
    // The cast gives null when another procedure is running, and the press then ends with a
    // warning and the list stays open.
    auto* menu =
        procedures ? dynamic_cast<MenuProcedure*>(procedures->current_procedure()) : nullptr;
    if (!menu) {
        engine::log_warning("LevelUIForm: level " + std::to_string(id) +
                            " chosen outside the menu; nothing starts");
        return;
    }
    menu->StartLevel(id);
    OnClickClose();
}

void RegisterLevelUIForm(engine::ComponentRegistry& registry) {
    RegisterUIForm<LevelUIForm>(registry, "LevelUIForm")
        .field("listView", &LevelUIForm::listViewPath)
        .field("pageUpDownBts", &LevelUIForm::pageUpDownBtPaths)
        .field("closeBt", &LevelUIForm::closeBtPath)
        .field("pageDot", std::function<bool(LevelUIForm&, const engine::Json&, std::string&)>(
                              [](LevelUIForm& form, const engine::Json& j, std::string& error) {
                                  // Returning false with the error text rejects a value that is
                                  // not an object. A valid one is kept as JSON, because
                                  // RefreshPageDots needs it later to make dots.
                                  if (!j.is_object()) {
                                      error = "pageDot must be a node object";
                                      return false;
                                  }
                                  form.pageDot = j;
                                  return true;
                              }));
}

}  // namespace game
