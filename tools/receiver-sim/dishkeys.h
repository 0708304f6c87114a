#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace receiversim {

// A turn of the dish in degrees.
struct KeyTurn
{
    double Azimuth = 0;
    double Elevation = 0;

    friend bool operator==(const KeyTurn&, const KeyTurn&) = default;
};

// Reads the bytes a terminal sends for keys as turns of the dish: the arrow
// keys turn by the current step (left and right in azimuth, up and down in
// elevation), "-" makes the step finer and "+" (or "=") coarser. A key's
// escape sequence may arrive split over several reads; other keys are ignored.
class DishKeys
{
public:
    static constexpr std::array<double, 6> Steps { 0.05, 0.1, 0.2, 0.5, 1.0, 2.0 };
    static constexpr std::size_t FirstStep = 3; // 0.5°

    // The turns the keys among `bytes` ask for, in order.
    std::vector<KeyTurn> Feed(std::string_view bytes);
    double Step() const { return Steps[m_step]; }

private:
    void Key(char key);

    std::string m_sequence; // an escape sequence begun but not yet ended
    std::size_t m_step = FirstStep;
};

} // namespace receiversim
