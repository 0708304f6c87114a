// The demo of an installed copy: installed into a temporary prefix, the
// program started with --demo finds the substitute receiver installed beside
// its modules, measures it, and writes no trace of it into the settings.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int Patience = 60000;

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is `parent`, by process number.
QList<qint64> Children(qint64 parent)
{
    QList<qint64> children;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray stat = ReadFile(proc.filePath(entry + QStringLiteral("/stat")));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

// The TCP ports process `pid` listens on.
QList<int> ListeningPorts(qint64 pid)
{
    QSet<QByteArray> sockets;
    QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::Files | QDir::System);
    while (fds.hasNext()) {
        const QString target = QFileInfo(fds.next()).symLinkTarget();
        if (target.contains(QLatin1String("socket:[")))
            sockets.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
    }
    QList<int> ports;
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        const QList<QByteArray> lines = ReadFile(QLatin1String(table)).split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() > 9 && fields[3] == "0A" && sockets.contains(fields[9]))
                ports << fields[1].mid(fields[1].lastIndexOf(':') + 1).toInt(nullptr, 16);
        }
    }
    return ports;
}

// The requests the substitute receiver at `port` was asked, or none when
// nothing there answers as it does.
std::optional<QJsonArray> RequestLog(int port)
{
    QNetworkAccessManager network;
    QNetworkReply* reply
        = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/sim/log").arg(port))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        return std::nullopt;
    reply->deleteLater();
    const QJsonDocument log = QJsonDocument::fromJson(reply->readAll());
    if (reply->error() != QNetworkReply::NoError || !log.isArray())
        return std::nullopt;
    return log.array();
}

int CountPath(const QJsonArray& log, const QString& path)
{
    int count = 0;
    for (const QJsonValue& entry : log)
        count += entry.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}

} // namespace

class TestInstalledDemo final : public QObject
{
    Q_OBJECT

private slots:
    void installedDemoMeasuresAndLeavesNoTrace();
};

void TestInstalledDemo::installedDemoMeasuresAndLeavesNoTrace()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VANTORA_CMAKE),
        { QStringLiteral("--install"), QStringLiteral(VANTORA_BUILD_DIR), QStringLiteral("--prefix"),
            prefix.path() });
    QVERIFY(install.waitForFinished(Patience));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    const QString program = prefix.filePath(QStringLiteral("bin/vantora"));
    QVERIFY(QFileInfo(program).isExecutable());

    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));

    QProcess vantora;
    vantora.setProcessEnvironment(env);
    // From elsewhere: nothing is found through the working directory.
    vantora.setWorkingDirectory(home.path());
    vantora.start(program, { QStringLiteral("--demo") });
    QVERIFY(vantora.waitForStarted());

    // The substitute receiver it started is the installed one.
    qint64 sim = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const qint64 child : Children(vantora.processId()))
                if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child))
                        .symLinkTarget()
                        .contains(QLatin1String("/receiver-sim"))) {
                    sim = child;
                    return true;
                }
            return false;
        }(),
        Patience);
    const QString simExe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(sim)).symLinkTarget();
    QVERIFY2(simExe.startsWith(QFileInfo(prefix.path()).canonicalFilePath() + QLatin1Char('/')),
        qPrintable(simExe));

    // Readings arrive: the program measures it, pass after pass.
    std::optional<QJsonArray> log;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const int port : ListeningPorts(sim))
                if (const std::optional<QJsonArray> found = RequestLog(port);
                    found && CountPath(*found, QStringLiteral("web/signal")) >= 3) {
                    log = found;
                    return true;
                }
            return false;
        }(),
        Patience);

    // The end of the run writes the settings: the demo's receiver is not in them.
    vantora.terminate();
    QVERIFY(vantora.waitForFinished(Patience));
    const QByteArray settings = ReadFile(home.filePath(QStringLiteral("config/Vantora/Vantora.ini")));
    QVERIFY2(settings.contains("[Main]"), settings.constData());
    QVERIFY2(!settings.contains("Substitute receiver"), settings.constData());
    QVERIFY2(!settings.contains("[0]"), settings.constData());
    // Nor is it left running.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(sim))
            || QFileInfo(QStringLiteral("/proc/%1/exe").arg(sim)).symLinkTarget() != simExe,
        Patience);
}

QTEST_GUILESS_MAIN(TestInstalledDemo)
#include "test_installeddemo.moc"
