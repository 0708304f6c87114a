#pragma once

#include "core/options.h"
#include "core/userview.h"
#include "measure/signalview.h"
#include "receiver/boxcommand.h"
#include "views/measuringwindowview.h"

#include <QMainWindow>

#include <array>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QModelIndex;
class QTreeView;

namespace vantora {

class UiThreadQueue;

class ChannelTreeModel;

// Window 0: the measuring window. Its controls sit in a 640-wide content area
// below the menu bar, at fixed places; the lower row and the growing controls
// follow the content height (ResizeMainWindow). Closing it (close button or
// Escape) ends the program; the application decides what that means through
// closeRequested().
//
// The window holds layout and dispatch only: each menu item, shortcut and
// control event becomes a call or one of the signals below, which the
// operations outside the window are connected to.
class MainWindow final : public QMainWindow, public UserView, public SignalView, public MeasuringWindowView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Content size at creation, and the height of the status bar inside it.
    static constexpr int ContentWidth = 640;
    static constexpr int ContentHeight = 406;
    static constexpr int MinContentHeight = 400;
    static constexpr int StatusBarHeight = 24;
    // The content may grow to the first screen's height less this.
    static constexpr int ScreenHeightReserve = 65;
    // Menu entries whose handling other windows share.
    static constexpr int SpeechMuteEntry = 94;
    static constexpr int SpeakEntry = 95;
    // The Options entry "Pointing …" (no key).
    static constexpr int PointingEntry = 120;
    // The Commands entry "Check installation" (no key).
    static constexpr int CheckInstallationEntry = 121;
    // The "?" entries "Try the demo" and "Add a receiver" (no key).
    static constexpr int TryDemoEntry = 122;
    static constexpr int AddReceiverEntry = 123;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The area that holds the controls and the status bar.
    QWidget* Content() const { return m_content; }

    // Another start asked for this window: out of the task bar and in front,
    // if it is shown at all. False when it is not.
    bool BringToFront() override;

    QComboBox* ReceiverSelector() const { return m_receiverSelector; }
    QPushButton* ConnectButton() const { return m_connect; }
    QTreeView* ChannelTree() const { return m_tree; }
    ChannelTreeModel* ChannelItems() const { return m_channels; }
    QRadioButton* ZapOption() const { return m_zap; }
    QRadioButton* StreamingOption() const { return m_streaming; }
    QCheckBox* SingleTunerBox() const { return m_singleTuner; }
    // Signal columns 0 to 3: SNR %, dB, BER, AGC.
    QLabel* SignalValue(int column) const { return m_values.at(std::size_t(column)); }
    QProgressBar* SignalBar(int column) const { return m_bars.at(std::size_t(column)); }
    // The checkable Options entry "Reconnect automatically"; its check mark
    // is the option's state. A language switch replaces the entry.
    QAction* ReconnectAction() const { return m_reconnect; }
    // The Audio entries "Tone" (F7), the two tone modes and "Speak events",
    // checkable like ReconnectAction. Triggering one emits audioOptionsChanged.
    QAction* ToneAction() const { return m_tone; }
    QAction* ToneModeAction(ToneMode mode) const;
    QAction* SpeakEventsAction() const { return m_speakEvents; }
    // The checkable Options entry "Phone view"; checked while the phone view is
    // on. It is off at every start and not an option of the settings file.
    QAction* PhoneViewAction() const { return m_phoneView; }

    // The values of the settings file's "Options" group: those with a menu
    // entry as the entry shows them, the others as last set.
    void SetOptions(const Options& options) override;
    Options CurrentOptions() const;

    std::optional<int> ChosenReceiver() const override;
    void ShowReceiverNames(const DeviceList& devices) override;
    void ChooseReceiverQuietly(int index) override;
    void RemoveReceiverLine(int line) override;
    void ShowMeasuringState(MeasuringState state) override;
    void ShowDelivery(const ChannelDelivery& delivery) override;
    void ShowChannels(const BouquetList& list) override;
    void ShowValuesGreyed(bool greyed) override;
    void ShowPhoneViewOn(bool on) override;
    void WithdrawStatusText(const QString& text) override;
    // Shows the two first steps over the empty channel tree, "Try the demo"
    // and "Add a receiver", or takes them away.
    void ShowFirstSteps(bool shown);
    QPushButton* TryDemoButton() const { return m_tryDemo; }
    QPushButton* AddReceiverButton() const { return m_addReceiver; }

    // Builds the menu bar anew in the current language, replacing the old one.
    void CreateMenus();
    // Sets every caption and tool tip that comes from the texts table again.
    void Relabel();
    // Moves and sizes the lower and growing controls for the content height.
    void ResizeMainWindow();

    // Carries out menu item or shortcut `id`.
    void HandleMenuEvent(int id);

    void SetStatusText(const QString& text) override;
    QString StatusText() const;
    void ShowMessage(const QString& text, MessageIcon icon) override;
    void ShowTitledMessage(const QString& title, const QString& text, MessageIcon icon) override;
    bool AskQuestion(const QString& text, MessageIcon icon) override;
    void ShowConnectCaption() override;
    QString ChooseFile(const QString& title, const QString& directory, const QString& filter) override;
    QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter) override;

    // Safe from any thread; the window applies the values on its own thread.
    // The bars show the numbers against their range 0 to 100: above it full,
    // below it empty.
    void ShowSignalReading(const SignalReading& reading) override;
    void ClearSignalDisplay() override;

signals:
    void closeRequested();

    // Handled by the window manager.
    void languageChosen(const QString& language);
    void cycleLanguageRequested();
    void aboutWindowRequested();
    void deviceListRequested();
    // "Try the demo" and "Add a receiver", the buttons or the "?" entries.
    void demoRequested();
    void addReceiverRequested();
    // The user chose another line of the receiver selector (choosing the line
    // already chosen is no choice), or an edit changed the chosen receiver.
    void receiverChosen(int index);
    // The selector moved to another line, by the user or by the device list
    // editing, unless that blocked the selector's signals.
    void receiverSelectionMoved();
    // The Connect/Stop button now shows `state`.
    void measuringStateShown(vantora::MeasuringState state);
    // The user (or a load, or the program) changed "Zap", "Streaming" or
    // "Single tuner".
    void deliveryChanged(vantora::ChannelDelivery delivery);
    // The options now shown: set by the program, or changed by the user
    // through a menu entry (before the entry's own signal below).
    void optionsShown(vantora::Options options);

    // Entry points of the receiver operations.
    void toggleMeasuringRequested();
    void reloadBouquetListRequested();
    // A single left click without Control on a channel of the channel tree
    // (not on a bouquet): a copy of the channel as the tree showed it.
    void channelClicked(const vantora::ServiceEntry& channel);
    // `level` is the volume level of BoxCommand::Volume, 0 otherwise.
    void boxCommandRequested(BoxCommand command, int level);
    // "Speak" (F9): speech unmuted and started; "Mute speech" (F10).
    void speechRequested();
    void speechMuteRequested();
    void webInterfaceRequested();
    void updateCheckRequested();
    // F11 or the Options entry.
    void alignmentViewRequested();
    // The Options entry "Pointing …".
    void pointingWindowRequested();
    // The Commands entry "Check installation".
    void installationCheckRequested();
    // The user switched the tone, its mode or the spoken events.
    void audioOptionsChanged();
    // The Options entry "Phone view" was checked or unchecked.
    void phoneViewToggled(bool on);
    // The user changed an option of the Options menu.
    void optionsChanged();

    // A reading has been shown, or the display cleared, on the window's own
    // thread and in the order the measuring loop handed them over.
    void signalReadingShown(const SignalReading& reading);
    void signalDisplayCleared();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateShortcuts();
    // Puts the check marks of the Audio entries where `options` has them.
    void ShowAudioOptions(const Options& options);
    ChannelDelivery ShownDelivery() const;

    QWidget* m_content = nullptr;
    QComboBox* m_receiverSelector = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_tryDemo = nullptr;
    QPushButton* m_addReceiver = nullptr;
    std::array<QLabel*, 4> m_values {};
    std::array<QProgressBar*, 4> m_bars {};
    QTreeView* m_tree = nullptr;
    ChannelTreeModel* m_channels = nullptr;
    QRadioButton* m_zap = nullptr;
    QRadioButton* m_streaming = nullptr;
    QButtonGroup* m_options = nullptr;
    QCheckBox* m_singleTuner = nullptr;
    QGroupBox* m_bouquetFrame = nullptr;
    QGroupBox* m_deviceFrame = nullptr;
    QGroupBox* m_signalFrame = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QAction* m_reconnect = nullptr;
    QAction* m_tone = nullptr;
    QActionGroup* m_toneModes = nullptr;
    QAction* m_speakEvents = nullptr;
    QAction* m_phoneView = nullptr;
    Options m_optionGroup;
    QLabel* m_status = nullptr;
    // What other threads show goes through here.
    UiThreadQueue* m_uiQueue = nullptr;
    int m_laidOutHeight = ContentHeight;
    MeasuringState m_measuringShown = MeasuringState::Idle;
    // The user has moved the receiver selector to another line since it last
    // reported a choice.
    bool m_receiverMoved = false;
};

} // namespace vantora
