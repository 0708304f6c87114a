#include "receiver/receiverstate.h"

#include "receiver/curltransfer.h"
#include "receiver/receiverclient.h"
#include "receiver/textextract.h"

namespace vantora {

namespace {

// Part of the reference of a recording being played back instead of a tuned channel.
constexpr QLatin1StringView PlaybackMarker("1:0:0:0:0:0:0");

// The standby value of a power state answer, in lower case without white
// space.
QString StandbyValue(const QString& answer)
{
    QString value = ExtractTag(answer, QStringLiteral("<e2instandby>"));
    value.remove(u'\n');
    value.remove(u'\r');
    value.remove(u'\t');
    value.remove(u' ');
    return value.toLower();
}

} // namespace

ProbeOutcome DecideProbe(
    const ReceiverReply& subservices, const std::optional<ReceiverReply>& powerState, bool withStateChecks)
{
    ProbeOutcome outcome;
    outcome.Reply = subservices;
    switch (subservices.Kind) {
    case ReplyKind::Ok:
        break;
    case ReplyKind::Refused:
        outcome.Verdict
            = subservices.RefusalStatus == 403 ? ProbeVerdict::Forbidden : ProbeVerdict::Unauthorized;
        return outcome;
    case ReplyKind::AddressInvalid:
        outcome.Verdict = ProbeVerdict::AddressInvalid;
        return outcome;
    case ReplyKind::HttpError:
        // Every Enigma2 web interface has this page; "not found" means some
        // other server answers at this address and port.
        outcome.Verdict
            = subservices.HttpStatus == 404 ? ProbeVerdict::NoWebInterface : ProbeVerdict::HttpError;
        return outcome;
    case ReplyKind::TransportError:
        outcome.Verdict = subservices.CurlCode == CurlCouldntConnect || subservices.CurlCode == CurlTimedOut
            ? ProbeVerdict::Timeout
            : (subservices.CurlCode == CurlGotNothing ? ProbeVerdict::SslRequired : ProbeVerdict::OtherError);
        return outcome;
    case ReplyKind::TooLarge:
    case ReplyKind::Cancelled:
        outcome.Verdict = ProbeVerdict::OtherError;
        return outcome;
    }

    const QString answer = subservices.Text();
    // A router's or printer's start page, served for any path: a web page
    // with none of the receiver's elements.
    if (answer.contains(QLatin1StringView("<html"), Qt::CaseInsensitive)
        && !answer.contains(QLatin1StringView("<e2"))) {
        outcome.Verdict = ProbeVerdict::NoWebInterface;
        return outcome;
    }
    const QString name = ExtractTag(answer, QStringLiteral("<e2servicename>"));
    outcome.Playback = ExtractTag(answer, QStringLiteral("<e2servicereference>")).contains(PlaybackMarker);
    outcome.ChannelName = outcome.Playback ? QStringLiteral("Playmode") : name;
    if (withStateChecks && powerState && powerState->IsOk()
        && StandbyValue(powerState->Text()) == QLatin1StringView("true"))
        outcome.Verdict = ProbeVerdict::Standby;
    else if (withStateChecks && outcome.Playback)
        outcome.Verdict = ProbeVerdict::Playback;
    else
        outcome.Verdict = ProbeVerdict::Reachable;
    return outcome;
}

ProbeOutcome ProbeReceiver(const RequestContext& context, bool withStateChecks)
{
    const ReceiverReply subservices = RequestReceiver(context, QStringLiteral("web/subservices"));
    std::optional<ReceiverReply> powerState;
    if (withStateChecks && subservices.IsOk())
        powerState = RequestReceiver(context, QStringLiteral("web/powerstate"));
    return DecideProbe(subservices, powerState, withStateChecks);
}

} // namespace vantora
