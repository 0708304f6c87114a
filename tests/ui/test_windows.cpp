/*
 * Drives the program's real windows through QTest and checks what a user would see and what the
 * windows report: control geometry, menu order, captions in each language, check marks, focus, and
 * signals caught with QSignalSpy. Before each test function and data row, init loads English
 * texts, clears two shared flags and builds a fresh Windows fixture; cleanup destroys it again.
 * Tests show a window and make it active so that keys reach its shortcuts, then press keys, click
 * or trigger menu actions. Menu actions are found by number, and each lookup is repeated after a
 * language switch because the switch builds the menus anew. A few tests replace the fixture after
 * LoadTexts, so that the windows are built in another language.
 */
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "resources/icons.h"
#include "resources/pngdecoder.h"
#include "support/openexternal.h"
#include "tests/common/fakeview.h"
#include "tests/common/windowdriving.h"
#include "ui/aboutwindow.h"
#include "ui/alignmentwindow.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/linklabel.h"
#include "ui/mainwindow.h"
#include "ui/windowbinding.h"
#include "ui/windowmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <thread>

using namespace vantora;
using platform::OperatingSystem;

using vantora::testing::OnNextMessageBox;
using vantora::testing::PickReceiver;

namespace {

// Member order matters: the device list window gets the main window as parent, and the manager
// takes references to both windows and the tracker's address, so all three must exist first.
// Destruction runs in reverse order, so the manager goes first and never outlives what it refers
// to.
struct Windows
{
    AlignmentTracker tracker;
    MainWindow main;
    DeviceListWindow devices { &main };
    WindowManager manager { main, devices, &tracker };
};

// Builds a device entry whose address depends only on the name, so one name always maps to the
// same entry. The last octet is the name's hash modulo 200, which keeps it between 0 and 199. The
// web port is passed as a string ("80" unless given), and a nonzero `https` marks the entry as
// using HTTPS.
DeviceProfile Profile(const char* name, const char* webPort = "80", std::int64_t https = 0)
{
    DeviceProfile profile;
    profile.Name = QLatin1String(name);
    profile.Address = QStringLiteral("192.0.2.") + QString::number(qHash(QLatin1String(name)) % 200);
    profile.WebPort = QLatin1String(webPort);
    profile.HTTPS = https;
    return profile;
}

QAction* MenuItem(MainWindow& main, int id)
{
    // Looks the action up among all descendants of the menu bar by its object name, so it finds
    // items inside submenus too. It returns null when no action has that name. menuStructure reads
    // the number back from the object name after its first four characters.
    return main.menuBar()->findChild<QAction*>(MenuItemName(id));
}

// Shows `window` and waits until it is the one that gets the keys. (The
// transient windows count as active already while their parent is.)
void Activate(QWidget* window)
{
    // Showing comes first because only a shown window can become active. Polling follows because
    // activation arrives through the event loop. QTRY_COMPARE waits up to its default timeout; if
    // it fails, it returns from this helper only, and the failure stays recorded against the
    // running test.
    window->show();
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

} // namespace

// Lets Options serve as a QTest data column and be read back with QFETCH in
// audioEntriesKeepTheirState.
Q_DECLARE_METATYPE(vantora::Options)

class TestWindows final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no row sees windows, language or
    // shared flags left over from the previous one.
    void init();
    void cleanup();

    void iconsDecode();
    void mainLayout_data();
    void mainLayout();
    void mainSizeBounds();
    void optionButtonsExcludeEachOther();
    void menuStructure();
    void menuItemsStayInTheirMenus();
    void reconnectEntryKeepsItsState_data();
    void reconnectEntryKeepsItsState();
    void audioEntriesKeepTheirState_data();
    void audioEntriesKeepTheirState();
    void menuAndKeyDispatch_data();
    void menuAndKeyDispatch();
    void statusTextFromAnyThread();
    void receiverTextShowsAsText();
    void pickingTheChosenReceiverIsNoChoice();

    void languageSwitchRelabels_data();
    void languageSwitchRelabels();
    void f6CyclesInEveryWindow();

    void deviceListStartup_data();
    void deviceListStartup();
    void deviceListShortcutsHide();
    void deviceListSaveKey_data();
    void deviceListSaveKey();
    void passwordIsMaskedUntilShown();
    void onlyPortBoxesTakeTyping_data();
    void onlyPortBoxesTakeTyping();

    void alignmentViewOpensOnce_data();
    void alignmentViewOpensOnce();

    void aboutWindowOpensOnceAndCloses_data();
    void aboutWindowOpensOnceAndCloses();
    void helpLinkOpensHelpAddress();

private:
    // Owns the windows of the current test. Tests that need another starting language assign a new
    // fixture; make_unique builds the new one before the old one is deleted.
    std::unique_ptr<Windows> m_w;
};

void TestWindows::init()
{
    // The texts are loaded before the windows are built, because the windows take their captions
    // from the loaded language when they are constructed.
    LoadTexts(QStringLiteral("English"));
    // Shared() is state that outlives each fixture, so the measuring and speech-muted flags are
    // set back to 0 here; otherwise a test that left them set would change how the next one
    // starts.
    Shared().MeasureRunning.store(0);
    Shared().SpeechMuted.store(0);
    m_w = std::make_unique<Windows>();
}

void TestWindows::cleanup()
{
    // Deleting the fixture closes and destroys every window before the next init, including
    // windows that the manager opened.
    m_w.reset();
}

void TestWindows::iconsDecode()
{
    // Each embedded icon must decode to a 16×16 image with an alpha channel, and must contain at
    // least one fully opaque pixel and at least one fully transparent pixel.
    for (int number = FirstIconNumber; number <= LastIconNumber; ++number) {
        const QImage image = IconImage(number);
        QCOMPARE(image.size(), QSize(16, 16));
        QVERIFY(image.hasAlphaChannel());
        // Drawn shapes on a see-through ground: both kinds of pixel occur.
        bool opaque = false;
        bool clear = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The flags only accumulate across the loop. A single opaque pixel and a single
                // transparent pixel anywhere in the 256 pixels are enough to pass.
                opaque = opaque || image.pixelColor(x, y).alpha() == 255;
                clear = clear || image.pixelColor(x, y).alpha() == 0;
            }
        QVERIFY2(opaque && clear, qPrintable(QString::number(number)));
    }
    // The numbers just outside the valid range on either side must give a null image instead of
    // reading past the icon table.
    QVERIFY(IconImage(FirstIconNumber - 1).isNull());
    QVERIFY(IconImage(LastIconNumber + 1).isNull());
    // Bytes that are no PNG file, or a PNG file cut short, give no image.
    const unsigned char garbage[] = "not a png file at all";
    // sizeof includes the terminating NUL, so the decoder gets the 21 letters plus one zero byte,
    // 22 bytes in all.
    QVERIFY(DecodePng(garbage, sizeof garbage).isNull());
    const EmbeddedIcon& first = EmbeddedIcons[0];
    // Half of a valid file gives a truncated PNG; for an icon of 300 bytes that is the first 150.
    // It must fail, while the full length of the same data must decode.
    QVERIFY(DecodePng(first.data, first.size / 2).isNull());
    QVERIFY(!DecodePng(first.data, first.size).isNull());
}

// Each table row becomes two data rows: "created N" with grow 0 and "grown N" with grow 100. The
// 16 controls therefore give 32 rows, each checking one control's rectangle inside the content
// widget.
void TestWindows::mainLayout_data()
{
    QTest::addColumn<int>("grow");
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("expected");

    struct Row
    {
        int id;
        QRect created;
        // In the grown rectangles, the controls of the lower row move down by the full 100 (y 315
        // becomes 415), the tall controls stretch by 99 (height 135 becomes 234), and the controls
        // at the top keep their place and size.
        QRect grown; // after the content has become 100 taller
    };
    const Row rows[] = {
        { 51, { 400, 35, 210, 25 }, { 400, 35, 210, 25 } },
        { 11, { 510, 75, 100, 25 }, { 510, 75, 100, 25 } },
        { 14, { 400, 75, 100, 25 }, { 400, 75, 100, 25 } },
        { 45, { 390, 175, 55, 25 }, { 390, 175, 55, 25 } },
        { 36, { 570, 175, 55, 25 }, { 570, 175, 55, 25 } },
        { 85, { 510, 145, 55, 25 }, { 510, 145, 55, 25 } },
        { 7, { 405, 205, 25, 135 }, { 405, 205, 25, 234 } },
        { 4, { 585, 205, 25, 135 }, { 585, 205, 25, 234 } },
        { 15, { 260, 315, 100, 25 }, { 260, 415, 100, 25 } },
        { 83, { 20, 35, 340, 240 }, { 20, 35, 340, 339 } },
        { 56, { 25, 285, 115, 25 }, { 25, 385, 115, 25 } },
        { 55, { 25, 315, 105, 25 }, { 25, 415, 105, 25 } },
        { 21, { 140, 315, 115, 25 }, { 140, 415, 115, 25 } },
        { 22, { 10, 10, 360, 340 }, { 10, 10, 360, 439 } },
        { 23, { 380, 10, 250, 100 }, { 380, 10, 250, 100 } },
        { 31, { 380, 120, 250, 230 }, { 380, 120, 250, 329 } },
    };
    for (const Row& row : rows) {
        QTest::addRow("created %d", row.id) << 0 << row.id << row.created;
        QTest::addRow("grown %d", row.id) << 100 << row.id << row.grown;
    }
}

void TestWindows::mainLayout()
{
    QFETCH(int, grow);
    QFETCH(int, id);
    QFETCH(QRect, expected);
    MainWindow& main = m_w->main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The content must start at exactly 640×406 after the first show; every expected rectangle in
    // the table is measured against that size.
    QCOMPARE(main.Content()->size(), QSize(640, 406));
    if (grow) {
        // Only the window is resized. The content height changes later through layout and resize
        // events, so it is polled until it reaches 406 + grow, for example 506.
        main.resize(main.width(), main.height() + grow);
        QTRY_COMPARE(main.Content()->height(), 406 + grow);
    }
    QWidget* control = FindControl(main.Content(), id);
    QVERIFY(control);
    // geometry() is relative to the parent widget, so the comparison holds only while the control
    // sits directly in the content, or in a parent at the same origin.
    QCOMPARE(control->geometry(), expected);
    // A control is not covered by anything, frames included, so it takes its clicks.
    if (!qobject_cast<QGroupBox*>(control)) {
        // childAt returns the deepest visible child at that point. The check accepts the control
        // itself or one of its own children, such as a spin box's line edit.
        QWidget* top = main.Content()->childAt(expected.center());
        QVERIFY(top == control || control->isAncestorOf(top));
    }
}

void TestWindows::mainSizeBounds()
{
    MainWindow& main = m_w->main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The largest content height is the primary screen's height minus 65; on a screen 1080 pixels
    // tall that is 1015.
    const int top = QGuiApplication::screens().first()->geometry().height() - 65;
    main.resize(900, 100);
    // The width of 900 is ignored and the height of 100 is raised to a minimum, so the content
    // stays at 640 wide and 400 high.
    QTRY_COMPARE(main.Content()->size(), QSize(640, 400));
    main.resize(300, 10000);
    QTRY_COMPARE(main.Content()->size(), QSize(640, top));
    // The lower row follows the height; the upper controls stay.
    QCOMPARE(FindControl(main.Content(), 15)->y(), top - 91);
    QCOMPARE(FindControl(main.Content(), 11)->y(), 75);
}

void TestWindows::optionButtonsExcludeEachOther()
{
    MainWindow& main = m_w->main;
    // The window must be active because F2, F3 and F4 below reach the window's shortcuts only
    // while it receives the keys.
    Activate(&main);
    QRadioButton* zap = main.ZapOption();
    QRadioButton* streaming = main.StreamingOption();
    // After construction neither mode is selected; the two radio buttons only exclude each other
    // once one of them is chosen.
    QVERIFY(!zap->isChecked() && !streaming->isChecked());
    // Clicked on their round indicators.
    QTest::mouseClick(streaming, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(streaming->isChecked() && !zap->isChecked());
    QTest::mouseClick(zap, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(zap->isChecked() && !streaming->isChecked());
    QTest::keyClick(&main, Qt::Key_F3);
    QVERIFY(streaming->isChecked() && !zap->isChecked());
    QTest::keyClick(&main, Qt::Key_F2);
    QVERIFY(zap->isChecked() && !streaming->isChecked());
    // F4 toggles the single tuner box; twice leaves it as it was.
    QTest::keyClick(&main, Qt::Key_F4);
    QVERIFY(main.SingleTunerBox()->isChecked());
    QTest::keyClick(&main, Qt::Key_F4);
    QVERIFY(!main.SingleTunerBox()->isChecked());
}

void TestWindows::menuStructure()
{
    // Every menu, submenu and item in order, items by number, separators as 0.
    QStringList layout;
    // A std::function is needed because the lambda calls itself for submenus, and a lambda
    // declared with auto cannot name itself inside its own body. Submenu titles are recorded by
    // their text, separators as "0", and other items by their number; a trailing "*" marks an
    // entry with an icon.
    std::function<void(const QList<QAction*>&, const QString&)> walk
        = [&](const QList<QAction*>& actions, const QString& indent) {
              for (QAction* action : actions) {
                  if (action->menu()) {
                      layout << indent + action->text()
                              + (action->icon().isNull() ? QString() : QStringLiteral("*"));
                      walk(action->menu()->actions(), indent + QStringLiteral("  "));
                  } else if (action->isSeparator()) {
                      layout << indent + QStringLiteral("0");
                  } else {
                      // No leaf action may carry a shortcut of its own; the window's shortcuts
                      // handle the keys. A failure here leaves only the lambda, but it is still
                      // recorded against the test.
                      QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
                      layout << indent + action->objectName().mid(4)
                              + (action->icon().isNull() ? QString() : QStringLiteral("*"));
                  }
              }
          };
    walk(m_w->main.menuBar()->actions(), QString());
    const QStringList expected = {
        "Options",
        "  Language*",
        "    96*",
        "    97*",
        "    98*",
        "    99*",
        "  0",
        "  100*",
        "  103",
        "  104",
        "  120",
        "  105",
        "Audio",
        "  95*",
        "  94*",
        "  0",
        "  110",
        "  Tone mode",
        "    111",
        "    112",
        "  113",
        "Commands",
        "  Power*",
        "    57",
        "    58",
        "    61",
        "    60",
        "    59",
        "  Volume*",
        "    62*",
        "    64",
        "    65",
        "    66",
        "    67",
        "    68",
        "    69",
        "    70",
        "    71",
        "    72",
        "    73",
        "  0",
        "  52*",
        "  121",
        "  0",
        "  8*",
        "?",
        "  101*",
        "  0",
        "  33*",
        "  32*",
        "  0",
        "  122",
        "  123",
        "  0",
        "  102*",
    };
    QCOMPARE(layout, expected);
    // The entries with a function key name it after a tab, where menus show
    // keys; no entry binds one (the window's shortcuts do).
    QStringList keys;
    // findChildren searches recursively, so actions inside submenus are included. section(…, 1)
    // takes the text after the first tab, turning "Settings\tF5" into "F5".
    for (QAction* action : m_w->main.menuBar()->findChildren<QAction*>())
        if (action->text().contains(QLatin1Char('\t')))
            keys << action->objectName().mid(4) + QLatin1Char('=')
                    + action->text().section(QLatin1Char('\t'), 1);
    // The sort is by string, so "100=F5" comes before "52=F8" and "8=F12", which fixes the order
    // of the expected list.
    keys.sort();
    QCOMPARE(
        keys, (QStringList { "100=F5", "102=F1", "104=F11", "110=F7", "52=F8", "8=F12", "94=F10", "95=F9" }));
    QCOMPARE(MenuItem(m_w->main, 73)->text(), QStringLiteral("100"));
    QCOMPARE(MenuItem(m_w->main, 33)->text(), QStringLiteral("Support"));
}

// No item moves to another menu because of its text (macOS would put
// "Settings" and "Info" into the application menu), also after a language
// switch has built the menus anew.
void TestWindows::menuItemsStayInTheirMenus()
{
    // 97 switches to English and 96 to German, and each switch rebuilds the menus. Finding item
    // 100 in the new action list shows that the rebuilt menus are the ones being inspected.
    for (const int language : { 97, 96 }) {
        MenuItem(m_w->main, language)->trigger();
        const QList<QAction*> actions = m_w->main.menuBar()->findChildren<QAction*>();
        QVERIFY(actions.contains(MenuItem(m_w->main, 100)));
        for (const QAction* action : actions)
            QVERIFY2(action->menuRole() == QAction::NoRole, qPrintable(action->text()));
    }
}

void TestWindows::reconnectEntryKeepsItsState_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::newRow("loaded off") << false;
    QTest::newRow("loaded on") << true;
}

// The Options entry shows the loaded state with its check mark, a click
// toggles it, and what the end of the run writes back follows; the option
// without an entry comes back as loaded.
void TestWindows::reconnectEntryKeepsItsState()
{
    QFETCH(bool, loaded);
    MainWindow& main = m_w->main;
    DeviceList list { Profile("Hall") };
    // The same settings are used in several tests: English, a timeout of 5, a speech pause of 4,
    // no player path and receiver index 0, as deviceListStartup shows for those positions.
    AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), 0 };
    settings.OptionGroup = Options { loaded, 9000 };
    // The settings must be applied before the entries are read, because the check mark comes from
    // the loaded options.
    ApplySettingsToWindows(main, m_w->devices, settings, list);

    QAction* entry = MenuItem(main, 103);
    QVERIFY(entry);
    QCOMPARE(main.ReconnectAction(), entry);
    QCOMPARE(entry->text(), QStringLiteral("Reconnect automatically"));
    QVERIFY(entry->isCheckable());
    QCOMPARE(entry->isChecked(), loaded);
    // The options collected from the windows must equal what was loaded; the second value, 9000,
    // has no menu entry and must come back unchanged.
    QCOMPARE(CollectSettings(main, m_w->devices).OptionGroup, (Options { loaded, 9000 }));

    entry->trigger();
    QCOMPARE(entry->isChecked(), !loaded);
    QCOMPARE(CollectSettings(main, m_w->devices).OptionGroup, (Options { !loaded, 9000 }));

    // A language switch builds the menus anew; the new entry keeps the state.
    MenuItem(main, 96)->trigger();
    entry = MenuItem(main, 103);
    QVERIFY(entry);
    QCOMPARE(main.ReconnectAction(), entry);
    QCOMPARE(entry->text(), QStringLiteral("Automatisch neu verbinden"));
    QVERIFY(entry->isCheckable());
    QCOMPARE(entry->isChecked(), !loaded);
    QCOMPARE(CollectSettings(main, m_w->devices).OptionGroup, (Options { !loaded, 9000 }));
}

void TestWindows::audioEntriesKeepTheirState_data()
{
    QTest::addColumn<Options>("loaded");
    QTest::newRow("defaults") << Options {};
    // One row with every option at its default and one that changes the other fields, so that each
    // check mark is tested both checked and unchecked.
    QTest::newRow("all on, pitch") << Options { false, 8099, true, ToneMode::Pitch, true };
}

// The Audio entries show the loaded options with their check marks; F7, a
// click on the other mode and on "Speak events" change them, each reported
// once; a language switch keeps them.
void TestWindows::audioEntriesKeepTheirState()
{
    QFETCH(Options, loaded);
    MainWindow& main = m_w->main;
    DeviceList list { Profile("Hall") };
    AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), 0 };
    settings.OptionGroup = loaded;
    ApplySettingsToWindows(main, m_w->devices, settings, list);
    // Returns the tone mode that is not `mode`: Pitch gives HotterColder, and any other mode gives
    // Pitch.
    const auto otherMode
        = [](ToneMode mode) { return mode == ToneMode::Pitch ? ToneMode::HotterColder : ToneMode::Pitch; };

    QCOMPARE(main.ToneAction(), MenuItem(main, 110));
    QCOMPARE(main.ToneModeAction(ToneMode::HotterColder), MenuItem(main, 111));
    QCOMPARE(main.ToneModeAction(ToneMode::Pitch), MenuItem(main, 112));
    QCOMPARE(main.SpeakEventsAction(), MenuItem(main, 113));
    // Each caption is indexed by id − 110: item 110 is "Tone\tF7" and item 113 is "Speak events".
    const QStringList english { "Tone\tF7", "Hotter/colder", "Pitch", "Speak events" };
    for (int id = 110; id <= 113; ++id) {
        QCOMPARE(MenuItem(main, id)->text(), english[id - 110]);
        QVERIFY(MenuItem(main, id)->isCheckable());
    }
    // Only the mode that was not loaded is checked here; it must be unchecked, which holds for
    // both data rows.
    QCOMPARE(main.ToneModeAction(otherMode(loaded.ToneStyle))->isChecked(), false);
    QCOMPARE(CollectSettings(main, m_w->devices).OptionGroup, loaded);

    Activate(&main);
    // Every change below must emit audioOptionsChanged exactly once, so the running count is 1, 2
    // and then 3.
    QSignalSpy changed(&main, &MainWindow::audioOptionsChanged);
    Options expected = loaded;
    QTest::keyClick(&main, Qt::Key_F7);
    expected.Tone = !loaded.Tone;
    QCOMPARE(changed.count(), 1);
    QCOMPARE(main.CurrentOptions(), expected);
    main.ToneModeAction(otherMode(loaded.ToneStyle))->trigger();
    expected.ToneStyle = otherMode(loaded.ToneStyle);
    QCOMPARE(changed.count(), 2);
    // Choosing the other mode must uncheck the loaded mode, so the two mode entries act as a group
    // with one checked item.
    QCOMPARE(main.ToneModeAction(loaded.ToneStyle)->isChecked(), false);
    main.SpeakEventsAction()->trigger();
    expected.SpeakEvents = !loaded.SpeakEvents;
    QCOMPARE(changed.count(), 3);
    QCOMPARE(CollectSettings(main, m_w->devices).OptionGroup, expected);

    // A language switch builds the menus anew; the new entries keep the state.
    MenuItem(main, 96)->trigger();
    QCOMPARE(main.ToneAction(), MenuItem(main, 110));
    const QStringList german { "Ton\tF7", QStringLiteral("Wärmer/kälter"), QStringLiteral("Tonhöhe"),
        "Ereignisse ansagen" };
    for (int id = 110; id <= 113; ++id)
        QCOMPARE(MenuItem(main, id)->text(), german[id - 110]);
    QCOMPARE(CollectSettings(main, m_w->devices).OptionGroup, expected);
    // Rebuilding the menus restores the check marks without emitting the change signal, so the
    // count is still 3.
    QCOMPARE(changed.count(), 3);
}

void TestWindows::menuAndKeyDispatch_data()
{
    // When menuId is 0, the key column is pressed instead of triggering an item. Rows with sends
    // false ignore the command and level columns.
    QTest::addColumn<int>("menuId"); // 0: press the key instead
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<BoxCommand>("command");
    QTest::addColumn<int>("level");

    QTest::newRow("On") << 57 << 0 << true << BoxCommand::PowerOn << 0;
    QTest::newRow("Standby") << 58 << 0 << true << BoxCommand::Standby << 0;
    QTest::newRow("Shutdown") << 59 << 0 << true << BoxCommand::Shutdown << 0;
    QTest::newRow("Reboot") << 60 << 0 << true << BoxCommand::Reboot << 0;
    QTest::newRow("Enigma reload") << 61 << 0 << true << BoxCommand::EnigmaReload << 0;
    QTest::newRow("Volume mute") << 62 << 0 << true << BoxCommand::Mute << 0;
    // The volume items run from 64 to 73 and carry level 10 × (id − 63): 64 gives 10, 68 gives 50
    // and 73 gives 100, which matches item 66 showing "30".
    QTest::newRow("Volume 10") << 64 << 0 << true << BoxCommand::Volume << 10;
    QTest::newRow("Volume 50") << 68 << 0 << true << BoxCommand::Volume << 50;
    QTest::newRow("Volume 100") << 73 << 0 << true << BoxCommand::Volume << 100;
    QTest::newRow("Boxinfo") << 52 << 0 << true << BoxCommand::Boxinfo << 0;
    QTest::newRow("F8") << 0 << int(Qt::Key_F8) << true << BoxCommand::Boxinfo << 0;
    // F7 switches the tone and F11 opens the alignment view, so neither key may request a command
    // from the receiver.
    QTest::newRow("F7 (the tone) sends no command")
        << 0 << int(Qt::Key_F7) << false << BoxCommand::Boxinfo << 0;
    QTest::newRow("F11 sends no command") << 0 << int(Qt::Key_F11) << false << BoxCommand::Boxinfo << 0;
}

void TestWindows::menuAndKeyDispatch()
{
    QFETCH(int, menuId);
    QFETCH(int, key);
    QFETCH(bool, sends);
    QFETCH(BoxCommand, command);
    QFETCH(int, level);
    MainWindow& main = m_w->main;
    Activate(&main);
    QSignalSpy commands(&main, &MainWindow::boxCommandRequested);
    // No menu item or key in the table may ask the main window to close, whatever it sends.
    QSignalSpy close(&main, &MainWindow::closeRequested);
    if (menuId)
        MenuItem(main, menuId)->trigger();
    else
        QTest::keyClick(&main, Qt::Key(key));
    if (!sends) {
        QCOMPARE(commands.count(), 0);
    } else {
        QCOMPARE(commands.count(), 1);
        // The signal's first argument is the command and its second is the level, which is 0 for
        // commands without a level.
        QCOMPARE(commands.first().at(0).value<BoxCommand>(), command);
        QCOMPARE(commands.first().at(1).toInt(), level);
    }
    QCOMPARE(close.count(), 0);
}

void TestWindows::statusTextFromAnyThread()
{
    MainWindow& main = m_w->main;
    // The status text always carries two leading spaces, so an empty status reads as exactly two
    // spaces.
    QCOMPARE(main.StatusText(), QStringLiteral("  "));
    // Called from a thread other than the GUI thread, the update arrives later through the event
    // loop. QTRY_COMPARE processes events while it polls, so the text shows up here.
    std::thread worker([&main] { main.SetStatusText(QStringLiteral("Server successfully connected")); });
    QTRY_COMPARE(main.StatusText(), QStringLiteral("  Server successfully connected"));
    // The worker must be joined before the std::thread object is destroyed; a thread that is still
    // joinable terminates the program when it is destroyed.
    worker.join();
    main.SetStatusText(QStringLiteral("second"));
    // From the GUI thread the new text is visible at once, without waiting for events.
    QCOMPARE(main.StatusText(), QStringLiteral("  second"));
}

// What a receiver sends (channel names, box information, signal texts) is
// shown as it is: markup in it neither formats nor loads anything.
void TestWindows::receiverTextShowsAsText()
{
    MainWindow& main = m_w->main;
    m_w->manager.OpenAboutWindow();
    // Every label in these three windows must be set to plain text; a label left in Qt's default
    // automatic format would treat a caption that looks like HTML as rich text.
    for (const QWidget* window : { static_cast<QWidget*>(&main), static_cast<QWidget*>(&m_w->devices),
             static_cast<QWidget*>(m_w->manager.About()) })
        for (const QLabel* label : window->findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));

    const QString markup = QStringLiteral("<b>News</b> <img src=\"http://127.0.0.1:9/logo.png\">");
    main.SetStatusText(QStringLiteral("Current Channel: ") + markup);
    QCOMPARE(main.StatusText(), QStringLiteral("  Current Channel: ") + markup);
    SignalReading reading;
    reading.SnrText = markup;
    main.ShowSignalReading(reading);
    // The signal value is also shown exactly as received, with the tags and the image reference as
    // literal characters.
    QCOMPARE(main.SignalValue(0)->text(), markup);

    QStringList shown;
    QList<Qt::TextFormat> formats;
    QObject owner;
    // Each message box is recorded and then closed with No. That reply is why AskQuestion has to
    // return false below, and closing the box keeps its modal loop from blocking the test.
    auto record = [&](QMessageBox* box) {
        shown << box->text();
        formats << box->textFormat();
        box->done(QMessageBox::No);
    };
    // A handler is registered before each call, because each one answers only the next message box
    // that opens.
    OnNextMessageBox(&owner, record);
    main.ShowTitledMessage(QStringLiteral("Vantora > Boxinfo: Roof"), markup, MessageIcon::Information);
    OnNextMessageBox(&owner, record);
    main.ShowMessage(markup, MessageIcon::Caution);
    OnNextMessageBox(&owner, record);
    QVERIFY(!main.AskQuestion(markup, MessageIcon::Information));
    QCOMPARE(shown, QStringList(3, markup));
    QCOMPARE(formats, QList<Qt::TextFormat>(3, Qt::PlainText));
}

// Picking the line the selector already shows is no choice: nothing is
// reported, so the channel tree and the receiver stay as they are.
void TestWindows::pickingTheChosenReceiverIsNoChoice()
{
    MainWindow& main = m_w->main;
    DeviceList list { Profile("Hall"), Profile("Roof") };
    const AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), 0 };
    ApplySettingsToWindows(main, m_w->devices, settings, list);
    QComboBox* selector = main.ReceiverSelector();
    QSignalSpy chosen(&main, &MainWindow::receiverChosen);
    Activate(&main);

    // Index 0 is already current after the settings are applied, so picking it must report
    // nothing.
    PickReceiver(selector, 0);
    QCOMPARE(chosen.count(), 0);
    PickReceiver(selector, 1);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 1);
    PickReceiver(selector, 1);
    QCOMPARE(chosen.count(), 1);
    // A line the program selected (an edit of the device list) is shown,
    // so picking it is no choice either.
    {
        // The blocker keeps the selector from emitting signals while the code selects index 0, as
        // the program does when the device list is edited; the scope ends the blocking before the
        // user's pick.
        const QSignalBlocker block(selector);
        selector->setCurrentIndex(0);
    }
    PickReceiver(selector, 0);
    QCOMPARE(chosen.count(), 1);
}

void TestWindows::languageSwitchRelabels_data()
{
    QTest::addColumn<int>("menuId");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("zapTip");
    QTest::addColumn<QString>("optionsMenu");
    QTest::addColumn<QString>("settingsItem");
    QTest::addColumn<QString>("deviceTitle");
    QTest::addColumn<QString>("addTip");
    QTest::addColumn<QString>("informationFrame");

    // Rows 96 to 99 are the language items Deutsch, English, Spanish and Turkish; the remaining
    // columns give the captions expected after switching to that language.
    QTest::newRow("Deutsch") << 96 << "Sprache: Deutsch"
                             << "Verbinden"
                             << "Sender umschalten"
                             << "Optionen"
                             << "Einstellungen"
                             << "Geräteliste"
                             << "Gerätedaten zu Geräteliste hinzufügen"
                             << "Information";
    QTest::newRow("English") << 97 << "Language: English"
                             << "Connect"
                             << "Switch channels"
                             << "Options"
                             << "Settings"
                             << "Device list"
                             << "Add device data to device list"
                             << "Information";
    QTest::newRow("Spanish") << 98 << "Idioma: Español"
                             << "Conectar"
                             << "Cambiar de canal"
                             << "Opciones"
                             << "Ajustes"
                             << "Lista de dispositivos"
                             << "Añadir los datos del dispositivo a la lista de dispositivos"
                             << "Información";
    QTest::newRow("Turkish") << 99 << "Dil: Türkçe"
                             << "Bağlan"
                             << "Kanal değiştir"
                             << "Seçenekler"
                             << "Ayarlar"
                             << "Cihaz listesi"
                             << "Cihaz verilerini cihaz listesine ekle"
                             << "Bilgi";
}

void TestWindows::languageSwitchRelabels()
{
    QFETCH(int, menuId);
    QFETCH(QString, status);
    QFETCH(QString, connect);
    QFETCH(QString, zapTip);
    QFETCH(QString, optionsMenu);
    QFETCH(QString, settingsItem);
    QFETCH(QString, deviceTitle);
    QFETCH(QString, addTip);
    QFETCH(QString, informationFrame);

    // Start from another language, so that every row is a real switch.
    LoadTexts(menuId == 99 ? QStringLiteral("Deutsch") : QStringLiteral("Turkish"));
    // The windows are built again after LoadTexts, so they start in that language; the previous
    // fixture is deleted once the new one exists.
    m_w = std::make_unique<Windows>();
    MainWindow& main = m_w->main;
    // The About window is opened before the switch, so the test also checks that an already open
    // window is relabelled.
    m_w->manager.OpenAboutWindow();
    MenuItem(main, menuId)->trigger();

    QCOMPARE(main.StatusText(), QStringLiteral("  ") + status);
    QCOMPARE(main.ConnectButton()->text(), connect);
    QCOMPARE(main.ZapOption()->toolTip(), zapTip);
    QCOMPARE(main.menuBar()->actions().first()->text(), optionsMenu);
    // The settings item keeps its function key after a tab in every language.
    QCOMPARE(MenuItem(main, 100)->text(), settingsItem + QStringLiteral("\tF5"));
    QCOMPARE(m_w->devices.windowTitle(), deviceTitle);
    QCOMPARE(FindControl(&m_w->devices, 9)->toolTip(), addTip);
    QCOMPARE(qobject_cast<QGroupBox*>(FindControl(m_w->manager.About(), 27))->title(), informationFrame);

    // What never changes with the language.
    QCOMPARE(main.menuBar()->actions().last()->text(), QStringLiteral("?"));
    QCOMPARE(MenuItem(main, 33)->text(), QStringLiteral("Support"));
    QCOMPARE(MenuItem(main, 98)->text(), QStringLiteral("Español"));
    QCOMPARE(MenuItem(main, 66)->text(), QStringLiteral("30"));
    QCOMPARE(qobject_cast<QLabel*>(FindControl(main.Content(), 88))->text(), QStringLiteral("SNR"));
    QCOMPARE(
        qobject_cast<QGroupBox*>(FindControl(m_w->manager.About(), 28))->title(), QStringLiteral("Hotkeys"));
    QCOMPARE(m_w->manager.About()->windowTitle(), QStringLiteral("Vantora"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Vantora"));

    // While measuring, the button reads "Stop" in the new language.
    main.ShowMeasuringState(MeasuringState::Measuring);
    // Triggering the same language again makes the button take its caption again; while measuring,
    // that caption must be the stop text of the current language and not the connect text.
    MenuItem(main, menuId)->trigger();
    QCOMPARE(main.ConnectButton()->text(), Text(TextStop));
    main.ShowMeasuringState(MeasuringState::Idle);
}

void TestWindows::f6CyclesInEveryWindow()
{
    // Starting in German makes the first F6 go to English. The cycle order is German, English,
    // Spanish, Turkish and back to German, which the four statuses record.
    LoadTexts(QStringLiteral("Deutsch"));
    m_w = std::make_unique<Windows>();
    MainWindow& main = m_w->main;
    Activate(&main);
    QStringList statuses;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&main, Qt::Key_F6);
        statuses << main.StatusText();
    }
    QCOMPARE(statuses,
        (QStringList { "  Language: English", "  Idioma: Español", "  Dil: Türkçe", "  Sprache: Deutsch" }));
    QCOMPARE(CurrentLanguage(), QStringLiteral("Deutsch"));

    // F6 must work in each window, not only in the main one. Here it moves on from German to
    // English, and each later window moves the cycle one step further.
    Activate(&m_w->devices);
    QTest::keyClick(&m_w->devices, Qt::Key_F6);
    QCOMPARE(CurrentLanguage(), QStringLiteral("English"));
    QCOMPARE(m_w->devices.windowTitle(), QStringLiteral("Device list"));

    m_w->manager.OpenAboutWindow();
    AboutWindow* about = m_w->manager.About();
    Activate(about);
    QTest::keyClick(about, Qt::Key_F6);
    QCOMPARE(CurrentLanguage(), QStringLiteral("Spanish"));
    QCOMPARE(qobject_cast<QLabel*>(FindControl(about, 87))->text(), QStringLiteral("Donar"));
    // A language switch made in the About window must also relabel the main window.
    QCOMPARE(main.ConnectButton()->text(), QStringLiteral("Conectar"));

    m_w->manager.OpenAlignmentWindow();
    AlignmentWindow* alignment = m_w->manager.Alignment();
    Activate(alignment);
    QTest::keyClick(alignment, Qt::Key_F6);
    QCOMPARE(CurrentLanguage(), QStringLiteral("Turkish"));
    QCOMPARE(alignment->windowTitle(), QStringLiteral("Vantora \u2013 Hizalama görünümü"));
    QCOMPARE(alignment->VerdictText()->text(), QStringLiteral("Ölçüm yok – Bağlan düğmesine basın"));
    QCOMPARE(MenuItem(main, 104)->text(), QStringLiteral("Hizalama görünümü\tF11"));
}

// F11 and the Options entry open the one alignment view, named after the
// chosen receiver, and it follows a change of receiver.
void TestWindows::alignmentViewOpensOnce_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F11") << true;
    QTest::newRow("Options entry") << false;
}

void TestWindows::alignmentViewOpensOnce()
{
    QFETCH(bool, byKey);
    MainWindow& main = m_w->main;
    DeviceList list { Profile("Hall"), Profile("Roof") };
    const AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), 0 };
    ApplySettingsToWindows(main, m_w->devices, settings, list);
    QCOMPARE(MenuItem(main, 104)->text(), QStringLiteral("Alignment view\tF11"));
    // No alignment view exists before the first request; the manager creates it on demand.
    QVERIFY(!m_w->manager.Alignment());

    auto open = [&] {
        Activate(&main);
        if (byKey)
            QTest::keyClick(&main, Qt::Key_F11);
        else
            MenuItem(main, 104)->trigger();
    };
    open();
    AlignmentWindow* view = m_w->manager.Alignment();
    QVERIFY(view);
    QTRY_COMPARE(QApplication::activeWindow(), view);
    // The receiver at index 0, "Hall", is chosen after the settings are applied, so its name ends
    // the title after an en dash.
    QCOMPARE(view->windowTitle(), QStringLiteral("Vantora \u2013 Alignment view \u2013 Hall"));
    // Closing only hides the view: the second request shows the same object again instead of
    // creating another one.
    view->close();
    QVERIFY(!view->isVisible());
    open();
    QCOMPARE(m_w->manager.Alignment(), view);
    QTRY_COMPARE(QApplication::activeWindow(), view);

    // Choosing receiver 1 renames the open view at once to that receiver, "Roof".
    m_w->manager.FollowReceiverChoice(1);
    QCOMPARE(view->windowTitle(), QStringLiteral("Vantora \u2013 Alignment view \u2013 Roof"));
}

void TestWindows::deviceListStartup_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("speakTime");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<int>("webPort");
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("shownTimeout");
    QTest::addColumn<int>("shownPause");

    // Three entries: "Hall", "Roof" (port 443, HTTPS) and "Shed" (port 8080).
    QTest::newRow("empty list") << 0 << 0 << 7 << 7 << -1 << "" << 80 << false << 3 << 3;
    QTest::newRow("second selected") << 3 << 1 << 5 << 4 << 1 << "Roof" << 443 << true << 5 << 4;
    // An index of −1 or one past the end selects nothing, yet the form shows the last entry,
    // "Shed"; the index written back is −1.
    QTest::newRow("index -1") << 3 << -1 << 5 << 4 << -1 << "Shed" << 8080 << false << 5 << 4;
    QTest::newRow("index past the end") << 3 << 3 << 5 << 4 << -1 << "Shed" << 8080 << false << 5 << 4;
    // The boxes clamp their values: the timeout to between 3 and 20, the speech pause to between 3
    // and 10. So 0 is shown as 3, and 99 is shown as 20 and 10.
    QTest::newRow("values below range") << 3 << 0 << 0 << 0 << 0 << "Hall" << 80 << false << 3 << 3;
    QTest::newRow("values above range") << 3 << 0 << 99 << 99 << 0 << "Hall" << 80 << false << 20 << 10;
}

void TestWindows::deviceListStartup()
{
    QFETCH(int, count);
    QFETCH(int, receiver);
    QFETCH(int, timeout);
    QFETCH(int, speakTime);
    QFETCH(int, selected);
    QFETCH(QString, formName);
    QFETCH(int, webPort);
    QFETCH(bool, https);
    QFETCH(int, shownTimeout);
    QFETCH(int, shownPause);

    // mid(0, count) keeps the first `count` entries of the three, giving an empty list for 0 and
    // all of them for 3.
    DeviceList list
        = DeviceList { Profile("Hall"), Profile("Roof", "443", 1), Profile("Shed", "8080") }.mid(0, count);
    const AppSettings settings { QStringLiteral("English"), timeout, 1, speakTime, QStringLiteral("/opt/vlc"),
        receiver };
    MainWindow& main = m_w->main;
    DeviceListWindow& devices = m_w->devices;
    ApplySettingsToWindows(main, devices, settings, list);

    QCOMPARE(main.ReceiverSelector()->count(), count);
    QCOMPARE(devices.DeviceNames()->count(), count);
    QCOMPARE(main.ReceiverSelector()->currentIndex(), selected);
    QCOMPARE(devices.SelectedRow(), selected);
    QCOMPARE(devices.NameField()->text(), formName);
    QCOMPARE(devices.WebPortBox()->value(), webPort);
    // The streaming port is not among the settings passed in, so it always shows 8001.
    QCOMPARE(devices.StreamPortBox()->value(), 8001);
    QCOMPARE(devices.HttpsBox()->isChecked(), https);
    QCOMPARE(devices.TimeoutBox()->value(), shownTimeout);
    QCOMPARE(devices.SpeakPauseBox()->value(), shownPause);
    QVERIFY(devices.SpeakAutostartBox()->isChecked());
    QCOMPARE(devices.VlcPathDisplay()->text(), QStringLiteral("/opt/vlc"));
    QCOMPARE(main.StatusText(), QStringLiteral("  Vantora 18.4"));
    // Applying the settings fills the device list window but must not show it.
    QVERIFY(!devices.isVisible());

    // What the end of the run writes back.
    const AppSettings collected = CollectSettings(main, devices);
    // What is written back comes from the windows, not from the settings passed in, so an
    // out-of-range index comes back as −1 and clamped values come back clamped.
    QCOMPARE(collected.Receiver, selected);
    QCOMPARE(collected.Timeout, shownTimeout);
    QCOMPARE(collected.SpeakTime, shownPause);

    // Showing the window: the focus is in the Name field, and without a
    // selection the form comes back with its defaults.
    m_w->manager.ShowDeviceListWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&devices));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(devices.NameField()));
    // When a row is selected, showing the window keeps that entry in the form; without a selection
    // the form comes back with an empty name.
    QCOMPARE(devices.NameField()->text(), selected < 0 ? QString() : formName);
}

void TestWindows::deviceListShortcutsHide()
{
    DeviceListWindow& devices = m_w->devices;
    QSignalSpy save(&devices, &DeviceListWindow::saveDeviceRequested);
    // Escape and F5 both hide the device list window, and neither clears what was typed into the
    // form.
    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_F5 }) {
        // The offscreen platform keeps the focus on a hidden window; moving it
        // to the main window first lets the device list window take it again.
        Activate(&m_w->main);
        Activate(&devices);
        devices.NameField()->setText(QStringLiteral("typed"));
        QTest::keyClick(&devices, key);
        QTRY_VERIFY(!devices.isVisible());
        QCOMPARE(devices.NameField()->text(), QStringLiteral("typed"));
    }
    Activate(&m_w->main);
    Activate(&devices);
    const auto* saveShortcut = devices.findChild<QShortcut*>(QStringLiteral("shortcutSave"));
    QVERIFY(saveShortcut);
    // The save shortcut must use the key combination chosen for the running platform, the same one
    // deviceListSaveKey checks for each system.
    QCOMPARE(saveShortcut->key(), QKeySequence(DeviceListSaveKey(platform::CurrentOperatingSystem())));
    QTest::keyClick(&devices, Qt::Key_S, Qt::ControlModifier);
    // Control+S must request a save exactly once; that is the signal the save shortcut sends.
    QCOMPARE(save.count(), 1);
    // F5 in the main window shows it again.
    devices.hide();
    Activate(&m_w->main);
    QTest::keyClick(&m_w->main, Qt::Key_F5);
    QTRY_VERIFY(devices.isVisible());
}

void TestWindows::deviceListSaveKey_data()
{
    QTest::addColumn<OperatingSystem>("os");
    QTest::addColumn<QKeyCombination>("key");
    // Qt's Meta is the key labelled Control on a Mac keyboard.
    QTest::newRow("Linux") << OperatingSystem::Linux << QKeyCombination(Qt::ControlModifier, Qt::Key_S);
    QTest::newRow("macOS") << OperatingSystem::MacOS << QKeyCombination(Qt::MetaModifier, Qt::Key_S);
    // Every platform other than macOS gets Control+S.
    QTest::newRow("other") << OperatingSystem::Other << QKeyCombination(Qt::ControlModifier, Qt::Key_S);
}

void TestWindows::deviceListSaveKey()
{
    QFETCH(OperatingSystem, os);
    QFETCH(QKeyCombination, key);
    QCOMPARE(DeviceListSaveKey(os), key);
    // A click in the channel tree with that same key held only selects.
    QCOMPARE(Qt::KeyboardModifiers(ControlKeyModifier(os)), key.keyboardModifiers());
}

void TestWindows::passwordIsMaskedUntilShown()
{
    DeviceListWindow& devices = m_w->devices;
    DeviceList list { Profile("Hall"), Profile("Roof") };
    // Only the first entry has a password, and it is the one selected after the settings are
    // applied, so the form shows it at once.
    list[0].Pass = QStringLiteral("s3cret");
    const AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), 0 };
    ApplySettingsToWindows(m_w->main, devices, settings, list);
    Activate(&devices);
    QLineEdit* password = devices.PasswordField();
    QToolButton* show = devices.ShowPasswordButton();
    QCOMPARE(show->text(), QStringLiteral("Show"));
    QCOMPARE(show->toolTip(), QStringLiteral("Show the password in plain text"));
    // The show button must sit inside control 26 and must not overlap the password field, so
    // clicking it never lands in the field.
    QVERIFY(FindControl(&devices, 26)->geometry().contains(show->geometry()));
    QVERIFY(!show->geometry().intersects(password->geometry()));

    QCOMPARE(password->text(), QStringLiteral("s3cret"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    // A shown password is masked again when the form shows another entry or
    // is cleaned.
    QTest::mouseClick(show, Qt::LeftButton);
    // Showing another entry must mask the password again and uncheck the button, so a password
    // shown for one entry never stays readable for the next.
    devices.SelectRow(1);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(!show->isChecked());
    QTest::mouseClick(show, Qt::LeftButton);
    devices.ClearDeviceForm();
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    MenuItem(m_w->main, 96)->trigger();
    // The button is relabelled in place by the language switch; the same pointer now reads
    // "Zeigen".
    QCOMPARE(show->text(), QStringLiteral("Zeigen"));
}

void TestWindows::onlyPortBoxesTakeTyping_data()
{
    QTest::addColumn<int>("id");
    // The port boxes accept 8080, so typing replaces their value. The speech pause and timeout
    // boxes reject it and keep their minimum of 3, as deviceListStartup's clamping shows.
    QTest::addColumn<int>("expected"); // after typing 8080 into the box at its minimum
    QTest::newRow("web port") << 75 << 8080;
    QTest::newRow("streaming port") << 74 << 8080;
    QTest::newRow("speech pause") << 76 << 3;
    QTest::newRow("timeout") << 77 << 3;
}

void TestWindows::onlyPortBoxesTakeTyping()
{
    QFETCH(int, id);
    QFETCH(int, expected);
    DeviceListWindow& devices = m_w->devices;
    Activate(&devices);
    // The focus starts in the Name field and walks on by position.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(devices.NameField()));
    // A Tab from the Name field must reach the Address field, so the focus order follows the
    // controls' positions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(devices.AddressField()));

    auto* box = qobject_cast<QSpinBox*>(FindControl(&devices, id));
    QVERIFY(box);
    box->setValue(box->minimum());
    box->setFocus();
    // Control+A selects the whole text of the box, so the typed digits replace the value instead
    // of being added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("8080"));
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(box->value(), expected);
    // The arrows work in every box.
    QTest::keyClick(box, Qt::Key_Up);
    // The Up arrow raises any box by one: 8080 becomes 8081, and 3 becomes 4.
    QCOMPARE(box->value(), expected + 1);
}

void TestWindows::aboutWindowOpensOnceAndCloses_data()
{
    QTest::addColumn<int>("closeKey");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("F1") << int(Qt::Key_F1);
}

void TestWindows::aboutWindowOpensOnceAndCloses()
{
    QFETCH(int, closeKey);
    MainWindow& main = m_w->main;
    QSignalSpy close(&main, &MainWindow::closeRequested);
    Activate(&main);
    // F1 in the main window opens the About window as a child of the main window, 500 by 406
    // pixels.
    QTest::keyClick(&main, Qt::Key_F1);
    QPointer<AboutWindow> first = m_w->manager.About();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->size(), QSize(500, 406));
    QCOMPARE(first->parentWidget(), static_cast<QWidget*>(&main));
    QCOMPARE(qobject_cast<QLabel*>(FindControl(first, 89))->text(),
        QStringLiteral("Vantora 18.4    (Build: 0820)"));

    MenuItem(main, 102)->trigger(); // "Info" while it is open
    // A second request while the window is open must not create a second About window; exactly one
    // stays among the main window's children.
    QTRY_COMPARE(main.findChildren<AboutWindow*>().size(), 1);
    QPointer<AboutWindow> about = m_w->manager.About();
    Activate(about);
    // Both Escape and F1 close the About window when it has the keys, so F1 opens it from the main
    // window and closes it from itself.
    QTest::keyClick(about, Qt::Key(closeKey));
    // The QPointer becomes null only when the window is destroyed, so closing must delete it and
    // not just hide it; the manager then returns null as well.
    QTRY_VERIFY(about.isNull());
    QCOMPARE(m_w->manager.About(), nullptr);
    QCOMPARE(close.count(), 0);
    QVERIFY(main.isVisible());
}

void TestWindows::helpLinkOpensHelpAddress()
{
    const QString help = QLatin1String(HelpPageUrl);
    QVERIFY(help.startsWith(QLatin1String("http://")));
    QVERIFY(help.endsWith(QLatin1String("vantora/")));

    // The starter records the commands the program starts, and the test compares its Started()
    // list with what each click should open.
    testing::RecordingStarter starter;
    m_w->manager.OpenAboutWindow();
    AboutWindow* about = m_w->manager.About();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    LinkLabel* link = about->HelpLink();
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Sending the enter event directly makes the link react without moving the mouse: it turns
    // from blue to red, and back to blue on the leave event.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(link, &enter);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(!link->font().underline());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(starter.Started(), (QList<platform::Command> { platform::OpenUrlCommand(help) }));

    // The "Support" menu item opens the same page; "Donate" the donation page.
    MenuItem(m_w->main, 33)->trigger();
    MenuItem(m_w->main, 32)->trigger();
    const QList<platform::Command> started = starter.Started();
    // The link click, "Support" and "Donate" each start exactly one command, three in all. The
    // second opens the help page again and the third opens the donation page.
    QCOMPARE(started.size(), 3);
    QCOMPARE(started.at(1).arguments, QStringList { help });
    QCOMPARE(started.at(2).arguments, QStringList { QLatin1String(DonationPageUrl) });
}

// QTEST_MAIN creates the application object and runs the private slots in declaration order, with
// init and cleanup around each function and each data row.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
