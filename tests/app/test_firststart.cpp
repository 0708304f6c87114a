/*
 * Tests which language a first start chooses. LanguageForLocales gets lists of preferred locale
 * names and must return a language name. A hard-linked or copied program is started in a temporary
 * directory under chosen LANG and LC_ALL values, sometimes beside a prepared Vantora.ini. The test
 * waits for the file named by VANTORA_STARTUP_PROBE to appear, terminates the program, and then
 * looks for a "Language = <name>" line in the settings file written beside it.
 */
#include "i18n/systemlanguage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// An unreadable or absent file gives an empty array, so the later contains check fails and prints
// that empty content.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Milliseconds, so 30 seconds; this is used both for the probe file to appear and for the
// terminated process to end.
constexpr int Patience = 30000;

} // namespace

using namespace vantora;

// The language of a first start: the system's when the program speaks it,
// English otherwise; a settings file once written keeps its own.
class TestFirstStart final : public QObject
{
    Q_OBJECT

private slots:
    void preferredLanguagesChooseTheLanguage_data();
    void preferredLanguagesChooseTheLanguage();
    void programStartsInTheLocalesLanguage_data();
    void programStartsInTheLocalesLanguage();
};

void TestFirstStart::preferredLanguagesChooseTheLanguage_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("language");
    QTest::newRow("German of Austria")
        << QStringList { QStringLiteral("de-AT") } << QStringLiteral("Deutsch");
    QTest::newRow("Spanish with encoding")
        << QStringList { QStringLiteral("es_ES.UTF-8") } << QStringLiteral("Spanish");
    QTest::newRow("Turkish alone") << QStringList { QStringLiteral("tr") } << QStringLiteral("Turkish");
    QTest::newRow("American English") << QStringList { QStringLiteral("en-US") } << QStringLiteral("English");
    QTest::newRow("C locale") << QStringList { QStringLiteral("C") } << QStringLiteral("English");
    // Every entry here is French, which is not one of the spoken languages, so English is
    // expected; the next row shows that a later entry is still consulted.
    QTest::newRow("French alone") << QStringList { QStringLiteral("fr-FR"), QStringLiteral("fr") }
                                  << QStringLiteral("English");
    QTest::newRow("French, then German")
        << QStringList { QStringLiteral("fr-FR"), QStringLiteral("de-DE") } << QStringLiteral("Deutsch");
    // The "@euro" modifier, like the ".UTF-8" encoding above, is expected to leave the language
    // part alone.
    QTest::newRow("with modifier") << QStringList { QStringLiteral("de_DE@euro") }
                                   << QStringLiteral("Deutsch");
    // A language code that merely begins like a known one is another language.
    QTest::newRow("Estonian is not Spanish")
        << QStringList { QStringLiteral("et-EE") } << QStringLiteral("English");
    QTest::newRow("Lower Sorbian is not German")
        << QStringList { QStringLiteral("dsb") } << QStringLiteral("English");
    // An empty list falls back to English like any unknown one.
    QTest::newRow("nothing") << QStringList() << QStringLiteral("English");
}

void TestFirstStart::preferredLanguagesChooseTheLanguage()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, language);
    QCOMPARE(LanguageForLocales(preferred), language);
}

void TestFirstStart::programStartsInTheLocalesLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("language");
    QTest::newRow("Spanish locale") << QStringLiteral("es_ES.UTF-8") << QString() << QByteArray()
                                    << QStringLiteral("Spanish");
    QTest::newRow("Turkish locale") << QStringLiteral("tr_TR.UTF-8") << QString() << QByteArray()
                                    << QStringLiteral("Turkish");
    QTest::newRow("German locale") << QStringLiteral("de_DE.UTF-8") << QString() << QByteArray()
                                   << QStringLiteral("Deutsch");
    QTest::newRow("C.UTF-8") << QStringLiteral("C.UTF-8") << QString() << QByteArray()
                             << QStringLiteral("English");
    QTest::newRow("American English")
        << QStringLiteral("en_US.UTF-8") << QString() << QByteArray() << QStringLiteral("English");
    QTest::newRow("French locale") << QStringLiteral("fr_FR.UTF-8") << QString() << QByteArray()
                                   << QStringLiteral("English");
    // Both variables are set here, and the LC_ALL value decides the language.
    QTest::newRow("LC_ALL wins over LANG") << QStringLiteral("de_DE.UTF-8") << QStringLiteral("tr_TR.UTF-8")
                                           << QByteArray() << QStringLiteral("Turkish");
    // A file once written keeps its language, also the default of a file
    // that names none.
    QTest::newRow("file keeps Spanish")
        << QStringLiteral("de_DE.UTF-8") << QString()
        << QByteArray("\xEF\xBB\xBF\n[Main]\nLanguage = Spanish\n") << QStringLiteral("Spanish");
    // The locale is Turkish, yet German is expected: when a file exists, its default applies, not
    // the locale.
    QTest::newRow("file without language")
        << QStringLiteral("tr_TR.UTF-8") << QString() << QByteArray("\xEF\xBB\xBF\n[Main]\nTimeout = 3\n")
        << QStringLiteral("Deutsch");
}

void TestFirstStart::programStartsInTheLocalesLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, lcAll);
    QFETCH(QByteArray, existing);
    QFETCH(QString, language);

    // A copy of the program keeps its settings beside itself.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/firststart-XXXXXX"));
    // Without a valid directory, every path below would point nowhere.
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("vantora"));
    // ::link returns nonzero on failure, for instance across file systems; the copy is then tried,
    // and only a failed copy fails the test.
    if (::link(VANTORA_EXE, QFile::encodeName(program).constData()) != 0)
        QVERIFY(QFile::copy(QStringLiteral(VANTORA_EXE), program));
    const QString settings = dir.filePath(QStringLiteral("Vantora.ini"));
    if (!existing.isEmpty()) {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(existing);
        file.close();
        // Owner-only read and write on the prepared file.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    QTemporaryDir runtime;
    // Qt expects XDG_RUNTIME_DIR to be accessible to its owner only, so the fresh directory is
    // narrowed to owner read, write and execute.
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every one of these can take part in choosing the locale, so all are removed before the row's
    // own LANG and LC_ALL are set.
    for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), lang);
    if (!lcAll.isEmpty())
        env.insert(QStringLiteral("LC_ALL"), lcAll);
    // The offscreen platform lets the program show its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // HOME and XDG_CONFIG_HOME both point into the temporary directory, so no configuration of the
    // user running the tests is read or changed.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const QString shown = dir.filePath(QStringLiteral("shown"));
    env.insert(QStringLiteral("VANTORA_STARTUP_PROBE"), shown);

    QProcess running;
    running.setProcessEnvironment(env);
    running.setWorkingDirectory(dir.path());
    running.start(program, QStringList());
    QVERIFY(running.waitForStarted());
    // Shown, so the texts are loaded; the end of the run writes the settings.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shown), Patience);
    // On Unix terminate sends SIGTERM, letting the program end its run normally instead of being
    // killed.
    running.terminate();
    QVERIFY(running.waitForFinished(Patience));
    const QByteArray written = ReadFile(settings);
    // Surrounding the line with newlines means it must match a whole line. A failure prints the
    // file as written.
    QVERIFY2(written.contains("\nLanguage = " + language.toUtf8() + "\n"), written.constData());
}

QTEST_GUILESS_MAIN(TestFirstStart)
#include "test_firststart.moc"
