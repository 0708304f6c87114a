// The first steps of a user without a receiver: "Add a receiver" and "Try the
// demo", whose substitute receiver is measured, turned from its own window and
// never written to the settings.
#include "app/application.h"
#include "app/demoreceiver.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "receiver/curltransfer.h"
#include "ui/demodishwindow.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowmanager.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantora;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The azimuth the demo window shows, none before it shows one.
std::optional<double> ShownAzimuth(const DemoDishWindow& dish)
{
    // Takes the first signed number that has a decimal point; for example "-12.50 / 30.00" gives
    // -12.5, and text without such a number gives nullopt.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("(-?\\d+\\.\\d+)")).match(dish.Position()->text());
    return match.hasMatch() ? std::optional(match.captured(1).toDouble()) : std::nullopt;
}

} // namespace

// Each test writes its own settings file, starts an Application on it, and shuts that Application
// down in cleanup.
class TestFirstSteps final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyListOffersTheFirstSteps();
    void demoIsMeasuredTurnedAndNotSaved_data();
    void demoIsMeasuredTurnedAndNotSaved();

private:
    void StartWith(const QByteArray& receivers);

    // Recreated by init for every test, so each test gets an empty directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    // Created by StartWith and shut down, then destroyed, in cleanup.
    std::unique_ptr<Application> m_app;
};

void TestFirstSteps::init()
{
    // Shared state lives for the whole process, so transfers are resumed and the measuring
    // counters zeroed before each test.
    ResumeTransfers();
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    // The demo's substitute receiver is run from the RECEIVER_SIM program.
    SetDemoReceiverProgram(QStringLiteral(RECEIVER_SIM));
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("Vantora.ini"));
}

void TestFirstSteps::cleanup()
{
    // Shutdown runs before destruction, and only when a test started an Application.
    if (m_app)
        m_app->Shutdown();
    m_app.reset();
}

void TestFirstSteps::StartWith(const QByteArray& receivers)
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The fixed [Main] section comes first, and the row's receiver sections are appended after it.
    file.write(
        "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\nVLC-Path = \n"
        + receivers);
    file.close();
    m_app = std::make_unique<Application>(m_path);
    QVERIFY(m_app->Start());
}

void TestFirstSteps::emptyListOffersTheFirstSteps()
{
    StartWith(QByteArray());
    MainWindow& main = *m_app->Main();
    QVERIFY(main.TryDemoButton()->isVisible());
    QVERIFY(main.AddReceiverButton()->isVisible());
    QCOMPARE(main.TryDemoButton()->text(), QStringLiteral("Try the demo"));
    QTest::mouseClick(main.AddReceiverButton(), Qt::LeftButton);
    QVERIFY(m_app->DeviceListWin()->isVisible());
    // Opened for adding, the list has no row selected.
    QCOMPARE(m_app->DeviceListWin()->SelectedRow(), -1);

    // The first receiver added: the offer goes.
    DeviceListWindow& devices = *m_app->DeviceListWin();
    devices.NameField()->setText(QStringLiteral("Roof"));
    devices.AddressField()->setText(QStringLiteral("127.0.0.1"));
    // The signal is emitted directly, as the add button would do after the fields are filled.
    emit devices.addDeviceRequested();
    QTRY_VERIFY(!main.TryDemoButton()->isVisible());
    QCOMPARE(m_app->Devices().size(), 1);
}

void TestFirstSteps::demoIsMeasuredTurnedAndNotSaved_data()
{
    QTest::addColumn<QByteArray>("receivers");
    QTest::addColumn<QByteArray>("kept");
    // With no receiver, the written file must have no [0] section; beside one, the roof block must
    // come back unchanged.
    QTest::newRow("no receiver") << QByteArray() << QByteArray();
    const QByteArray roof
        = "Receiver = 0\n[0]\nName = Roof\nAddress = 192.0.2.7\nUser = \nPass = \nWebPort = 80\n"
          "VlcPort = 8001\nHTTPS = 0\n";
    QTest::newRow("beside a receiver") << roof << roof;
}

void TestFirstSteps::demoIsMeasuredTurnedAndNotSaved()
{
    QFETCH(QByteArray, receivers);
    QFETCH(QByteArray, kept);
    StartWith(receivers);
    MainWindow& main = *m_app->Main();
    const int before = m_app->Devices().size();

    main.HandleMenuEvent(MainWindow::TryDemoEntry);
    QCOMPARE(m_app->Devices().size(), before + 1);
    QCOMPARE(m_app->Devices().last().Name, QLatin1String(DemoReceiverName));
    // The demo is appended at the end, so with one receiver (before = 1) it is selected at index
    // 1.
    QCOMPARE(main.ReceiverSelector()->currentIndex(), before);
    QVERIFY(!main.TryDemoButton()->isVisible());
    // Measuring starts at once: readings arrive from the substitute receiver.
    QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(main.SignalValue(0)->text().endsWith(u'%'), 15000);

    // Its window turns the dish, by the buttons and by the keys.
    DemoDishWindow& dish = m_app->Windows()->DemoDish();
    QVERIFY(dish.isVisible());
    QTRY_VERIFY(ShownAzimuth(dish).has_value());
    const double start = *ShownAzimuth(dish);
    QTest::keyClick(&dish, Qt::Key_Right);
    // Comparing the optional with the start keeps waiting while no azimuth is shown.
    QTRY_VERIFY(ShownAzimuth(dish) != start);
    const double turned = *ShownAzimuth(dish);
    QVERIFY(std::abs(turned - start) > 0.01);
    // One step to the left, matching the single Right key press, is expected to return to the
    // starting azimuth exactly.
    emit dish.turnRequested(-1, 0);
    QTRY_COMPARE(*ShownAzimuth(dish), start);

    // Asked again, the demo shows its window and adds nothing.
    main.HandleMenuEvent(MainWindow::TryDemoEntry);
    QCOMPARE(m_app->Devices().size(), before + 1);

    // The settings keep what was there before, and nothing of the demo.
    m_app->Shutdown();
    const QByteArray written = ReadFile(m_path);
    QVERIFY2(!written.contains("Substitute receiver"), written.constData());
    if (kept.isEmpty())
        QVERIFY2(!written.contains("[0]"), written.constData());
    else
        QVERIFY2(written.contains(kept), written.constData());
}

QTEST_MAIN(TestFirstSteps)
#include "test_firststeps.moc"
