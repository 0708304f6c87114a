// What the measuring window's Connect button, receiver selector, speech entry
// and Commands menu start: measuring, the change of receiver, the speech output
// and the receiver commands.
#include "app/application.h"

#include "app/boxcommands.h"
#include "app/channelactions.h"
#include "app/receiverprobe.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/measureloop.h"
#include "measure/receiverreport.h"
#include "measure/speechloop.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace vantora {

void Application::ConnectMainActions()
{
    MainWindow* main = m_main.get();
    DeviceListWindow* devices = m_deviceList.get();
    connect(main, &MainWindow::toggleMeasuringRequested, this, &Application::ToggleMeasuring);
    connect(main, &MainWindow::receiverChosen, this, &Application::ChangeReceiver);
    connect(main, &MainWindow::speechRequested, this, &Application::StartSpeech);
    connect(main, &MainWindow::boxCommandRequested, this,
        [this](BoxCommand command, int level) { SendBoxCommand(MakeRequestContext(), command, level); });

    // The loop polls whatever the selector and the time-out box now say, also
    // after the device list was edited. Edits are followed once their own
    // handlers have run, hence queued.
    connect(
        main->ReceiverSelector(), &QComboBox::currentIndexChanged, this, &Application::RefreshMeasureTarget);
    connect(devices->TimeoutBox(), &QSpinBox::valueChanged, this, &Application::RefreshMeasureTarget);
    for (auto edited : { &DeviceListWindow::saveDeviceRequested, &DeviceListWindow::addDeviceRequested,
             &DeviceListWindow::deleteDeviceRequested, &DeviceListWindow::moveUpRequested,
             &DeviceListWindow::moveDownRequested })
        connect(devices, edited, this, &Application::RefreshMeasureTarget, Qt::QueuedConnection);
    // A changed pause applies to the next pause of a running speech loop.
    connect(devices->SpeakPauseBox(), &QSpinBox::valueChanged, this,
        [this](int seconds) { m_speech->Snapshot().PauseSeconds.store(seconds); });
}

void Application::ToggleMeasuring()
{
    MainWindow& main = *m_main;
    const RequestContext context = MakeRequestContext();
    if (!context.Profile) {
        main.SetStatusText(Text(TextChooseEntry));
        main.ShowMessage(Text(TextChooseEntry), MessageIcon::Information);
        return;
    }
    // Also while a stopped loop is still finishing its pass: it is asked again.
    if (Shared().MeasureRunning.load() != 0) {
        StopMeasuring(&main);
        return;
    }
    if (EvaluateResult(context, true) == ProbeResult::Stop)
        return;

    Shared().MeasureStop.store(0);
    main.ConnectButton()->setText(Text(TextStop));
    if (!m_measure->Start(context)) {
        // Another loop took the guard in the meantime; it measures.
        return;
    }

    if (!main.ZapOption()->isChecked() && !main.StreamingOption()->isChecked())
        main.ZapOption()->setChecked(true);
    LoadBouquetsIfEmpty();
    if (m_deviceList->SpeakAutostartBox()->isChecked()) {
        Shared().SpeechMuted.store(0);
        StartSpeech();
    }
}

void Application::ChangeReceiver(int index)
{
    // The tree belonged to the previous receiver.
    ClearBouquets();
    m_windows->FollowReceiverChoice(index);
    RefreshMeasureTarget();
    if (Shared().MeasureRunning.load() != 0)
        CurrentChannel(MakeRequestContext());
}

void Application::RefreshMeasureTarget()
{
    if (m_measure)
        m_measure->SetTarget(MakeRequestContext());
}

void Application::LoadBouquetsIfEmpty()
{
    // The tree decides, not the list behind it: a "Load" that stopped at the
    // probe, or a reordered device list, empties the tree but keeps the list.
    // A load that found nothing is also loaded again.
    if (m_main->ChannelItems()->rowCount() == 0)
        m_channels->LoadBouquetList(MakeRequestContext(), false);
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
    window.ButtonShowsStop.store(m_main->ConnectButton()->text() == Text(TextStop));
    window.SnrBarValue.store(m_main->SignalBar(0)->value());
    window.PauseSeconds.store(m_deviceList->SpeakPauseBox()->value());
    // False when a loop already speaks; that one goes on.
    m_speech->Start();
}

} // namespace vantora
