/*
 * Places an entity from the parameter dictionary of its show and lets go of that dictionary when
 * it hides. A key that is absent leaves that part of the node as it was. CallOnShow reads the kept
 * dictionary, so it has to run between OnShow and OnHide.
 */
#include "game/level/entity_base.h"

#include <string>

namespace game {

void EntityBase::OnShow(const fw::UserData& userData) {
    mEntityParms = fw::params_of(userData);
    if (!mEntityParms) return;
    const fw::ParamDict& p = *mEntityParms;
    engine::Node& n = node();
    if (auto v = p.get<engine::Vec3>(EntityParmKey::Position)) n.set_position(*v);
    if (auto v = p.get<engine::Vec3>(EntityParmKey::Rotation)) n.set_euler_angles(*v);
    if (auto v = p.get<engine::Vec3>(EntityParmKey::LocalScale)) n.set_local_scale(*v);
    if (auto v = p.get<std::string>(EntityParmKey::Layer)) {
        const int layer = world().layers().index(*v);
        if (layer >= 0)
            n.set_layer_recursive(layer);
        else
            engine::log_warning("Entity layer '" + *v + "' cannot be added: all layers are taken");
    }
}

void EntityBase::OnHide(bool, const fw::UserData&) {
    // The caller's dictionary is emptied too: it belonged to this show.
    if (mEntityParms) mEntityParms->clear();
    mEntityParms.reset();
}

void EntityBase::CallOnShow() {
    if (!mEntityParms) return;
    // Two tests: the pointer is null when the key is absent, and calling an empty std::function
    // would throw.
    if (auto callback = mEntityParms->get<EntityShowCallback>(EntityParmKey::OnShow);
        callback && *callback)
        (*callback)(*this);
}

}  // namespace game
