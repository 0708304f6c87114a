#pragma once

#include "app/applicationstate.h"
#include "app/requestworker.h"
#include "app/settingsfile.h"
#include "core/deviceprofile.h"
#include "receiver/boxcommand.h"
#include "receiver/requestcontext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace vantora {

class AboutWindow;
class AlignmentTracker;
class AudioFeedback;
class ChannelActions;
class DemoReceiver;
class DeviceListEditor;
class DeviceListWindow;
class InstallationCheck;
class InstallationProgressDialog;
class MainWindow;
class MeasureLoop;
class MeasuringWindowView;
class PhoneViewControl;
class PhoneViewWindow;
class RequestWorker;
class SatelliteCheck;
class SatelliteVerdictDisplay;
class ValueAgeWatch;
class SpeechLoop;
class UserView;
class WindowManager;
class WindowsView;

// Hands the device list window's buttons, web port and HTTPS box to `editor`,
// and its changes of the chosen receiver to the main window's signal
// receiverChosen, as a choice in the selector would.
void ConnectDeviceListEditor(DeviceListEditor& editor, DeviceListWindow& window, MainWindow& main);

// The composition root: builds the windows from the settings file, hands the
// windows' close requests to the right place and writes the settings back
// when the run ends. Lives on the UI thread.
class Application final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    // `settingsPath` empty: the settings file beside the executable (or in the
    // user's configuration folder when that folder is read-only).
    explicit Application(QString settingsPath = QString(), QObject* parent = nullptr);
    ~Application() override;

    // Runs the start-up up to showing the main window. False when the program
    // must end at once (networking unavailable); the settings file is then
    // left untouched.
    bool Start();

    // The main window's close request: save the settings, close the windows,
    // then finished(). Also what a termination request of the system does.
    // Settings that cannot be saved then are reported on standard error.
    void Shutdown();

    // Where the settings file's problems, and networking that cannot be
    // used, are shown: the main window unless set before Start().
    void SetSettingsView(UserView* view) { m_settingsView = view; }
    // What makes networking usable (tests); InitializeNetwork unless set
    // before Start().
    void SetNetworkInitializer(bool (*initialize)()) { m_initializeNetwork = initialize; }

    const QString& SettingsPath() const { return m_settingsPath; }
    DeviceList& Devices() { return m_devices; }
    // A copy of the receiver selected in the main window; nullopt for none.
    std::optional<DeviceProfile> SelectedProfile() const;
    // What a request started now from the UI thread needs: the selected
    // receiver, the time-out box's value and the main window as view.
    RequestContext MakeRequestContext() const;

    MainWindow* Main() const { return m_main.get(); }
    // The main window as the rest of the application drives it.
    MeasuringWindowView& MainView() const;
    // Best, distance, verdict, history and log of the whole run, fed every
    // reading the main window shows.
    AlignmentTracker& Alignment() const { return *m_alignment; }
    DeviceListWindow* DeviceListWin() const { return m_deviceList.get(); }
    WindowManager* Windows() const { return m_windows.get(); }
    MeasureLoop* Measuring() const { return m_measure.get(); }
    SpeechLoop* Speech() const { return m_speech.get(); }
    // The tone and the spoken events.
    AudioFeedback* Audio() const { return m_audio.get(); }

    // The "Connect"/"Stop" button: stops a running measurement, or checks the
    // selected receiver and starts measuring it.
    void ToggleMeasuring();
    // The user chose line `index` of the receiver selector.
    void ChangeReceiver(int index);
    // Hands the measuring loop the receiver and time-out now selected.
    void RefreshMeasureTarget();
    // The bouquet list, the channel tree and what a click on a channel does.
    ChannelActions* Channels() const { return m_channels.get(); }
    // The Options entry "Phone view" and its server.
    PhoneViewControl* PhoneView() const { return m_phoneView.get(); }
    // The phone view's address window, or null before the view was first on.
    PhoneViewWindow* PhoneAddressWindow() const { return m_phoneWindow.get(); }
    // The window's requests that wait for the network.
    RequestWorker* Requests() const { return m_requests.get(); }
    // Whether the dish receives the wanted satellite; its verdictChanged
    // signal is what the views show.
    SatelliteCheck* SatelliteChecker() const { return m_satelliteCheck.get(); }
    InstallationCheck* InstallationChecker() const { return m_installationCheck.get(); }
    InstallationProgressDialog* InstallationProgress() const { return m_installationProgress.get(); }
    // What the application decides by, as the windows last reported it.
    const ApplicationState& State() const { return m_state; }
    // Where the satellite check's verdicts go to be shown, seen and heard.
    SatelliteVerdictDisplay* SatelliteDisplay() const { return m_satelliteDisplay.get(); }

    // "Try the demo" (and "vantora --demo"): starts the substitute receiver
    // installed with the program and chooses it as a receiver for this run
    // only; the settings file never holds it. Again: its dish window in front.
    void StartDemo();
    // The demo's receiver, or null before the demo was started.
    DemoReceiver* Demo() const { return m_demo.get(); }

signals:
    // The run is over; the event loop should end with exit status 0.
    void finished();
    // The alignment view's "Check satellite" (button or S).
    void satelliteCheckRequested();
    // "Check installation": the Commands menu's entry or the alignment view's
    // button.
    void installationCheckRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectSupportActions();
    void ConnectMainActions();
    void ConnectDeviceEditing();
    void ConnectAlignment();
    void ConnectInstallationCheck();
    void ConnectFirstSteps();
    // "Try the demo" and "Add a receiver" show while no receiver is set up.
    void ShowFirstSteps();

    // Entry points of the bouquet tree and the speech output.
    void ClearBouquets();
    void StartSpeech();

    // The requests the window starts, run by m_requests.
    void ConnectSteps(const RequestContext& context);
    void StartRequest(
        RequestAction action, const QString& waiting, std::function<void(const RequestContext&)> script);
    void CancelRequest(RequestAction action);
    void HoldChannelLineWhileWaiting();
    void ReloadBouquetList();
    void SendCommand(BoxCommand command, int level);
    void ZapOrStream(const ServiceEntry& channel);
    void CheckForUpdate();

    // The windows as the files of app/ other than this root know them.
    UserView& MainUser() const;
    WindowsView& WindowSet() const;

    // Writes the settings file; the empty text when it was written, otherwise why not.
    QString SaveSettingsFile();
    UserView& SettingsView() const;

    QString m_settingsPath;
    // The run ends because the user closed the main window.
    bool m_quitByUser = false;
    SettingsFile m_settingsFile;
    UserView* m_settingsView = nullptr;
    bool (*m_initializeNetwork)() = nullptr;
    DeviceList m_devices;
    ApplicationState m_state;
    // Before the windows, which show it.
    std::unique_ptr<AlignmentTracker> m_alignment;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<DeviceListWindow> m_deviceList;
    std::unique_ptr<WindowManager> m_windows;
    // Declared after the windows so that it goes first: its thread shows its
    // values in the main window until it has ended.
    std::unique_ptr<MeasureLoop> m_measure;
    std::unique_ptr<SpeechLoop> m_speech;
    // After the speech loop, which it speaks through.
    std::unique_ptr<AudioFeedback> m_audio;
    std::unique_ptr<DeviceListEditor> m_deviceEditor;
    std::unique_ptr<ChannelActions> m_channels;
    std::unique_ptr<PhoneViewControl> m_phoneView;
    // The phone view's address window, made when the view is first on.
    std::unique_ptr<PhoneViewWindow> m_phoneWindow;
    std::unique_ptr<ValueAgeWatch> m_valueAge;
    // After the channel actions, whose streaming state it reads; its threads
    // reach nothing of the application.
    std::unique_ptr<SatelliteCheck> m_satelliteCheck;
    // After everything it shows the verdict in, so that it goes before them.
    std::unique_ptr<SatelliteVerdictDisplay> m_satelliteDisplay;
    std::unique_ptr<InstallationCheck> m_installationCheck;
    std::unique_ptr<InstallationProgressDialog> m_installationProgress;
    std::unique_ptr<DemoReceiver> m_demo;
    // The receiver chosen before the demo's: what the settings file keeps.
    int m_receiverBeforeDemo = -1;
    // Last, so that it goes first: its runs reach all of the above.
    std::unique_ptr<RequestWorker> m_requests;
    // The waiting text each pending request put into the status bar.
    std::array<QString, RequestActionCount> m_waiting;
    bool m_shutDown = false;
};

} // namespace vantora
