/*
 * Counts the remaining time down in OnUpdate and hides the entity at zero; OnShow restores the
 * defaults before reading parameters, so nothing carries over from an earlier show.
 */
#include "game/level/particle_entity.h"

#include "game/core/gf.h"
#include "game/level/entity_extension.h"

namespace game {

void ParticleEntity::OnShow(const fw::UserData& userData) {
    EntityBase::OnShow(userData);
    autoHide = true;
    hideDelay = kDefaultHideDelay;
    if (const fw::ParamDictPtr& p = EntityParms()) {
        hideDelay = p->get_or<float>(EntityParmKey::HideDelay, kDefaultHideDelay);
        if (auto order = p->get<int>(EntityParmKey::SortLayer))
            for (auto* particles : node().get_components_in_children<engine::ParticleSystem>(true))
                particles->sorting_order = *order;
        autoHide = p->get_or<bool>(EntityParmKey::AutoHide, autoHide);
    }
    // Comes last, once the delay and sorting order are set.
    CallOnShow();
}

void ParticleEntity::OnUpdate(float elapsedSeconds, float) {
    if (!autoHide) return;
    hideDelay -= elapsedSeconds;
    // A delay of zero or less hides the entity at its first update.
    if (hideDelay <= 0)
        if (auto* entities = GF::Entity()) EntityExtension::HideEntitySafe(*entities, this);
}

}  // namespace game
