#include "measure/satelliteverdicttext.h"

#include "i18n/texts.h"
#include "measure/handdirections.h"

#include <cmath>

namespace vantora {

namespace {

TextKey ReasonKey(NotCheckedReason reason)
{
    switch (reason) {
    case NotCheckedReason::NoLock:
        return TextSatelliteReasonNoLock;
    case NotCheckedReason::NoService:
        return TextSatelliteReasonNoService;
    case NotCheckedReason::StreamRefused:
        return TextSatelliteReasonStreamRefused;
    case NotCheckedReason::NoPat:
        return TextSatelliteReasonNoPat;
    case NotCheckedReason::Streaming:
        return TextSatelliteReasonStreaming;
    case NotCheckedReason::Cancelled:
        return TextSatelliteReasonCancelled;
    case NotCheckedReason::NoNetworkId:
        return TextSatelliteReasonNoNetworkId;
    case NotCheckedReason::UnknownTransponder:
        return TextSatelliteReasonUnknownTransponder;
    case NotCheckedReason::None:
    case NotCheckedReason::NotYet:
        break;
    }
    return TextKeyCount;
}

// The move from the received satellite to the wanted one as the hands make it
// at the verdict's place; empty without a place, or when one of them stands
// below its horizon.
QString HandsText(const SatelliteVerdict& verdict, const QString& language)
{
    if (!verdict.Place || !verdict.Received || !verdict.Wanted)
        return QString();
    const std::optional<HandMove> move = HandMoveAt(*verdict.Place, *verdict.Received, *verdict.Wanted);
    return move ? HandMoveText(*move, language) : QString();
}

// Which hand a turn along the orbit is, from the place's hemisphere, or for
// both hemispheres without a place.
QString HemisphereText(const SatelliteVerdict& verdict, double turnEast, const QString& language)
{
    const std::optional<double> latitude
        = verdict.Place ? std::optional(verdict.Place->Latitude) : std::optional<double>();
    return HemisphereHandText(turnEast > 0, latitude, language);
}

QString WrongText(const SatelliteVerdict& verdict, const QString& language)
{
    const std::optional<double> turn = SatelliteTurnEast(verdict);
    if (verdict.Received && verdict.Wanted && turn) {
        // Positions are written with a point whatever the language, as the
        // receiver's own lists do; the arc is written like them.
        if (const QString hands = HandsText(verdict, language); !hands.isEmpty())
            return Text(TextSatelliteWrongHands, language)
                .arg(FormatOrbitalPosition(*verdict.Received), FormatOrbitalPosition(*verdict.Wanted), hands);
        return Text(*turn > 0 ? TextSatelliteWrongTurnEast : TextSatelliteWrongTurnWest, language)
            .arg(FormatOrbitalPosition(*verdict.Received), FormatOrbitalPosition(*verdict.Wanted),
                QString::number(std::abs(*turn), 'f', 1), HemisphereText(verdict, *turn, language));
    }
    if (verdict.Received)
        return Text(TextSatelliteWrongAt, language).arg(FormatOrbitalPosition(*verdict.Received));
    if (verdict.Wanted)
        return Text(TextSatelliteWrongNot, language).arg(FormatOrbitalPosition(*verdict.Wanted));
    return Text(TextSatelliteWrongOther, language);
}

} // namespace

std::optional<double> SatelliteTurnEast(const SatelliteVerdict& verdict)
{
    if (verdict.Kind != SatelliteVerdictKind::Wrong)
        return std::nullopt;
    std::optional<double> turn = verdict.TurnEast;
    if (!turn && verdict.Received && verdict.Wanted)
        turn = ArcEastward(*verdict.Received, *verdict.Wanted);
    // Rounded as shown: a turn that reads "0.0°" is none.
    if (!turn || !std::isfinite(*turn) || std::abs(*turn) < 0.05)
        return std::nullopt;
    return turn;
}

QString SatelliteVerdictText(const SatelliteVerdict& verdict, const QString& language)
{
    switch (verdict.Kind) {
    case SatelliteVerdictKind::Right:
        if (verdict.Wanted && verdict.OtherTransponder)
            return Text(TextSatelliteRightOtherTransponder, language)
                .arg(FormatOrbitalPosition(*verdict.Wanted));
        if (verdict.Wanted)
            return Text(TextSatelliteRightAt, language).arg(FormatOrbitalPosition(*verdict.Wanted));
        return Text(TextSatelliteRight, language);
    case SatelliteVerdictKind::Wrong:
        return WrongText(verdict, language);
    case SatelliteVerdictKind::NotChecked:
        break;
    }
    if (verdict.Reason == NotCheckedReason::NotYet)
        return QString();
    const TextKey reason = ReasonKey(verdict.Reason);
    if (reason == TextKeyCount)
        return Text(TextSatelliteNotChecked, language);
    return Text(TextSatelliteNotCheckedBecause, language).arg(Text(reason, language));
}

QString SatelliteVerdictSpoken(const SatelliteVerdict& verdict, const QString& language)
{
    switch (verdict.Kind) {
    case SatelliteVerdictKind::Right:
        return Text(TextSatelliteRight, language);
    case SatelliteVerdictKind::Wrong:
        if (const auto turn = SatelliteTurnEast(verdict)) {
            if (const QString hands = HandsText(verdict, language); !hands.isEmpty())
                return Text(TextEventWrongSatelliteHands, language).arg(hands);
            return Text(*turn > 0 ? TextEventWrongSatelliteEast : TextEventWrongSatelliteWest, language)
                .arg(HemisphereText(verdict, *turn, language));
        }
        return Text(TextSatelliteWrong, language);
    case SatelliteVerdictKind::NotChecked:
        break;
    }
    return QString();
}

QString SatelliteVerdictWord(const SatelliteVerdict& verdict)
{
    switch (verdict.Kind) {
    case SatelliteVerdictKind::Right:
        return QStringLiteral("right");
    case SatelliteVerdictKind::Wrong:
        return QStringLiteral("wrong");
    case SatelliteVerdictKind::NotChecked:
        break;
    }
    return verdict.Reason == NotCheckedReason::NotYet ? QString() : QStringLiteral("not checked");
}

} // namespace vantora
