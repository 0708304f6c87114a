/*
 * Checks that a running Application keeps its decisions in its state rather than in its controls.
 * Each test gets a fresh simulated receiver, a settings file that points one receiver profile at
 * that receiver's ports, and an Application started from that file. The tests then compare the
 * state and request context at start, after changes made through MainWindow and DeviceListWindow,
 * and while measuring against the simulator's signal texts. Cleanup releases the application
 * before the simulator.
 */
#include "app/application.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "simfixture.h"
#include "tests/common/windowdriving.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <string>

using namespace vantora;
using vantora::testing::SimReceiver;
using vantora::testing::WaitForRequests;

// The running program decides by the state it keeps, not by its controls: a
// change the user makes in a window reaches that state and with it the next
// request, and what the program shows comes back into it.
class TestApplicationState final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsFromTheSettingsAsShown();
    void userChangesReachTheState_data();
    void userChangesReachTheState();
    void measuringStateAndBarFollowTheDisplay();

private:
    // Holds the folder with the settings file; each init replaces it, so every test reads a file
    // written just for it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
};

void TestApplicationState::init()
{
    // The simulator starts first because its web and stream ports are written into the settings
    // file below.
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A time-out above the box's range and no speech pause at all: the state
    // holds what the boxes make of them.
    file.write("[Main]\nLanguage = English\nReceiver = 0\nTimeout = 99\nSpeakAuto = 0\nVLC-Path = /opt/vlc\n"
               "[0]\nName = Roof\nAddress = 127.0.0.1\nWebPort = "
        + QByteArray::number(m_sim->Port()) + "\nVlcPort = " + QByteArray::number(m_sim->StreamPort())
        + "\n[Options]\nReconnect = 1\nPhonePort = 8123\n");
    file.close();
    // Start must succeed here, or no slot of the test has an application to drive.
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
}

void TestApplicationState::cleanup()
{
    // The application goes before the simulator whose ports it was given.
    m_app.reset();
    m_sim.reset();
    // The settings file chose English, so German texts are loaded again for whatever runs next.
    LoadTexts(QStringLiteral("Deutsch"));
}

void TestApplicationState::startsFromTheSettingsAsShown()
{
    const ApplicationState& state = m_app->State();
    // The file's time-out of 99 comes back as 20, and the missing speech pause comes back as 3;
    // SpeakAuto = 0 gives false, and the VLC path is kept as written.
    QCOMPARE(state.General, (GeneralSettings { 20, 3, false, QStringLiteral("/opt/vlc") }));
    QVERIFY(state.OptionGroup.Reconnect);
    QCOMPARE(state.OptionGroup.PhonePort, 8123);
    QCOMPARE(state.Measuring, MeasuringState::Idle);
    // Nothing is chosen at start, so delivery is the default value.
    QCOMPARE(state.Delivery, ChannelDelivery {});
    // The context is built from the state: its time-out is 20 rather than 99, measuring is kept
    // because Reconnect = 1, and Receiver = 0 selects the profile in section [0], named Roof.
    const RequestContext context = m_app->MakeRequestContext();
    QCOMPARE(context.TimeoutSeconds, 20);
    QVERIFY(context.KeepsMeasuring);
    QCOMPARE(context.Profile->Name, QStringLiteral("Roof"));
}

void TestApplicationState::userChangesReachTheState_data()
{
    using Change = std::function<void(MainWindow&, DeviceListWindow&)>;
    using Check = std::function<bool(const ApplicationState&, const RequestContext&)>;
    QTest::addColumn<Change>("change");
    QTest::addColumn<Check>("check");

    // Clicking Zap sets only the first delivery flag.
    QTest::newRow("Zap") << Change([](MainWindow& main, DeviceListWindow&) { main.ZapOption()->click(); })
                         << Check([](const ApplicationState& state, const RequestContext&) {
                                return state.Delivery == ChannelDelivery { true, false, false };
                            });
    // Streaming and then Single tuner leave Zap off and set the other two flags together.
    QTest::newRow("Streaming, then Single tuner") << Change([](MainWindow& main, DeviceListWindow&) {
        main.StreamingOption()->click();
        main.SingleTunerBox()->click();
    }) << Check([](const ApplicationState& state, const RequestContext&) {
        return state.Delivery == ChannelDelivery { false, true, true };
    });
    // Only the box's value changes, and the next request context must already carry 7.
    QTest::newRow("time-out typed") << Change([](MainWindow&, DeviceListWindow& devices) {
        devices.TimeoutBox()->setValue(7);
    }) << Check([](const ApplicationState& state, const RequestContext& context) {
        return state.General.TimeoutSeconds == 7 && context.TimeoutSeconds == 7;
    });
    // General is compared as a whole, so the time-out of 20 from the file must survive changes to
    // the other three fields.
    QTest::newRow("speech pause, autostart, VLC path") << Change([](MainWindow&, DeviceListWindow& devices) {
        devices.SpeakPauseBox()->setValue(9);
        devices.SpeakAutostartBox()->click();
        devices.VlcPathDisplay()->setText(QStringLiteral("/usr/bin/vlc"));
    }) << Check([](const ApplicationState& state, const RequestContext&) {
        return state.General == GeneralSettings { 20, 9, true, QStringLiteral("/usr/bin/vlc") };
    });
    // Reconnect was on from the file, so one trigger turns it off, and the request context then
    // stops keeping the measurement.
    QTest::newRow("Reconnect unchecked in the menu")
        << Change([](MainWindow& main, DeviceListWindow&) { main.ReconnectAction()->trigger(); })
        << Check([](const ApplicationState& state, const RequestContext& context) {
               return !state.OptionGroup.Reconnect && !context.KeepsMeasuring;
           });
    QTest::newRow("Tone and its mode") << Change([](MainWindow& main, DeviceListWindow&) {
        main.ToneAction()->trigger();
        main.ToneModeAction(ToneMode::Pitch)->trigger();
    }) << Check([](const ApplicationState& state, const RequestContext&) {
        return state.OptionGroup.Tone && state.OptionGroup.ToneStyle == ToneMode::Pitch;
    });
}

void TestApplicationState::userChangesReachTheState()
{
    QFETCH(std::function<void(MainWindow&, DeviceListWindow&)>, change);
    QFETCH(std::function<bool(const ApplicationState&, const RequestContext&)>, check);
    // Each change goes through the application's own windows, and the context is made only
    // afterwards, so it shows what the change left behind.
    change(*m_app->Main(), *m_app->DeviceListWin());
    QVERIFY(check(m_app->State(), m_app->MakeRequestContext()));
}

void TestApplicationState::measuringStateAndBarFollowTheDisplay()
{
    MainWindow& main = *m_app->Main();
    (*m_sim)->SetSignalTexts(std::array<std::string, 4> { "12.5 dB", "77 %", "0", "60 %" });
    // The first click on Connect starts measuring; the results arrive asynchronously, hence QTRY
    // below.
    QTest::mouseClick(main.ConnectButton(), Qt::LeftButton);
    QTRY_COMPARE(m_app->State().Measuring, MeasuringState::Measuring);
    // Connect chose "Zap" for a window where nothing was chosen.
    QTRY_VERIFY(m_app->State().Delivery.Zap);
    QTRY_COMPARE(main.SignalBar(0)->value(), 77);
    // Once the bar shows 77, the state already holds the same value, so a plain compare is enough.
    QCOMPARE(m_app->State().SnrBar, 77);

    // The second click stops measuring, and the state turns Idle at once, without waiting.
    QTest::mouseClick(main.ConnectButton(), Qt::LeftButton);
    QCOMPARE(m_app->State().Measuring, MeasuringState::Idle);
    // Waits for the outstanding requests before checking that the shared running counter falls to
    // 0.
    QVERIFY(WaitForRequests(*m_app));
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);
    // After stopping, the state's bar value still matches what the bar displays.
    QCOMPARE(m_app->State().SnrBar, main.SignalBar(0)->value());
}

QTEST_MAIN(TestApplicationState)
#include "test_applicationstate.moc"
