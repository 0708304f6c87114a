#pragma once

#include "core/options.h"
#include "core/orbitalposition.h"
#include "i18n/texts.h"
#include "measure/pointing.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantora {

// What the pointing figures are made from.
struct PointingInput
{
    std::optional<GeoPlace> Place;
    std::optional<OrbitalPosition> Satellite;
    std::optional<double> Declination; // degrees east
    double DishOffset = DefaultDishOffset;
    // The place's own clock, known for the cities of the picker; invalid for
    // a place typed by hand.
    QTimeZone Zone;
};

// The clock of `place` when it is one of the picker's cities, else invalid.
QTimeZone PlaceZone(GeoPlace place);

// The input as the settings hold it: the typed satellite, or else the one the
// receiver's current service is on.
PointingInput PointingInputFrom(const Options& options, std::optional<OrbitalPosition> receiverSatellite);

// Whose clock the sun time is read on.
enum class SunClock {
    // The place's, which shows the same time as the computer's.
    Same,
    // The place's own, which differs from the computer's: said with its name.
    Place,
    // The computer's, since the place's is not known: said so.
    Computer,
};

// Every figure the pointing window and the phone view show.
struct PointingSummary
{
    bool Complete = false; // place and satellite are known
    std::optional<DishPointing> Dish; // none when below the horizon (or incomplete)
    std::optional<double> Magnetic; // compass bearing; none without a declination
    double Plate = 0;
    std::optional<QDateTime> SunTime; // none: not today
    SunClock Clock = SunClock::Same;
};

// The figures with the sun time on `day` in `zone`.
PointingSummary SummarizePointing(const PointingInput& input, QDate day, const QTimeZone& zone);

// The figures at the moment `now`, with the sun time on the place's own day
// and clock when its zone is known, else on the computer's (`computerZone`).
PointingSummary SummarizePointingAt(
    const PointingInput& input, const QDateTime& now, const QTimeZone& computerZone);

// One line of figures: its label and its value in words and numbers.
struct PointingLine
{
    TextKey Label;
    QString Value;
};

// The summary in the current language: azimuth, elevation, skew, compass
// bearing, plate angle and sun time; a single line in words when the place
// or satellite is missing or the satellite is below the horizon.
QList<PointingLine> PointingLines(const PointingSummary& summary);

// "172.7°": one decimal, "." as decimal point as everywhere in the views, a
// real minus sign.
QString FormatAngle(double degrees);

} // namespace vantora
