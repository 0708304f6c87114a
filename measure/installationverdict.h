#pragma once

#include <array>
#include <optional>
#include <vector>

namespace vantora {

// The four parts of a satellite's band an installation has to receive: a
// universal LNB switches the band with the 22 kHz tone and the polarisation
// with the supply voltage (13 V vertical, 18 V horizontal), so each part
// fails in its own way. Circular polarisation counts left as horizontal and
// right as vertical, as the LNB's supply voltage selects them.
enum class Quarter { LowHorizontal, LowVertical, HighHorizontal, HighVertical };
inline constexpr std::array<Quarter, 4> AllQuarters { Quarter::LowHorizontal, Quarter::LowVertical,
    Quarter::HighHorizontal, Quarter::HighVertical };

enum class Polarisation { Horizontal, Vertical, CircularLeft, CircularRight };

// A universal LNB's switch frequency: the receiver tunes up to it in the low
// band and sends the 22 kHz tone for the high band only above it.
inline constexpr int LowBandUpToKHz = 11700000;

Quarter QuarterOf(int frequencyKHz, Polarisation polarisation);
bool IsHighBand(Quarter quarter);
bool IsHorizontal(Quarter quarter);

// Margins above the quasi-error-free threshold: at least PassMarginDb holds
// through ordinary rain fade; from MarginalMarginDb the picture stays but the
// first heavy shower takes it.
inline constexpr double PassMarginDb = 3.0;
inline constexpr double MarginalMarginDb = 1.0;
// A polarisation this much weaker than the other in both bands points at the
// LNB's skew or its supply.
inline constexpr double PolarisationGapDb = 3.0;

enum class QuarterVerdict {
    Pass,
    Marginal,
    Fail,
    NotAvailable, // the satellite's list has no transponder there
};

// What was measured in one quarter.
struct QuarterMeasurement
{
    Quarter Where = Quarter::LowHorizontal;
    bool Available = true; // a transponder was chosen for this quarter
    bool Locked = false;
    bool RightStream = true; // the stream's identity was the chosen transponder's
    std::optional<double> Db; // median of the readings
    std::optional<double> ThresholdDb; // quasi-error-free Es/N0 of its transmission mode
};

// Reading minus threshold; none without either.
std::optional<double> Margin(const QuarterMeasurement& measurement);

// Fail for no lock, a wrong stream or no reading; without a threshold a
// locked quarter with a reading passes on the lock alone only when nothing
// better can be said: it counts as Marginal, never as Pass.
QuarterVerdict Judge(const QuarterMeasurement& measurement);

enum class Finding {
    AlignmentOrDishSize, // every quarter weak
    HighBandSwitching, // the high band fails in both polarisations: 22 kHz or the LNB
    HorizontalWeaker, // horizontal ≥ 3 dB below vertical in both bands: skew or 18 V supply
    VerticalWeaker, // vertical ≥ 3 dB below horizontal in both bands: skew or 13 V supply
    SingleTransponder, // one quarter alone is weak and no pattern above explains it: try another transponder
    WrongStream, // locked on another transponder's stream: the tuner is held elsewhere or the list is stale
};

struct Diagnosis
{
    Finding What;
    std::optional<Quarter> Where; // SingleTransponder; WrongStream when it was one quarter only
    friend bool operator==(const Diagnosis&, const Diagnosis&) = default;
};

// The pattern of the quarters in plain findings, most telling first; empty
// when every available quarter passes. Quarters not available take no part,
// and neither do quarters that locked on another transponder's stream: what
// was read there says nothing about the dish, so they make a finding of
// their own and leave the patterns to the rest.
std::vector<Diagnosis> Diagnose(const std::vector<QuarterMeasurement>& quarters);

} // namespace vantora
