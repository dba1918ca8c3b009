#pragma once
// Where every system of the engine, the framework and the SDKs runs within its phase of the
// frame (engine::World::add_system's `order`: lower first, equal in the order added). Kept
// in one place so the order of a frame can be read, and changed, at a glance.
namespace engine::system_order {

// Phase::Input
inline constexpr int kAudioDevice = 0;  // the audio device's clock and fades
inline constexpr int kUiPointer = 50;   // pointer input reaches the UI after the devices

// Phase::FixedPhysics, Phase::FixedContacts, Phase::FixedTweens (each fixed step)
inline constexpr int kPhysicsStep = 0;
inline constexpr int kContacts = 0;  // contacts and triggers, after the fixed updates
inline constexpr int kFixedTweens = 0;

// Phase::Framework: queued events reach their handlers before the procedures run.
inline constexpr int kResources = 0;     // completes loads: they feed everything else
inline constexpr int kAdNetwork = 5;     // the local ad network's clock and due work
inline constexpr int kEvents = 10;       // fires the queued events
inline constexpr int kWebRequests = 15;  // delivers results
inline constexpr int kDownloads = 16;    // progress and results
inline constexpr int kProcedures = 20;
inline constexpr int kEntities = 30;  // pending shows, entity updates
inline constexpr int kUIForms = 40;   // pending opens, form updates

// Phase::Tweens, Phase::LateUpdate
inline constexpr int kTweens = 0;
inline constexpr int kBillboards = 0;

// Phase::Render
inline constexpr int kUiDrawQueue = -10;  // the UI's draw list, before the renderer draws
inline constexpr int kRenderer = 0;
inline constexpr int kDebugger = 1000;  // last, over the frame

}  // namespace engine::system_order
