#include "measure/handdirections.h"

#include "i18n/texts.h"

#include <QStringList>

#include <cmath>

namespace vantora {

namespace {

// What is said is what a hand can do: whole degrees once the move is large,
// tenths below two degrees, where a tenth still matters at the dish.
QString Degrees(double value)
{
    const double size = std::abs(value);
    return size >= 2 ? QString::number(std::lround(size)) : QString::number(size, 'f', 1);
}

bool Noticeable(double value)
{
    return std::abs(value) >= 0.05;
}

} // namespace

std::optional<HandMove> HandMoveAt(GeoPlace place, OrbitalPosition from, OrbitalPosition to)
{
    const std::optional<DishPointing> now = PointDish(place, from);
    const std::optional<DishPointing> wanted = PointDish(place, to);
    if (!now || !wanted)
        return std::nullopt;
    // Azimuth grows clockwise seen from above: to the right for whoever stands
    // behind the dish. The shorter way round, across north if need be.
    double right = std::fmod(wanted->Azimuth - now->Azimuth, 360.0);
    if (right > 180)
        right -= 360;
    else if (right <= -180)
        right += 360;
    return HandMove { right, wanted->Elevation - now->Elevation };
}

bool EastIsRight(double latitude)
{
    return latitude < 0;
}

QString HandMoveText(const HandMove& move, const QString& language)
{
    QStringList parts;
    if (Noticeable(move.Right))
        parts
            << Text(move.Right > 0 ? TextHandTurnRight : TextHandTurnLeft, language).arg(Degrees(move.Right));
    if (Noticeable(move.Up))
        parts << Text(move.Up > 0 ? TextHandTiltUp : TextHandTiltDown, language).arg(Degrees(move.Up));
    return parts.join(QStringLiteral(", "));
}

QString HemisphereHandText(bool towardsEast, std::optional<double> latitude, const QString& language)
{
    if (!latitude)
        return Text(towardsEast ? TextHandEastEitherHemisphere : TextHandWestEitherHemisphere, language);
    const bool right = EastIsRight(*latitude) == towardsEast;
    return Text(right ? TextHandToYourRight : TextHandToYourLeft, language);
}

} // namespace vantora
