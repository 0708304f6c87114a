#pragma once

#include "measure/satelliteverdict.h"

#include <QString>

namespace vantora {

// The verdict as one line in `language` (one of the four names): "Right
// satellite: 19.2°E", "Wrong satellite: this is 23.5°E – turn west, 19.2°E lies
// 4.3° further west", "Satellite not checked: no lock". Empty while no check
// has run for the reading shown (NotYet), so that nothing stale is shown.
//
// With the verdict's place the turn is told as the hands make it, seen from
// behind the dish ("towards 19.2°E, seen from behind the dish: turn right by
// about 5°, tilt up by about 0.5°"); without it as a direction along the
// orbit with the hand it is on in the place's hemisphere, or in both.
QString SatelliteVerdictText(const SatelliteVerdict& verdict, const QString& language);

// What is spoken when the verdict comes: "Right satellite", "Wrong satellite,
// turn right by about 5°, tilt up by about 0.5°" or "Wrong satellite, turn
// west, to your right, seen from behind the dish" (the direction when the
// channel list placed what the dish receives), "Wrong satellite". Empty for a verdict that is not spoken
// (NotChecked).
QString SatelliteVerdictSpoken(const SatelliteVerdict& verdict, const QString& language);

// The fixed word for the CSV file: "right", "wrong", "not checked"; empty
// while no check has run (NotYet).
QString SatelliteVerdictWord(const SatelliteVerdict& verdict);

// The turn from the received satellite to the wanted one in degrees of orbital
// arc, positive to the east; none when the verdict does not place both or they
// lie less than a tenth of a degree apart.
std::optional<double> SatelliteTurnEast(const SatelliteVerdict& verdict);

} // namespace vantora
