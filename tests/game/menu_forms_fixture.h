#pragma once
// The menu forms' setup, shared by their headless and their render tests: over a form
// fixture (UIFormTest or OffscreenFormTest) it writes the shipped menu and level list
// templates, stand-ins for the shop and the settings dialog (built elsewhere), the shipped
// UI table, and adds the player data store and GF. Levels come from LoadLevels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/components.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/data/level_table.h"
#include "game/ui/level_ui_form.h"
#include "game/ui/menu_ui_form.h"
#include "ui_form_fixture.h"

namespace game_test {

template <class Base>
class MenuFormsFixture : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        this->Frames(1);
        ASSERT_EQ(game::GF::UserData(), user);
    }
    void AddFrameworkParts() override {
        Base::AddFrameworkParts();
        BeforeGF();
        engine::ComponentRegistry& registry = this->world.registry();
        app::register_all_components(registry);
        for (const char* name : {"MenuUIForm", "LevelUIForm", "Parts/LevelItem", "Parts/PageDot"})
            this->files.write(std::string("MainGame/Templates/UI/") + name + ".json",
                              ReadShipped(std::string("MainGame/Templates/UI/") + name + ".json"));
        for (const char* name : {"ShopUIForm", "SettingDialog"})
            this->files.write(std::string("MainGame/Templates/UI/") + name + ".json",
                              kFormTemplate);
        auto* table = this->tables->template get_data_table<game::UITable>();
        table->remove_all_rows();
        std::string error;
        ASSERT_TRUE(table->parse_text(ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;

        folder.path = temp.path();
        this->world.template set_service<fw::DataFolder>(&folder);
        this->world.begin_batch();
        this->framework->template add_component<fw::SettingComponent>();
        auto& config = this->framework->template add_component<fw::ConfigComponent>();
        user = &this->framework->template add_component<game::UserDataComponent>();
        this->world.end_batch();
        ASSERT_TRUE(config.parse_config(kTestConfig));
    }

    // Runs once the framework is up, before the player data store and GF start (GF fits
    // the root canvas it finds then).
    virtual void BeforeGF() {}

    // A level table with these ids, in this row order (replacing the last one).
    void LoadLevels(const std::vector<int>& ids) {
        if (this->tables->template has_data_table<game::LevelTable>())
            this->tables->template destroy_data_table<game::LevelTable>();
        std::string text;
        for (int id : ids) text += LevelRow(id) + "\n";
        auto* levels = this->tables->template CreateDataTable<game::LevelTable>();
        std::string error;
        ASSERT_TRUE(levels->parse_text(text, {}, error)) << error;
    }
    static std::vector<int> Ids(int first, int last) {
        std::vector<int> ids;
        for (int id = first; id <= last; ++id) ids.push_back(id);
        return ids;
    }

    template <class T>
    T* Logic(int serialId) const {
        fw::UIForm* f = this->ui->get_ui_form(serialId);
        return f ? dynamic_cast<T*>(f->logic()) : nullptr;
    }
    // Opens the view and waits out its open fade.
    template <class T>
    T* Open(game::UIViews view) {
        const int id = game::UIExtension::ShowUIForm(*this->ui, view);
        this->Seconds(0.5);
        return Logic<T>(id);
    }
    bool IsOpen(game::UIViews view) const { return game::UIExtension::HasUIForm(*this->ui, view); }

    // The level items of the list, in child order.
    static std::vector<engine::Node*> Items(const game::LevelUIForm& list) {
        std::vector<engine::Node*> items;
        engine::Node& content = list.listView->content()->node();
        for (size_t k = 0; k < content.child_count(); ++k) items.push_back(content.child(k));
        return items;
    }

    TempFolder temp;
    fw::DataFolder folder;
    game::UserDataComponent* user = nullptr;
};

}  // namespace game_test
