#pragma once
// Where a block of text sits relative to its box or origin: shared by 3D text labels and
// the UI's text labels, so both read the same names from templates.
namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

}  // namespace engine
