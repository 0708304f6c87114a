#include "measure/pointingsummary.h"

#include "core/worldcities.h"
#include "measure/sunposition.h"

#include <cmath>

namespace vantora {

PointingInput PointingInputFrom(const Options& options, std::optional<OrbitalPosition> receiverSatellite)
{
    PointingInput input;
    if (options.Latitude && options.Longitude)
        input.Place = GeoPlace { *options.Latitude, *options.Longitude };
    input.Satellite
        = options.Satellite.trimmed().isEmpty() ? receiverSatellite : ParseOrbitalPosition(options.Satellite);
    input.Declination = options.Declination;
    input.DishOffset = options.DishOffset.value_or(DefaultDishOffset);
    if (input.Place)
        input.Zone = PlaceZone(*input.Place);
    return input;
}

QTimeZone PlaceZone(GeoPlace place)
{
    const WorldCity* city = CityAt(place.Latitude, place.Longitude);
    return city ? QTimeZone(city->TimeZone) : QTimeZone();
}

PointingSummary SummarizePointing(const PointingInput& input, QDate day, const QTimeZone& zone)
{
    PointingSummary summary;
    summary.Complete = input.Place && input.Satellite;
    if (!summary.Complete)
        return summary;
    summary.Dish = PointDish(*input.Place, *input.Satellite);
    if (!summary.Dish)
        return summary;
    if (input.Declination)
        summary.Magnetic = MagneticBearing(summary.Dish->Azimuth, *input.Declination);
    summary.Plate = PlateAngle(summary.Dish->Elevation, input.DishOffset);
    summary.SunTime = SunTimeAtAzimuth(*input.Place, summary.Dish->Azimuth, day, zone);
    return summary;
}

PointingSummary SummarizePointingAt(
    const PointingInput& input, const QDateTime& now, const QTimeZone& computerZone)
{
    const bool placeKnown = input.Zone.isValid();
    const QTimeZone zone = placeKnown ? input.Zone : computerZone;
    // "Today" is the place's: seen from Berlin late in the evening, it is
    // already tomorrow in Sydney.
    PointingSummary summary = SummarizePointing(input, now.toTimeZone(zone).date(), zone);
    if (!placeKnown)
        summary.Clock = SunClock::Computer;
    else if (summary.SunTime
        && zone.offsetFromUtc(*summary.SunTime) != computerZone.offsetFromUtc(*summary.SunTime))
        summary.Clock = SunClock::Place;
    return summary;
}

QString FormatAngle(double degrees)
{
    // Rounded first, so that -0.04 shows as "0.0°", not "−0.0°".
    const double rounded = std::round(degrees * 10.0) / 10.0;
    QString text = QString::number(std::fabs(rounded), 'f', 1) + QChar(0x00B0);
    if (rounded < 0)
        text.prepend(QChar(0x2212));
    return text;
}

namespace {

// A bearing that rounds to 360.0° is due north: 0.0°.
QString FormatBearing(double degrees)
{
    const double rounded = std::round(degrees * 10.0) / 10.0;
    return FormatAngle(rounded >= 360.0 ? rounded - 360.0 : rounded);
}

QString SunTimeText(const PointingSummary& summary)
{
    if (!summary.SunTime)
        return Text(TextPointingSunNotToday);
    const QString time = summary.SunTime->toString(QStringLiteral("HH:mm"));
    switch (summary.Clock) {
    case SunClock::Same:
        break;
    case SunClock::Place:
        return Text(TextPointingSunTodayPlace).arg(time, QString::fromUtf8(summary.SunTime->timeZone().id()));
    case SunClock::Computer:
        return Text(TextPointingSunTodayComputer).arg(time);
    }
    return Text(TextPointingSunToday).arg(time);
}

} // namespace

QList<PointingLine> PointingLines(const PointingSummary& summary)
{
    if (!summary.Complete)
        return { { TextPointingResults, Text(TextPointingIncomplete) } };
    if (!summary.Dish)
        return { { TextPointingResults, Text(TextPointingBelowHorizon) } };
    const DishPointing& dish = *summary.Dish;
    const double skew = std::round(dish.Skew * 10.0) / 10.0;
    const QString turn = skew == 0
        ? Text(TextPointingSkewNone)
        : Text(skew > 0 ? TextPointingSkewCounterClockwise : TextPointingSkewClockwise);
    const double plate = std::round(summary.Plate * 10.0) / 10.0;
    QString plateText = FormatAngle(plate);
    if (plate != 0)
        plateText
            += QStringLiteral(" – ") + Text(plate > 0 ? TextPointingPlateBack : TextPointingPlateForward);
    return {
        { TextPointingAzimuth, FormatBearing(dish.Azimuth) },
        { TextPointingElevation, FormatAngle(dish.Elevation) },
        { TextPointingSkew, FormatAngle(std::fabs(skew)) + QStringLiteral(" – ") + turn },
        { TextPointingCompass,
            summary.Magnetic ? FormatBearing(*summary.Magnetic) : Text(TextPointingCompassNeedsDeclination) },
        { TextPointingPlate, plateText },
        { TextPointingSunTime, SunTimeText(summary) },
    };
}

} // namespace vantora
