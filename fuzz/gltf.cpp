// Models: binary glTF (inputs that begin with the "glTF" magic) and glTF's JSON text
// (everything else), through the parser engine::load_model uses. A parse ends in a model
// or one error line naming the file.
#include <cstdlib>

#include "engine/render/model.h"
#include "fuzz_support.h"

void fuzz_one(std::string_view input) {
    const bool binary = input.substr(0, 4) == "glTF";
    const char* name = binary ? "Fuzz.glb" : "Fuzz.gltf";
    std::string error;
    engine::ModelPtr model = engine::parse_model(std::string(input), name, error);
    if (model) {
        (void)model->triangle_count();
        return;
    }
    if (error.rfind(std::string(name) + ": ", 0) != 0 || error.find('\n') != std::string::npos)
        std::abort();
}
