#include "app/application.h"
#include "app/pluginfolders.h"
#include "app/settingsfile.h"
#include "app/singlecopy.h"
#include "app/startupprobe.h"
#include "core/appinfo.h"
#include "platform/platform.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "--version" and "--help" answer on standard output and end the run, without
// a display; "--demo" is the run's own (WantsDemo); every other argument is
// ignored.
int AnswerCommandLine(int argc, char** argv)
{
    bool version = false;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        version = version || std::strcmp(argv[i], "--version") == 0;
        help = help || std::strcmp(argv[i], "--help") == 0;
    }
    if (!version && !help)
        return -1;
    const QByteArray title
        = QByteArray(vantora::AppName) + ' ' + vantora::AppVersion + " (" + vantora::AppBuild + ')';
    if (help) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Vantora"));
        std::printf("%s\n"
                    "Helps one person align a satellite dish: asks an Enigma2 receiver for its\n"
                    "signal about three times a second, shows it as numbers and bars, speaks the\n"
                    "signal percentage aloud and plays a tone that follows it. The alignment view\n"
                    "(F11) shows the best value and a graph; the satellite check tells whether the\n"
                    "dish sees the wanted satellite and which way to move it; the pointing window\n"
                    "gives azimuth, elevation and LNB skew for a place; the installation check\n"
                    "measures all four bands and polarisations; the phone view shows the signal on\n"
                    "a phone beside the dish.\n"
                    "\n"
                    "Usage: vantora [--demo | --version | --help]\n"
                    "  --demo     start with the substitute receiver installed with the program,\n"
                    "             whose dish turns with the arrow keys of a small window; it is\n"
                    "             never written to the settings\n"
                    "  --version  print the version and end\n"
                    "  --help     print this help and end\n"
                    "Start it from the application menu or as \"vantora\" on a graphical desktop\n"
                    "(without one: xvfb-run vantora). Add a receiver in the device list (F5),\n"
                    "choose it and press Connect.\n"
                    "\n"
                    "Settings and receivers: %s\n",
            title.constData(), qPrintable(vantora::DefaultSettingsPath()));
    } else {
        std::printf("%s\n", title.constData());
    }
    std::fflush(stdout);
    return 0;
}

bool WantsDemo(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--demo") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int answered = AnswerCommandLine(argc, argv); answered >= 0)
        return answered;

    if (const QString problem = vantora::platform::DisplayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 1;
    }

    // Qt reads its configuration and its first plugins from the program's
    // folder too, before anything here runs; in a folder others may write,
    // what they put there would run in the user's name.
    const QString programFolder = vantora::platform::ExecutableFolder();
    if (const QStringList planted = vantora::QtFilesOthersMayHavePlanted(programFolder); !planted.isEmpty()) {
        std::fprintf(stderr,
            "Vantora does not start: other users may write to %s, and Qt would read %s from there. "
            "Move the program into a folder of your own.\n",
            qPrintable(programFolder), qPrintable(planted.join(QStringLiteral(", "))));
        return 1;
    }
    QApplication application(argc, argv);
    // Later plugins (image formats, icon engines) never from the program's folder.
    QCoreApplication::setLibraryPaths(vantora::PluginFoldersWithoutProgram(QCoreApplication::libraryPaths(),
        QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::PluginsPath)));
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    // The start-up benchmark's probe writes to a file named in the
    // environment: only in copies of the build tree, never in an installed one.
    if (!vantora::IsInstalledCopy(QCoreApplication::applicationDirPath()))
        vantora::StartupProbe::InstallIfAsked();

    // One running copy per settings file; a later start brings it forward.
    vantora::platform::SingleInstance singleCopy;
    if (const int handedOver = vantora::ClaimSingleCopy(singleCopy, vantora::DefaultSettingsPath());
        handedOver >= 0)
        return handedOver;

    vantora::Application vantoraApp;
    if (!vantoraApp.Start())
        return 0;
    if (WantsDemo(argc, argv))
        vantoraApp.StartDemo();
    vantora::RaiseOnRequest(singleCopy, vantoraApp);
    QObject::connect(
        &vantoraApp, &vantora::Application::finished, &application, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    QApplication::exec();

    // The measuring and speech threads may still be inside a request or a
    // pause; they are not waited for. Ending here, without running static
    // destructors under their feet, ends them with the process.
    std::fflush(nullptr);
    std::_Exit(0);
}
