#pragma once

#include <cstdint>

namespace vantora {

// How the tone tells where the dish stands.
enum class ToneMode : std::uint8_t {
    HotterColder, // beeps: faster and higher the closer to the best so far
    Pitch, // a continuous tone whose pitch follows the SNR
};

} // namespace vantora
