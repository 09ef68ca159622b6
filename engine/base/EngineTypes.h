// The engine's byte forms, shared by its interface and its parts: a template value (a template
// in the engine's byte form) and a MIFARE sector key.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lumo::engine {

using TemplateValue = std::vector<std::uint8_t>;
using CardKey = std::array<std::uint8_t, 6>;

}  // namespace lumo::engine
