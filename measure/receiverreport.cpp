#include "measure/receiverreport.h"

#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"
#include "receiver/textextract.h"

namespace vantora {

QString ReplyStatusText(const ReceiverReply& reply)
{
    switch (reply.Kind) {
    case ReplyKind::Ok:
    case ReplyKind::Refused:
    case ReplyKind::Cancelled:
        return QString();
    case ReplyKind::AddressInvalid:
        return Text(TextAddressInvalid);
    case ReplyKind::HttpError:
    case ReplyKind::TransportError:
    case ReplyKind::TooLarge:
        break;
    }
    return QStringLiteral("Error: ") + QString::number(reply.ErrorNumber());
}

QString RefusalText(int status)
{
    switch (status) {
    case 401:
        return Text(TextError401);
    case 403:
        return Text(TextError403);
    default:
        return QString();
    }
}

QString FailureStatusText(const ReceiverReply& reply)
{
    if (reply.Kind == ReplyKind::Refused)
        return RefusalText(reply.RefusalStatus);
    return ReplyStatusText(reply);
}

bool FailureStopsMeasuring(const RequestContext& context, const ReceiverReply& reply)
{
    return !reply.IsOk() && reply.Kind != ReplyKind::Cancelled && !context.KeepsMeasuring
        && !(context.Cancel && context.Cancel->load());
}

bool ReportFailedReply(const RequestContext& context, const ReceiverReply& reply)
{
    if (reply.IsOk())
        return true;
    if (FailureStopsMeasuring(context, reply))
        StopMeasuring(context.View);
    if (const QString text = FailureStatusText(reply); !text.isEmpty())
        ShowStatus(context, text);
    return false;
}

ZapFailure ZapFailureOf(const ReceiverReply& reply)
{
    switch (reply.Kind) {
    case ReplyKind::Ok:
        break;
    case ReplyKind::TransportError:
    case ReplyKind::Cancelled:
        return ZapFailure::NoAnswer;
    case ReplyKind::Refused:
    case ReplyKind::HttpError:
    case ReplyKind::TooLarge:
    case ReplyKind::AddressInvalid:
        return ZapFailure::Refused;
    }
    const QString state = ExtractTag(reply.Text(), QStringLiteral("<e2state>")).trimmed();
    if (state.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0)
        return ZapFailure::NotSwitched;
    return ZapFailure::None;
}

bool ReportFailedZap(const RequestContext& context, const ReceiverReply& reply)
{
    if (!ReportFailedReply(context, reply))
        return false;
    if (ZapFailureOf(reply) == ZapFailure::None)
        return true;
    // The receiver's own words stay out: they are shown as nothing they are not.
    ShowStatus(context, Text(TextZapNotSwitched));
    return false;
}

bool SameService(const QString& first, const QString& second)
{
    const auto normal = [](QString reference) {
        reference = reference.trimmed();
        while (reference.endsWith(u':'))
            reference.chop(1);
        return reference;
    };
    return normal(first).compare(normal(second), Qt::CaseInsensitive) == 0;
}

QString CurrentChannel(const RequestContext& context)
{
    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/subservices"));
    // The failure's reason ("Error: 7", a refusal, "Address is not valid !")
    // stays in the status bar; an empty channel name must not cover it.
    if (!ReportFailedReply(context, reply))
        return QString();
    const ProbeOutcome outcome = DecideProbe(reply, std::nullopt, false);
    if (outcome.Playback)
        return outcome.ChannelName;
    ShowStatus(context, Text(TextCurrentChannel) + outcome.ChannelName);
    return outcome.ChannelName;
}

} // namespace vantora
