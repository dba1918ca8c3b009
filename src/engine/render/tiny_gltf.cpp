// The one compilation of tinygltf's implementation (the header says how it is set up).
#define TINYGLTF_IMPLEMENTATION
#include "engine/render/tiny_gltf_include.h"
