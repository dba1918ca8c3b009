#pragma once
// CustomUIGroupHelper: gives each UI group a canvas whose sorting order is the group's
// depth times DepthFactor, so every form of a higher group draws above every form of a
// lower one (a form's own sorting order stays below DepthFactor).
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/ui.h"

namespace game {

class CustomUIGroupHelper : public fw::UIGroupHelper {
  public:
    static constexpr int DepthFactor = 100;

    void SetDepth(int depth) override;

  protected:
    void on_created() override;
    void on_start() override;

  private:
    void ApplyDepth();

    int m_Depth = 0;
    engine::Canvas* m_CachedCanvas = nullptr;
};

// Registers "CustomUIGroupHelper" (the UI manager's "group_helper") with the registry.
void RegisterUIComponents(engine::ComponentRegistry& registry);

}  // namespace game
