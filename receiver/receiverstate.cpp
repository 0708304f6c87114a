#include "receiver/receiverstate.h"

#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/boxcommand.h"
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

// An answer that was no success leaves its three-digit HTTP status; libcurl's
// numbers stay below 100.
bool IsHttpStatus(const QString& answer)
{
    bool ok = false;
    const int status = answer.toInt(&ok);
    return ok && answer.size() == 3 && status >= 100;
}

} // namespace

QString CurrentChannel(const RequestContext& context)
{
    ReceiverGet(context, QStringLiteral("web/subservices"), RequestMode::Answer);
    // The request left "Address is not valid !" in the status bar; an empty
    // channel name must not cover it.
    if (context.Profile && BaseUrl(*context.Profile).isEmpty())
        return QString();
    const QString name = ExtractTag(LastAnswer(), QStringLiteral("<e2servicename>"));
    const QString reference = ExtractTag(LastAnswer(), QStringLiteral("<e2servicereference>"));
    if (reference.contains(PlaybackMarker))
        return QStringLiteral("Playmode");
    ShowStatus(context, Text(TextCurrentChannel) + name);
    return name;
}

QString StandbyState(const RequestContext& context)
{
    ReceiverGet(context, QStringLiteral("web/powerstate"), RequestMode::Answer);
    QString value = ExtractTag(LastAnswer(), QStringLiteral("<e2instandby>"));
    value.remove(u'\n');
    value.remove(u'\r');
    value.remove(u'\t');
    value.remove(u' ');
    return value.toLower();
}

ProbeResult EvaluateResult(const RequestContext& context, bool withStateChecks)
{
    SetLastAnswer(QString());
    Shared().SnrPercent.store(0);

    const QString name = CurrentChannel(context);
    const QString answer = LastAnswer();

    if (answer == QLatin1StringView("401")) {
        ShowStatus(context, Text(TextError401));
        return ProbeResult::Stop;
    }
    if (answer == QLatin1StringView("403")) {
        ShowStatus(context, Text(TextError403));
        return ProbeResult::Stop;
    }
    if (answer == QLatin1StringView("7") || answer == QLatin1StringView("28")) {
        ShowStatus(context, WithNumber(Text(TextConnectionTimeout), answer));
        return ProbeResult::Stop;
    }
    if (answer == QLatin1StringView("52")) {
        // The receiver closed the connection without a word: what one that
        // only speaks HTTPS does to plain HTTP.
        ShowStatus(context, WithNumber(Text(TextSslRequired), answer));
        return ProbeResult::Stop;
    }
    if (answer == AnswerAddressInvalid) {
        ShowStatus(context, Text(TextAddressInvalid));
        return ProbeResult::Stop;
    }
    if (IsHttpStatus(answer)) {
        ShowStatus(context, QStringLiteral("Error: ") + answer);
        return ProbeResult::Stop;
    }
    if (IsNumeric(answer)) {
        ShowStatus(context, WithNumber(QStringLiteral("Error!"), answer));
        return ProbeResult::Stop;
    }
    if (withStateChecks && StandbyState(context) == QLatin1StringView("true")) {
        ShowStatus(context, Text(TextStandbyPleaseSwitchOn));
        if (context.View
            && context.View->AskQuestion(Text(TextStandbySwitchOnQuestion), MessageIcon::Information)) {
            // Measuring starts at once; the receiver wakes up meanwhile.
            SendBoxCommand(context, BoxCommand::PowerOn, 0);
            return ProbeResult::Go;
        }
        return ProbeResult::Stop;
    }
    if (withStateChecks && name == QLatin1StringView("Playmode")) {
        ShowStatus(context, Text(TextPlaybackMode));
        return ProbeResult::Stop;
    }
    ShowStatus(context, Text(TextCurrentChannel) + name);
    return ProbeResult::Go;
}

} // namespace vantora
