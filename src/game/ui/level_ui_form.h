#pragma once
// LevelUIForm: the level list (UIViews::LevelUIForm). Pages of 15 level items in the order
// of the level table's rows, each with the stars earned; levels above the player's current
// level are locked (no number, a lock picture, not pressable). A pressed item starts that
// level through the menu procedure and closes the list.
//
// Template name "LevelUIForm". Fields (node paths below the form's node):
// - "listView": the ScrollRect whose content holds the level items (15 for full pages);
//   it has a child "PageDots" (a ToggleGroup) whose children are the page dots (Toggles).
// - "pageUpDownBts": two Buttons, [0] previous page, [1] next page.
// - "closeBt": the close Button (optional).
// - "pageDot": the JSON node of one page dot; dots are made from it as pages need them.
// A level item is a Button with a Text label below it, a child "Stars" whose Images are
// the star pictures (its own image first when it has one), and optionally a child "Lock"
// shown while the level is locked and a child "Current" shown on the player's level.
// These buttons carry no click id: the form binds them itself.
#include <map>
#include <string>
#include <vector>

#include "game/ui/ui_form_base.h"

namespace game {

class LevelUIForm : public UIFormBase {
  public:
    static constexpr int PageSize = 15;

    // Shows page curPageIdx + dir (the page buttons call it with -1 and +1).
    void PageUpDown(int dir);
    // Shows page i; nothing for a page outside 0..maxPageIdx.
    void RefreshPage(int i);
    // Fills one level item with level `id` (lock, label, stars, click).
    void SetItemData(engine::Node& item, int id);
    // Starts level `id` through the menu procedure and closes the list; ignored for a
    // locked level or outside the menu procedure.
    void OnItemClick(int id);

    int curPageIdx = 0;
    int maxPageIdx = 0;
    // Completed levels: level id as decimal text -> stars earned.
    std::map<std::string, int> completeLvDic;

    // Template fields.
    std::string listViewPath, closeBtPath;
    std::vector<std::string> pageUpDownBtPaths;
    engine::Json pageDot;

    // The resolved parts (null where the template lacks one).
    engine::ScrollRect* listView = nullptr;
    engine::Node* pageDots = nullptr;
    std::vector<engine::Button*> pageUpDownBts;
    engine::Button* closeBt = nullptr;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;

  private:
    // The level ids in the order of the level table's rows.
    std::vector<int> LevelIds() const;
    int GameLevel() const;
    void RefreshPageDots(int i);

    std::vector<int> mLevelIds;  // read at each opening
};

// Registers "LevelUIForm" with the base's and its own template fields.
void RegisterLevelUIForm(engine::ComponentRegistry& registry);

}  // namespace game
