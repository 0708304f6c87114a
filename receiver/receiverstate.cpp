#include "receiver/receiverstate.h"

#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/boxcommand.h"
#include "receiver/curltransfer.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverurl.h"
#include "receiver/textextract.h"

namespace vantora {

namespace {

// Part of the reference of a recording being played back instead of a tuned channel.
constexpr QLatin1StringView PlaybackMarker("1:0:0:0:0:0:0");

void ShowStatus(const RequestContext& context, const QString& text)
{
    if (context.View)
        context.View->SetStatusText(text);
}

QString WithNumber(const QString& text, const QString& number)
{
    return text + QStringLiteral("   (") + number + u')';
}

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

QString CurrentChannel(const RequestContext& context)
{
    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/subservices"));
    ReportFailedReply(context, reply);
    // "Address is not valid !" stays in the status bar; an empty channel name
    // must not cover it.
    if (reply.Kind == ReplyKind::AddressInvalid)
        return QString();
    const ProbeOutcome outcome = DecideProbe(reply, std::nullopt, false);
    if (outcome.Playback)
        return outcome.ChannelName;
    ShowStatus(context, Text(TextCurrentChannel) + outcome.ChannelName);
    return outcome.ChannelName;
}

QString StandbyState(const RequestContext& context)
{
    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/powerstate"));
    return ReportFailedReply(context, reply) ? StandbyValue(reply.Text()) : QString();
}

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
        outcome.Verdict = ProbeVerdict::HttpError;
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

QString ProbeStatusText(const ProbeOutcome& outcome)
{
    const QString number = QString::number(outcome.Reply.ErrorNumber());
    switch (outcome.Verdict) {
    case ProbeVerdict::Reachable:
        return Text(TextCurrentChannel) + outcome.ChannelName;
    case ProbeVerdict::Unauthorized:
        return Text(TextError401);
    case ProbeVerdict::Forbidden:
        return Text(TextError403);
    case ProbeVerdict::Timeout:
        return WithNumber(Text(TextConnectionTimeout), number);
    case ProbeVerdict::SslRequired:
        return WithNumber(Text(TextSslRequired), number);
    case ProbeVerdict::AddressInvalid:
        return Text(TextAddressInvalid);
    case ProbeVerdict::HttpError:
        return QStringLiteral("Error: ") + number;
    case ProbeVerdict::OtherError:
        return WithNumber(QStringLiteral("Error!"), number);
    case ProbeVerdict::Standby:
        return Text(TextStandbyPleaseSwitchOn);
    case ProbeVerdict::Playback:
        return Text(TextPlaybackMode);
    }
    return QString();
}

ProbeResult EvaluateResult(const RequestContext& context, bool withStateChecks)
{
    Shared().SnrPercent.store(0);
    const ProbeOutcome outcome = ProbeReceiver(context, withStateChecks);
    // A failed request stops a running measurement, except a cancelled one,
    // which belongs to a program that is ending.
    if (!outcome.Reply.IsOk() && outcome.Reply.Kind != ReplyKind::Cancelled)
        StopMeasuring(context.View);
    ShowStatus(context, ProbeStatusText(outcome));
    switch (outcome.Verdict) {
    case ProbeVerdict::Reachable:
        return ProbeResult::Go;
    case ProbeVerdict::Standby:
        if (context.View
            && context.View->AskQuestion(Text(TextStandbySwitchOnQuestion), MessageIcon::Information)) {
            // Measuring starts at once; the receiver wakes up meanwhile.
            SendBoxCommand(context, BoxCommand::PowerOn, 0);
            return ProbeResult::Go;
        }
        return ProbeResult::Stop;
    default:
        return ProbeResult::Stop;
    }
}

} // namespace vantora
