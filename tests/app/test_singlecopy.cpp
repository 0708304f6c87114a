#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr int Patience = 30000;

} // namespace

// Two real copies of the program on one settings file.
class TestSingleCopy final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void laterStartBringsTheRunningCopyForward_data();
    void laterStartBringsTheRunningCopyForward();
    void plantedShortFolderIsRefused_data();
    void plantedShortFolderIsRefused();
    void plantedFilesChangeNothing_data();
    void plantedFilesChangeNothing();
    void qtConfigurationOthersPlantedStopsTheStart();

private:
    // Starts this test's copy of the program, which keeps its settings beside
    // itself; once `running`, waits until it holds the lock, which it marks
    // with its process number.
    void Start(QProcess& program, bool running) const;
    QString Settings() const { return m_dir->filePath(QStringLiteral("Vantora.ini")); }
    // Moves the copies' runtime folder 95 characters deep, where a socket's
    // name no longer fits an address.
    void UseLongRuntime();
    // Where the copies keep a socket that does not fit the runtime folder.
    QString ShortFolder() const
    {
        return m_temp->filePath(QStringLiteral("vantora-") + QString::number(::geteuid()));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime;
    // The copies' temporary folder, so that they leave the system's alone.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_program;
    QProcessEnvironment m_env;
};

void TestSingleCopy::init()
{
    // Beside the built program, so that a hard link can stand in for a copy.
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/singlecopy-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("vantora"));
    if (::link(VANTORA_EXE, QFile::encodeName(m_program).constData()) != 0)
        QVERIFY(QFile::copy(QStringLiteral(VANTORA_EXE), m_program));
    // The runtime folder in the system's temporary folder, as a session's is
    // short: a socket address holds no more than 107 bytes, and a checkout may
    // lie deep.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    const QString runtime = m_runtime->path();
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_env.insert(QStringLiteral("HOME"), m_dir->path());
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_env.insert(QStringLiteral("TMPDIR"), m_temp->path());
}

void TestSingleCopy::UseLongRuntime()
{
    const QString base = m_runtime->path() + QLatin1Char('/');
    QVERIFY(base.size() < 90);
    const QString deep = base + QString(95 - base.size(), QLatin1Char('r'));
    QCOMPARE(deep.size(), 95);
    QVERIFY(QDir().mkdir(deep));
    QVERIFY(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), deep);
}

void TestSingleCopy::Start(QProcess& program, bool running) const
{
    program.setProcessEnvironment(m_env);
    program.setWorkingDirectory(m_dir->path());
    program.start(m_program, QStringList());
    QVERIFY(program.waitForStarted());
    if (running) {
        const QByteArray pid = QByteArray::number(program.processId()) + '\n';
        QTRY_COMPARE_WITH_TIMEOUT(ReadFile(Settings() + QStringLiteral(".lock")), pid, Patience);
    }
}

void TestSingleCopy::laterStartBringsTheRunningCopyForward_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("longRuntime");
    QTest::newRow("first start") << QString() << false;
    // The crashed copy's lock file (with its process number) and socket stay
    // behind; the next start takes them over.
    QTest::newRow("after a crashed copy") << QStringLiteral("crash") << false;
    QTest::newRow("runtime folder too deep for an address") << QString() << true;
    QTest::newRow("too deep, after a crashed copy") << QStringLiteral("crash") << true;
}

void TestSingleCopy::laterStartBringsTheRunningCopyForward()
{
    QFETCH(QString, before);
    QFETCH(bool, longRuntime);
    if (longRuntime)
        UseLongRuntime();
    if (!before.isEmpty()) {
        QProcess previous;
        Start(previous, true);
        if (QTest::currentTestFailed())
            return;
        previous.kill();
        QVERIFY(previous.waitForFinished(Patience));
        QVERIFY(QFile::exists(Settings() + QStringLiteral(".lock")));
    }

    QProcess running;
    Start(running, true);
    if (QTest::currentTestFailed())
        return;

    QProcess later;
    Start(later, false);
    QVERIFY2(later.waitForFinished(Patience), "the later start kept running beside the first");
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    QVERIFY(QString::fromUtf8(later.readAllStandardOutput())
                .startsWith(QStringLiteral("Vantora already runs with ") + Settings()));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += running.readAllStandardError()).contains("another start brought this window to the front"),
        Patience);
    QCOMPARE(running.state(), QProcess::Running);
    // Neither start has written settings yet: the later one never will.
    QVERIFY(!QFile::exists(Settings()));

    running.terminate();
    QVERIFY(running.waitForFinished(Patience));
    QCOMPARE(running.exitCode(), 0);
    QVERIFY(QFile::exists(Settings()));
    if (longRuntime) {
        // The short folder the two met in is the user's alone.
        struct stat folder = {};
        QCOMPARE(::lstat(QFile::encodeName(ShortFolder()).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_mode & 0777, mode_t(0700));
    }
}

void TestSingleCopy::plantedShortFolderIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("open to others") << QStringLiteral("open");
    QTest::newRow("a link to a private folder") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
    QTest::newRow("another user's") << QStringLiteral("stranger");
}

// Whatever someone else put where the short folder belongs is not used: the
// later start cannot reach the running copy and says so, and nothing of the
// copies' lands in it.
void TestSingleCopy::plantedShortFolderIsRefused()
{
    QFETCH(QString, planted);
    UseLongRuntime();
    const QString folder = ShortFolder();
    const QString target = m_temp->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(target));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (planted == QLatin1String("open")) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther));
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(target, folder));
    } else if (planted == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        if (::geteuid() != 0)
            QSKIP("Handing a folder to another user takes the administrator.");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }

    QProcess running;
    Start(running, true);
    if (QTest::currentTestFailed())
        return;
    QProcess later;
    Start(later, false);
    QVERIFY2(later.waitForFinished(Patience), "the later start kept running beside the first");
    QCOMPARE(later.exitCode(), 1);
    QVERIFY(later.readAllStandardError().contains("did not answer"));
    QCOMPARE(running.state(), QProcess::Running);
    QVERIFY(!running.readAllStandardError().contains("brought this window to the front"));
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    if (planted != QLatin1String("link") && planted != QLatin1String("file")) {
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    running.terminate();
    QVERIFY(running.waitForFinished(Patience));
    QCOMPARE(running.exitCode(), 0);
}

void TestSingleCopy::plantedFilesChangeNothing_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("settings: a link to the user's shell start file") << QStringLiteral("settings link");
    QTest::newRow("backup: a link to the user's shell start file") << QStringLiteral("backup link");
    QTest::newRow("lock: a link to the user's shell start file") << QStringLiteral("lock link");
    QTest::newRow("settings: a pipe") << QStringLiteral("pipe");
    QTest::newRow("program in a folder anyone may write") << QStringLiteral("shared folder");
}

// Qt reads its configuration file from the program's folder while the
// application object is made: planted in a folder anyone may write, the
// program does not start at all, and says why.
void TestSingleCopy::qtConfigurationOthersPlantedStopsTheStart()
{
    QFile conf(m_dir->filePath(QStringLiteral("qt.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Paths]\nPlugins = " + QFile::encodeName(m_temp->filePath(QStringLiteral("plugins"))) + "\n");
    conf.close();
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
    QProcess refused;
    Start(refused, false);
    QVERIFY(refused.waitForFinished(Patience));
    QCOMPARE(refused.exitCode(), 1);
    const QByteArray said = refused.readAllStandardError();
    QVERIFY2(said.startsWith("Vantora does not start: other users may write to "), said.constData());
    QVERIFY(said.contains(QFile::encodeName(conf.fileName())));
    QVERIFY(!QFile::exists(Settings()));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("config/Vantora/Vantora.ini"))));
}

// What someone else could put beside the program, or what stands at the
// settings' names, neither runs nor changes anything: the copy shows its
// window, ends cleanly, and the file a link points to is as it was.
void TestSingleCopy::plantedFilesChangeNothing()
{
    QFETCH(QString, planted);
    const QString bashrc = m_temp->filePath(QStringLiteral("bashrc"));
    const QByteArray shell = "echo the user's own start file\n";
    const QByteArray theirs = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nVLC-Path = "
        + QFile::encodeName(m_temp->filePath(QStringLiteral("theirs.sh"))) + "\nReceiver = 0\n[0]\nName = Theirs\n";
    {
        QFile file(bashrc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(shell);
    }
    const QString settings = Settings();
    if (planted == QLatin1String("settings link")) {
        QVERIFY(QFile::link(bashrc, settings));
    } else if (planted == QLatin1String("backup link")) {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF\n[Main]\nLanguage = English\n");
        file.close();
        QVERIFY(QFile::link(bashrc, settings + QStringLiteral(".bak")));
    } else if (planted == QLatin1String("lock link")) {
        QVERIFY(QFile::link(bashrc, settings + QStringLiteral(".lock")));
    } else if (planted == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    } else {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(theirs);
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
        // Qt names every folder it looks in for plugins.
        m_env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    }
    const QString shown = m_temp->filePath(QStringLiteral("shown"));
    m_env.insert(QStringLiteral("VANTORA_STARTUP_PROBE"), shown);

    QProcess running;
    Start(running, false);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shown), Patience);
    running.terminate();
    QVERIFY(running.waitForFinished(Patience));
    QCOMPARE(running.exitCode(), 0);
    const QByteArray said = running.readAllStandardError();

    QCOMPARE(ReadFile(bashrc), shell);
    if (planted == QLatin1String("settings link")) {
        QVERIFY(QFileInfo(settings).isSymLink());
    } else if (planted == QLatin1String("backup link")) {
        // Replaced by the copy of the settings, not written through.
        QVERIFY(!QFileInfo(settings + QStringLiteral(".bak")).isSymLink());
        QVERIFY(ReadFile(settings + QStringLiteral(".bak")).contains("Language = English"));
    } else if (planted == QLatin1String("pipe")) {
        struct stat pipe = {};
        QCOMPARE(::lstat(QFile::encodeName(settings).constData(), &pipe), 0);
        QVERIFY(S_ISFIFO(pipe.st_mode));
    } else if (planted == QLatin1String("shared folder")) {
        // Their file is left alone; the user's settings went to the
        // configuration folder, and the user was told where.
        QCOMPARE(ReadFile(settings), theirs);
        const QString own = m_dir->filePath(QStringLiteral("config/Vantora/Vantora.ini"));
        QVERIFY2(QFile::exists(own), said.constData());
        QVERIFY(!ReadFile(own).contains("theirs"));
        QVERIFY(said.contains(QFile::encodeName(own)));
        // Image formats and icon engines were looked for, but not beside the
        // program.
        const QByteArray checking = "checking directory path \"";
        QVERIFY(said.contains(checking + "/") && said.contains("/imageformats\""));
        for (const char* kind : { "imageformats", "iconengines" }) {
            const QByteArray beside = checking + QFile::encodeName(m_dir->path()) + '/' + kind;
            QVERIFY2(!said.contains(beside), beside.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestSingleCopy)
#include "test_singlecopy.moc"
