/*
 * Each test starts the whole Application against a fresh SimReceiver, using a settings file in a
 * temporary directory that names the simulator as the chosen receiver "Roof". The test then acts
 * through a menu id, ToggleMeasuring, a control click or ChannelActions directly. After each
 * action that sends requests it calls WaitForRequests, then compares the simulator's request log
 * with the status bar or with the message box caught by OnNextMessageBox. Every logged command is
 * preceded by web/subservices, so the expected request lists start with it.
 */
#include "app/application.h"
#include "app/channelactions.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "simfixture.h"
#include "tests/common/windowdriving.h"
#include "ui/channeltreemodel.h"
#include "ui/controls.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace vantora;
using vantora::testing::SimReceiver;
using vantora::testing::WaitForRequests;

using vantora::testing::OnNextMessageBox;

namespace {

// A bouquet list whose names carry markup, written as receivers write it.
const char MarkupBouquets[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<e2servicelistrecursive>\n"
      "\t<e2bouquet>\n"
      "\t\t<e2servicereference>1:7:1:0:0:0:0:0:0:0:</e2servicereference>\n"
      "\t\t<e2servicename>&lt;b&gt;News&lt;/b&gt;</e2servicename>\n"
      "\t\t<e2servicelist>\n"
      "\t\t\t<e2service>\n"
      "\t\t\t\t<e2servicereference>1:0:19:2B66:3F3:1:C00000:0:0:0:</e2servicereference>\n"
      "\t\t\t\t<e2servicename>&lt;img src=&quot;http://127.0.0.1:9/logo.png&quot;&gt;"
      "&lt;b&gt;News&lt;/b&gt;</e2servicename>\n"
      "\t\t\t</e2service>\n"
      "\t\t</e2servicelist>\n"
      "\t</e2bouquet>\n"
      "</e2servicelistrecursive>\n";

} // namespace

// The main window of the running program against the substitute receiver: the
// Commands menu and F8 reach the selected receiver, Connect and Load fill the
// channel tree, and the receiver's texts show as they are.
class TestBoxCommandMenu final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuEntrySendsItsCommand_data();
    void menuEntrySendsItsCommand();
    void boxInfoKeyShowsTitledBox();
    void shutdownDeclinedInTheQuestion();
    void standbyQuestionYesWakesTheReceiverAndMeasures();
    void connectLoadsAgainAfterAStoppedLoad();
    void receiverTextShowsAsText();

private:
    // Members are destroyed in reverse order, so the application goes before the simulator and
    // before the directory holding the settings file it read; cleanup also resets the first two
    // explicitly.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
};

void TestBoxCommandMenu::init()
{
    // The simulator starts first because its two ports are written into the settings file below.
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Main]\nLanguage = English\nReceiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nWebPort = "
        + QByteArray::number(m_sim->Port()) + "\nVlcPort = " + QByteArray::number(m_sim->StreamPort())
        + "\n");
    file.close();
    m_app = std::make_unique<Application>(path);
    // Start must succeed before any test can drive the main window.
    QVERIFY(m_app->Start());
}

void TestBoxCommandMenu::cleanup()
{
    // The application is destroyed before the simulator it sends requests to.
    m_app.reset();
    m_sim.reset();
    // The settings above select English texts, and the expected strings here are English. Loading
    // Deutsch again keeps those texts from carrying over past this test.
    LoadTexts(QStringLiteral("Deutsch"));
}

void TestBoxCommandMenu::menuEntrySendsItsCommand_data()
{
    // id is the menu event, sent lists the targets expected after the leading web/subservices, and
    // status is the status bar text without its two leading blanks.
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("status");

    QTest::newRow("Power, On") << 57 << QStringList { "web/powerstate?newstate=4" } << "Send Command >>> On";
    QTest::newRow("Power, Standby") << 58 << QStringList { "web/powerstate?newstate=5" }
                                    << "Send Command >>> Standby";
    QTest::newRow("Power, Enigma reload")
        << 61 << QStringList { "web/powerstate?newstate=3" } << "Send Command >>> Enigma reload";
    QTest::newRow("Power, Reboot") << 60 << QStringList { "web/powerstate?newstate=2" }
                                   << "Send Command >>> Reboot";
    // Mute is the only row that expects two requests: setting the mute, then asking for the volume
    // state.
    QTest::newRow("Volume, Mute") << 62 << QStringList { "web/vol?set=mute", "web/vol?set=state" }
                                  << "Send Command >>> Mute enabled";
    QTest::newRow("Volume, 10") << 64 << QStringList { "web/vol?set=set10" } << "Send Command >>> Volume 10";
    QTest::newRow("Volume, 70") << 70 << QStringList { "web/vol?set=set70" } << "Send Command >>> Volume 70";
    QTest::newRow("Volume, 100") << 73 << QStringList { "web/vol?set=set100" }
                                 << "Send Command >>> Volume 100";
}

void TestBoxCommandMenu::menuEntrySendsItsCommand()
{
    QFETCH(int, id);
    QFETCH(QStringList, sent);
    QFETCH(QString, status);

    m_app->Main()->HandleMenuEvent(id);
    // WaitForRequests has to succeed before the log and the status bar are read, or they could
    // hold a partial state.
    QVERIFY(WaitForRequests(*m_app));

    // The simulator is created fresh in init, so its log holds only this command's requests.
    QCOMPARE(m_sim->RequestedTargets(), QStringList { "web/subservices" } + sent);
    // The status bar text carries two leading blanks ahead of the command text.
    QCOMPARE(m_app->Main()->StatusText(), "  " + status);
}

void TestBoxCommandMenu::boxInfoKeyShowsTitledBox()
{
    QString title;
    QString text;
    QObject owner;
    // The handler captures title and text by reference, so they and owner must outlive the wait
    // below. Accepting the box lets the modal dialog return so the menu event can finish.
    OnNextMessageBox(&owner, [&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });

    m_app->Main()->HandleMenuEvent(1004); // F8
    QVERIFY(WaitForRequests(*m_app));

    QCOMPARE(m_sim->RequestedTargets(), (QStringList { "web/subservices", "web/about" }));
    QCOMPARE(title, QStringLiteral("Vantora > Boxinfo: Roof"));
    // Only the start of the text is checked; on failure the whole text is printed.
    QVERIFY2(text.startsWith(QStringLiteral("Model Name:    \tSIM-4K Twin\n")), qPrintable(text));
    QCOMPARE(m_app->Main()->StatusText(), QStringLiteral("  Roof >>> Boxinfo"));
}

void TestBoxCommandMenu::shutdownDeclinedInTheQuestion()
{
    QString title;
    // The icon starts as NoIcon, so the Warning check also proves that the handler ran on a box.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QObject owner;
    OnNextMessageBox(&owner, [&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        // Answering No must keep the command from being sent.
        box->button(QMessageBox::No)->click();
    });

    m_app->Main()->HandleMenuEvent(59);
    QVERIFY(WaitForRequests(*m_app));

    QCOMPARE(title, QStringLiteral("Vantora"));
    QCOMPARE(icon, QMessageBox::Warning);
    // Only web/subservices was requested, so no power request left the application.
    QCOMPARE(m_sim->RequestedTargets(), QStringList { "web/subservices" });
    QVERIFY(!m_sim->Sim().Standby());
}

void TestBoxCommandMenu::standbyQuestionYesWakesTheReceiverAndMeasures()
{
    // The receiver starts in standby, so starting the measurement raises a question first.
    m_sim->Sim().SetStandby(true);
    QObject owner;
    OnNextMessageBox(&owner, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });

    m_app->ToggleMeasuring();
    QVERIFY(WaitForRequests(*m_app));

    QVERIFY(!m_sim->Sim().Standby());
    // Exactly one wake-up request is allowed; a second would show up in the count.
    QCOMPARE(m_sim->RequestedTargets().count(QStringLiteral("web/powerstate?newstate=4")), 1);
    // The signal request comes from the running measurement after the wait, so it is polled.
    QTRY_VERIFY(m_sim->RequestedTargets().contains(QStringLiteral("web/signal")));
    // A second toggle stops measuring; waiting for MeasureRunning to reach 0 keeps a running
    // measurement from leaking into the next test.
    m_app->ToggleMeasuring();
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);
}

// "Load" that stops at the probe leaves the tree empty; "Connect" then fills it.
void TestBoxCommandMenu::connectLoadsAgainAfterAStoppedLoad()
{
    MainWindow& main = *m_app->Main();
    QWidget* load = FindControl(main.Content(), 15);
    QVERIFY(load);
    QTest::mouseClick(load, Qt::LeftButton);
    QVERIFY(WaitForRequests(*m_app));
    // The first click loads the simulator's demo list, which has 3 bouquets.
    QCOMPARE(main.ChannelItems()->rowCount(), 3);
    // One 503 answer on web/subservices makes the second load stop at that first request.
    receiversim::Fault failed;
    failed.Mode = receiversim::FaultMode::Status;
    failed.Status = 503;
    failed.PathPrefix = "web/subservices";
    failed.Count = 1;
    m_sim->Sim().SetFault(failed);
    QTest::mouseClick(load, Qt::LeftButton);
    QVERIFY(WaitForRequests(*m_app));
    // The stopped load leaves the tree empty even though a list had been loaded before.
    QCOMPARE(main.ChannelItems()->rowCount(), 0);
    // Clearing the log makes the count below see only the requests sent by starting the
    // measurement.
    m_sim->Sim().ClearLog();

    m_app->ToggleMeasuring();
    QVERIFY(WaitForRequests(*m_app));

    QCOMPARE(main.ChannelItems()->rowCount(), 3);
    // Exactly one getallservices request: the tree is filled once, not twice.
    QCOMPARE(m_sim->RequestedTargets().count(QStringLiteral("web/getallservices")), 1);
    m_app->ToggleMeasuring();
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);
}

// Markup in a receiver's names neither formats nor loads anything: the tree
// and the status bar show it as it is, and the box information is plain text.
void TestBoxCommandMenu::receiverTextShowsAsText()
{
    // The channel name in MarkupBouquets after its XML entities are unescaped.
    const QString markup = QStringLiteral("<img src=\"http://127.0.0.1:9/logo.png\"><b>News</b>");
    MainWindow& main = *m_app->Main();
    m_sim->Sim().SetVersionFile(MarkupBouquets);
    // The list is loaded through ChannelActions directly, with no menu event and no wait.
    m_app->Channels()->LoadBouquetList(
        m_app->MakeRequestContext(), QStringLiteral("progs-au/vantora_mac.version"), true);
    const ChannelTreeModel& tree = *main.ChannelItems();
    const QModelIndex bouquet = tree.index(0, 0);
    // The bouquet's escaped tags arrive as literal text, not as formatting.
    QCOMPARE(bouquet.data().toString(), QStringLiteral("<b>News</b>"));
    const QModelIndex channel = tree.index(0, 0, bouquet);
    QCOMPARE(channel.data().toString(), markup);

    // With zapping chosen, ZapOrStream zaps, and the zap puts the channel name into the status
    // bar.
    main.ZapOption()->setChecked(true);
    m_app->Channels()->ZapOrStream(*tree.EntryAt(channel));
    auto* status = FindControl(main.Content(), 3)->findChild<QLabel*>();
    QCOMPARE(status->text(), QStringLiteral("  Current Channel: ") + markup);
    // The status label keeps PlainText, so the markup is shown and not rendered or loaded.
    QCOMPARE(status->textFormat(), Qt::PlainText);

    QString text;
    // The format starts as AutoText, so the PlainText check proves that the handler saw a box set
    // to plain text.
    Qt::TextFormat format = Qt::AutoText;
    QObject owner;
    OnNextMessageBox(&owner, [&](QMessageBox* box) {
        text = box->text();
        format = box->textFormat();
        box->accept();
    });
    main.HandleMenuEvent(1004); // F8
    QVERIFY(WaitForRequests(*m_app));
    QVERIFY2(text.startsWith(QStringLiteral("Model Name:")), qPrintable(text));
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TestBoxCommandMenu)
#include "test_boxcommandmenu.moc"
