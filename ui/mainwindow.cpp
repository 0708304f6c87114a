/*
 * Builds and drives the main window: the menu bar, the function-key shortcuts and the buttons all
 * turn into numbered ids or signals, and HandleMenuEvent maps each id to a signal or a receiver
 * command. The window decides little itself: it emits requests and is told what to show through
 * its Show… and Set… methods. Status text, signal readings, clearing and the connect caption are
 * posted through UiThreadQueue::Run instead of being set directly. Option states live in the menu
 * actions' check marks, and CurrentOptions lays them over the stored options; CreateMenus can
 * rebuild the bar and carries those check marks over. An event filter on the content widget
 * re-lays the controls out when its height changes.
 */
#include "ui/mainwindow.h"

#include "i18n/texts.h"
#include "support/openexternal.h"
#include "support/uithreadqueue.h"
#include "ui/channeltreemodel.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace vantora {

namespace {

// Menu item and shortcut numbers that the dispatch tells apart.
enum MenuId : int {
    MenuWebinterface = 8,
    MenuDonate = 32,
    MenuSupport = 33,
    MenuBoxinfo = 52,
    MenuPowerOn = 57,
    MenuStandby = 58,
    MenuShutdown = 59,
    MenuReboot = 60,
    MenuEnigmaReload = 61,
    MenuVolumeMute = 62,
    // The volume entries use ten consecutive ids from here up to MenuVolume100, and VolumeLevel
    // depends on that spacing.
    MenuVolume10 = 64,
    MenuVolume100 = 73,
    // These entries take their numbers from MainWindow's own constants, so both sides agree.
    MenuSpeechMute = MainWindow::SpeechMuteEntry,
    MenuSpeak = MainWindow::SpeakEntry,
    // The four language entries are consecutive ids, and HandleMenuEvent indexes LanguageNames by
    // each one's distance from MenuDeutsch, so their order must match that array.
    MenuDeutsch = 96,
    MenuTurkish = 99,
    MenuSettings = 100,
    MenuUpdate = 101,
    MenuInfo = 102,
    MenuReconnect = 103,
    MenuAlignmentView = 104,
    MenuTone = 110,
    MenuToneHotterColder = 111,
    MenuTonePitch = 112,
    MenuSpeakEvents = 113,
    MenuPhoneView = 105,
    MenuPointing = MainWindow::PointingEntry,
    MenuCheckInstallation = MainWindow::CheckInstallationEntry,
    MenuTryDemo = MainWindow::TryDemoEntry,
    MenuAddReceiver = MainWindow::AddReceiverEntry,
    // Key… ids belong only to shortcuts; no menu item is created with them.
    KeyBoxinfo = 1004,
    KeyEscape = 1005,
    KeyZap = 1006,
    KeyStreaming = 1007,
    KeySingleTuner = 1008,
    KeyCycleLanguage = 1009,
    KeyTone = 1010,
};

// The menu entries and keys that send a receiver command, and the command
// each sends. The volume entries send BoxCommand::Volume with their level.
constexpr std::pair<int, BoxCommand> CommandEntries[] = {
    { MenuPowerOn, BoxCommand::PowerOn },
    { MenuStandby, BoxCommand::Standby },
    { MenuEnigmaReload, BoxCommand::EnigmaReload },
    { MenuReboot, BoxCommand::Reboot },
    { MenuShutdown, BoxCommand::Shutdown },
    { MenuVolumeMute, BoxCommand::Mute },
    { MenuBoxinfo, BoxCommand::Boxinfo },
    { KeyBoxinfo, BoxCommand::Boxinfo },
};

// The level of volume entry `id`: 10 for the first, 100 for the last.
constexpr int VolumeLevel(int id)
{
    // Example: 64 gives (64 - 64 + 1) * 10 = 10, 68 gives 50, and 73 gives 100.
    return (id - MenuVolume10 + 1) * 10;
}
// Breaks the build if MenuVolume100 is no longer nine above MenuVolume10.
static_assert(VolumeLevel(MenuVolume100) == 100);

QLabel* CentredLabel(QWidget* parent, const QString& text = QString())
{
    QLabel* label = PlainLabel(parent, text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QProgressBar* VerticalBar(QWidget* parent)
{
    // Runs from 0 to 100, starts empty and shows no text; ShowSignalReading fills it through
    // BarLevel.
    auto* bar = new QProgressBar(parent);
    bar->setOrientation(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantora"));
    setObjectName(QStringLiteral("window0"));
    // Created first, because SetStatusText later in the constructor already posts through it.
    m_uiQueue = new UiThreadQueue(this);

    m_content = new QWidget(this);
    setCentralWidget(m_content);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screen the height is unbounded; otherwise it is the first screen's height minus
    // ScreenHeightReserve, but never less than MinContentHeight.
    const int maxHeight = screens.isEmpty()
        ? QWIDGETSIZE_MAX
        : qMax(MinContentHeight, screens.first()->geometry().height() - ScreenHeightReserve);
    m_content->setMinimumSize(ContentWidth, MinContentHeight);
    m_content->setMaximumSize(ContentWidth, maxHeight);

    CreateMenus();
    CreateControls();

    // A child of the content widget, placed by hand like the other controls, not installed as the
    // window's own status bar.
    m_statusBar = new QStatusBar(m_content);
    m_statusBar->setObjectName(ControlName(3));
    m_statusBar->setSizeGripEnabled(false);
    m_status = PlainLabel(m_statusBar);
    m_statusBar->addWidget(m_status, 1);
    SetStatusText(QString());

    CreateShortcuts();

    // Sizing happens before the event filter is installed, so this first resize does not trigger a
    // relayout.
    m_content->resize(ContentWidth, ContentHeight);
    m_statusBar->setGeometry(0, ContentHeight - StatusBarHeight, ContentWidth, StatusBarHeight);
    m_content->installEventFilter(this);
    // The menu bar's hinted height is added so the content area itself gets ContentHeight.
    resize(ContentWidth, menuBar()->sizeHint().height() + ContentHeight);
    if (!screens.isEmpty())
        move(screens.first()->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls()
{
    QWidget* c = m_content;
    m_receiverSelector = Place(new QComboBox(c), 51, 400, 35, 210, 25);
    m_receiverSelector->setEditable(false);
    m_connect = Place(new QPushButton(c), 11, 510, 75, 100, 25);
    m_edit = Place(new QPushButton(c), 14, 400, 75, 100, 25);
    // The value labels run in the order SNR percent, SNR dB, BER, AGC, which is the same order as
    // m_bars and the arrays in ShowSignalReading.
    m_values[0] = Place(CentredLabel(c), 45, 390, 175, 55, 25);
    m_values[1] = Place(CentredLabel(c), 39, 450, 175, 55, 25);
    m_values[2] = Place(CentredLabel(c), 38, 510, 175, 55, 25);
    m_values[3] = Place(CentredLabel(c), 36, 570, 175, 55, 25);
    Place(CentredLabel(c, QStringLiteral("SNR")), 88, 390, 145, 55, 25);
    Place(CentredLabel(c, QStringLiteral("dB")), 86, 450, 145, 55, 25);
    Place(CentredLabel(c, QStringLiteral("AGC")), 84, 570, 145, 55, 25);
    Place(CentredLabel(c, QStringLiteral("BER")), 85, 510, 145, 55, 25);
    m_bars[0] = Place(VerticalBar(c), 7, 405, 205, 25, 135);
    m_bars[1] = Place(VerticalBar(c), 6, 465, 205, 25, 135);
    m_bars[2] = Place(VerticalBar(c), 5, 525, 205, 25, 135);
    m_bars[3] = Place(VerticalBar(c), 4, 585, 205, 25, 135);
    m_load = Place(new QPushButton(c), 15, 260, 315, 100, 25);
    m_tree = Place(new QTreeView(c), 83, 20, 35, 340, 240);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_channels = new ChannelTreeModel(this);
    m_tree->setModel(m_channels);
    m_zap = Place(new QRadioButton(c), 56, 25, 285, 115, 25);
    m_streaming = Place(new QRadioButton(c), 55, 25, 315, 105, 25);
    // Zap and streaming exclude each other; the single-tuner check box stays outside the group.
    m_options = new QButtonGroup(this);
    m_options->setExclusive(true);
    m_options->addButton(m_zap);
    m_options->addButton(m_streaming);
    m_singleTuner = Place(new QCheckBox(c), 21, 140, 315, 115, 25);
    // Over the empty channel tree while no receiver is set up.
    m_tryDemo = new QPushButton(c);
    m_tryDemo->setObjectName(QStringLiteral("tryDemo"));
    m_tryDemo->setGeometry(50, 105, 280, 32);
    m_addReceiver = new QPushButton(c);
    m_addReceiver->setObjectName(QStringLiteral("addReceiver"));
    m_addReceiver->setGeometry(50, 147, 280, 32);
    // Both first-step buttons start hidden until ShowFirstSteps(true).
    ShowFirstSteps(false);
    m_bouquetFrame = Place(new QGroupBox(c), 22, 10, 10, 360, 340);
    m_deviceFrame = Place(new QGroupBox(c), 23, 380, 10, 250, 100);
    m_signalFrame = Place(new QGroupBox(c), 31, 380, 120, 250, 230);
    // The frames are drawn around the controls, not over them: keep them at
    // the bottom so that they never take the controls' clicks.
    for (QGroupBox* frame : { m_bouquetFrame, m_deviceFrame, m_signalFrame })
        frame->lower();

    // Needs every control above, including m_connect, which it captions through
    // ShowMeasuringState.
    Relabel();

    connect(m_connect, &QPushButton::clicked, this, &MainWindow::toggleMeasuringRequested);
    connect(m_edit, &QPushButton::clicked, this, &MainWindow::deviceListRequested);
    connect(m_tryDemo, &QPushButton::clicked, this, &MainWindow::demoRequested);
    connect(m_addReceiver, &QPushButton::clicked, this, &MainWindow::addReceiverRequested);
    connect(m_load, &QPushButton::clicked, this, &MainWindow::reloadBouquetListRequested);
    // The selector reports every pick, also of the line it already shows;
    // only a pick that moved it is a choice. What the program selects blocks
    // the selector's signals and is no move.
    connect(m_receiverSelector, &QComboBox::currentIndexChanged, this, [this] { m_receiverMoved = true; });
    // std::exchange reads the flag and resets it in one step, so the next activation of an unmoved
    // line finds it false. Example: picking the line already shown emits only activated, so
    // nothing follows; picking another line raises the flag first. This relies on
    // currentIndexChanged arriving before activated.
    connect(m_receiverSelector, &QComboBox::activated, this, [this](int index) {
        if (std::exchange(m_receiverMoved, false))
            emit receiverChosen(index);
    });
    // The view reports left clicks only, and not the second click of a
    // double click; keyboard moves are no clicks at all.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // A click with Control held only selects; bouquets and nothing do nothing.
        if (QGuiApplication::keyboardModifiers() & ControlKeyModifier(platform::CurrentOperatingSystem()))
            return;
        if (const ServiceEntry* channel = m_channels->EntryAt(index))
            emit channelClicked(*channel);
    });
    // This plain connection passes on every change of index that is not blocked, whether or not it
    // came from a pick.
    connect(m_receiverSelector, &QComboBox::currentIndexChanged, this, &MainWindow::receiverSelectionMoved);
    // Each toggle reports the whole delivery. Switching between the two radio buttons toggles both
    // of them, so it emits twice.
    for (QAbstractButton* delivery : { static_cast<QAbstractButton*>(m_zap),
             static_cast<QAbstractButton*>(m_streaming), static_cast<QAbstractButton*>(m_singleTuner) })
        connect(delivery, &QAbstractButton::toggled, this, [this] { emit deliveryChanged(ShownDelivery()); });
}

void MainWindow::CreateShortcuts()
{
    // Keys that have a menu entry reuse its id, so the key and the item behave alike; the others
    // use Key… ids.
    const std::pair<Qt::Key, int> keys[] = {
        { Qt::Key_F1, MenuInfo },
        { Qt::Key_F2, KeyZap },
        { Qt::Key_F3, KeyStreaming },
        { Qt::Key_F4, KeySingleTuner },
        { Qt::Key_F5, MenuSettings },
        { Qt::Key_F6, KeyCycleLanguage },
        { Qt::Key_F7, KeyTone },
        { Qt::Key_F8, KeyBoxinfo },
        { Qt::Key_F9, MenuSpeak },
        { Qt::Key_F10, MenuSpeechMute },
        { Qt::Key_F11, MenuAlignmentView },
        { Qt::Key_F12, MenuWebinterface },
        { Qt::Key_Escape, KeyEscape },
    };
    for (const auto& [key, id] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setObjectName(ShortcutName(id));
        // `id = id` copies the structured binding, because a lambda cannot capture a binding
        // directly before C++20.
        connect(shortcut, &QShortcut::activated, this, [this, id = id] { HandleMenuEvent(id); });
    }
}

void MainWindow::CreateMenus()
{
    // Menu items carry no key equivalents: each function key is bound once,
    // as a window shortcut, so that no key is claimed twice.
    auto* bar = new QMenuBar(this);
    // Names each action after its id so it can be found later, sets an icon only for a nonzero
    // `icon`, and routes the trigger into HandleMenuEvent.
    auto addItem = [this](QMenu* menu, int id, const QString& text, int icon) {
        QAction* action = menu->addAction(text);
        action->setObjectName(MenuItemName(id));
        if (icon)
            action->setIcon(IconFor(icon));
        action->setIconVisibleInMenu(true);
        connect(action, &QAction::triggered, this, [this, id] { HandleMenuEvent(id); });
        return action;
    };

    QMenu* options = bar->addMenu(Text(TextMenuOptions));
    QMenu* language = options->addMenu(IconFor(107), Text(TextLanguage));
    // Each language under its own name, whatever the current one.
    addItem(language, 96, LanguageDisplayName(QLatin1String(LanguageNames[0])), 116);
    addItem(language, 97, LanguageDisplayName(QLatin1String(LanguageNames[1])), 118);
    addItem(language, 98, LanguageDisplayName(QLatin1String(LanguageNames[2])), 117);
    addItem(language, 99, LanguageDisplayName(QLatin1String(LanguageNames[3])), 119);
    options->addSeparator();
    addItem(options, MenuSettings, Text(TextSettings), 111);
    // The new bar's entry takes over the state of the old one, which goes
    // away with the old bar.
    const bool reconnect = m_reconnect && m_reconnect->isChecked();
    // On the first build m_reconnect is still empty, so the entry starts unchecked until
    // SetOptions sets it.
    m_reconnect = addItem(options, MenuReconnect, Text(TextReconnect), 0);
    m_reconnect->setCheckable(true);
    m_reconnect->setChecked(reconnect);
    addItem(options, MenuAlignmentView, Text(TextAlignmentView), 0);
    addItem(options, MenuPointing, Text(TextPointingMenu), 0);
    const bool phoneView = m_phoneView && m_phoneView->isChecked();
    m_phoneView = addItem(options, MenuPhoneView, Text(TextPhoneView), 0);
    m_phoneView->setCheckable(true);
    m_phoneView->setChecked(phoneView);

    QMenu* audio = bar->addMenu(Text(TextMenuAudio));
    addItem(audio, MenuSpeak, Text(TextSpeak), 112);
    addItem(audio, MenuSpeechMute, Text(TextSpeechMute), 108);
    audio->addSeparator();
    // As with Reconnect, the new entries take over the old ones' states.
    const Options audioOptions = m_tone ? CurrentOptions() : m_optionGroup;
    m_tone = addItem(audio, MenuTone, Text(TextTone), 0);
    QMenu* modes = audio->addMenu(Text(TextToneMode));
    // ToneModeAction depends on HotterColder being added first and Pitch second.
    m_toneModes = new QActionGroup(modes);
    m_toneModes->setExclusive(true);
    m_toneModes->addAction(addItem(modes, MenuToneHotterColder, Text(TextToneHotterColder), 0));
    m_toneModes->addAction(addItem(modes, MenuTonePitch, Text(TextTonePitch), 0));
    m_speakEvents = addItem(audio, MenuSpeakEvents, Text(TextSpeakEvents), 0);
    for (QAction* action : { m_tone, m_speakEvents })
        action->setCheckable(true);
    for (QAction* action : m_toneModes->actions())
        action->setCheckable(true);
    // Runs only after every audio action has been made checkable, because setChecked does nothing
    // on an action that is not checkable.
    ShowAudioOptions(audioOptions);

    QMenu* commands = bar->addMenu(Text(TextMenuCommands));
    QMenu* power = commands->addMenu(IconFor(110), Text(TextMenuPower));
    addItem(power, MenuPowerOn, Text(TextPowerOn), 0);
    addItem(power, MenuStandby, Text(TextStandby), 0);
    addItem(power, MenuEnigmaReload, Text(TextEnigmaReload), 0);
    addItem(power, MenuReboot, Text(TextReboot), 0);
    addItem(power, MenuShutdown, Text(TextShutdown), 0);
    QMenu* volume = commands->addMenu(IconFor(103), Text(TextMenuVolume));
    addItem(volume, MenuVolumeMute, Text(TextVolumeMute), 108);
    // Creates ten items with ids 64 to 73, labelled 10, 20 … 100 through VolumeLevel.
    for (int id = MenuVolume10; id <= MenuVolume100; ++id)
        addItem(volume, id, QString::number(VolumeLevel(id)), 0);
    commands->addSeparator();
    addItem(commands, MenuBoxinfo, Text(TextBoxinfo), 105);
    addItem(commands, MenuCheckInstallation, Text(TextCheckInstallation), 0);
    commands->addSeparator();
    addItem(commands, MenuWebinterface, Text(TextWebinterface), 115);

    QMenu* help = bar->addMenu(QStringLiteral("?"));
    addItem(help, MenuUpdate, Text(TextMenuUpdate), 114);
    help->addSeparator();
    addItem(help, MenuSupport, QStringLiteral("Support"), 106);
    addItem(help, MenuDonate, Text(TextDonate), 109);
    help->addSeparator();
    addItem(help, MenuTryDemo, Text(TextTryDemo), 0);
    addItem(help, MenuAddReceiver, Text(TextAddReceiver), 0);
    help->addSeparator();
    addItem(help, MenuInfo, Text(TextMenuInfo), 105);

    // Each entry that has a function key names it, after a tab, where menus
    // show keys; the key itself stays bound once, as the window's shortcut.
    const std::pair<int, const char*> keyNames[] = { { MenuInfo, "F1" }, { MenuSettings, "F5" },
        { MenuTone, "F7" }, { MenuBoxinfo, "F8" }, { MenuSpeak, "F9" }, { MenuSpeechMute, "F10" },
        { MenuAlignmentView, "F11" }, { MenuWebinterface, "F12" } };
    // findChild searches recursively, so it also finds entries inside submenus such as the power
    // and volume menus.
    for (const auto& [id, key] : keyNames)
        if (QAction* action = bar->findChild<QAction*>(MenuItemName(id)))
            action->setText(action->text() + QLatin1Char('\t') + QLatin1String(key));

    // No entry may be moved elsewhere by its text (macOS puts "Settings" or
    // "Info" into the application menu otherwise).
    for (QAction* action : bar->findChildren<QAction*>())
        action->setMenuRole(QAction::NoRole);

    setMenuBar(bar); // the previous bar, if any, goes away
}

void MainWindow::Relabel()
{
    m_bars[0]->setToolTip(Text(TextSnrTip));
    m_bars[1]->setToolTip(Text(TextAntennaGainTip));
    m_bars[2]->setToolTip(Text(TextBerTip));
    m_bars[3]->setToolTip(Text(TextAgcTip));
    // Recaptions the connect button in the new language from the stored state; this also emits
    // measuringStateShown again.
    ShowMeasuringState(m_measuringShown);
    m_connect->setToolTip(Text(TextConnectTip));
    m_edit->setText(Text(TextEdit));
    m_edit->setToolTip(Text(TextEditTip));
    m_load->setText(Text(TextLoad));
    m_tryDemo->setText(Text(TextTryDemo));
    m_tryDemo->setToolTip(Text(TextTryDemoTip));
    m_addReceiver->setText(Text(TextAddReceiver));
    m_singleTuner->setText(Text(TextSingleTuner));
    m_singleTuner->setToolTip(Text(TextSingleTunerTip));
    m_bouquetFrame->setTitle(Text(TextBouquets));
    m_deviceFrame->setTitle(Text(TextDeviceList));
    m_signalFrame->setTitle(Text(TextSignal));
    m_streaming->setText(Text(TextStreaming));
    m_streaming->setToolTip(Text(TextStreamingTip));
    m_zap->setText(Text(TextZap));
    m_zap->setToolTip(Text(TextZapTip));
}

void MainWindow::ResizeMainWindow()
{
    // Only heights change; x positions and widths stay as they were created. Both frames end at h
    // - s - 33 (10 + h - s - 43 and 120 + h - s - 153), the bars end at h - s - 43, and the tree
    // ends at h - s - 108, while the bottom row sits at fixed distances from h.
    const int h = m_content->height();
    const int s = StatusBarHeight;
    m_bouquetFrame->setGeometry(10, 10, 360, h - s - 43);
    m_signalFrame->setGeometry(380, 120, 250, h - s - 153);
    const int barX[] = { 405, 465, 525, 585 };
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->setGeometry(barX[i], 205, 25, h - s - 248);
    m_tree->setGeometry(20, 35, 340, h - s - 143);
    m_zap->setGeometry(25, h - 121, 115, 25);
    m_streaming->setGeometry(25, h - 91, 105, 25);
    m_singleTuner->setGeometry(140, h - 91, 115, 25);
    m_load->setGeometry(260, h - 91, 100, 25);
    m_statusBar->setGeometry(0, h - s, ContentWidth, s);
}

void MainWindow::HandleMenuEvent(int id)
{
    // The command table is searched first, so an id found there never reaches the switch; each of
    // these commands is sent with level 0.
    for (const auto& [entry, command] : CommandEntries) {
        if (entry == id) {
            emit boxCommandRequested(command, 0);
            return;
        }
    }
    switch (id) {
    case MenuSpeechMute:
        emit speechMuteRequested();
        break;
    case MenuSpeak:
        emit speechRequested();
        break;
    case KeyCycleLanguage:
        emit cycleLanguageRequested();
        break;
    case MenuSettings:
        emit deviceListRequested();
        break;
    case MenuWebinterface:
        emit webInterfaceRequested();
        break;
    case MenuUpdate:
        emit updateCheckRequested();
        break;
    case MenuSupport:
        OpenExternal(QStringLiteral("Internet"), QLatin1String(HelpPageUrl));
        break;
    case MenuDonate:
        OpenExternal(QStringLiteral("Internet"), QLatin1String(DonationPageUrl));
        break;
    case MenuInfo:
        emit aboutWindowRequested();
        break;
    case MenuAlignmentView:
        emit alignmentViewRequested();
        break;
    case MenuPointing:
        emit pointingWindowRequested();
        break;
    case MenuCheckInstallation:
        emit installationCheckRequested();
        break;
    case MenuTryDemo:
        emit demoRequested();
        break;
    case MenuAddReceiver:
        emit addReceiverRequested();
        break;
    case KeyTone:
        m_tone->trigger(); // toggles the check mark, then comes back as MenuTone
        break;
    // A menu action has already flipped its check mark by the time it triggers, so CurrentOptions
    // reads the new state.
    case MenuTone:
    case MenuToneHotterColder:
    case MenuTonePitch:
    case MenuSpeakEvents:
        emit optionsShown(CurrentOptions());
        emit audioOptionsChanged();
        break;
    case MenuPhoneView:
        // Reads the check mark after the action has flipped it.
        emit phoneViewToggled(m_phoneView->isChecked());
        break;
    case MenuReconnect:
        emit optionsShown(CurrentOptions());
        emit optionsChanged();
        break;
    case KeyZap:
        // Checking the radio button fires toggled and so deliveryChanged; if it is already
        // checked, nothing is emitted.
        m_zap->setChecked(true);
        break;
    case KeyStreaming:
        m_streaming->setChecked(true);
        break;
    case KeySingleTuner:
        m_singleTuner->setChecked(!m_singleTuner->isChecked());
        break;
    case KeyEscape:
        // close() goes through closeEvent, which only emits closeRequested.
        close();
        break;
    default:
        // Example: 98 emits LanguageNames[2], and 68 sends Volume with level 50. Any other id is
        // ignored.
        if (id >= MenuDeutsch && id <= MenuTurkish)
            emit languageChosen(QLatin1String(LanguageNames[id - MenuDeutsch]));
        else if (id >= MenuVolume10 && id <= MenuVolume100)
            emit boxCommandRequested(BoxCommand::Volume, VolumeLevel(id));
        break;
    }
}

void MainWindow::ShowFirstSteps(bool shown)
{
    for (QPushButton* button : { m_tryDemo, m_addReceiver }) {
        button->setVisible(shown);
        // Raised on every call so the buttons stay above the tree and the lowered frames around
        // them.
        button->raise();
    }
}

void MainWindow::SetOptions(const Options& options)
{
    // The whole value is kept so that fields without a menu entry survive into CurrentOptions.
    // setChecked emits toggled rather than triggered, so these calls do not loop back through
    // HandleMenuEvent.
    m_optionGroup = options;
    m_reconnect->setChecked(options.Reconnect);
    ShowAudioOptions(options);
    emit optionsShown(CurrentOptions());
}

void MainWindow::ShowAudioOptions(const Options& options)
{
    m_tone->setChecked(options.Tone);
    ToneModeAction(options.ToneStyle)->setChecked(true);
    m_speakEvents->setChecked(options.SpeakEvents);
}

QAction* MainWindow::ToneModeAction(ToneMode mode) const
{
    // Index 0 is HotterColder and index 1 is Pitch, the order in which CreateMenus adds them;
    // every mode other than Pitch maps to index 0.
    return m_toneModes->actions().at(mode == ToneMode::Pitch ? 1 : 0);
}

Options MainWindow::CurrentOptions() const
{
    // The stored options are the base, with the menu-held fields laid over them.
    Options options = m_optionGroup;
    options.Reconnect = m_reconnect->isChecked();
    options.Tone = m_tone->isChecked();
    options.ToneStyle
        = ToneModeAction(ToneMode::Pitch)->isChecked() ? ToneMode::Pitch : ToneMode::HotterColder;
    options.SpeakEvents = m_speakEvents->isChecked();
    return options;
}

void MainWindow::SetStatusText(const QString& text)
{
    // Two leading spaces are added here; StatusText returns them and WithdrawStatusText compares
    // including them. The label changes only when the queue runs the call.
    m_uiQueue->Run([this, line = QStringLiteral("  ") + text] { m_status->setText(line); });
}

QString MainWindow::StatusText() const
{
    return m_status->text();
}

void MainWindow::WithdrawStatusText(const QString& text)
{
    // Clears the line only if this text is still the one shown, so a newer message is kept. It
    // reads the label now, before any change still waiting in the queue has landed.
    if (m_status->text() == QStringLiteral("  ") + text)
        SetStatusText(QString());
}

std::optional<int> MainWindow::ChosenReceiver() const
{
    const int index = m_receiverSelector->currentIndex();
    // -1 means no line is shown and becomes nullopt.
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

void MainWindow::ShowReceiverNames(const DeviceList& devices)
{
    SyncNameLines(m_receiverSelector, devices);
}

void MainWindow::ChooseReceiverQuietly(int index)
{
    const QSignalBlocker block(m_receiverSelector);
    // An index past the end selects nothing (-1). With signals blocked, neither m_receiverMoved
    // nor receiverSelectionMoved sees the change.
    m_receiverSelector->setCurrentIndex(index < m_receiverSelector->count() ? index : -1);
}

void MainWindow::RemoveReceiverLine(int line)
{
    const QSignalBlocker block(m_receiverSelector);
    // Removing the shown line moves the index, but with signals blocked, nothing reacts to that
    // move.
    m_receiverSelector->removeItem(line);
}

void MainWindow::ShowMeasuringState(MeasuringState state)
{
    m_measuringShown = state;
    m_connect->setText(Text(state == MeasuringState::Measuring ? TextStop : TextConnect));
    emit measuringStateShown(state);
}

ChannelDelivery MainWindow::ShownDelivery() const
{
    return ChannelDelivery { m_zap->isChecked(), m_streaming->isChecked(), m_singleTuner->isChecked() };
}

void MainWindow::ShowDelivery(const ChannelDelivery& delivery)
{
    m_zap->setChecked(delivery.Zap);
    m_streaming->setChecked(delivery.Streaming);
    m_singleTuner->setChecked(delivery.SingleTuner);
}

void MainWindow::ShowChannels(const BouquetList& list)
{
    m_channels->SetBouquets(list);
}

void MainWindow::ShowValuesGreyed(bool greyed)
{
    // Greying disables the labels and bars but leaves their values as they are.
    for (QLabel* value : m_values)
        value->setEnabled(!greyed);
    for (QProgressBar* bar : m_bars)
        bar->setEnabled(!greyed);
}

void MainWindow::ShowPhoneViewOn(bool on)
{
    m_phoneView->setChecked(on);
}

namespace {

// Questions carry the information icon too, as the standby question asks.
QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::Caution:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        break;
    }
    // Information, and any value outside the enum, fall back to the information icon.
    return QMessageBox::Information;
}

} // namespace

void MainWindow::ShowMessage(const QString& text, MessageIcon icon)
{
    ShowTitledMessage(QStringLiteral("Vantora"), text, icon);
}

void MainWindow::ShowTitledMessage(const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(BoxIcon(icon), title, text, QMessageBox::Ok, this);
    // Plain text makes markup-like characters show as typed. exec blocks until the box is
    // dismissed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MainWindow::AskQuestion(const QString& text, MessageIcon icon)
{
    QMessageBox question(
        BoxIcon(icon), QStringLiteral("Vantora"), text, QMessageBox::Yes | QMessageBox::No, this);
    question.setTextFormat(Qt::PlainText);
    // Only the Yes button gives true.
    return question.exec() == QMessageBox::Yes;
}

bool MainWindow::BringToFront()
{
    // A hidden window is left hidden and reported as false.
    if (!isVisible())
        return false;
    // Clears only the minimized flag, keeping maximized or full-screen, and asks for activation.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    return true;
}

void MainWindow::ShowConnectCaption()
{
    // Posted like the other display updates, so the caption returns to Idle in queue order.
    m_uiQueue->Run([this] { ShowMeasuringState(MeasuringState::Idle); });
}

void MainWindow::ShowSignalReading(const SignalReading& reading)
{
    // The lambda copies the reading, so the queued call does not depend on the caller's object
    // still existing.
    m_uiQueue->Run([this, reading] {
        const std::int64_t numbers[] = { reading.SnrPercent, reading.SnrDb, reading.Ber, reading.Agc };
        // Bars and labels share the index order SNR percent, SNR dB, BER, AGC; BarLevel turns each
        // raw number into the bar's value.
        for (std::size_t i = 0; i < m_bars.size(); ++i)
            m_bars[i]->setValue(BarLevel(numbers[i]));
        const QString* texts[] = { &reading.SnrText, &reading.SnrDbText, &reading.BerText, &reading.AgcText };
        for (std::size_t i = 0; i < m_values.size(); ++i)
            m_values[i]->setText(*texts[i]);
        emit signalReadingShown(reading);
    });
}

void MainWindow::ClearSignalDisplay()
{
    m_uiQueue->Run([this] {
        for (QProgressBar* bar : m_bars)
            bar->setValue(0);
        for (QLabel* value : m_values)
            value->clear();
        emit signalDisplayCleared();
    });
}

QString MainWindow::ChooseFile(const QString& title, const QString& directory, const QString& filter)
{
    // Above whichever of our windows asked, usually the device list window.
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    return QFileDialog::getOpenFileName(parent, title, directory, filter);
}

QString MainWindow::ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter)
{
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    return QFileDialog::getSaveFileName(parent, title, proposedPath, filter);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The application ends the run itself once the settings are saved.
    event->ignore();
    // Whatever the close was triggered by, including Escape, the window stays open until the
    // receiver of this signal ends the run.
    emit closeRequested();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only a real change of height moves the controls: the creation layout
    // differs by a point from what the rule gives for the same height.
    if (watched == m_content && event->type() == QEvent::Resize && m_content->height() != m_laidOutHeight) {
        // The height is recorded first, so any further Resize at the same height is skipped.
        m_laidOutHeight = m_content->height();
        ResizeMainWindow();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vantora
