// The phone view switched on and off from the Options menu of the real
// program, against the substitute receiver: its address printed and shown as a
// QR code that reads back to it, readings following the dish, a port in use.
#include "app/application.h"
#include "app/moduleloader.h"
#include "app/phoneviewcontrol.h"
#include "core/sharedstate.h"
#include "httpprobe.h"
#include "i18n/texts.h"
#include "phonefixture.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "ui/controls.h"
#include "ui/mainwindow.h"
#include "ui/phoneviewwindow.h"
#include "windowdriving.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantora;
using namespace vantora::testing;

namespace {

// The id MenuItemName turns into the object name of the phone view's menu action, which Entry
// looks up.
constexpr int PhoneViewEntry = 105;

// The flags follow the address in the order IPv6, loopback, link-local, all off by default.
platform::NetworkAddress Address(
    const char* iface, const char* address, bool ipv6 = false, bool loopback = false, bool linkLocal = false)
{
    return { QLatin1String(iface), QLatin1String(address), ipv6, loopback, linkLocal };
}

} // namespace

class TestPhoneView final : public QObject
{
    Q_OBJECT

private slots:
    void addressesOffered_data();
    void addressesOffered();
    void init();
    void cleanup();
    void switchedOnShowsLiveReadings();
    void portInUseOffersTheNextFreeOne();
    void dropoutShowsNoAnswer();

private:
    void StartApplication(int phonePort, const QByteArray& moreOptions = {});
    QAction* Entry() const
    {
        // Searches the menu bar on every call; it gives null when no action carries that name,
        // which the callers do not check.
        return m_app->Main()->menuBar()->findChild<QAction*>(MenuItemName(PhoneViewEntry));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
    QStringList m_printed;
};

void TestPhoneView::addressesOffered_data()
{
    using List = std::vector<platform::NetworkAddress>;
    QTest::addColumn<List>("addresses");
    QTest::addColumn<QStringList>("urls");
    const List machine { Address("lo", "127.0.0.1", false, true), Address("wlan0", "192.168.1.20"),
        Address("eth0", "10.0.0.5"), Address("lo", "::1", true, true),
        Address("eth0", "fe80::1", true, false, true), Address("eth0", "2001:db8::5", true),
        Address("wlan0", "2001:db8::20", true) };
    QTest::newRow("default route first, IPv4 before IPv6")
        << machine
        << QStringList { "http://10.0.0.5:8099/t/", "http://192.168.1.20:8099/t/",
               "http://[2001:db8::5]:8099/t/", "http://[2001:db8::20]:8099/t/" };
    // Loopback addresses are offered only when nothing else is there.
    QTest::newRow("only loopback") << List { Address("lo", "127.0.0.1", false, true),
        Address("lo", "::1", true, true) }
                                   << QStringList { "http://127.0.0.1:8099/t/", "http://[::1]:8099/t/" };
    // A 169.254 address is offered, but after loopback.
    QTest::newRow("link-local IPv4 as a last resort") << List {
        Address("lo", "127.0.0.1", false, true), Address("eth0", "169.254.3.4", false, false, true)
    } << QStringList { "http://127.0.0.1:8099/t/", "http://169.254.3.4:8099/t/" };
    QTest::newRow("nothing") << List {} << QStringList {};
}

void TestPhoneView::addressesOffered()
{
    QFETCH(std::vector<platform::NetworkAddress>, addresses);
    QFETCH(QStringList, urls);
    // Port 8099 and path "/t/" are added to each address, and IPv6 addresses are put in brackets,
    // as the expected lists show.
    QCOMPARE(
        PhoneViewUrls(addresses, QStringLiteral("eth0"), QStringLiteral("eth0"), 8099, QStringLiteral("/t/")),
        urls);
}

// Before each test the shared measuring flags are cleared so nothing from an earlier test carries
// over, and a fresh substitute receiver starts with the dish at angle 0.
void TestPhoneView::init()
{
    ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_TEST_MODULE_DIR));
    ResumeTransfers();
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    m_dir = std::make_unique<QTemporaryDir>();
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    (*m_sim)->SetDishAngle(0.0);
    m_printed.clear();
}

void TestPhoneView::cleanup()
{
    // A measurement still running is stopped and awaited for up to 30 s before the application and
    // the substitute receiver it talks to are destroyed, in that order.
    if (m_app && Shared().MeasureRunning.load()) {
        StopMeasuring(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
    m_app.reset();
    m_sim.reset();
}

void TestPhoneView::StartApplication(int phonePort, const QByteArray& moreOptions)
{
    LoadTexts(QStringLiteral("English"));
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The options group is the file's last: more of its keys can follow.
    file.write(
        PhoneSettings(m_sim->Port(), m_sim->StreamPort(), phonePort, "admin", "secret-word") + moreOptions);
    file.close();
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
    // Listening on loopback only makes the printed address predictable; the pattern below expects
    // 127.0.0.1.
    m_app->PhoneView()->SetListenAddress(QStringLiteral("127.0.0.1"));
    // Each printed address line is collected in m_printed, which init empties.
    m_app->PhoneView()->SetAddressPrinter([this](const QString& line) { m_printed << line; });
}

void TestPhoneView::switchedOnShowsLiveReadings()
{
    // A port free at this moment is chosen, so switching on does not run into the port-in-use
    // question.
    const int port = PhoneServer::NextFreePort(QStringLiteral("127.0.0.1"), 30000);
    StartApplication(port);
    PhoneViewControl& phone = *m_app->PhoneView();
    QVERIFY(!phone.IsOn());
    QVERIFY(Entry()->isCheckable() && !Entry()->isChecked());

    Entry()->trigger();
    QVERIFY(phone.IsOn());
    QVERIFY(Entry()->isChecked());
    QCOMPARE(m_printed.size(), 1);
    // The printed address carries a token of 32 lowercase hex digits as its first path segment,
    // and nothing follows the address on the line.
    const QRegularExpressionMatch printed = QRegularExpression(
        QStringLiteral("^Phone view: (http://127\\.0\\.0\\.1:%1/[0-9a-f]{32}/)$").arg(port))
                                                .match(m_printed.front());
    QVERIFY2(printed.hasMatch(), qPrintable(m_printed.front()));
    const QString url = printed.captured(1);
    PhoneViewWindow* window = m_app->PhoneAddressWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->ShownAddress(), url);
    // The QR code, decoded with help from the temporary folder, must read back exactly the printed
    // address.
    QCOMPARE(ReadQrCode(window->Code(), m_dir->path()), url);

    const QByteArray path = QUrl(url).path().toUtf8();
    const HttpAnswer page = Get(port, path);
    QCOMPARE(page.Status, 200);
    QVERIFY(page.Body.contains("<html lang=\"en\">"));
    QVERIFY(page.Body.contains("\"locked\":\"Locked\""));
    EventStream viewer(port, path + "events");
    // Before connecting, the event stream reports the idle state.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().contains("\"state\":\"idle\""), 20000);

    QTest::mouseClick(m_app->Main()->ConnectButton(), Qt::LeftButton);
    // With the dish at angle 0 the reading shown is 12.5.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().contains("\"current\":\"12.5\""), 20000);
    (*m_sim)->SetDishAngle(1.0); // 6.81 dB
    // The expected distance, written with a Unicode minus sign, is 6.8 minus the earlier 12.5,
    // that is −5.7.
    QTRY_VERIFY_WITH_TIMEOUT(
        viewer.Received().contains(QStringLiteral("\"current\":\"6.8\",\"distance\":\"\u22125.7\"").toUtf8()),
        20000);
    (*m_sim)->SetDishAngle(2.5);
    // At 2.5 the receiver no longer locks, and the page reports that state.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().contains("\"state\":\"nolock\""), 20000);
    // Nothing of the receiver's address or credentials reaches the page.
    for (const QByteArray& secret : { QByteArray("admin"), QByteArray("secret-word"), QByteArray("Roof"),
             QByteArray::number(m_sim->Port()) }) {
        QVERIFY(!viewer.Received().contains(secret));
        QVERIFY(!page.Body.contains(secret));
    }

    // A language switch reaches the page with the next reading.
    emit m_app->Main()->languageChosen(QStringLiteral("Deutsch"));
    // The page is fetched again until the next reading brings the German text, while the window
    // title changes too.
    QTRY_VERIFY_WITH_TIMEOUT(Get(port, path).Body.contains("<html lang=\"de\">"), 20000);
    QCOMPARE(window->windowTitle(), QStringLiteral("Handyansicht"));

    Entry()->trigger();
    QVERIFY(!phone.IsOn());
    QVERIFY(!Entry()->isChecked());
    QVERIFY(!window->isVisible());
    // Switching off closes the viewer's open event stream.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.Open(), 20000);

    // On again: a new token, the old address is gone.
    Entry()->trigger();
    QVERIFY(phone.IsOn());
    QCOMPARE(m_printed.size(), 2);
    QVERIFY(m_printed.back() != m_printed.front());
    // The old token's path on the same port now answers 404.
    QCOMPARE(Get(port, path).Status, 404);
}

void TestPhoneView::portInUseOffersTheNextFreeOne()
{
    QTcpServer other;
    // Listening on port 0 lets the system pick a free port, which this server then holds for the
    // test.
    QVERIFY(other.listen(QHostAddress::LocalHost));
    const int taken = other.serverPort();
    StartApplication(taken);
    PhoneViewControl& phone = *m_app->PhoneView();

    QString asked;
    OnNextMessageBox(this, [&asked](QMessageBox* box) {
        asked = box->text();
        // Answering No leaves the phone view off and the stored phone port unchanged.
        box->button(QMessageBox::No)->click();
    });
    Entry()->trigger();
    QVERIFY(asked.startsWith(QStringLiteral("Port %1 is already in use. Use port ").arg(taken)));
    QVERIFY(!phone.IsOn());
    QVERIFY(!Entry()->isChecked());
    QCOMPARE(m_app->Main()->CurrentOptions().PhonePort, taken);

    // Yes takes the offered port: it lies above the taken one, is stored in the options, and is
    // the one the first question named.
    OnNextMessageBox(this, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    Entry()->trigger();
    QVERIFY(phone.IsOn());
    QVERIFY(Entry()->isChecked());
    QVERIFY(phone.Server()->Port() > taken);
    QCOMPARE(m_app->Main()->CurrentOptions().PhonePort, phone.Server()->Port());
    QVERIFY(asked.contains(QString::number(phone.Server()->Port())));
}

// While measuring rides out a dropout there is no reading to show; the phone
// says "no answer" all the same, and shows values again once answers return.
void TestPhoneView::dropoutShowsNoAnswer()
{
    const int port = PhoneServer::NextFreePort(QStringLiteral("127.0.0.1"), 30000);
    // The key is appended to the options group, which PhoneSettings writes last.
    StartApplication(port, "Reconnect = 1\n");
    QVERIFY(m_app->Main()->ReconnectAction()->isChecked());
    Entry()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_printed.isEmpty(), 20000);
    // The printed line ends with the address, after its last space.
    const QByteArray path = QUrl(m_printed.front().section(QLatin1Char(' '), -1)).path().toUtf8();
    EventStream viewer(port, path + "events");

    QTest::mouseClick(m_app->Main()->ConnectButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().contains("\"state\":\"locked\""), 20000);
    receiversim::Fault fault;
    // The substitute receiver closes the connection for requests whose path starts with
    // web/signal, so readings stop while measuring goes on.
    fault.Mode = receiversim::FaultMode::Close;
    fault.PathPrefix = "web/signal";
    (*m_sim)->SetFault(fault);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().contains("\"state\":\"noanswer\""), 20000);

    // Only text received after the substitute receiver is back to normal counts, since "locked"
    // was already seen before the dropout.
    const qsizetype seen = viewer.Received().size();
    (*m_sim)->ClearFault();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().mid(seen).contains("\"state\":\"locked\""), 20000);
    // Measuring is still running: it rode out the dropout instead of stopping.
    QVERIFY(Shared().MeasureRunning.load() != 0);
}

QTEST_MAIN(TestPhoneView)
#include "test_phoneview.moc"
