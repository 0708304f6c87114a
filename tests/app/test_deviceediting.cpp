#include "app/application.h"
#include "app/settingsfile.h"
#include "receiver/curltransfer.h"
#include "receiver/receiverstate.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace vantora;
using namespace vantora::testing;

namespace {

// One receiver already known, so that "Save" has a list to work on.
const QByteArray StartFile = "[Main]\nLanguage = English\nTimeout = 4\nReceiver = 0\n"
                             "[0]\nName = Hall\nAddress = 192.0.2.1\n";

void Click(QWidget* window, int control)
{
    QWidget* button = FindControl(window, control);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// A receiver entered through the device list window ends up in the settings
// file and answers when chosen in the main window.
class TestDeviceEditing final : public QObject
{
    Q_OBJECT

private slots:
    void addedReceiverIsSavedAndReachable_data();
    void addedReceiverIsSavedAndReachable();
};

void TestDeviceEditing::addedReceiverIsSavedAndReachable_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("auth");
    QTest::newRow("HTTP, Basic") << false << int(receiversim::AuthMode::Basic);
    QTest::newRow("HTTPS, Digest") << true << int(receiversim::AuthMode::Digest);
}

void TestDeviceEditing::addedReceiverIsSavedAndReachable()
{
    QFETCH(bool, https);
    QFETCH(int, auth);
    receiversim::SimOptions options;
    options.Https = https;
    options.Auth = receiversim::AuthMode(auth);
    options.User = "dish";
    options.Password = "pa ss";
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StartFile);
    }
    Application app(path);
    QVERIFY(app.Start());
    DeviceListWindow* window = app.DeviceListWin();
    app.Windows()->ShowDeviceListWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window));

    // Clean, then Add: a new entry is always plain HTTP.
    Click(window, 10);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->NameField()));
    QTest::keyClicks(window->NameField(), QStringLiteral(" Dish "));
    QTest::keyClicks(window->AddressField(), QStringLiteral("127.0.0.1"));
    QTest::keyClicks(window->UserField(), QStringLiteral("dish"));
    QTest::keyClicks(window->PasswordField(), QStringLiteral("pa ss"));
    window->WebPortBox()->setValue(sim.Port());
    Click(window, 9);
    QCOMPARE(app.Devices().size(), 2);
    QCOMPARE(app.Devices().last().Name, QStringLiteral("Dish"));
    QCOMPARE(app.Devices().last().HTTPS, 0);

    // Select it, switch HTTPS on where the receiver wants it, and save.
    window->SelectRow(1);
    if (https) {
        Click(window, 19);
        QCOMPARE(window->WebPortBox()->value(), 443);
        window->WebPortBox()->setValue(sim.Port());
    }
    Click(window, 16);

    DeviceProfile expected;
    expected.Name = QStringLiteral("Dish");
    expected.Address = QStringLiteral("127.0.0.1");
    expected.User = QStringLiteral("dish");
    expected.Pass = QStringLiteral("pa ss");
    expected.WebPort = QString::number(sim.Port());
    expected.HTTPS = https ? 1 : 0;
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    SettingsContent saved = ParseSettings(written.readAll());
    QCOMPARE(saved.devices.size(), 2);
    QCOMPARE(saved.devices.last(), expected);
    QCOMPARE(saved.settings.Timeout, 4);

    // Chosen in the main window, the new receiver answers the probe.
    QComboBox* selector = app.Main()->ReceiverSelector();
    selector->setCurrentIndex(1);
    emit selector->activated(1);
    FakeView view;
    RequestContext context = app.MakeRequestContext();
    context.View = &view;
    QCOMPARE(context.Profile, std::optional<DeviceProfile>(expected));
    QCOMPARE(EvaluateResult(context, true), ProbeResult::Go);
    QVERIFY(sim.RequestedTargets().contains(QStringLiteral("web/subservices")));

    // The end of the run keeps it, now as the chosen receiver.
    app.Shutdown();
    ResumeTransfers(); // the end of the run stopped every request of the process
    saved = LoadSettings(path);
    QCOMPARE(saved.devices.last(), expected);
    QCOMPARE(saved.settings.Receiver, 1);
}

QTEST_MAIN(TestDeviceEditing)
#include "test_deviceediting.moc"
