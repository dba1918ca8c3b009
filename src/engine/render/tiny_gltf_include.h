#pragma once
// tinygltf's header as the engine uses it. Images are decoded by Texture::decode
// (stb_image is compiled in texture.cpp), so tinygltf gets no image codec, and it never
// opens files on its own: models come from memory, read through the asset source, and
// parse_model gives it file callbacks that refuse every outside file.
// Its own warnings are silenced: it is outside code we do not edit.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop
