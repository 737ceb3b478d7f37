#include "platform/host.h"

#include <unistd.h>

#include <array>

namespace corvalites {

std::string ComputerName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return std::string(name.data());
}

}  // namespace corvalites
