#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program's own command line, run as a user runs it: without a display.
class TestCommandLine final : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

void TestCommandLine::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedOut");
    QTest::addColumn<QString>("expectedErr");

    const QString version = QStringLiteral("Vantora 18.4 (Build: 0820)\n");
    QTest::newRow("version") << QStringList { QStringLiteral("--version") } << 0 << version << QString();
    QTest::newRow("version after other arguments")
        << QStringList { QStringLiteral("-x"), QStringLiteral("--version") } << 0 << version << QString();
    QTest::newRow("help names the settings file") << QStringList { QStringLiteral("--help") } << 0
                                                  << QStringLiteral("Settings and receivers: ") << QString();
    // Anything else is ignored: the program goes on to the display check.
    QTest::newRow("other argument") << QStringList { QStringLiteral("--bogus") } << 1 << QString()
                                    << QStringLiteral("xvfb-run");
}

void TestCommandLine::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedOut);
    QFETCH(QString, expectedErr);

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME" })
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home.path());

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANTORA_EXE), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (exitCode == 0 && expectedOut.startsWith(QLatin1String("Vantora")))
        QCOMPARE(out, expectedOut);
    else
        QVERIFY2(out.contains(expectedOut), qPrintable(out));
    QVERIFY2(err.contains(expectedErr), qPrintable(err));
    // Answering the command line writes no settings anywhere.
    QVERIFY(QDir(home.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
