#include "app/boxcommands.h"

#include "app/receiverprobe.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"
#include "receiver/boxinfo.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverurl.h"
#include "receiver/textextract.h"
#include "support/usernotice.h"

#include <optional>

namespace vantora {

namespace {

constexpr QLatin1StringView Separator(" >>> ");

struct PowerCommand
{
    BoxCommand Command;
    TextKey Label;
    QLatin1StringView Path;
};

// Power states as the receiver numbers them: 1 deep standby, 2 reboot,
// 3 restart of the user interface, 4 wake up, 5 standby.
constexpr PowerCommand PowerCommands[] = {
    { BoxCommand::PowerOn, TextPowerOn, QLatin1StringView("web/powerstate?newstate=4") },
    { BoxCommand::Standby, TextStandby, QLatin1StringView("web/powerstate?newstate=5") },
    { BoxCommand::EnigmaReload, TextEnigmaReload, QLatin1StringView("web/powerstate?newstate=3") },
    { BoxCommand::Reboot, TextReboot, QLatin1StringView("web/powerstate?newstate=2") },
    { BoxCommand::Shutdown, TextShutdown, QLatin1StringView("web/powerstate?newstate=1") },
};

const PowerCommand* FindPowerCommand(BoxCommand wanted)
{
    for (const PowerCommand& command : PowerCommands) {
        if (command.Command == wanted)
            return &command;
    }
    return nullptr;
}

QString Sent(const QString& what)
{
    return Text(TextSendCommand) + Separator + what;
}

// One command request; nullopt when it failed. A failure is left in the
// status bar instead of a success text: its error number, or the refusal.
std::optional<ReceiverReply> Request(const RequestContext& context, const QString& path)
{
    ReceiverReply reply = RequestReceiver(context, path);
    if (ReportFailedReply(context, reply))
        return reply;
    return std::nullopt;
}

// Shows the box information of `answer` in a message box titled after the
// context's receiver; returns when the box is closed.
void ShowBoxInfo(const RequestContext& context, const QString& answer)
{
    if (!context.View)
        return;
    const QString name = context.Profile ? context.Profile->Name : QString();
    context.View->ShowTitledMessage(BoxInfoTitle(name), BoxInfoText(answer), MessageIcon::Information);
}

void ToggleMute(const RequestContext& context)
{
    if (!Request(context, QStringLiteral("web/vol?set=mute")))
        return;
    const QString mute = Sent(Text(TextVolumeMute));
    ShowStatus(context, mute);
    const std::optional<ReceiverReply> state = Request(context, QStringLiteral("web/vol?set=state"));
    if (!state)
        return;
    const QString muted = ExtractTag(state->Text(), QStringLiteral("<e2ismuted>"));
    const bool off = muted.toLower() == QLatin1StringView("false");
    ShowStatus(context, mute + u' ' + Text(off ? TextDisabled : TextEnabled));
}

} // namespace

void SendBoxCommand(const RequestContext& context, BoxCommand code, int value)
{
    if (!context.Profile) {
        // Nothing to address and no name to report: say what is missing.
        if (context.View)
            TellChooseEntry(*context.View);
        return;
    }
    const QString& name = context.Profile->Name;

    ShowStatus(context, name + Separator + Text(TextSendCommand));
    if (EvaluateResult(context, false) == ProbeResult::Stop) {
        // An address that fails the check was never tried: the probe has said so.
        if (!BaseUrl(*context.Profile).isEmpty())
            ShowStatus(context, name + Text(TextNotReachable));
        return;
    }

    if (const PowerCommand* command = FindPowerCommand(code)) {
        if (code == BoxCommand::Shutdown
            && !(context.View && context.View->AskQuestion(Text(TextShutdownQuestion), MessageIcon::Caution)))
            return;
        if (Request(context, command->Path))
            ShowStatus(context, Sent(Text(command->Label)));
        return;
    }

    switch (code) {
    case BoxCommand::Mute:
        ToggleMute(context);
        break;
    case BoxCommand::Volume: {
        const QString level = QString::number(value);
        if (Request(context, QStringLiteral("web/vol?set=set") + level))
            ShowStatus(context, Sent(Text(TextMenuVolume) + u' ' + level));
        break;
    }
    case BoxCommand::Boxinfo:
        ShowStatus(context, name + Separator + Text(TextBoxinfo));
        if (const std::optional<ReceiverReply> about = Request(context, QStringLiteral("web/about")))
            ShowBoxInfo(context, about->Text());
        break;
    default:
        break;
    }
}

} // namespace vantora
