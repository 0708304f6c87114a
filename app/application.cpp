#include "app/application.h"

#include "app/audiofeedback.h"
#include "app/channelactions.h"
#include "app/demoreceiver.h"
#include "app/devicelisteditor.h"
#include "app/installationcheck.h"
#include "app/phoneviewcontrol.h"
#include "app/satellitecheck.h"
#include "app/satelliteverdictdisplay.h"
#include "app/settingsfile.h"
#include "app/valueagewatch.h"
#include "core/appinfo.h"
#include "core/orbitalposition.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/installationreporttext.h"
#include "measure/measureloop.h"
#include "measure/pointingsummary.h"
#include "measure/satelliteverdict.h"
#include "measure/speechloop.h"
#include "platform/platform.h"
#include "receiver/curltransfer.h"
#include "receiver/currentservice.h"
#include "receiver/network.h"
#include "resources/icons.h"
#include "support/openexternal.h"
#include "support/uithreadqueue.h"
#include "support/updatecheck.h"
#include "ui/demodishwindow.h"
#include "ui/devicelistwindow.h"
#include "ui/installationprogressdialog.h"
#include "ui/mainwindow.h"
#include "ui/phoneviewwindow.h"
#include "ui/windowbinding.h"
#include "ui/windowmanager.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace vantora {

namespace {

// The progress bar over the quarters: each fills in its steps (zap, lock,
// measuring, stream).
struct CheckProgress
{
    int Done = 0;
    int Total = 1;
};

constexpr int StepsPerQuarter = 4;

CheckProgress ProgressOf(InstallationCheck::Step step, int number, int count)
{
    int index = StepsPerQuarter;
    switch (step) {
    case InstallationCheck::Step::Zapping:
        index = 0;
        break;
    case InstallationCheck::Step::WaitingForLock:
        index = 1;
        break;
    case InstallationCheck::Step::Measuring:
        index = 2;
        break;
    case InstallationCheck::Step::CheckingStream:
        index = 3;
        break;
    case InstallationCheck::Step::ZappingBack:
        break;
    }
    return CheckProgress { (number - 1) * StepsPerQuarter + index, std::max(1, count) * StepsPerQuarter };
}

} // namespace

void ConnectDeviceListEditor(DeviceListEditor& editor, DeviceListWindow& window, MainWindow& main)
{
    DeviceListEditor* target = &editor;
    QObject::connect(&window, &DeviceListWindow::addDeviceRequested, target, &DeviceListEditor::AddDevice);
    QObject::connect(&window, &DeviceListWindow::saveDeviceRequested, target, &DeviceListEditor::SaveDevice);
    QObject::connect(
        &window, &DeviceListWindow::deleteDeviceRequested, target, &DeviceListEditor::DeleteDevice);
    QObject::connect(&window, &DeviceListWindow::moveUpRequested, target,
        [target] { target->MoveDevice(MoveDirection::Up); });
    QObject::connect(&window, &DeviceListWindow::moveDownRequested, target,
        [target] { target->MoveDevice(MoveDirection::Down); });
    QObject::connect(&window, &DeviceListWindow::webPortEdited, target, &DeviceListEditor::WebPortEdited);
    QObject::connect(&window, &DeviceListWindow::httpsClicked, target, &DeviceListEditor::HttpsClicked);
    QObject::connect(target, &DeviceListEditor::receiverChosen, &main, &MainWindow::receiverChosen);
}

Application::Application(QString settingsPath, QObject* parent)
    : QObject(parent)
    , m_settingsPath(std::move(settingsPath))
{ }

Application::~Application() = default;

bool Application::Start()
{
    // Hidden windows must not end the event loop; the run ends only through
    // the main window.
    QApplication::setQuitOnLastWindowClosed(false);
    if (platform::IgnoresSystemQuitRequests())
        qApp->installEventFilter(this);

    if (ProgramDir().isEmpty())
        SetProgramDir(ComputeProgramDir(QCoreApplication::applicationFilePath(), QDir::currentPath()));
    SettingsPlace place;
    if (m_settingsPath.isEmpty()) {
        place = DefaultSettingsPlace();
        m_settingsPath = place.Path;
    }

    DecodeIcons();
    m_devices.clear();
    m_settingsFile = m_settingsPath.isEmpty() ? SettingsFile::Refused(place.UntrustedFolder)
                                              : SettingsFile(m_settingsPath);
    const SettingsContent saved = m_settingsFile.Load();
    m_devices = saved.devices;

    WindowManager::UseControlFont();
    m_alignment = std::make_unique<AlignmentTracker>();
    // Asking for a global menu without a session bus would start a bus first.
    if (!platform::DesktopMayShowMenuBar())
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    m_main = std::make_unique<MainWindow>();
    m_deviceList = std::make_unique<DeviceListWindow>(m_main.get());
    m_windows = std::make_unique<WindowManager>(*m_main, *m_deviceList, m_alignment.get());
    m_measure = std::make_unique<MeasureLoop>(m_main.get());
    // Readings, status texts and "no answer" reach the windows through one
    // queue, in the order the loop made them, and are looked at there, on the
    // thread where the receiver is changed.
    ApplicationUiQueue();
    m_measure->SetHandover([](std::function<void()> work) { ApplicationUiQueue().Run(std::move(work)); });
    m_speech = std::make_unique<SpeechLoop>();
    m_audio = std::make_unique<AudioFeedback>(*m_alignment, *m_speech, *m_main);
    m_satelliteCheck = std::make_unique<SatelliteCheck>([this] { return MakeRequestContext(); });
    connect(m_main.get(), &MainWindow::closeRequested, this, [this] {
        m_quitByUser = true;
        Shutdown();
    });
    ConnectSupportActions();
    ConnectMainActions();
    ConnectAlignment();
    m_phoneView = std::make_unique<PhoneViewControl>(*m_main, *m_main, *m_alignment, m_state, [this] {
        m_phoneWindow = std::make_unique<PhoneViewWindow>(
            [this](const QString& text, int scale) {
                const PhoneService* server = m_phoneView ? m_phoneView->Server() : nullptr;
                return server ? server->CodeImage(text, scale) : QImage();
            },
            m_main.get());
        return m_phoneWindow.get();
    });
    connect(m_main.get(), &MainWindow::phoneViewToggled, m_phoneView.get(), &PhoneViewControl::SetOn);
    // Connected after the alignment tracker's own handlers: it has the reading.
    connect(m_main.get(), &MainWindow::signalReadingShown, m_phoneView.get(), &PhoneViewControl::Publish);
    connect(m_main.get(), &MainWindow::signalDisplayCleared, m_phoneView.get(), &PhoneViewControl::Publish);
    connect(m_main.get(), &MainWindow::receiverChosen, m_phoneView.get(), &PhoneViewControl::Publish);
    m_satelliteDisplay = std::make_unique<SatelliteVerdictDisplay>(
        *m_alignment, *m_windows, *m_audio, *m_main, [this] { return m_phoneView.get(); });
    connect(m_windows.get(), &WindowManager::checkSatelliteRequested, this,
        &Application::satelliteCheckRequested);
    connect(m_satelliteCheck.get(), &SatelliteCheck::verdictChanged, m_satelliteDisplay.get(),
        &SatelliteVerdictDisplay::Show);
    // The installation check's zaps are not the user's: the satellite check
    // waits until it is over.
    connect(this, &Application::satelliteCheckRequested, m_satelliteCheck.get(), [this] {
        if (!m_installationCheck || !m_installationCheck->IsRunning())
            m_satelliteCheck->CheckNow();
    });
    connect(m_windows.get(), &WindowManager::alignmentEscapePressed, m_satelliteCheck.get(),
        &SatelliteCheck::Cancel);
    // The pointing window offers the satellite of the receiver's current service.
    connect(m_satelliteCheck.get(), &SatelliteCheck::currentServiceRead, m_windows.get(),
        [windows = m_windows.get()](const CurrentService& service) {
            const std::optional<std::uint32_t> ns = NamespaceOfReference(service.Reference);
            windows->SetReceiverSatellite(ns ? PositionFromNamespace(*ns) : std::nullopt);
        });
    connect(m_windows.get(), &WindowManager::installationCheckRequested, this,
        &Application::installationCheckRequested);
    ConnectInstallationCheck();
    m_phoneView->SetPointingSource([this] { return m_windows->CurrentPointingInput(); });
    connect(m_windows.get(), &WindowManager::pointingChanged, m_phoneView.get(), &PhoneViewControl::Publish);
    m_channels = std::make_unique<ChannelActions>(
        *m_main, *m_deviceList, m_state, [this] { return MakeRequestContext(); });
    m_channels->SetVlcPath(saved.settings.VlcPath);
    m_satelliteCheck->SetStreamingState(
        [channels = m_channels.get()] { return channels->StreamsToPlayer(); });
    m_installationCheck->SetStreamingState(
        [channels = m_channels.get()] { return channels->StreamsToPlayer(); });
    m_requests = std::make_unique<RequestWorker>(*m_main);
    connect(m_main.get(), &MainWindow::reloadBouquetListRequested, this, [this] { ReloadBouquetList(); });
    connect(m_main.get(), &MainWindow::channelClicked, this,
        [this](const ServiceEntry& channel) { ZapOrStream(channel); });
    connect(m_deviceList.get(), &DeviceListWindow::searchVlcPathRequested, this,
        [this] { m_channels->SearchVlcPath(); });

    if (!(m_initializeNetwork ? m_initializeNetwork : &InitializeNetwork)()) {
        SettingsView().ShowMessage(Text(TextNetworkInitFailed), MessageIcon::Stop);
        return false;
    }
    ApplySettingsToWindows(*m_main, *m_deviceList, saved.settings, m_devices);
    m_state.General = m_deviceList->ShownGeneralSettings();
    ConnectDeviceEditing();
    ConnectFirstSteps();
    m_audio->Apply(m_state.OptionGroup);

    platform::InstallTerminationHandler(this, [this] { Shutdown(); });
    // A desktop session that ends (logout) quits the application object
    // without closing our window; the settings are saved all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::Shutdown);

    m_windows->OpenMainWindow();
    if (m_settingsFile.Unreadable()) {
        // Shown from the event loop, so that a termination request can still
        // end the run while the box is open.
        QTimer::singleShot(0, this, [this] {
            if (!m_shutDown)
                SettingsView().ShowMessage(m_settingsFile.Problem(), MessageIcon::Stop);
        });
    } else if (!place.RefusedFolder.isEmpty()
        && (!QFileInfo::exists(m_settingsPath)
            || QFileInfo::exists(place.RefusedFolder + QLatin1String(SettingsFileName)))) {
        // Said when the settings first move, and whenever a settings file
        // lies in the folder passed over, so that nobody wonders where their
        // receivers went.
        const QString note = Text(TextSettingsFolderMoved) + QLatin1Char(' ') + m_settingsPath;
        m_main->SetStatusText(note);
        qWarning("Vantora: %s", qUtf8Printable(note));
    }
    return true;
}

void Application::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // A check's test channel must not stay on the television: its zap back
    // goes first, for at most the receiver's time-out.
    if (m_installationCheck && m_installationCheck->IsRunning()) {
        if (m_main)
            m_main->hide();
        const int seconds = std::clamp(m_state.General.TimeoutSeconds, MinTimeoutSeconds, MaxTimeoutSeconds);
        m_installationCheck->EndBeforeExit(std::chrono::seconds(seconds + 1));
    }
    if (const QString reason = SaveSettingsFile(); !reason.isEmpty()) {
        const QString line = Text(TextSettingsNotSaved) + QLatin1Char(' ') + reason;
        qWarning("%s", qUtf8Printable(QString(line).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        // The user quitting from the window is told too: their changes are
        // lost with the next start. A file the run never writes was reported
        // at start-up, and a termination request must not wait on a box.
        if (m_quitByUser && !m_settingsFile.Unreadable() && m_main)
            SettingsView().ShowMessage(
                Text(TextSettingsNotSavedAtQuit) + QLatin1Char('\n') + reason, MessageIcon::Stop);
    }
    // The measuring loop ends at once instead of after its pause, and requests
    // still running on other threads end now instead of at their time-out.
    StopMeasuring(nullptr);
    if (m_requests)
        m_requests->CancelAll();
    CancelAllTransfers();
    if (m_phoneView)
        m_phoneView->SetOn(false);
    // The speech program would go on speaking after the program has ended.
    m_speech->Close();
    m_audio->Close();
    m_windows->CloseAll();
    emit finished();
}

std::optional<DeviceProfile> Application::SelectedProfile() const
{
    const std::optional<int> chosen = m_main ? m_main->ChosenReceiver() : std::nullopt;
    if (!chosen || *chosen >= m_devices.size())
        return std::nullopt;
    return m_devices[*chosen];
}

RequestContext Application::MakeRequestContext() const
{
    RequestContext context;
    context.Profile = SelectedProfile();
    context.TimeoutSeconds = m_state.General.TimeoutSeconds;
    context.View = m_main.get();
    context.KeepsMeasuring = m_state.OptionGroup.Reconnect;
    return context;
}

void Application::ConnectSupportActions()
{
    MainWindow* main = m_main.get();
    connect(main, &MainWindow::updateCheckRequested, this, [this] { CheckForUpdate(); });
    connect(main, &MainWindow::webInterfaceRequested, this,
        [this, main] { OpenWebInterface(SelectedProfile(), *main); });
}

void Application::ConnectMainActions()
{
    MainWindow* main = m_main.get();
    DeviceListWindow* devices = m_deviceList.get();
    connect(main, &MainWindow::toggleMeasuringRequested, this, &Application::ToggleMeasuring);
    connect(main, &MainWindow::receiverChosen, this, &Application::ChangeReceiver);
    connect(main, &MainWindow::speechRequested, this, [this] {
        Shared().SpeechMuted.store(0);
        StartSpeech();
    });
    connect(main, &MainWindow::speechMuteRequested, this, [] { MuteSpeech(); });
    connect(main, &MainWindow::optionsChanged, this,
        [this] { m_measure->SetReconnect(m_state.OptionGroup.Reconnect); });
    connect(main, &MainWindow::boxCommandRequested, this, &Application::SendCommand);

    // What the application decides by follows what the windows show.
    connect(main, &MainWindow::measuringStateShown, this,
        [this](MeasuringState state) { m_state.Measuring = state; });
    connect(main, &MainWindow::optionsShown, this,
        [this](const Options& options) { m_state.OptionGroup = options; });
    connect(main, &MainWindow::deliveryChanged, this,
        [this](const ChannelDelivery& delivery) { m_state.Delivery = delivery; });
    connect(devices, &DeviceListWindow::generalSettingsChanged, this, [this](const GeneralSettings& general) {
        const GeneralSettings before = std::exchange(m_state.General, general);
        if (general.TimeoutSeconds != before.TimeoutSeconds)
            RefreshMeasureTarget();
        // A changed pause applies to the next pause of a running speech loop.
        if (general.SpeakPauseSeconds != before.SpeakPauseSeconds)
            m_speech->Snapshot().PauseSeconds.store(general.SpeakPauseSeconds);
    });

    // The loop polls whatever the selector and the time-out now say, also
    // after the device list was edited. Edits are followed once their own
    // handlers have run, hence queued.
    connect(main, &MainWindow::receiverSelectionMoved, this, &Application::RefreshMeasureTarget);
    for (auto edited : { &DeviceListWindow::saveDeviceRequested, &DeviceListWindow::addDeviceRequested,
             &DeviceListWindow::deleteDeviceRequested, &DeviceListWindow::moveUpRequested,
             &DeviceListWindow::moveDownRequested })
        connect(devices, edited, this, &Application::RefreshMeasureTarget, Qt::QueuedConnection);
}

void Application::ConnectDeviceEditing()
{
    m_deviceEditor = std::make_unique<DeviceListEditor>(*m_main, *m_deviceList, m_devices, *m_main, [this] {
        if (const QString reason = SaveSettingsFile(); !reason.isEmpty())
            SettingsView().ShowMessage(
                Text(TextSettingsNotSaved) + QLatin1Char('\n') + reason, MessageIcon::Stop);
    });
    ConnectDeviceListEditor(*m_deviceEditor, *m_deviceList, *m_main);
    // A reordered list leaves the tree empty but keeps the bouquets.
    connect(m_deviceEditor.get(), &DeviceListEditor::channelsInvalidated, this,
        [this] { m_channels->ClearChannelTree(); });
}

void Application::ConnectAlignment()
{
    using Clock = std::chrono::steady_clock;
    MainWindow* main = m_main.get();
    m_valueAge = std::make_unique<ValueAgeWatch>(*main, *main, [this] { return m_measure->Failing(); });
    // A loop that rides out failures has no reading to show; the tracker is
    // told all the same, so that the view says "no answer". Called on the UI
    // thread, in order with the readings, while the loop exists.
    m_measure->SetNoAnswerHandler([this](const NoAnswer& failed) {
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - failed.Reading.Time);
        m_alignment->Update(failed.Reading, QDateTime::currentMSecsSinceEpoch() - late.count());
        m_windows->RefreshAlignmentWindow();
        m_audio->Follow();
        if (m_phoneView)
            m_phoneView->Publish();
        m_valueAge->NoAnswer();
        // A stretch without answers ends a verdict as a lost lock does.
        m_installationCheck->FollowReading(failed.Reading);
        if (!m_installationCheck->IsRunning())
            m_satelliteCheck->FollowReading(failed.Reading);
    });
    connect(main, &MainWindow::signalReadingShown, m_valueAge.get(), &ValueAgeWatch::ReadingShown);
    connect(main, &MainWindow::signalDisplayCleared, m_valueAge.get(), &ValueAgeWatch::Cleared);
    connect(main, &MainWindow::signalReadingShown, this, [this](const SignalReading& reading) {
        m_state.SnrBar = BarLevel(reading.SnrPercent);
        // The log's wall-clock time of the answer, not of its arrival here.
        const Clock::time_point now = Clock::now();
        const auto late = reading.Time == Clock::time_point {}
            ? 0
            : std::chrono::duration_cast<std::chrono::milliseconds>(now - reading.Time).count();
        m_alignment->Update(reading, QDateTime::currentMSecsSinceEpoch() - late);
        m_windows->RefreshAlignmentWindow();
        m_audio->Follow();
        m_installationCheck->FollowReading(reading);
        if (!m_installationCheck->IsRunning())
            m_satelliteCheck->FollowReading(reading);
    });
    connect(main, &MainWindow::signalDisplayCleared, this, [this] {
        m_state.SnrBar = 0;
        m_installationCheck->MeasuringStopped();
        m_satelliteCheck->MeasuringStopped();
        m_alignment->StopMeasuring();
        m_windows->RefreshAlignmentWindow();
        m_audio->Follow();
    });
    // After ChangeReceiver, which is connected first.
    connect(main, &MainWindow::receiverChosen, this, [this] {
        // The check's receiver is no longer the one measured.
        m_installationCheck->MeasuringStopped();
        m_alignment->ChangeReceiver(Clock::now());
        // A verdict on the previous receiver's dish says nothing about this one.
        if (m_satelliteDisplay)
            m_satelliteDisplay->Show(SatelliteVerdict {});
        m_windows->SetReceiverSatellite(std::nullopt); // until its current service is read
        m_windows->RefreshAlignmentWindow();
        m_audio->Follow();
    });
    connect(main, &MainWindow::audioOptionsChanged, this, [this] { m_audio->Apply(m_state.OptionGroup); });
}

void Application::ConnectInstallationCheck()
{
    m_installationCheck = std::make_unique<InstallationCheck>([this] { return MakeRequestContext(); },
        [this]() -> std::optional<std::pair<double, double>> {
            const std::optional<GeoPlace> place = m_windows->CurrentPointingInput().Place;
            if (!place)
                return std::nullopt;
            return std::pair { place->Latitude, place->Longitude };
        });
    m_installationProgress = std::make_unique<InstallationProgressDialog>(m_main.get());
    InstallationCheck* check = m_installationCheck.get();
    InstallationProgressDialog* progress = m_installationProgress.get();
    connect(check, &InstallationCheck::started, progress, &InstallationProgressDialog::Open);
    connect(check, &InstallationCheck::progressed, progress,
        [progress](Quarter quarter, bool circular, int number, int count, InstallationCheck::Step step) {
            if (step == InstallationCheck::Step::ZappingBack) {
                progress->ShowAlmostDone();
                return;
            }
            const CheckProgress shown = ProgressOf(step, number, count);
            progress->ShowProgress(shown.Done, shown.Total,
                InstallationCheckProgressText(quarter, circular, number, count, CurrentLanguage()));
        });
    connect(check, &InstallationCheck::ended, progress, &InstallationProgressDialog::Close);
    connect(progress, &InstallationProgressDialog::cancelRequested, check, &InstallationCheck::Cancel);
    connect(this, &Application::installationCheckRequested, check, &InstallationCheck::Start);
    connect(m_windows.get(), &WindowManager::alignmentEscapePressed, check, &InstallationCheck::Cancel);
    connect(check, &InstallationCheck::started, this, [this] {
        // What the satellite check was doing is of the service tuned before.
        m_satelliteCheck->ChannelChanged();
        // The test channels' readings belong to the report only: the best,
        // the graph, hotter/colder and "new best" wait for the user's channel.
        m_alignment->Pause();
        m_windows->RefreshAlignmentWindow();
        m_audio->Follow();
    });
    connect(check, &InstallationCheck::ended, this, [this] {
        // Back on the user's service: the next locked reading checks it.
        m_satelliteCheck->ChannelChanged();
        if (m_alignment->Paused()) {
            m_alignment->Resume(std::chrono::steady_clock::now());
            m_windows->RefreshAlignmentWindow();
            m_audio->Follow();
        }
    });
    connect(check, &InstallationCheck::finished, this, [this](const InstallationReport& report) {
        if (report.StillOn)
            m_main->SetStatusText(Text(TextCheckStillOn).arg(PlainName(*report.StillOn)));
    });
    connect(check, &InstallationCheck::refused, this,
        [this](const QString& message) { m_main->ShowMessage(message, MessageIcon::Caution); });
    connect(check, &InstallationCheck::quarterDone, this, [this](const QuarterResult& result, bool circular) {
        const QString language = CurrentLanguage();
        m_audio->SayEvent(QuarterName(result.Measured.Where, circular, language) + QStringLiteral(": ")
            + OutcomeText(OutcomeOf(&result), language));
    });
    connect(check, &InstallationCheck::finished, m_windows.get(), &WindowManager::ShowInstallationReport);
}

MeasuringWindowView& Application::MainView() const
{
    return *m_main;
}

UserView& Application::MainUser() const
{
    return *m_main;
}

WindowsView& Application::WindowSet() const
{
    return *m_windows;
}

QString Application::SaveSettingsFile()
{
    AppSettings settings = CollectSettings(*m_main, *m_deviceList);
    if (!m_demo)
        return m_settingsFile.Save(settings, m_devices);
    // The demo's receiver belongs to this run only.
    settings.Receiver
        = ChosenWithoutDemoReceiver(m_devices, m_demo->Profile(), settings.Receiver, m_receiverBeforeDemo);
    return m_settingsFile.Save(settings, WithoutDemoReceiver(m_devices, m_demo->Profile()));
}

UserView& Application::SettingsView() const
{
    return m_settingsView ? *m_settingsView : *m_main;
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop's own quit requests (application menu, Dock) are refused.
    if (event->type() == QEvent::Quit && watched == qApp)
        return true;
    return QObject::eventFilter(watched, event);
}

// The first steps of someone without a receiver: the demo, or the form for
// their own.
void Application::ConnectFirstSteps()
{
    MainWindow* main = m_main.get();
    DeviceListWindow* devices = m_deviceList.get();
    connect(main, &MainWindow::demoRequested, this, &Application::StartDemo);
    connect(main, &MainWindow::addReceiverRequested, this, [this] { m_windows->OpenAddReceiverForm(); });
    // Any edit of the list may leave it empty or fill it; seen once the
    // edit's own handlers have run.
    for (auto edited : { &DeviceListWindow::saveDeviceRequested, &DeviceListWindow::addDeviceRequested,
             &DeviceListWindow::deleteDeviceRequested })
        connect(devices, edited, this, &Application::ShowFirstSteps, Qt::QueuedConnection);
    ShowFirstSteps();
}

void Application::ShowFirstSteps()
{
    m_main->ShowFirstSteps(m_devices.isEmpty());
}

void Application::StartDemo()
{
    DemoDishWindow& dish = m_windows->DemoDish();
    if (m_demo && m_demo->IsRunning()) {
        dish.Present();
        return;
    }
    // A demo that ended on its own leaves its line in the lists; it is not
    // added twice.
    const std::optional<DeviceProfile> previous = m_demo ? m_demo->Profile() : std::nullopt;
    if (previous)
        m_devices = WithoutDemoReceiver(m_devices, previous);
    m_demo = std::make_unique<DemoReceiver>();
    const QString program = DemoReceiverProgram();
    const std::optional<DeviceProfile> profile = program.isEmpty() ? std::nullopt : m_demo->Start(program);
    if (!profile) {
        m_demo.reset();
        m_main->ShowMessage(Text(TextDemoUnavailable), MessageIcon::Caution);
        return;
    }
    if (!previous)
        m_receiverBeforeDemo = m_main->ChosenReceiver().value_or(-1);
    m_deviceEditor->ChooseNewReceiver(*profile);
    ShowFirstSteps();
    connect(&dish, &DemoDishWindow::turnRequested, m_demo.get(), &DemoReceiver::Turn, Qt::UniqueConnection);
    connect(&dish, &DemoDishWindow::stepChangeRequested, m_demo.get(), &DemoReceiver::ChangeStep,
        Qt::UniqueConnection);
    connect(m_demo.get(), &DemoReceiver::dishMoved, &dish, &DemoDishWindow::ShowDish);
    dish.Present();
    m_demo->AskForDish();
    m_main->SetStatusText(Text(TextDemoStarted).arg(profile->WebPort));
    // Something to see at once: the values move while the dish turns.
    if (Shared().MeasureRunning.load() == 0)
        ToggleMeasuring();
}

} // namespace vantora
