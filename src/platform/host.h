#pragma once

#include <string>

namespace corvalites {

// The computer's name (the host name); empty when it cannot be had.
std::string ComputerName();

}  // namespace corvalites
