/*
 * Checks that a save cut off by SIGKILL at any moment leaves a whole file behind. A forked child
 * saves two versions of the file in turn without stopping, and the parent kills it after a random
 * short delay. The file left on disk must then equal, byte for byte, one of the two formatted
 * versions. The first version is saved before the loop, so a complete file exists from the start
 * and each trial begins from whatever the last killed child left.
 */
#include "app/settingsfile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantora;

namespace {

// Two complete versions of the file, of different lengths, so that a torn or
// truncated write can never pass for either of them.
DeviceList Receivers(int count)
{
    DeviceList list;
    for (int i = 0; i < count; ++i) {
        DeviceProfile p;
        p.Name = QStringLiteral("Receiver %1").arg(i);
        // The modulo keeps the last octet at most 249, so Receivers(400) still yields well-formed
        // addresses; for example, i = 399 gives 192.0.2.149.
        p.Address = QStringLiteral("192.0.2.%1").arg(i % 250);
        p.Pass = QStringLiteral("pässwort-%1").arg(i);
        list.append(p);
    }
    return list;
}

} // namespace

class TestSettingsCrashSafety final : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesOldOrNewFile();
};

void TestSettingsCrashSafety::killedSaveLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    const AppSettings settings { QStringLiteral("English"), 5, 1, 4, QStringLiteral("/usr/bin/vlc"), 0 };
    // 3 and 400 receivers give files of very different lengths, so a partly written file cannot
    // equal either one.
    const DeviceList versions[2] = { Receivers(3), Receivers(400) };
    const QByteArray expected[2]
        = { FormatSettings(settings, versions[0]), FormatSettings(settings, versions[1]) };
    QVERIFY(SaveSettings(path, settings, versions[0]));

    // The fixed seed makes the sequence of kill delays the same on every run.
    QRandomGenerator random(4711);
    constexpr int Trials = 1000;
    int torn = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child never leaves this loop; SIGKILL ends it, so it never returns into the test
        // framework. Starting at index (trial + 1) % 2 makes each trial first write the version
        // the previous trial did not begin with.
        if (child == 0) {
            // Save the two versions in turn until killed.
            for (int i = 0;; ++i)
                SaveSettings(path, settings, versions[(trial + i + 1) % 2]);
        }
        // The wait is between 200 and 3000 microseconds, so the kill lands at different points
        // inside a save.
        usleep(random.bounded(200, 3000));
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child ensures it is gone before the file is read, and keeps 1000 finished
        // children from piling up.
        waitpid(child, &status, 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        if (content != expected[0] && content != expected[1])
            ++torn;
    }
    QCOMPARE(torn, 0);
    qInfo("%d kills during saving, every file complete", Trials);
}

QTEST_GUILESS_MAIN(TestSettingsCrashSafety)
#include "test_settings_crashsafety.moc"
