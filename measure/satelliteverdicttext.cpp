#include "measure/satelliteverdicttext.h"

#include "i18n/texts.h"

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

QString WrongText(const SatelliteVerdict& verdict, const QString& language)
{
    const std::optional<double> turn = SatelliteTurnEast(verdict);
    if (verdict.Received && verdict.Wanted && turn) {
        // Positions are written with a point whatever the language, as the
        // receiver's own lists do; the arc is written like them.
        return Text(*turn > 0 ? TextSatelliteWrongTurnEast : TextSatelliteWrongTurnWest, language)
            .arg(FormatOrbitalPosition(*verdict.Received), FormatOrbitalPosition(*verdict.Wanted),
                QString::number(std::abs(*turn), 'f', 1));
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
        if (const auto turn = SatelliteTurnEast(verdict))
            return Text(*turn > 0 ? TextEventWrongSatelliteEast : TextEventWrongSatelliteWest, language);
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
