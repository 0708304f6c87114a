#pragma once

#include <cstdint>
#include <random>

namespace receiversim {

// What the tuner reports for one dish position.
struct SignalValues
{
    bool Locked = false;
    double SnrDb = 0;
    int SnrPercent = 0;
    int Ber = 0;
    int Agc = 0;
};

// Beyond this many degrees from the satellite's peak the tuner loses its lock.
inline constexpr double LockLimitDegrees = 2.0;

// The tuner's values with the dish `degreesFromPeak` away from the wanted
// satellite's peak, without noise. Below the lock threshold (the SNR the dish
// has LockLimitDegrees away from the peak) every value is 0.
SignalValues SignalAt(double degreesFromPeak);

// Which satellite the tuner has locked on.
enum class Satellite {
    None,
    Wanted,
    Neighbour, // the weaker satellite a few degrees away: a lock, but on the wrong one
};

struct DishReading : SignalValues
{
    Satellite Source = Satellite::None;
};

// A dish that turns in azimuth and elevation (degrees) in front of two
// satellites: the wanted one, peaked somewhere near the middle of the turning
// range, and a weaker neighbour a few degrees away with a lock of its own.
// Both the peaks and the noise come from the seed alone, so a seed names one
// dish. Pure arithmetic without I/O or locks; one thread at a time.
class DishModel
{
public:
    // The turning range; a new dish points at its middle.
    static constexpr double MinAzimuth = 160.0;
    static constexpr double MaxAzimuth = 200.0;
    static constexpr double MinElevation = 15.0;
    static constexpr double MaxElevation = 45.0;
    static constexpr double MiddleAzimuth = (MinAzimuth + MaxAzimuth) / 2;
    static constexpr double MiddleElevation = (MinElevation + MaxElevation) / 2;
    // Standard deviation of the noise on the SNR while the dish is locked.
    static constexpr double NoiseDb = 0.04;

    explicit DishModel(std::uint64_t seed = 1);

    std::uint64_t Seed() const { return m_seed; }

    // Points the dish; SetPosition takes any value, Turn stays in the turning range.
    void SetPosition(double azimuth, double elevation);
    void Turn(double deltaAzimuth, double deltaElevation);
    double Azimuth() const { return m_azimuth; }
    double Elevation() const { return m_elevation; }

    double PeakAzimuth() const { return m_peakAzimuth; }
    double PeakElevation() const { return m_peakElevation; }
    double NeighbourAzimuth() const { return m_neighbourAzimuth; }
    double NeighbourElevation() const { return m_neighbourElevation; }
    // Degrees between the dish and the wanted satellite's peak.
    double DistanceFromPeak() const;

    // Noise on the readings; off, a reading depends on the position alone.
    void SetNoise(bool on) { m_noise = on; }
    bool Noise() const { return m_noise; }

    // What the tuner reports now; with noise on, each call draws new noise.
    DishReading Reading();
    // The same for another position, as when the dish sways in the wind.
    DishReading ReadingAt(double azimuth, double elevation);
    // Without noise, whatever the switch says.
    DishReading ExactReadingAt(double azimuth, double elevation) const;
    // The wanted satellite's SNR at its peak: the best the dish can do.
    double PeakSnrDb() const;
    double NeighbourPeakSnrDb() const;

private:
    std::uint64_t m_seed;
    std::mt19937_64 m_random;
    double m_peakAzimuth;
    double m_peakElevation;
    double m_neighbourAzimuth;
    double m_neighbourElevation;
    double m_azimuth = MiddleAzimuth;
    double m_elevation = MiddleElevation;
    bool m_noise = false;
};

} // namespace receiversim
