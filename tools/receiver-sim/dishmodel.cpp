#include "dishmodel.h"

#include <algorithm>
#include <cmath>

namespace receiversim {

namespace {

// The neighbour's strength against the wanted satellite's at their peaks.
constexpr double NeighbourShare = 5.0 / 9.0;
// How far from the middle the wanted peak may lie.
constexpr double PeakSpreadAzimuth = 3.0;
constexpr double PeakSpreadElevation = 1.5;
// Where the neighbour sits from the wanted peak. Its lock ends about 1.85°
// from its own peak, nearer than its elevation offset, so a dish turned in
// azimuth alone at the wanted peak's elevation only ever meets the wanted one.
constexpr double NeighbourMinAzimuth = 4.0;
constexpr double NeighbourMaxAzimuth = 5.5;
constexpr double NeighbourMinElevation = 2.0;
constexpr double NeighbourMaxElevation = 2.6;

// The tuner locks while the signal's quality (1 at the wanted peak) stays at
// least what the wanted satellite gives LockLimitDegrees from its peak.
const double LockQuality = std::exp(-LockLimitDegrees * LockLimitDegrees);

// The values a tuner shows for a locked signal of this quality.
SignalValues LockedValues(double quality)
{
    SignalValues values;
    values.Locked = true;
    values.SnrDb = std::round((3.5 + 9.0 * quality) * 100.0) / 100.0;
    values.SnrPercent = static_cast<int>(std::lround(28.0 + 47.0 * quality));
    values.Ber = quality > 0.6 ? 0 : static_cast<int>(std::lround((0.6 - quality) * 5000.0));
    values.Agc = static_cast<int>(std::lround(55.0 + 35.0 * quality));
    return values;
}

double Distance(double azimuth, double elevation, double peakAzimuth, double peakElevation)
{
    return std::hypot(azimuth - peakAzimuth, elevation - peakElevation);
}

double Quality(double distance)
{
    return std::exp(-distance * distance);
}

} // namespace

SignalValues SignalAt(double degreesFromPeak)
{
    const double distance = std::fabs(degreesFromPeak);
    if (!(distance <= LockLimitDegrees))
        return {};
    return LockedValues(Quality(distance));
}

DishModel::DishModel(std::uint64_t seed)
    : m_seed(seed)
    , m_random(seed)
{
    const auto uniform = [this](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    };
    const auto side = [this] { return std::bernoulli_distribution(0.5)(m_random) ? 1.0 : -1.0; };
    m_peakAzimuth = MiddleAzimuth + uniform(-PeakSpreadAzimuth, PeakSpreadAzimuth);
    m_peakElevation = MiddleElevation + uniform(-PeakSpreadElevation, PeakSpreadElevation);
    m_neighbourAzimuth = m_peakAzimuth + side() * uniform(NeighbourMinAzimuth, NeighbourMaxAzimuth);
    m_neighbourElevation = m_peakElevation + side() * uniform(NeighbourMinElevation, NeighbourMaxElevation);
}

void DishModel::SetPosition(double azimuth, double elevation)
{
    m_azimuth = azimuth;
    m_elevation = elevation;
}

void DishModel::Turn(double deltaAzimuth, double deltaElevation)
{
    m_azimuth = std::clamp(m_azimuth + deltaAzimuth, MinAzimuth, MaxAzimuth);
    m_elevation = std::clamp(m_elevation + deltaElevation, MinElevation, MaxElevation);
}

double DishModel::DistanceFromPeak() const
{
    return Distance(m_azimuth, m_elevation, m_peakAzimuth, m_peakElevation);
}

DishReading DishModel::Reading()
{
    return ReadingAt(m_azimuth, m_elevation);
}

DishReading DishModel::ReadingAt(double azimuth, double elevation)
{
    if (!m_noise)
        return ExactReadingAt(azimuth, elevation);
    const double wanted = Quality(Distance(azimuth, elevation, m_peakAzimuth, m_peakElevation));
    const double neighbour
        = NeighbourShare * Quality(Distance(azimuth, elevation, m_neighbourAzimuth, m_neighbourElevation));
    // The noise is drawn whether or not there is a lock, so that the noise of
    // a position never depends on the positions visited before.
    const double noisy
        = std::max(wanted, neighbour) + std::normal_distribution<double>(0.0, NoiseDb / 9.0)(m_random);
    DishReading reading;
    if (noisy < LockQuality)
        return reading;
    static_cast<SignalValues&>(reading) = LockedValues(noisy);
    reading.Source = wanted >= neighbour ? Satellite::Wanted : Satellite::Neighbour;
    return reading;
}

DishReading DishModel::ExactReadingAt(double azimuth, double elevation) const
{
    DishReading reading;
    const double toWanted = Distance(azimuth, elevation, m_peakAzimuth, m_peakElevation);
    const double neighbour
        = NeighbourShare * Quality(Distance(azimuth, elevation, m_neighbourAzimuth, m_neighbourElevation));
    if (toWanted <= LockLimitDegrees && Quality(toWanted) >= neighbour) {
        static_cast<SignalValues&>(reading) = SignalAt(toWanted);
        reading.Source = Satellite::Wanted;
    } else if (neighbour >= LockQuality) {
        static_cast<SignalValues&>(reading) = LockedValues(neighbour);
        reading.Source = Satellite::Neighbour;
    }
    return reading;
}

double DishModel::PeakSnrDb() const
{
    return ExactReadingAt(m_peakAzimuth, m_peakElevation).SnrDb;
}

double DishModel::NeighbourPeakSnrDb() const
{
    return ExactReadingAt(m_neighbourAzimuth, m_neighbourElevation).SnrDb;
}

} // namespace receiversim
