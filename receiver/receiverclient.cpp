#include "receiver/receiverclient.h"

#include "core/appinfo.h"
#include "core/sharedstate.h"
#include "core/userview.h"
#include "receiver/curltransfer.h"
#include "receiver/textextract.h"

namespace vantora {

namespace {

thread_local QString t_lastAnswer;

bool MustPercentEncode(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7F)
        return true;
    switch (byte) {
    case '"':
    case '%':
    case '+':
    case '<':
    case '>':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

QString PercentEncode(const QString& text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString encoded;
    encoded.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (MustPercentEncode(byte)) {
            encoded.append(u'%');
            encoded.append(QLatin1Char(Hex[byte >> 4]));
            encoded.append(QLatin1Char(Hex[byte & 0x0F]));
        } else {
            encoded.append(QLatin1Char(c));
        }
    }
    return encoded;
}

bool IsWebUrl(const QString& url)
{
    return url.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
}

bool IsSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

void ReportFailure(const RequestContext& context)
{
    StopMeasuring(context.View);
}

} // namespace

QString BaseUrl(const DeviceProfile& profile)
{
    QString url = profile.HTTPS == 1 ? QStringLiteral("https://") : QStringLiteral("http://");
    url += profile.Address;
    if (profile.WebPort != QLatin1StringView("80"))
        url += u':' + profile.WebPort;
    url += u'/';
    return PercentEncode(url);
}

QString BaseUrl(const RequestContext& context)
{
    return context.Profile ? BaseUrl(*context.Profile) : QString();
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

namespace {

TransferResult RunTransfer(const RequestContext& context, const QString& url)
{
    TransferResult transfer;
    if (IsWebUrl(url)) {
        TransferRequest request;
        request.Url = ToEightBit(url);
        request.UserAgent = ReceiverUserAgent();
        const DeviceProfile none;
        const DeviceProfile& profile = context.Profile ? *context.Profile : none;
        request.Credentials = ToEightBit(profile.User + u':' + profile.Pass);
        request.HeaderLine = QByteArrayLiteral("Cache-Control: no-cache");
        request.TimeoutSeconds = ClampTimeout(context.TimeoutSeconds);
        request.MaxBodyBytes = MaxAnswerBytes;
        request.Cancel = context.Cancel;
        transfer = PerformTransfer(request);
    } else {
        // Without a scheme libcurl would guess one and look the first path
        // segment up as a host name ("web"): with no receiver selected nothing
        // may leave the machine.
        transfer.HandleCreated = true;
        transfer.CurlCode = CurlUrlMalformat;
    }
    return transfer;
}

void ReportTransferError(const RequestContext& context, const TransferResult& transfer)
{
    if (transfer.CurlCode == CurlOk)
        return;
    const QString number = QString::number(transfer.CurlCode);
    t_lastAnswer = number;
    // A cancelled request belongs to a program or loop that is ending:
    // nobody is left to tell.
    if (transfer.CurlCode != CurlAbortedByCallback) {
        ReportFailure(context);
        if (context.View)
            context.View->SetStatusText(QStringLiteral("Error: ") + number);
    }
}

} // namespace

QString ReceiverGet(const RequestContext& context, const QString& url, RequestMode mode)
{
    const TransferResult transfer = RunTransfer(context, url);
    if (!transfer.HandleCreated)
        return QString();

    // Decoded once at the end, so a character split between two deliveries
    // comes out whole.
    const QString text = QString::fromUtf8(transfer.Body);

    if (mode == RequestMode::Answer) {
        t_lastAnswer = ReplaceXmlEntities(text);
        // Only a refusal is a refusal: a channel called "Forbidden Planet" in a
        // successful answer is just an answer.
        if (transfer.CurlCode == CurlOk && !IsSuccessStatus(transfer.HttpStatus)) {
            const QString lower = t_lastAnswer.toLower();
            if (transfer.HttpStatus == 401
                || lower.contains(QLatin1StringView("401 authentication required"))) {
                t_lastAnswer = QStringLiteral("401");
                ReportFailure(context);
            } else if (transfer.HttpStatus == 403 || lower.contains(QLatin1StringView("forbidden"))) {
                t_lastAnswer = QStringLiteral("403");
                ReportFailure(context);
            }
        }
    }

    ReportTransferError(context, transfer);
    return mode == RequestMode::Body ? text : QString();
}

std::optional<QByteArray> ReceiverGetBytes(const RequestContext& context, const QString& url)
{
    const TransferResult transfer = RunTransfer(context, url);
    if (!transfer.HandleCreated)
        return std::nullopt;
    ReportTransferError(context, transfer);
    if (transfer.CurlCode != CurlOk)
        return std::nullopt;
    return transfer.Body;
}

} // namespace vantora
