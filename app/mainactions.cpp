// What the measuring window's Connect button, receiver selector, speech entry
// and Commands menu start: measuring, the change of receiver, the speech output
// and the receiver commands.
#include "app/application.h"

#include "app/boxcommands.h"
#include "app/channelactions.h"
#include "app/firstrun.h"
#include "app/receiverprobe.h"
#include "app/satellitecheck.h"
#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/measureloop.h"
#include "measure/receiverreport.h"
#include "measure/speechloop.h"
#include "support/uithreadqueue.h"
#include "support/updatecheck.h"
#include "support/usernotice.h"
#include "views/measuringwindowview.h"
#include "views/windowsview.h"

#include <QUrl>

#include <algorithm>
#include <utility>

namespace vantora {

void Application::ToggleMeasuring()
{
    // The button says "Stop" once measuring runs: it stops, and what Connect
    // still had to do goes with it.
    if (Shared().MeasureRunning.load() != 0) {
        CancelRequest(RequestAction::Connect);
        m_satelliteCheck->MeasuringStopped();
        // First, so that the loop knows it was a Stop when it sees MeasureStop.
        m_measure->CancelPass();
        StopMeasuring(&MainUser());
        return;
    }
    // Pressed again while the checks run: they are taken back.
    if (m_requests->IsPending(RequestAction::Connect)) {
        CancelRequest(RequestAction::Connect);
        return;
    }
    const RequestContext context = MakeRequestContext();
    if (!context.Profile) {
        if (m_devices.isEmpty())
            AskForFirstReceiver(WindowSet(), MainUser());
        else
            TellChooseEntry(MainUser());
        return;
    }
    StartRequest(RequestAction::Connect, Text(TextConnectingTo).arg(context.Profile->Name),
        [this](const RequestContext& request) { ConnectSteps(request); });
}

void Application::ConnectSteps(const RequestContext& context)
{
    const std::atomic<bool>* cancel = context.Cancel.get();
    if (EvaluateResult(context, true) == ProbeResult::Stop)
        return;

    bool started = false;
    const bool ran = RunOnUiThreadAndWait(
        [&] {
            Shared().MeasureStop.store(0);
            MainView().ShowMeasuringState(MeasuringState::Measuring);
            m_measure->SetReconnect(m_state.OptionGroup.Reconnect);
            // The loop reports to the window itself and outlives this request.
            RequestContext target = context;
            target.View = &MainUser();
            target.Cancel.reset();
            // False when another loop took the guard in the meantime; it measures.
            started = m_measure->Start(target);
            if (started && !m_state.Delivery.Chosen()) {
                ChannelDelivery zap = m_state.Delivery;
                zap.Zap = true;
                MainView().ShowDelivery(zap);
            }
        },
        cancel);
    if (!ran || !started)
        return;

    m_channels->LoadBouquetListIfEmpty(context);
    RunOnUiThreadAndWait(
        [this] {
            if (m_state.General.SpeakAutostart) {
                Shared().SpeechMuted.store(0);
                StartSpeech();
            }
        },
        cancel);
}

void Application::StartRequest(
    RequestAction action, const QString& waiting, std::function<void(const RequestContext&)> script)
{
    const RequestContext context = MakeRequestContext();
    if (m_requests->IsPending(action)) {
        // The same request never runs twice at once; the user learns why
        // nothing happens.
        if (context.Profile)
            MainUser().SetStatusText(Text(TextWaitingFor).arg(context.Profile->Name));
        return;
    }
    m_waiting.at(std::size_t(action)) = waiting;
    if (!waiting.isEmpty())
        MainUser().SetStatusText(waiting);
    m_requests->Start(action, context, std::move(script), [this, action] {
        m_waiting.at(std::size_t(action)).clear();
        HoldChannelLineWhileWaiting();
    });
    HoldChannelLineWhileWaiting();
}

void Application::HoldChannelLineWhileWaiting()
{
    // A waiting text holds the status bar against the measuring loop's
    // channel line; every other text replaces it.
    m_measure->HoldChannelLine(
        std::any_of(m_waiting.begin(), m_waiting.end(), [](const QString& text) { return !text.isEmpty(); }));
}

void Application::CancelRequest(RequestAction action)
{
    QString& waiting = m_waiting.at(std::size_t(action));
    if (!m_requests->IsPending(action))
        return;
    m_requests->Cancel(action);
    // A waiting text of what no longer waits would stay for good.
    if (!waiting.isEmpty())
        MainView().WithdrawStatusText(waiting);
    waiting.clear();
    HoldChannelLineWhileWaiting();
}

void Application::ReloadBouquetList()
{
    const std::optional<DeviceProfile> profile = SelectedProfile();
    const QString waiting = profile ? Text(TextLoadingBouquets).arg(profile->Name) : QString();
    StartRequest(RequestAction::Load, waiting,
        [this, waiting](const RequestContext& context) { m_channels->ReloadBouquetList(context, waiting); });
}

void Application::SendCommand(BoxCommand command, int level)
{
    StartRequest(RequestAction::Command, QString(),
        [command, level](const RequestContext& context) { SendBoxCommand(context, command, level); });
}

void Application::ZapOrStream(const ServiceEntry& channel)
{
    const ZapPlan plan = m_channels->PlanZap(channel);
    // The newest click is what the user wants.
    CancelRequest(RequestAction::Zap);
    StartRequest(RequestAction::Zap, QString(), [this, plan](const RequestContext& context) {
        const ZapOutcome outcome = m_channels->ZapOrStream(plan, context);
        if (!outcome.Zapped && !outcome.PlayerStarted)
            return;
        // The verdict belonged to the channel before, or the tuner is now
        // the player's.
        RunOnUiThreadAndWait(
            [this, outcome] {
                if (outcome.PlayerStarted)
                    m_satelliteCheck->PlayerStarted();
                else
                    m_satelliteCheck->ChannelChanged();
            },
            context.Cancel.get());
    });
}

void Application::CheckForUpdate()
{
    StartRequest(RequestAction::UpdateCheck,
        Text(TextWaitingFor).arg(QUrl(QLatin1String(VersionFileUrl)).host()),
        [this](const RequestContext& context) {
            const UpdateOutcome outcome = ClassifyVersionFile(
                FetchVersionFile(QLatin1String(VersionFileUrl), UpdateTimeoutSeconds, context.Cancel));
            RunOnUiThreadAndWait([&] { PresentUpdateOutcome(outcome, MainUser()); }, context.Cancel.get());
        });
}

void Application::ChangeReceiver(int index)
{
    // What waits for the previous receiver is of no use any more.
    for (const RequestAction action : { RequestAction::Connect, RequestAction::Load, RequestAction::Command,
             RequestAction::Zap, RequestAction::Channel })
        CancelRequest(action);
    // Nothing of a check of the previous receiver may arrive now.
    m_satelliteCheck->ReceiverChanged();
    m_channels->ForgetPlayerStream();
    // The tree belonged to the previous receiver.
    ClearBouquets();
    WindowSet().FollowReceiverChoice(index);
    // The pass in flight, and whatever the previous receiver's passes still
    // hand over, belong to that receiver.
    if (m_measure)
        m_measure->ChangeTarget(MakeRequestContext());
    if (Shared().MeasureRunning.load() != 0)
        StartRequest(RequestAction::Channel, QString(),
            [](const RequestContext& context) { CurrentChannel(context); });
}

void Application::RefreshMeasureTarget()
{
    if (m_measure)
        m_measure->SetTarget(MakeRequestContext());
}

void Application::ClearBouquets()
{
    m_channels->ClearBouquetList();
}

void Application::StartSpeech()
{
    // The loop decides between the greeting and the values from the window as
    // it is now.
    SpeechSnapshot& window = m_speech->Snapshot();
    window.ButtonShowsStop.store(m_state.Measuring == MeasuringState::Measuring);
    window.SnrBarValue.store(m_state.SnrBar);
    window.PauseSeconds.store(m_state.General.SpeakPauseSeconds);
    // False when a loop already speaks; that one goes on.
    m_speech->Start();
}

} // namespace vantora
