// The player's stored texts: the owned cars, the best stars per level and the exit time.
// The first byte picks the reader.
#include "fuzz_support.h"
#include "game/core/user_data_component.h"

void fuzz_one(std::string_view input) {
    if (input.empty()) return;
    const std::string text(input.substr(1));
    bool damaged = false;
    switch (static_cast<unsigned char>(input[0]) % 3) {
        case 0:
            game::UserDataComponent::ParseOwnCars(text, damaged);
            break;
        case 1:
            game::UserDataComponent::ParseCompleteLevels(text, damaged);
            break;
        default: {
            game::UserDataComponent::DateTime t;
            if (game::UserDataComponent::ParseDateTime(text, t))
                (void)game::UserDataComponent::FormatDateTime(t);
        }
    }
}
