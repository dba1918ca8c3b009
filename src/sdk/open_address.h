#pragma once
// Opens an address (a web page, a store page) with the system's handler. False, with a
// warning, when the system has none for it (a desktop has none for "market://").
#include <string>

namespace sdk {

bool OpenAddress(const std::string& address);

}  // namespace sdk
