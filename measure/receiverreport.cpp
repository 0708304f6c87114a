#include "measure/receiverreport.h"

#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"

namespace vantora {

namespace {

void ShowStatus(const RequestContext& context, const QString& text)
{
    if (context.View)
        context.View->SetStatusText(text);
}

} // namespace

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

QString FailureStatusText(const ReceiverReply& reply)
{
    if (reply.RefusalStatus == 401)
        return Text(TextError401);
    if (reply.RefusalStatus == 403)
        return Text(TextError403);
    return ReplyStatusText(reply);
}

bool ReportFailedReply(const RequestContext& context, const ReceiverReply& reply)
{
    if (reply.IsOk())
        return true;
    if (reply.Kind != ReplyKind::Cancelled)
        StopMeasuring(context.View);
    if (const QString text = ReplyStatusText(reply); !text.isEmpty())
        ShowStatus(context, text);
    return false;
}

QString CurrentChannel(const RequestContext& context)
{
    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/subservices"));
    // The failure's reason ("Error: 7", "Address is not valid !") stays in
    // the status bar; an empty channel name must not cover it.
    if (!ReportFailedReply(context, reply)) {
        if (reply.Kind == ReplyKind::Refused)
            ShowStatus(context, FailureStatusText(reply));
        return QString();
    }
    const ProbeOutcome outcome = DecideProbe(reply, std::nullopt, false);
    if (outcome.Playback)
        return outcome.ChannelName;
    ShowStatus(context, Text(TextCurrentChannel) + outcome.ChannelName);
    return outcome.ChannelName;
}

} // namespace vantora
