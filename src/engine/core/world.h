#pragma once
// The world: every node and component, the clocks, input, routines, layers, the screen,
// scenes, the component registry, and the frame that runs them all in a fixed order:
//
//   input -> fixed steps (0.02 s each: FixedPhysics systems, component fixed updates,
//   FixedContacts systems, FixedTweens systems) -> Framework systems -> component updates
//   -> Tweens systems -> routines -> component late updates -> LateUpdate systems
//   -> Render systems -> end-of-frame routines -> destroyed nodes freed.
//
// Systems are the hooks of the engine's other layers (physics, tweens, framework, renderer)
// so that this core knows none of them. Services give components typed access to those
// layers' objects (the renderer, the physics world, ...), owned elsewhere.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/layers.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"

namespace engine {

class AssetSource;
class ComponentRegistry;
class Scenes;

enum class Phase {
    Input,          // after devices were polled, before anything else
    FixedPhysics,   // each fixed step, before fixed updates: the physics step
    FixedContacts,  // each fixed step, after fixed updates: contacts and triggers
    FixedTweens,    // each fixed step: fixed-time tweens
    Framework,      // once a frame: events, procedures, entities, UI forms
    Tweens,         // after component updates
    LateUpdate,     // after component late updates
    Render,
    EndOfFrame,
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Routines& routines() { return routines_; }
    Layers& layers() { return layers_; }
    Screen& screen() { return screen_; }
    Scenes& scenes() { return *scenes_; }
    ComponentRegistry& registry() { return *registry_; }
    // Where templates and scenes are read from; may be null (then nothing can be read).
    AssetSource* assets() const { return assets_; }
    void set_assets(AssetSource* assets) { assets_ = assets; }

    // Nodes ----------------------------------------------------------------------------
    Node& create_node(std::string name = "Node", Node* parent = nullptr);
    std::vector<Node*> root_nodes() const;
    // A node by path from the roots ("UICanvasRoot/UIForm").
    Node* find(std::string_view path) const;
    // Destroys every node (scene teardown, shutdown).
    void destroy_all();
    size_t node_count() const;
    // Changes whenever a node comes, goes, moves in the tree or changes activity, and
    // whenever a component comes, goes or is switched on or off: caches of tree queries
    // (the UI's root canvases) compare it to know they are still right.
    uint64_t structure_version() const { return structure_version_; }

    // Component hooks created within a batch run when the outermost batch ends: first
    // every created hook, then every enabled hook, in attach order. Templates use it so a
    // component's created hook sees the whole tree with all fields set.
    void begin_batch();
    // Components destroyed before the batch ends never get any hook.
    void end_batch();

    // Frame ----------------------------------------------------------------------------
    using SystemId = int;
    // Adds a hook at a phase. Lower `order` runs first; equal orders run as added.
    SystemId add_system(Phase phase, std::function<void()> fn, int order = 0);
    // A system whose work only feeds what is drawn: it does not run while drawn() is off.
    SystemId add_draw_system(Phase phase, std::function<void()> fn, int order = 0);
    void remove_system(SystemId id);
    // Runs one frame of `real_seconds` of real time (clamped to 1/3 s).
    void frame(double real_seconds);
    // Asks that, once this frame's destroyed nodes are freed at its end, the allocator hands
    // its free memory back to the system (release_free_memory): for whoever destroys
    // something large, such as a level. Asked many times in a frame, it runs once.
    void release_free_memory_after_frame() { release_memory_ = true; }
    // Whether the world's frames are drawn (on by default). Off for sessions whose frames
    // nobody sees (no window): then draw-only systems do not run and draw-only components
    // (Component::set_draw_only) get no fixed, update or late-update hooks.
    void set_drawn(bool drawn) { drawn_ = drawn; }
    bool drawn() const { return drawn_; }
    // Stops routines of `owner` and of every component of `node`'s subtree.
    void stop_routines_of(Node& node);

    // Services -------------------------------------------------------------------------
    template <class T>
    void set_service(T* service) {
        const size_t slot = type_slot<T>();
        if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
        services_[slot] = const_cast<std::remove_cv_t<T>*>(service);
        ++services_version_;
    }
    template <class T>
    T* service() const {
        const size_t slot = type_slot<T>();
        return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
    }
    // Moves at every set_service: a cache of services compares it to know it is current.
    uint64_t services_version() const { return services_version_; }

    // Per-world objects of any type, made on first use and kept until the world goes: the
    // kept results of tree-wide queries (their users compare structure_version() to know
    // when to look again).
    template <class T>
    T& cache() {
        const size_t index = type_slot<T>();
        if (index >= caches_.size()) caches_.resize(index + 1);
        std::shared_ptr<void>& slot = caches_[index];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    uint64_t next_node_id() { return ++last_node_id_; }

  private:
    // A small number per type, the same in every world, handed out at the type's first use:
    // the index of its service and cache (found without hashing the type's name).
    static size_t next_type_slot();
    template <class T>
    static size_t type_slot() {
        return slot_of_type<std::remove_cv_t<T>>();  // as typeid, const T is T
    }
    template <class T>
    static size_t slot_of_type() {
        static const size_t slot = next_type_slot();
        return slot;
    }
    friend class Node;
    friend class Component;
    struct System {
        SystemId id;
        Phase phase;
        int order;
        std::function<void()> fn;
        bool draw_only = false;
    };
    // The per-frame hooks, each with the list of components the frame calls for it.
    enum Hook { kFixedUpdateHook, kUpdateHook, kLateUpdateHook, kHookCount };
    struct HookList {
        std::vector<Component*> items;  // attach order; null where one left
        size_t empty_slots = 0;
    };
    void run_hook(Hook hook);
    // Takes `c` out of a hook's list: its type does nothing there (see Component).
    void drop_hook(Component& c, Hook hook);
    void compact_hooks();
    void run_systems(Phase phase);
    void register_component(Component& c);
    void unregister_component(Component& c);
    void component_state_changed(Component& c);  // enable/disable edges
    void start_pending();
    void fixed_step();
    void bury(std::shared_ptr<Node> node);
    void structure_changed() { ++structure_version_; }

    Time time_;
    Input input_;
    Routines routines_{time_};
    Layers layers_;
    Screen screen_;
    std::unique_ptr<Scenes> scenes_;
    std::unique_ptr<ComponentRegistry> registry_;
    AssetSource* assets_ = nullptr;

    std::vector<std::shared_ptr<Node>> roots_;
    std::vector<std::shared_ptr<Node>> graveyard_;
    std::vector<std::unique_ptr<Component>> dead_components_;
    std::array<HookList, kHookCount> hooks_;
    int batch_depth_ = 0;
    std::vector<Component*> batch_;
    std::vector<Component*> pending_start_;
    std::vector<System> systems_;
    SystemId next_system_ = 1;
    bool systems_dirty_ = false;
    uint64_t systems_generation_ = 0;  // moves when systems come or go
    std::vector<std::pair<SystemId, size_t>> run_buffer_;
    double fixed_accumulator_ = 0;
    uint64_t last_node_id_ = 0;
    uint64_t structure_version_ = 0;
    bool release_memory_ = false;
    bool drawn_ = true;
    std::vector<void*> services_;                // by type slot
    std::vector<std::shared_ptr<void>> caches_;  // by type slot
    uint64_t services_version_ = 0;
};

}  // namespace engine
