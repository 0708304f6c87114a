#pragma once

#include "receiver/receiverreply.h"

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
    MarginUnknown, // locked on its own stream, but no dB figure or no threshold to compare with
    NotChecked, // the receiver was not on the chosen service: nothing of it was measured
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
    // Why the receiver was not on the chosen service; nothing else counts then.
    ZapFailure Zap = ZapFailure::None;
    // Locked, but the receiver gives no dB figure (its dB is a copy of its %).
    bool NoDbFigure = false;
};

// Reading minus threshold; none without either.
std::optional<double> Margin(const QuarterMeasurement& measurement);

// NotChecked after a zap that failed; Fail for no lock, a wrong stream or no
// reading; MarginUnknown for a lock on its own stream without a dB figure or
// without a threshold (what the receiver or the list cannot say is no fault
// of the dish, and no pass either); otherwise by the margin.
QuarterVerdict Judge(const QuarterMeasurement& measurement);

enum class Finding {
    AlignmentOrDishSize, // every quarter weak
    HighBandSwitching, // the high band fails in both polarisations: 22 kHz or the LNB
    HorizontalWeaker, // horizontal ≥ 3 dB below vertical in both bands: skew or 18 V supply
    VerticalWeaker, // vertical ≥ 3 dB below horizontal in both bands: skew or 13 V supply
    SingleTransponder, // one quarter alone is weak and no pattern above explains it: try another transponder
    WrongStream, // locked on another transponder's stream: the tuner is held elsewhere or the list is stale
    ZapFailed, // the receiver did not switch to a quarter's service: nothing measured there
    NoDbFigure, // the receiver gives no dB figure: locked quarters have no margin
    NoThreshold, // the list leaves a transponder's mode open: its margin is unknown
};

struct Diagnosis
{
    Finding What;
    // SingleTransponder; WrongStream, ZapFailed and NoThreshold when it was one quarter only
    std::optional<Quarter> Where;
    friend bool operator==(const Diagnosis&, const Diagnosis&) = default;
};

// The pattern of the quarters in plain findings, most telling first; empty
// when every available quarter passes. Quarters not available take no part,
// and neither do quarters that were not measured (a zap failed), that locked
// on another transponder's stream or whose margin is unknown: what was read
// there says nothing about the dish, so they make a finding of their own and
// leave the patterns to the rest.
std::vector<Diagnosis> Diagnose(const std::vector<QuarterMeasurement>& quarters);

} // namespace vantora
