#include "receiver/receiverclient.h"

#include "core/appinfo.h"
#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/curltransfer.h"

#include <chrono>

namespace vantora {

namespace {

thread_local QString t_lastAnswer;

void ShowStatus(const RequestContext& context, const QString& text)
{
    if (context.View)
        context.View->SetStatusText(text);
}

// Leaves the outcome of a failed reply in LastAnswer(), stops the measuring
// and says what it can; false then.
bool CheckReply(const RequestContext& context, const ReceiverReply& reply)
{
    switch (reply.Kind) {
    case ReplyKind::Ok:
        return true;
    case ReplyKind::AddressInvalid:
        t_lastAnswer = AnswerAddressInvalid;
        break;
    case ReplyKind::Refused:
        t_lastAnswer = QString::number(reply.RefusalStatus);
        break;
    case ReplyKind::Cancelled:
    case ReplyKind::HttpError:
    case ReplyKind::TransportError:
    case ReplyKind::TooLarge:
        // HTTP statuses have three digits, libcurl's numbers stay below 100.
        t_lastAnswer = QString::number(reply.ErrorNumber());
        break;
    }
    if (reply.Kind != ReplyKind::Cancelled)
        StopMeasuring(context.View);
    if (const QString text = ReplyStatusText(reply); !text.isEmpty())
        ShowStatus(context, text);
    return false;
}

} // namespace

qsizetype AnswerLimit(const QString& path)
{
    const QStringView page = QStringView(path).left(path.indexOf(u'?'));
    if (page == QLatin1StringView("web/getallservices"))
        return MaxBouquetListBytes;
    if (page == QLatin1StringView("web/about"))
        return MaxAboutBytes;
    return MaxAnswerBytes;
}

QByteArray ToEightBit(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() <= 0xFF)
            bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

QByteArray ReceiverUserAgent()
{
    return QByteArray("Vantora/") + AppVersion;
}

const QString& LastAnswer()
{
    return t_lastAnswer;
}

void SetLastAnswer(const QString& answer)
{
    t_lastAnswer = answer;
}

ReceiverReply RequestReceiver(const RequestContext& context, const QString& path)
{
    const auto start = std::chrono::steady_clock::now();
    ReceiverReply reply;
    const QString url = context.Profile ? ReceiverUrl(*context.Profile, path) : QString();
    if (url.isEmpty()) {
        // Nothing may leave the machine: without a receiver libcurl would
        // guess a scheme and look "web" up as a host name, and a stored
        // address that fails the check could carry a user, port or path.
        reply.Kind = context.Profile ? ReplyKind::AddressInvalid : ReplyKind::TransportError;
        reply.CurlCode = CurlUrlMalformat;
        return reply;
    }
    TransferRequest request;
    request.Url = url.toLatin1();
    request.UserAgent = ReceiverUserAgent();
    request.Credentials = ToEightBit(context.Profile->User + u':' + context.Profile->Pass);
    request.HeaderLine = QByteArrayLiteral("Cache-Control: no-cache");
    request.TimeoutSeconds = ClampTimeout(context.TimeoutSeconds);
    request.MaxBodyBytes = AnswerLimit(path);
    request.AcceptAnyCertificate = true;
    request.Cancel = context.Cancel;
    TransferResult transfer = PerformTransfer(request);
    if (!transfer.HandleCreated)
        transfer.CurlCode = CurlFailedInit;
    reply.Kind = ClassifyReply(transfer.CurlCode, transfer.HttpStatus, transfer.Body);
    reply.HttpStatus = transfer.HttpStatus;
    reply.CurlCode = transfer.CurlCode;
    reply.RefusalStatus
        = reply.Kind == ReplyKind::Refused ? RefusalOf(transfer.HttpStatus, transfer.Body) : 0;
    reply.Body = std::move(transfer.Body);
    reply.Elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return reply;
}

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

QString ReceiverGet(const RequestContext& context, const QString& path, RequestMode mode)
{
    const ReceiverReply reply = RequestReceiver(context, path);
    const bool succeeded = CheckReply(context, reply);
    if (mode == RequestMode::Body)
        return reply.Text();
    if (succeeded)
        t_lastAnswer = reply.Text();
    return QString();
}

std::optional<QByteArray> ReceiverGetBytes(const RequestContext& context, const QString& path)
{
    ReceiverReply reply = RequestReceiver(context, path);
    if (!CheckReply(context, reply))
        return std::nullopt;
    return std::move(reply.Body);
}

} // namespace vantora
