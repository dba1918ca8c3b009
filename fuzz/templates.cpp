// Templates and scenes: the node builder, included templates (the input is also the asset
// "Assets/Self.json", so it may include itself), every kind of field reader and the
// managers' "groups" lists. The first byte picks a template or a scene.
#include "engine/core/templates.h"
#include "engine/core/assets.h"
#include "engine/core/scenes.h"
#include "engine/core/world.h"
#include "framework/runtime/group_list.h"
#include "fuzz_support.h"

namespace {

// A component without behaviour that gives the registry one member of each value type to fill, so
// a single input can reach all those field readers.
struct Probe : engine::Component {
    bool flag = false;
    int count = 0;
    float speed = 0;
    double weight = 0;
    std::string label;
    engine::Vec2 size{};
    engine::Vec3 axis{};
    engine::Vec4 rect{};
    engine::Color tint{};
    engine::Quat turn{};
    std::vector<int> ids;
    std::vector<std::string> names;
    std::vector<engine::Vec3> points;
};

// Knows one asset name and answers it with the fuzz input; other names do not exist. A template
// that includes "Assets/Self.json" therefore gets its own text again.
struct SelfAsset : engine::AssetSource {
    std::string text;
    bool exists(std::string_view name) const override { return name == "Assets/Self.json"; }
    std::optional<std::string> read(std::string_view name) const override {
        if (!exists(name)) return std::nullopt;
        return text;
    }
};

}  // namespace

void fuzz_one(std::string_view input) {
    if (input.empty()) return;
    // Declared before the world, and so destroyed after it, because the world is handed a pointer
    // to it.
    SelfAsset assets;
    assets.text = std::string(input.substr(1));
    engine::World world;
    world.set_assets(&assets);
    using Reader = std::function<bool(Probe&, const engine::Json&, std::string&)>;
    // The type and its fields are registered before any text is read, so that "Probe" is known
    // when the input names it.
    world.registry()
        .add<Probe>("Probe")
        .field("flag", &Probe::flag)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("weight", &Probe::weight)
        .field("label", &Probe::label)
        .field("size", &Probe::size)
        .field("axis", &Probe::axis)
        .field("rect", &Probe::rect)
        .field("tint", &Probe::tint)
        .field("turn", &Probe::turn)
        .field("ids", &Probe::ids)
        .field("names", &Probe::names)
        .field("points", &Probe::points)
        .field("groups", Reader([](Probe& p, const engine::Json& j, std::string& e) {
                   // Entries of the list land in names and ids, the same vectors the fields of
                   // those names fill, so one input may write to them by both ways.
                   return fw::read_group_list(
                       j, "depth", 0,
                       [&p](std::string name, int value, std::string&) {
                           p.names.push_back(std::move(name));
                           p.ids.push_back(value);
                           return true;
                       },
                       e);
               }));
    // An even first byte builds a template, an odd one loads a scene: 'B' (66) is a template, 'A'
    // (65) a scene. A negative char works too, since an odd one leaves -1, which is not 0.
    if (input[0] % 2 == 0) {
        // A null root means that nothing was built, so there is nothing to destroy.
        if (engine::Node* root =
                engine::instantiate_template_asset(world, "Assets/Self.json", nullptr))
            root->destroy();
    } else {
        world.scenes().load("Fuzz", assets.text, "Fuzz.scene.json");
        world.scenes().unload("Fuzz");
    }
    // The frame comes after the destroy or unload, so the world is stepped once with that request
    // behind it, and also when the input built nothing.
    world.frame(1.0 / 60);
}
