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

QTEST_GUILESS_MAIN(TestSingleCopy)
#include "test_singlecopy.moc"
