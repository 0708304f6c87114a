// The tone and the phone view come from modules the program loads when they
// are first switched on: the program links none of their libraries, the
// modules of the build load, and a missing or broken module leaves the tone
// unavailable and the phone view off, as a machine without sound or a port
// would. libcurl, too, is loaded at the first transfer, not at start.
#include "app/application.h"
#include "app/moduleloader.h"
#include "app/phoneviewcontrol.h"
#include "audio/tonemodule.h"
#include "i18n/texts.h"
#include "phoneview/phonemodule.h"
#include "ui/mainwindow.h"
#include "windowdriving.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantora;
using namespace vantora::testing;

namespace {

// Chooses which module a missingModule row takes away or replaces; the Q_DECLARE_METATYPE below is
// what lets it be a QTest column and be read back with QFETCH.
enum class Feature { Tone, PhoneView };

// The shared libraries `file` names as needed, as the dynamic linker reads them.
QStringList Needed(const QString& file)
{
    // Runs readelf -d on the file; a timeout or a nonzero exit gives an empty list, and the
    // caller's libQt6Core check turns that into a failure instead of an easy pass.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), { QStringLiteral("-d"), file });
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    QStringList needed;
    for (const QByteArray& line : readelf.readAllStandardOutput().split('\n')) {
        // readelf prints each dependency as a "(NEEDED)" line ending in "[name]"; the text after
        // the first '[' with its last character cut off is taken as the library name.
        const int open = line.indexOf("(NEEDED)");
        if (open >= 0)
            needed << QString::fromLatin1(line.mid(line.indexOf('[') + 1).chopped(1));
    }
    return needed;
}

// True when any entry holds `part` anywhere, so "libcurl" also matches a versioned name such as
// "libcurl.so.4"; an empty list gives false.
bool Names(const QStringList& libraries, const QString& part)
{
    return std::any_of(
        libraries.begin(), libraries.end(), [&](const QString& l) { return l.contains(part); });
}

} // namespace

Q_DECLARE_METATYPE(Feature)

class TestModules final : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row: the application goes before the temporary
    // folder it may use, and the loader is pointed back at the build's module folder so a row that
    // moved it cannot affect later rows.
    void cleanup();
    void programLinksNoModuleLibrary_data();
    void programLinksNoModuleLibrary();
    void programShowsItsWindowWithoutLibcurl();
    void modulesOfTheBuildLoad();
    void missingModule_data();
    void missingModule();
    void moduleOthersCanChangeIsNotLoaded_data();
    void moduleOthersCanChangeIsNotLoaded();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_app;
};

void TestModules::cleanup()
{
    m_app.reset();
    m_dir.reset();
    ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_TEST_MODULE_DIR));
}

void TestModules::programLinksNoModuleLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("linker"); // a file that does link it

    // The module paths come from the build's module folder and the loader's own file names, so the
    // rows follow any change of those names.
    const QString modules = QStringLiteral(VANTORA_TEST_MODULE_DIR "/");
    const QString tone = modules + ModuleLoader::ToneModuleFile();
    const QString phone = modules + ModuleLoader::PhoneModuleFile();
    QTest::newRow("Qt Multimedia") << "libQt6Multimedia" << tone;
    QTest::newRow("libmicrohttpd") << "libmicrohttpd" << phone;
    QTest::newRow("libqrencode") << "libqrencode" << phone;
#ifdef VANTORA_CURL_ON_DEMAND
    // This test links the application's libraries with libcurl itself.
    QTest::newRow("libcurl") << "libcurl" << QCoreApplication::applicationFilePath();
#endif
}

void TestModules::programLinksNoModuleLibrary()
{
    QFETCH(QString, library);
    QFETCH(QString, linker);

    const QStringList program = Needed(QStringLiteral(VANTORA_EXE));
    // Guards the absence check below: if readelf failed or printed nothing, the list would be
    // empty and "does not link" would hold for every library.
    QVERIFY2(Names(program, QStringLiteral("libQt6Core")), "readelf read nothing");
    QVERIFY2(!Names(program, library), qPrintable(program.join(u' ')));
    // The positive check on the row's linker file proves the library name is spelled as readelf
    // reports it, so its absence from the program means something.
    QVERIFY(Names(Needed(linker), library));
}

void TestModules::programShowsItsWindowWithoutLibcurl()
{
#ifndef VANTORA_CURL_ON_DEMAND
    // Without on-demand libcurl the program links it directly, and the test would have nothing to
    // show.
    QSKIP("This build links libcurl.");
#endif
    // A copy of the program beside its own settings, with a home of its own.
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/startup-XXXXXX"));
    QVERIFY(m_dir->isValid());
    const QString program = m_dir->filePath(QStringLiteral("vantora"));
    // A hard link is tried first; when it fails, as it does across file systems, the binary is
    // copied instead.
    if (::link(VANTORA_EXE, QFile::encodeName(program).constData()) != 0)
        QVERIFY(QFile::copy(QStringLiteral(VANTORA_EXE), program));
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime));
    // The runtime folder is made owner-only, as Qt requires of XDG_RUNTIME_DIR before it will use
    // it.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString shown = m_dir->filePath(QStringLiteral("shown"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), m_dir->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    // The test waits for this file to appear as the sign that the window is showing; it is removed
    // with the temporary folder.
    env.insert(QStringLiteral("VANTORA_STARTUP_PROBE"), shown);

    QProcess running;
    running.setProcessEnvironment(env);
    running.setWorkingDirectory(m_dir->path());
    running.start(program, QStringList());
    QVERIFY(running.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shown), 30000);
    // The memory map is read while the process still runs, because /proc/<pid>/maps goes away with
    // it; terminate comes only afterwards.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(running.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    running.terminate();
    QVERIFY(running.waitForFinished(30000));
    // Finding libQt6Widgets shows the read really caught the running program's libraries, so the
    // missing libcurl is a real result and not an empty read.
    QVERIFY(mapped.contains("libQt6Widgets"));
    QVERIFY2(!mapped.contains("libcurl"), "libcurl is mapped once the window shows");
}

void TestModules::modulesOfTheBuildLoad()
{
    ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_TEST_MODULE_DIR));
    auto* tone = ModuleLoader::Load<ToneModule>(ModuleLoader::ToneModuleFile());
    QVERIFY(tone != nullptr);
    QVERIFY(tone->CreateToneOutput() != nullptr);
    auto* phone = ModuleLoader::Load<PhoneModule>(ModuleLoader::PhoneModuleFile());
    QVERIFY(phone != nullptr);
    const std::unique_ptr<PhoneService> service = phone->CreatePhoneService();
    QVERIFY(service != nullptr);
    QVERIFY(!service->IsRunning());
    // A null image here would mean the phone module could not produce the code for a sample
    // address.
    QVERIFY(!service->CodeImage(QStringLiteral("http://127.0.0.1:8099/t/"), 2).isNull());
    // A module is not the other's.
    QCOMPARE(ModuleLoader::Load<ToneModule>(ModuleLoader::PhoneModuleFile()), nullptr);
}

void TestModules::missingModule_data()
{
    QTest::addColumn<Feature>("feature");
    QTest::addColumn<QByteArray>("file"); // what lies where the module belongs; empty: nothing

    // Each feature is tried with nothing at the module's path and with a file that begins like a
    // binary yet is no loadable library; both must end the same way for the user.
    QTest::newRow("tone: no module") << Feature::Tone << QByteArray();
    QTest::newRow("tone: not a module") << Feature::Tone
                                        << QByteArray("\x7f"
                                                      "ELF garbage");
    QTest::newRow("phone view: no module") << Feature::PhoneView << QByteArray();
    QTest::newRow("phone view: not a module") << Feature::PhoneView
                                              << QByteArray("\x7f"
                                                            "ELF garbage");
}

void TestModules::missingModule()
{
    QFETCH(Feature, feature);
    QFETCH(QByteArray, file);

    // A fresh, empty folder per row; when `file` is empty nothing is written, so the module file
    // is simply absent.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString moduleFile
        = feature == Feature::Tone ? ModuleLoader::ToneModuleFile() : ModuleLoader::PhoneModuleFile();
    if (!file.isEmpty()) {
        QFile module(m_dir->filePath(moduleFile));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(file);
    }
    // The loader now looks only in this folder; cleanup restores the build's folder after the row.
    ModuleLoader::SetModuleDirectory(m_dir->path());

    // English texts are loaded before the application starts, so the status and message texts
    // compared below are the English ones.
    LoadTexts(QStringLiteral("English"));
    const QString settings = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile ini(settings);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // One receiver named Roof and a phone port are enough for the window and both menu actions to
    // exist.
    ini.write(
        "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\nVLC-Path = \n"
        "Receiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = 80\n"
        "VlcPort = 8001\nHTTPS = 0\n[Options]\nPhonePort = 8099\n");
    ini.close();
    m_app = std::make_unique<Application>(settings);
    QVERIFY(m_app->Start());
    MainWindow& main = *m_app->Main();

    if (feature == Feature::Tone) {
        // A known status is set first, so QTRY_COMPARE waits for the text the tone attempt writes
        // and not for some earlier message.
        main.SetStatusText(QStringLiteral("ready"));
        main.ToneAction()->trigger();
        QTRY_COMPARE(main.StatusText(), QStringLiteral("  No audio device \u2013 the tone is unavailable"));
        // The choice is kept for a run that has the module.
        QVERIFY(main.ToneAction()->isChecked());
        // Tone rows end here; the rest covers only the phone view.
        return;
    }
    QString shown;
    // The handler is set up before the trigger so it is in place when the box appears; it keeps
    // the text and accepts the box.
    OnNextMessageBox(this, [&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    main.PhoneViewAction()->trigger();
    QCOMPARE(shown,
        QStringLiteral("The phone view cannot start: %1 is missing or cannot be loaded.").arg(moduleFile));
    // Both the control and its menu action must report off, so a failed start leaves the action
    // unchecked.
    QVERIFY(!m_app->PhoneView()->IsOn());
    QVERIFY(!main.PhoneViewAction()->isChecked());
}

void TestModules::moduleOthersCanChangeIsNotLoaded_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("link"); // the module is a link to the build's
    // Every row must be refused: even the sticky bit does not make a folder anyone may write
    // acceptable, and a group-writable file counts as changeable by others.
    QTest::newRow("folder anyone may write") << 0777 << 0755 << false;
    QTest::newRow("folder anyone may write, sticky") << 01777 << 0755 << false;
    QTest::newRow("folder the group may write") << 0775 << 0755 << false;
    QTest::newRow("module the group may write") << 0755 << 0775 << false;
    QTest::newRow("module a link") << 0755 << 0755 << true;
}

// A module is code run in the user's name: from a folder or a file that
// someone else could change it is not loaded, and nothing else is tried.
void TestModules::moduleOthersCanChangeIsNotLoaded()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, link);
    m_dir = std::make_unique<QTemporaryDir>();
    const QString folder = m_dir->filePath(QStringLiteral("modules"));
    QVERIFY(QDir().mkdir(folder));
    const QString built = QStringLiteral(VANTORA_TEST_MODULE_DIR "/") + ModuleLoader::PhoneModuleFile();
    const QString module = folder + u'/' + ModuleLoader::PhoneModuleFile();
    // QFile::link makes a symbolic link; in that case the mode is left alone, since chmod follows
    // the link and would change the build's own module.
    QVERIFY(link ? QFile::link(built, module) : QFile::copy(built, module));
    if (!link)
        QCOMPARE(::chmod(QFile::encodeName(module).constData(), mode_t(fileMode)), 0);
    // mkdir applies the umask, so the folder's exact mode is set explicitly, after the module is
    // in place, and the call's result is checked.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    ModuleLoader::SetModuleDirectory(folder);
    // ignoreMessage also requires the warning: the test fails if this exact text, naming the
    // module file and the full path, is not emitted.
    QTest::ignoreMessage(QtWarningMsg,
        qPrintable(QStringLiteral("module %1 not loaded: other users may change %2")
                .arg(ModuleLoader::PhoneModuleFile(), module)));
    // The result must be null, with no other file or folder tried in its place.
    QCOMPARE(ModuleLoader::Load<PhoneModule>(ModuleLoader::PhoneModuleFile()), nullptr);
}

QTEST_MAIN(TestModules)
#include "test_modules.moc"
