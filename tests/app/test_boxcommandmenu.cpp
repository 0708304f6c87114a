#include "app/application.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "simfixture.h"
#include "ui/channeltreemodel.h"
#include "ui/controls.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace vantora;
using vantora::testing::SimReceiver;

namespace {

// Runs `handle` on the next message box that opens, from inside its own loop,
// unless `owner` is gone by then.
void OnNextMessageBox(QObject* owner, std::function<void(QMessageBox*)> handle)
{
    QTimer::singleShot(0, owner, [owner, handle = std::move(handle)]() mutable {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            handle(box);
        else
            OnNextMessageBox(owner, std::move(handle));
    });
}

} // namespace

// The main window of the running program against the substitute receiver: the
// Commands menu and F8 reach the selected receiver, Connect and Load fill the
// channel tree.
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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
};

void TestBoxCommandMenu::init()
{
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Main]\nLanguage = English\nReceiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nWebPort = "
        + QByteArray::number(m_sim->Port()) + "\n");
    file.close();
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
}

void TestBoxCommandMenu::cleanup()
{
    m_app.reset();
    m_sim.reset();
    LoadTexts(QStringLiteral("Deutsch"));
}

void TestBoxCommandMenu::menuEntrySendsItsCommand_data()
{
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

    QCOMPARE(m_sim->RequestedTargets(), QStringList { "web/subservices" } + sent);
    QCOMPARE(m_app->Main()->StatusText(), "  " + status);
}

void TestBoxCommandMenu::boxInfoKeyShowsTitledBox()
{
    QString title;
    QString text;
    QObject owner;
    OnNextMessageBox(&owner, [&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });

    m_app->Main()->HandleMenuEvent(1004); // F8

    QCOMPARE(m_sim->RequestedTargets(), (QStringList { "web/subservices", "web/about" }));
    QCOMPARE(title, QStringLiteral("Vantora > Boxinfo: Roof"));
    QVERIFY2(text.startsWith(QStringLiteral("Model Name:    \tSIM-4K Twin\n")), qPrintable(text));
    QCOMPARE(m_app->Main()->StatusText(), QStringLiteral("  Roof >>> Boxinfo"));
}

void TestBoxCommandMenu::shutdownDeclinedInTheQuestion()
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QObject owner;
    OnNextMessageBox(&owner, [&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });

    m_app->Main()->HandleMenuEvent(59);

    QCOMPARE(title, QStringLiteral("Vantora"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(m_sim->RequestedTargets(), QStringList { "web/subservices" });
    QVERIFY(!m_sim->Sim().Standby());
}

void TestBoxCommandMenu::standbyQuestionYesWakesTheReceiverAndMeasures()
{
    m_sim->Sim().SetStandby(true);
    QObject owner;
    OnNextMessageBox(&owner, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });

    m_app->ToggleMeasuring();

    QVERIFY(!m_sim->Sim().Standby());
    QCOMPARE(m_sim->RequestedTargets().count(QStringLiteral("web/powerstate?newstate=4")), 1);
    QTRY_VERIFY(m_sim->RequestedTargets().contains(QStringLiteral("web/signal")));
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
    QCOMPARE(main.ChannelItems()->rowCount(), 3);
    receiversim::Fault closed;
    closed.Mode = receiversim::FaultMode::Close;
    closed.PathPrefix = "web/subservices";
    closed.Count = 1;
    m_sim->Sim().SetFault(closed);
    QTest::mouseClick(load, Qt::LeftButton);
    QCOMPARE(main.ChannelItems()->rowCount(), 0);
    m_sim->Sim().ClearLog();

    m_app->ToggleMeasuring();

    QCOMPARE(main.ChannelItems()->rowCount(), 3);
    QCOMPARE(m_sim->RequestedTargets().count(QStringLiteral("web/getallservices")), 1);
    m_app->ToggleMeasuring();
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);
}

QTEST_MAIN(TestBoxCommandMenu)
#include "test_boxcommandmenu.moc"
