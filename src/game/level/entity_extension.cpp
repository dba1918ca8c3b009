/*
 * Hands out entity ids and wraps the framework's show and hide calls, with two pop-up effects
 * built on top. A pop-up passes its animation along as the "OnShow" callback in its parameters,
 * because the entity does not exist yet when the id is returned. Once the entity is shown, the
 * callback starts a tween sequence, and the end of that sequence hides the entity by the same id.
 * Logic classes must be registered under their names before a show can ask for one by name.
 */
#include "game/level/entity_extension.h"

#include <algorithm>
#include <cctype>

#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/level/entity_base.h"
#include "game/level/level_entity.h"
#include "game/level/particle_entity.h"
#include "game/level/sample_entity.h"
#include "game/level/vehicle_entity.h"
#include "platform/tween.h"

namespace game::EntityExtension {

namespace {

// The one process-wide counter of entity ids.
int sLastEntityId = 0;

constexpr float kPopPause = 0.2f;  // seconds the pop-up rests at its end before it hides

// An empty text counts as blank too, since all_of is true for an empty range. The cast matters
// because isspace is undefined for negative char values.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

fw::ParamDictPtr PopParms(const engine::Vec3& start) {
    fw::ParamDictPtr p = fw::make_params();
    p->set(std::string(EntityParmKey::Position), start);
    p->set(std::string(EntityParmKey::Rotation), engine::Vec3(0));
    p->set(std::string(EntityParmKey::LocalScale), engine::Vec3(1));
    return p;
}

// Grows the shown pop-up from nothing while it moves to `end`, rests, and then runs
// `done` (on real time). The world's entity manager is looked up again at the end, as
// the pop-up may outlive the manager that showed it.
void RunPopSequence(EntityBase& shown, const engine::Vec3& end, float duration,
                    std::function<void()> done) {
    engine::Node& n = shown.node();
    n.set_local_scale(engine::Vec3(0));
    auto* tweens = shown.world().service<tween::TweenManager>();
    // Without tweens `done` still has to run, or the pop-up would stay in the world at scale zero.
    if (!tweens) {
        engine::log_warning("Pop-up effect: there is no tween manager; it hides at once.");
        done();
        return;
    }
    tween::Sequence s = tweens->sequence();
    // The move is joined to the growth, so both run together and the rest follows. The ease bends
    // the whole timeline, rest included: with a duration of 0.8 the sequence lasts 1 s, and after
    // 0.5 s it stands at 1 - 0.5^3 = 0.875, past the 0.8 where the growth ends. The pop-up
    // therefore arrives early and is seen to rest for longer than kPopPause.
    s.append(tweens->scale(n, 1.f, duration).set_ease(tween::Ease::Linear))
        .join(tweens->move(n, end, duration).set_ease(tween::Ease::Linear))
        .append_interval(kPopPause)
        .set_ease(tween::Ease::OutCubic)
        .set_clock(tween::Clock::Real)
        .set_link(n)
        .on_complete(std::move(done));
}

}  // namespace

int GenerateEntityId(fw::EntityComponent&) {
    return ++sLastEntityId;
}

int ShowEntity(fw::EntityComponent& entity, std::string assetName, std::string_view logicName,
               Const::EntityGroup group, fw::ParamDictPtr parms) {
    const int id = GenerateEntityId(entity);
    // A null `parms` becomes an empty dictionary, so the logic finds one to read in either case.
    entity.show_entity(id, logicName, std::move(assetName), Const::Name(group),
                       parms ? std::move(parms) : fw::make_params());
    return id;
}

void HideEntitySafe(fw::EntityComponent& entity, int entityId) {
    // A show returns its id before the entity appears, so a request that is still loading has to
    // be accepted as well.
    if (entity.is_loading_entity(entityId) || entity.has_entity(entityId))
        entity.hide_entity(entityId);
}

void HideEntitySafe(fw::EntityComponent& entity, const fw::EntityLogic* logic) {
    if (!logic) return;
    const fw::Entity* e = logic->entity();
    // The manager confirms the entity before the pointer is dereferenced.
    if (entity.is_valid_entity(e)) entity.hide_entity(*e);
}

int ShowPopEmoji(fw::EntityComponent& entity, std::string_view emojiName, const engine::Vec3& start,
                 const engine::Vec3& end, float duration) {
    // The id is drawn before the parameters are built because the callback captures it. The
    // captures are by value, as the callback runs after this function has returned.
    const int id = GenerateEntityId(entity);
    fw::ParamDictPtr p = PopParms(start);
    p->set(std::string(EntityParmKey::OnShow),
           EntityShowCallback([id, end, duration](EntityBase& shown) {
               RunPopSequence(shown, end, duration, [id] {
                   if (auto* entities = GF::Entity()) HideEntitySafe(*entities, id);
               });
           }));
    const std::string asset = UtilityExt::Path::GetEntityPath(
        engine::format_message("Effect/{0}", {std::string(emojiName)}));
    entity.show_entity<ParticleEntity>(id, asset, Const::Name(Const::EntityGroup::Effect), p);
    return id;
}

int ShowPopMoney(fw::EntityComponent& entity, const engine::Vec3& start, const engine::Vec3& end,
                 int amount, float duration) {
    const int id = GenerateEntityId(entity);
    fw::ParamDictPtr p = PopParms(start);
    p->set(std::string(EntityParmKey::OnShow),
           EntityShowCallback([id, end, amount, duration](EntityBase& shown) {
               // The amount can be written only now that the instance exists; an effect without a
               // label still plays.
               if (auto* label = shown.node().get_component_in_children<engine::TextMesh>())
                   label->text = std::to_string(amount);
               RunPopSequence(shown, end, duration, [id] {
                   auto* entities = GF::Entity();
                   fw::Entity* e = entities ? entities->get_entity(id) : nullptr;
                   if (!e) return;  // hidden already; its instance may be another's now
                   if (engine::Node* n = e->node())
                       if (auto* label = n->get_component_in_children<engine::TextMesh>())
                           label->text.clear();
                   HideEntitySafe(*entities, id);
               });
           }));
    entity.show_entity<SampleEntity>(id, UtilityExt::Path::GetEntityPath("Effect/Money"),
                                     Const::Name(Const::EntityGroup::Effect), p);
    return id;
}

void HideGroup(fw::EntityComponent& entity, std::string_view groupName) {
    if (IsBlank(groupName)) {
        engine::log_warning("Entity Group Is Null Or WhiteSpace");
        return;
    }
    const fw::EntityGroup* group = entity.get_entity_group(groupName);
    if (!group) {
        engine::log_warning(
            engine::format_message("Entity group '{0}' does not exist.", {std::string(groupName)}));
        return;
    }
    // By id: hiding one entity also hides the entities attached to it.
    std::vector<int> ids;
    for (const fw::Entity* e : group->entities()) ids.push_back(e->id());
    // The ids were copied first because hiding changes the group's list. An entity that went along
    // with an earlier one fails has_entity and is skipped.
    for (int id : ids)
        if (entity.has_entity(id)) entity.hide_entity(id);
}

// These strings are what callers pass as `logicName`, so a renamed one is no longer found. The
// vehicle logic is registered by its own function.
void RegisterEntityLogics(fw::EntityLogicRegistry& registry) {
    registry.add<EntityBase>("EntityBase");
    registry.add<ParticleEntity>("ParticleEntity");
    registry.add<SampleEntity>("SampleEntity");
    registry.add<LevelEntity>("LevelEntity");
    RegisterVehicleEntity(registry);
}

}  // namespace game::EntityExtension
