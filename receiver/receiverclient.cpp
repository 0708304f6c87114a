#include "receiver/receiverclient.h"

#include "core/appinfo.h"
#include "receiver/curltransfer.h"

#include <chrono>

namespace vantora {

qsizetype AnswerLimit(const QString& path)
{
    const QStringView page = QStringView(path).left(path.indexOf(u'?'));
    if (page == QLatin1StringView("web/getallservices"))
        return MaxBouquetListBytes;
    if (page == QLatin1StringView("web/about"))
        return MaxAboutBytes;
    if (page == QLatin1StringView("file"))
        return MaxFileBytes;
    return MaxAnswerBytes;
}

QByteArray ReceiverUserAgent()
{
    return QByteArray("Vantora/") + AppVersion;
}

TransferRequest ReceiverTransfer(const RequestContext& context, const QString& url)
{
    TransferRequest request;
    request.Url = url.toLatin1();
    request.UserAgent = ReceiverUserAgent();
    // As UTF-8, which receivers' web servers read for Basic and Digest alike.
    request.Credentials
        = TransferCredentials { context.Profile->User.toUtf8(), context.Profile->Pass.toUtf8() };
    request.Cancel = context.Cancel;
    return request;
}

namespace {

enum class Pace { Page, File };

ReceiverReply Request(const RequestContext& context, const QString& path, Pace pace)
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
    TransferRequest request = ReceiverTransfer(context, url);
    request.HeaderLine = QByteArrayLiteral("Cache-Control: no-cache");
    request.TimeoutSeconds = ClampTimeout(context.TimeoutSeconds);
    if (pace == Pace::File) {
        request.ConnectTimeoutSeconds = request.TimeoutSeconds;
        request.LowSpeedSeconds = request.TimeoutSeconds;
        request.LowSpeedBytesPerSecond = FileLowSpeedBytesPerSecond;
        request.TimeoutSeconds = MaxFileTransferSeconds;
    }
    request.MaxBodyBytes = AnswerLimit(path);
    request.AcceptAnyCertificate = true;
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

} // namespace

ReceiverReply RequestReceiver(const RequestContext& context, const QString& path)
{
    return Request(context, path, Pace::Page);
}

ReceiverReply RequestReceiverFile(const RequestContext& context, const QString& path)
{
    return Request(context, path, Pace::File);
}

} // namespace vantora
