#include "receiver/receiverclient.h"

#include "core/appinfo.h"
#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/curltransfer.h"

namespace vantora {

namespace {

thread_local QString t_lastAnswer;

bool IsSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

void ShowStatus(const RequestContext& context, const QString& text)
{
    if (context.View)
        context.View->SetStatusText(text);
}

// One request as it went: the transfer, or the reason none was made.
struct Exchange
{
    TransferResult Transfer;
    bool AddressInvalid = false;
};

Exchange RunTransfer(const RequestContext& context, const QString& path)
{
    Exchange exchange;
    const QString url = context.Profile ? ReceiverUrl(*context.Profile, path) : QString();
    if (url.isEmpty()) {
        // Nothing may leave the machine: without a receiver libcurl would
        // guess a scheme and look "web" up as a host name, and a stored
        // address that fails the check could carry a user, port or path.
        exchange.AddressInvalid = context.Profile.has_value();
        exchange.Transfer.HandleCreated = true;
        exchange.Transfer.CurlCode = CurlUrlMalformat;
        return exchange;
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
    exchange.Transfer = PerformTransfer(request);
    return exchange;
}

// Leaves the outcome of a failed exchange in LastAnswer(), stops the
// measuring and says what it can; false then. `body` is the answer's text,
// read only when the receiver answered with a failure.
bool CheckExchange(const RequestContext& context, const Exchange& exchange, const QString& body)
{
    const TransferResult& transfer = exchange.Transfer;
    if (exchange.AddressInvalid) {
        t_lastAnswer = AnswerAddressInvalid;
        StopMeasuring(context.View);
        ShowStatus(context, Text(TextAddressInvalid));
        return false;
    }
    if (transfer.CurlCode != CurlOk) {
        const QString number = QString::number(transfer.CurlCode);
        t_lastAnswer = number;
        // A cancelled request belongs to a program or loop that is ending:
        // nobody is left to tell.
        if (transfer.CurlCode != CurlAbortedByCallback) {
            StopMeasuring(context.View);
            ShowStatus(context, QStringLiteral("Error: ") + number);
        }
        return false;
    }
    if (IsSuccessStatus(transfer.HttpStatus))
        return true;

    // Only a failed answer can be a refusal: a channel called "Forbidden
    // Planet" in a successful one is just a name.
    const QString lower = body.toLower();
    StopMeasuring(context.View);
    if (transfer.HttpStatus == 401 || lower.contains(QLatin1StringView("401 authentication required"))) {
        t_lastAnswer = QStringLiteral("401");
    } else if (transfer.HttpStatus == 403 || lower.contains(QLatin1StringView("forbidden"))) {
        t_lastAnswer = QStringLiteral("403");
    } else {
        // Three digits: never one of libcurl's numbers, which stay below 100.
        t_lastAnswer = QString::number(transfer.HttpStatus);
        ShowStatus(context, QStringLiteral("Error: ") + t_lastAnswer);
    }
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

QString ReceiverGet(const RequestContext& context, const QString& path, RequestMode mode)
{
    const Exchange exchange = RunTransfer(context, path);
    if (!exchange.Transfer.HandleCreated)
        return QString();

    // Decoded once at the end, so a character split between two deliveries
    // comes out whole.
    const QString text = QString::fromUtf8(exchange.Transfer.Body);
    const bool succeeded = CheckExchange(context, exchange, text);
    if (mode == RequestMode::Body)
        return text;
    if (succeeded)
        t_lastAnswer = text;
    return QString();
}

std::optional<QByteArray> ReceiverGetBytes(const RequestContext& context, const QString& path)
{
    const Exchange exchange = RunTransfer(context, path);
    if (!exchange.Transfer.HandleCreated)
        return std::nullopt;
    const bool answered = exchange.Transfer.CurlCode == CurlOk && !exchange.AddressInvalid;
    const QString failedPage = answered && !IsSuccessStatus(exchange.Transfer.HttpStatus)
        ? QString::fromUtf8(exchange.Transfer.Body)
        : QString();
    if (!CheckExchange(context, exchange, failedPage))
        return std::nullopt;
    return exchange.Transfer.Body;
}

} // namespace vantora
