#include "app/receiverprobe.h"

#include "app/boxcommands.h"
#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"

namespace vantora {

namespace {

QString WithNumber(const QString& text, const QString& number)
{
    return text + QStringLiteral("   (") + number + u')';
}

} // namespace

QString ProbeStatusText(const ProbeOutcome& outcome)
{
    const QString number = QString::number(outcome.Reply.ErrorNumber());
    switch (outcome.Verdict) {
    case ProbeVerdict::Reachable:
        return Text(TextCurrentChannel) + outcome.ChannelName;
    case ProbeVerdict::Unauthorized:
    case ProbeVerdict::Forbidden:
    case ProbeVerdict::AddressInvalid:
    case ProbeVerdict::HttpError:
        // The reply itself says why, in the words every request uses.
        return FailureStatusText(outcome.Reply);
    case ProbeVerdict::Timeout:
        return WithNumber(Text(TextConnectionTimeout), number);
    case ProbeVerdict::SslRequired:
        return WithNumber(Text(TextSslRequired), number);
    case ProbeVerdict::NoWebInterface:
        return outcome.Reply.Kind == ReplyKind::HttpError ? WithNumber(Text(TextNoWebInterface), number)
                                                          : Text(TextNoWebInterface);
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
    // A failed request stops a running measurement, except a cancelled one
    // (a program that is ending, a receiver no longer chosen) and, with
    // "Reconnect automatically", any: the measuring loop rides it out.
    if (FailureStopsMeasuring(context, outcome.Reply))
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
