#pragma once

#include "core/orbitalposition.h"
#include "measure/pointing.h"

#include <QString>

#include <optional>

namespace vantora {

// A movement of the dish as the hands make it, seen from behind the dish,
// looking towards the satellite.
struct HandMove
{
    double Right = 0; // degrees of azimuth; negative: to the left
    double Up = 0; // degrees of elevation; negative: down
};

// The movement from where the dish points for `from` to where it points for
// `to`, at `place`; none when either satellite stands below the horizon.
std::optional<HandMove> HandMoveAt(GeoPlace place, OrbitalPosition from, OrbitalPosition to);

// Without the place's geometry: whether a turn towards the east of the orbit
// is a turn to the right, seen from behind the dish. North of the equator the
// dish looks south, so east lies on the left; south of it, on the right.
bool EastIsRight(double latitude);

// "turn right by about 5°, tilt down by about 2.5°" in `language` (one of the
// four names): the turn when it reads as more than nothing, the tilt likewise;
// empty when both are below a tenth of a degree.
QString HandMoveText(const HandMove& move, const QString& language);

// "to your left, seen from behind the dish" for a turn to the east (or the
// west) at `latitude`; for an unknown place both hemispheres' hands.
QString HemisphereHandText(bool towardsEast, std::optional<double> latitude, const QString& language);

} // namespace vantora
