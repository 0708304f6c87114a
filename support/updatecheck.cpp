#include "support/updatecheck.h"

#include "core/appinfo.h"
#include "core/plaintext.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "support/openexternal.h"

namespace vantora {

namespace {

constexpr qsizetype StampDigits = 12;

// A build stamp is exactly twelve ASCII digits (year, month, day, hour,
// minute); its number, or nullopt for any other text.
std::optional<qint64> StampValue(const QString& text)
{
    if (text.size() != StampDigits)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

QString CleanVersionText(const QByteArray& body)
{
    QString text = QString::fromUtf8(body);
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    // Only blanks go; a tab stays and makes the text no stamp.
    return TrimBlanks(text);
}

UpdateOutcome ClassifyVersionFile(const std::optional<QByteArray>& body)
{
    if (!body || body->isEmpty())
        return UpdateOutcome::Unavailable;
    const std::optional<qint64> online = StampValue(CleanVersionText(*body));
    const std::optional<qint64> own = StampValue(QLatin1String(AppBuildStamp));
    // Whatever is no stamp (an error page, a version number) offers nothing.
    return online && own && *online > *own ? UpdateOutcome::NewerOnline : UpdateOutcome::UpToDate;
}

std::optional<QByteArray> FetchVersionFile(
    const QString& url, int timeoutSeconds, std::shared_ptr<const std::atomic<bool>> cancel)
{
    TransferRequest request;
    request.Url = url.toUtf8();
    request.UserAgent = QByteArrayLiteral("Mozilla/5.0 Gecko/41.0 Firefox/41.0");
    request.TimeoutSeconds = timeoutSeconds;
    request.MaxBodyBytes = VersionFileMaxBytes;
    request.FollowRedirects = true;
    request.Cancel = std::move(cancel);
    TransferResult transfer = PerformTransfer(request);
    // An error page (404, 500, a portal's login) is no version file: the
    // server is not available, however it answered.
    const bool success = transfer.HttpStatus >= 200 && transfer.HttpStatus < 300;
    if (!transfer.HandleCreated || transfer.CurlCode != CurlOk || !success || transfer.Body.isEmpty())
        return std::nullopt;
    return std::move(transfer.Body);
}

void PresentUpdateOutcome(UpdateOutcome outcome, UserView& view)
{
    const QString build = QLatin1String(AppVersion) + QLatin1String(" (") + QLatin1String(AppBuild)
        + QLatin1String(") ") + Text(TextUpToDate);
    switch (outcome) {
    case UpdateOutcome::NewerOnline:
        view.SetStatusText(Text(TextNewVersion));
        if (view.AskQuestion(Text(TextNewVersion), MessageIcon::Information))
            OpenExternal(QStringLiteral("Internet"), QLatin1String(HelpPageUrl));
        return;
    case UpdateOutcome::UpToDate:
        view.SetStatusText(QLatin1String("Vantora ") + build);
        view.ShowMessage(QLatin1String("Version ") + build, MessageIcon::Information);
        return;
    case UpdateOutcome::Unavailable:
        view.SetStatusText(Text(TextUpdateServerUnavailable));
        view.ShowMessage(Text(TextUpdateServerUnavailable), MessageIcon::Information);
        return;
    }
}

void CheckForUpdate(UserView& view, const QString& url, int timeoutSeconds)
{
    if (!InitializeNetwork())
        return;
    PresentUpdateOutcome(ClassifyVersionFile(FetchVersionFile(url, timeoutSeconds)), view);
}

} // namespace vantora
