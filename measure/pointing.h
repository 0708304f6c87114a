#pragma once

#include "core/orbitalposition.h"

#include <optional>

namespace vantora {

// A place on the Earth in WGS-84 coordinates: geodetic latitude, degrees
// north, and longitude, degrees east (what maps and phones give).
struct GeoPlace
{
    double Latitude = 0;
    double Longitude = 0;

    friend bool operator==(const GeoPlace&, const GeoPlace&) = default;
};

// Where a dish at a place points for a geostationary satellite.
struct DishPointing
{
    double Azimuth = 0; // true (geographic) bearing, clockwise from north, 0 … 360
    double Elevation = 0; // above the horizon, 0 … 90
    // How far the LNB is turned out of its upright position, -90 … 90.
    // Positive: counter-clockwise as seen from behind the dish, looking
    // towards the satellite; negative: clockwise. North of the equator a
    // satellite east of the place's meridian needs counter-clockwise, one west
    // of it clockwise; south of the equator the other way round.
    double Skew = 0;
};

// Azimuth, elevation and LNB skew; none when the satellite stands below the
// place's horizon.
std::optional<DishPointing> PointDish(GeoPlace place, OrbitalPosition satellite);

// The compass bearing for a true azimuth, with the magnetic declination east
// positive (a compass needle pointing east of true north), 0 … 360.
double MagneticBearing(double trueAzimuth, double declinationEast);

// The usual offset angle of a small offset dish: its beam leaves the plate
// this many degrees above the plate's axis.
inline constexpr double DefaultDishOffset = 26.0;

// The angle the plate of an offset dish leans back from vertical, the one an
// inclinometer on the plate shows: elevation minus the dish's offset angle;
// negative when the plate leans forward.
double PlateAngle(double elevation, double dishOffset);

} // namespace vantora
