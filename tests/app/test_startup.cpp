#include "app/application.h"
#include "app/settingsfile.h"
#include "i18n/texts.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace vantora;

namespace {

// Latin-1, CR LF, a comment and a group the program does not know: all of it
// gives way to the program's own layout at the end of the run.
const QByteArray StartFile
    = "; written by hand\r\n[Main]\r\nLanguage = English\r\nTimeout = 5\r\nSpeakAuto = 1\r\n"
      "SpeakTime = 4\r\nVLC-Path = /usr/bin/vlc\r\nReceiver = 1\r\n[Other]\r\nx = 1\r\n"
      "[0]\r\nName = K\xFC"
      "che\r\nAddress = 192.0.2.1\r\n[1]\r\nName = Roof\r\nAddress = 192.0.2.2\r\n"
      "WebPort = 443\r\nHTTPS = 1\r\n";

QByteArray ExpectedFile()
{
    return "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 5\nSpeakAuto = 1\nSpeakTime = 4\n"
           "VLC-Path = /usr/bin/vlc\nReceiver = 1\n"
           "[0]\nName = K\xC3\xBC"
           "che\nAddress = 192.0.2.1\nUser = \nPass = \nWebPort = 80\nVlcPort = 8001\nHTTPS = 0\n"
           "[1]\nName = Roof\nAddress = 192.0.2.2\nUser = \nPass = \nWebPort = 443\nVlcPort = 8001\nHTTPS = "
           "1\n";
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void endingTheRunRewritesTheSettings_data();
    void endingTheRunRewritesTheSettings();
    void otherWindowsDoNotEndTheRun();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(StartFile);
}

void TestStartup::endingTheRunRewritesTheSettings_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("termination signal") << QStringLiteral("sigterm");
}

void TestStartup::endingTheRunRewritesTheSettings()
{
    QFETCH(QString, how);
    Application app(m_path);
    QVERIFY(app.Start());
    QCOMPARE(CurrentLanguage(), QStringLiteral("English"));
    QVERIFY(app.Main()->isVisible());
    QVERIFY(!app.DeviceListWin()->isVisible());
    QCOMPARE(ReadFile(m_path), StartFile); // nothing is written while starting

    QSignalSpy finished(&app, &Application::finished);
    if (how == QLatin1String("close")) {
        app.Main()->close();
    } else if (how == QLatin1String("escape")) {
        app.Main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.Main()));
        QTest::keyClick(app.Main(), Qt::Key_Escape);
    } else {
        std::raise(SIGTERM);
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(ReadFile(m_path), ExpectedFile());
    QVERIFY(!app.Main()->isVisible());
}

void TestStartup::otherWindowsDoNotEndTheRun()
{
    Application app(m_path);
    QVERIFY(app.Start());
    QSignalSpy finished(&app, &Application::finished);
    DeviceListWindow* devices = app.DeviceListWin();
    devices->show();
    devices->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(devices));
    QTest::keyClick(devices, Qt::Key_Escape);
    QTRY_VERIFY(!devices->isVisible());
    devices->show();
    devices->close();
    QVERIFY(!devices->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(ReadFile(m_path), StartFile);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
