#include "app/application.h"
#include "app/settingsfile.h"
#include "i18n/texts.h"
#include "tests/common/fakeview.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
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

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void endingTheRunRewritesTheSettings_data();
    void endingTheRunRewritesTheSettings();
    void otherWindowsDoNotEndTheRun();
    void networkFailureStopsStartup();
    void settingsThatCannotBeSavedAreReported_data();
    void settingsThatCannotBeSavedAreReported();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestStartup::initTestCase()
{
    // As when started from a terminal, whatever started the tests.
    std::signal(SIGINT, SIG_DFL);
}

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
    QTest::newRow("Ctrl+C in the terminal") << QStringLiteral("sigint");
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
        std::raise(how == QLatin1String("sigint") ? SIGINT : SIGTERM);
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(ReadFile(m_path), ExpectedFile());
    QCOMPARE(ReadFile(m_path + QStringLiteral(".bak")), StartFile);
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

// Without networking the program says so and ends: the settings file stays
// as it was, the receivers are not put into the windows.
void TestStartup::networkFailureStopsStartup()
{
    testing::FakeView view;
    {
        Application app(m_path);
        app.SetSettingsView(&view);
        app.SetNetworkInitializer([] { return false; });
        QVERIFY(!app.Start());
        QCOMPARE(view.Messages().size(), 1);
        QCOMPARE(view.Messages().first().text, QStringLiteral("Can't initialize the network !"));
        QCOMPARE(view.Messages().first().icon, MessageIcon::Stop);
        QCOMPARE(app.Main()->ReceiverSelector()->count(), 0);
    }
    QCOMPARE(ReadFile(m_path), StartFile);
}

void TestStartup::settingsThatCannotBeSavedAreReported_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("unreadable");
    // Folders and files in the way instead of permission bits: the tests may
    // run as root, who reads and writes any file.
    QTest::newRow("folder where the file should be") << QStringLiteral("folder") << true;
    QTest::newRow("folder put in place while running") << QStringLiteral("folder later") << false;
    QTest::newRow("file where its folder should be") << QStringLiteral("file as folder") << false;
    QTest::newRow("file with nothing the program knows") << QStringLiteral("nothing known") << true;
}

void TestStartup::settingsThatCannotBeSavedAreReported()
{
    QFETCH(QString, place);
    QFETCH(bool, unreadable);
    const auto putFolderInPlace = [this] { QVERIFY(QFile::remove(m_path) && QDir().mkdir(m_path)); };
    QString path = m_path;
    const QByteArray unknownFile = "[main]\r\nLanguage = English\r\n";
    if (place == QLatin1String("folder"))
        putFolderInPlace();
    else if (place == QLatin1String("nothing known"))
        QVERIFY(WriteFile(m_path, unknownFile));
    else if (place == QLatin1String("file as folder"))
        path = m_path + QStringLiteral("/Vantora.ini");

    testing::FakeView view;
    Application app(path);
    app.SetSettingsView(&view);
    QVERIFY(app.Start());
    if (place == QLatin1String("folder later"))
        putFolderInPlace();
    const TextKey problem
        = place == QLatin1String("nothing known") ? TextSettingsUnrecognised : TextSettingsUnreadable;
    const QString unreadableText = Text(problem) + u'\n' + path;
    if (unreadable) {
        QTRY_COMPARE(view.Messages().size(), 1);
        QCOMPARE(view.Messages().first().text, unreadableText);
        QCOMPARE(view.Messages().first().icon, MessageIcon::Stop);
    }

    // "Save" in the device list window says why it saved nothing.
    DeviceListWindow* window = app.DeviceListWin();
    app.Windows()->ShowDeviceListWindow();
    window->NameField()->setText(QStringLiteral("Dish"));
    window->AddressField()->setText(QStringLiteral("192.0.2.9"));
    QTest::mouseClick(FindControl(window, 9), Qt::LeftButton); // Add
    window->SelectRow(int(app.Devices().size()) - 1);
    QTest::mouseClick(FindControl(window, 16), Qt::LeftButton); // Save
    QCOMPARE(view.Messages().size(), unreadable ? 2 : 1);
    const testing::FakeView::Message saveMessage = view.Messages().last();
    const QString notSaved = Text(TextSettingsNotSaved) + u'\n';
    QVERIFY2(saveMessage.text.startsWith(notSaved) && saveMessage.text.size() > notSaved.size(),
        qPrintable(saveMessage.text));
    if (unreadable)
        QCOMPARE(saveMessage.text, notSaved + unreadableText);
    QCOMPARE(saveMessage.icon, MessageIcon::Stop);

    // The end of the run says the same on one line of standard error and,
    // when the user closed the window, in a box: the next start would lose
    // the changes. A file the run never writes was reported at start-up.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString(saveMessage.text).replace(u'\n', u' ')));
    app.Main()->close();
    QCOMPARE(view.Messages().size(), 2);
    if (!unreadable) {
        QCOMPARE(view.Messages().last().text,
            Text(TextSettingsNotSavedAtQuit) + u'\n' + saveMessage.text.mid(notSaved.size()));
        QCOMPARE(view.Messages().last().icon, MessageIcon::Stop);
    }
    if (place == QLatin1String("file as folder"))
        QCOMPARE(ReadFile(m_path), StartFile);
    else if (place == QLatin1String("nothing known"))
        QCOMPARE(ReadFile(m_path), unknownFile);
    else
        QVERIFY(QFileInfo(m_path).isDir());
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
