#pragma once
// Class names for look-up by name: the C++ type's name without its namespaces
// ("game::GameProcedure" -> "GameProcedure"), as the game's content names its classes.
#include <string>
#include <typeinfo>

namespace fw {

std::string short_type_name(const std::type_info& type);

}  // namespace fw
