/*
 * Sorts transponders into the four band-and-polarisation quarters and judges each quarter's
 * measurement against the margin bounds. Judge turns one measurement into a verdict in a fixed
 * order of tests, and Margin gives the dB headroom it compares. Diagnose sorts every available
 * measurement into exactly one group (zap failure, wrong stream, unknown margin, or own stream),
 * reports the first three groups, and then looks for patterns among the own-stream quarters that
 * did not pass: all weak, high band only, or one polarisation weaker in both bands.
 */
#include "measure/installationverdict.h"

#include <algorithm>
#include <limits>

namespace vantora {

Quarter QuarterOf(int frequencyKHz, Polarisation polarisation)
{
    // A frequency equal to LowBandUpToKHz still counts as low band.
    const bool high = frequencyKHz > LowBandUpToKHz;
    // Circular polarisations share the linear quarters: left goes with horizontal and right with
    // vertical.
    const bool horizontal
        = polarisation == Polarisation::Horizontal || polarisation == Polarisation::CircularLeft;
    if (high)
        return horizontal ? Quarter::HighHorizontal : Quarter::HighVertical;
    return horizontal ? Quarter::LowHorizontal : Quarter::LowVertical;
}

bool IsHighBand(Quarter quarter)
{
    return quarter == Quarter::HighHorizontal || quarter == Quarter::HighVertical;
}

bool IsHorizontal(Quarter quarter)
{
    return quarter == Quarter::LowHorizontal || quarter == Quarter::HighHorizontal;
}

// For example, 12.4 dB measured against a 6.6 dB threshold gives a margin of 5.8. Either value
// missing gives no margin.
std::optional<double> Margin(const QuarterMeasurement& measurement)
{
    if (!measurement.Db || !measurement.ThresholdDb)
        return std::nullopt;
    return *measurement.Db - *measurement.ThresholdDb;
}

QuarterVerdict Judge(const QuarterMeasurement& measurement)
{
    if (!measurement.Available)
        return QuarterVerdict::NotAvailable;
    if (measurement.Zap != ZapFailure::None)
        return QuarterVerdict::NotChecked;
    if (!measurement.Locked || !measurement.RightStream)
        return QuarterVerdict::Fail;
    // A receiver that reports no dB figure cannot be judged, but this is not counted as a failure.
    if (measurement.NoDbFigure && !measurement.Db)
        return QuarterVerdict::MarginUnknown;
    // A missing reading without that flag is a failure.
    if (!measurement.Db)
        return QuarterVerdict::Fail;
    const std::optional<double> margin = Margin(measurement);
    if (!margin)
        return QuarterVerdict::MarginUnknown;
    // Both bounds are inclusive: a margin exactly at PassMarginDb passes.
    if (*margin >= PassMarginDb)
        return QuarterVerdict::Pass;
    if (*margin >= MarginalMarginDb)
        return QuarterVerdict::Marginal;
    return QuarterVerdict::Fail;
}

namespace {

// Only available measurements are found. A missing quarter gives null, which the pattern tests
// read as neither passing nor failing.
const QuarterMeasurement* Find(const std::vector<QuarterMeasurement>& quarters, Quarter where)
{
    for (const QuarterMeasurement& q : quarters) {
        if (q.Where == where && q.Available)
            return &q;
    }
    return nullptr;
}

// The reading a polarisation comparison uses: a quarter without lock or
// with a wrong stream received nothing of its own.
double Received(const QuarterMeasurement& q)
{
    // Negative infinity makes a dead quarter lose every gap comparison without needing a value of
    // its own.
    if (!q.Locked || !q.RightStream || !q.Db)
        return -std::numeric_limits<double>::infinity();
    return *q.Db;
}

} // namespace

std::vector<Diagnosis> Diagnose(const std::vector<QuarterMeasurement>& quarters)
{
    std::vector<Diagnosis> findings;
    std::vector<const QuarterMeasurement*> available;
    std::vector<const QuarterMeasurement*> weak;
    std::vector<Quarter> wrongStream;
    std::vector<Quarter> notSwitched;
    std::vector<Quarter> noThreshold;
    bool noDbFigure = false;
    std::vector<QuarterMeasurement> ownStreams;
    // Each available quarter lands in at most one group, and tests earlier in the loop take
    // precedence. Unlocked quarters reach ownStreams as failures.
    for (const QuarterMeasurement& q : quarters) {
        if (!q.Available)
            continue;
        if (q.Zap != ZapFailure::None) {
            notSwitched.push_back(q.Where);
            continue;
        }
        if (q.Locked && !q.RightStream) {
            wrongStream.push_back(q.Where);
            continue;
        }
        if (Judge(q) == QuarterVerdict::MarginUnknown) {
            if (q.NoDbFigure)
                noDbFigure = true;
            else
                noThreshold.push_back(q.Where);
            continue;
        }
        ownStreams.push_back(q);
    }
    // A finding names its quarter only when exactly one quarter is affected.
    const auto one = [](const std::vector<Quarter>& where) {
        return where.size() == 1 ? std::optional(where.front()) : std::nullopt;
    };
    if (!notSwitched.empty())
        findings.push_back({ Finding::ZapFailed, one(notSwitched) });
    if (!wrongStream.empty())
        findings.push_back({ Finding::WrongStream, one(wrongStream) });
    if (noDbFigure)
        findings.push_back({ Finding::NoDbFigure, std::nullopt });
    if (!noThreshold.empty())
        findings.push_back({ Finding::NoThreshold, one(noThreshold) });
    // The pointers in available and weak point into ownStreams, so ownStreams must not change
    // after this point.
    for (const QuarterMeasurement& q : ownStreams) {
        available.push_back(&q);
        if (Judge(q) != QuarterVerdict::Pass)
            weak.push_back(&q);
    }
    if (weak.empty())
        return findings;
    const std::size_t before = findings.size();
    // "Every quarter weak" needs at least two quarters, so that a single measured quarter is not
    // taken for a pattern.
    if (weak.size() == available.size() && available.size() > 1)
        findings.push_back({ Finding::AlignmentOrDishSize, std::nullopt });

    const QuarterMeasurement* lowH = Find(ownStreams, Quarter::LowHorizontal);
    const QuarterMeasurement* lowV = Find(ownStreams, Quarter::LowVertical);
    const QuarterMeasurement* highH = Find(ownStreams, Quarter::HighHorizontal);
    const QuarterMeasurement* highV = Find(ownStreams, Quarter::HighVertical);
    // Any non-failing verdict counts as passing here, so a marginal low band still points to the
    // high-band switching.
    const auto fails = [](const QuarterMeasurement* q) { return q && Judge(*q) == QuarterVerdict::Fail; };
    const auto passes = [](const QuarterMeasurement* q) { return q && Judge(*q) != QuarterVerdict::Fail; };
    // The high band alone: with the low band dead too the switching is not
    // what the pattern shows.
    if (fails(highH) && fails(highV) && (passes(lowH) || passes(lowV)))
        findings.push_back({ Finding::HighBandSwitching, std::nullopt });

    // Gaps are V minus H, so a positive gap means horizontal is the weaker one. With lowV at 12 dB
    // and lowH dead, the gap is +∞ and still counts.
    if (lowH && lowV && highH && highV) {
        const double lowGap = Received(*lowV) - Received(*lowH);
        const double highGap = Received(*highV) - Received(*highH);
        // Both bands dead in one polarisation gives an infinite gap: still one
        // polarisation weaker, unless the other one is dead too.
        const auto atLeast = [](double gap, double bound) { return gap == gap && gap >= bound; };
        if (atLeast(lowGap, PolarisationGapDb) && atLeast(highGap, PolarisationGapDb))
            findings.push_back({ Finding::HorizontalWeaker, std::nullopt });
        else if (atLeast(-lowGap, PolarisationGapDb) && atLeast(-highGap, PolarisationGapDb))
            findings.push_back({ Finding::VerticalWeaker, std::nullopt });
    }

    // One weak quarter that a pattern above explains is no transponder's own fault.
    if (findings.size() == before && weak.size() == 1 && available.size() > 1)
        findings.push_back({ Finding::SingleTransponder, weak.front()->Where });
    return findings;
}

} // namespace vantora
