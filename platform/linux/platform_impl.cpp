#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantora::platform {

std::optional<Command> SpeechCommand(const QString& text, const QString& language)
{
    // espeak-ng names its voices by language ("-v de"), spd-say takes the
    // language itself ("-l de").
    QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    QString voiceOption = QStringLiteral("-v");
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("spd-say"));
        voiceOption = QStringLiteral("-l");
    }
    if (program.isEmpty())
        return std::nullopt;
    QStringList arguments;
    if (!language.isEmpty())
        arguments << voiceOption << language;
    // The whole text as one argument: espeak-ng speaks only its first text
    // argument. After "--", nothing in it is taken for an option.
    arguments << QStringLiteral("--") << text;
    return Command { program, arguments };
}

Command OpenUrlCommand(const QString& url)
{
    return Command { QStringLiteral("xdg-open"), { url } };
}

Command VlcCommand(const QString& vlcPath, const QString& url)
{
    // On Linux the path chosen by the user is the player program itself.
    return Command { vlcPath, { url } };
}

QString VlcSearchDirectory()
{
    return QStringLiteral("/usr/bin");
}

QString VlcSearchFilter()
{
    return QString();
}

QString ExecutableFolder()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

QString DisplayProblem()
{
    // Qt picks xcb or wayland from these; without either it aborts with a
    // toolkit message that tells the user nothing useful.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("Vantora needs a graphical desktop and none was found (DISPLAY is not set); "
                          "start it from a desktop session, or without one as: xvfb-run -a ./scripts/run.sh");
}

namespace {
int g_signalPipe[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    // Only async-signal-safe work here: wake the UI thread. The interrupted
    // code may be about to read errno; a full socket (signals faster than the
    // UI thread reads them) fails the write instead of blocking, and one byte
    // waiting is wake-up enough.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
    errno = savedErrno;
}
} // namespace

void InstallTerminationHandler(QObject* context, std::function<void()> onTerminate)
{
    if (g_signalPipe[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onTerminate = std::move(onTerminate)] {
        // All waiting wake-ups at once: one request to end is enough.
        char bytes[256];
        while (::read(g_signalPipe[1], bytes, sizeof bytes) > 0) { }
        onTerminate();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // Ctrl+C in the terminal: saved like SIGTERM. A second Ctrl+C, should the
    // program hang, ends it at once. A program started with SIGINT ignored
    // (in the background of a script) keeps ignoring it.
    struct sigaction interrupt = {};
    if (::sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler != SIG_IGN) {
        interrupt = action;
        interrupt.sa_flags |= SA_RESETHAND;
        ::sigaction(SIGINT, &interrupt, nullptr);
    }
}

bool DesktopMayShowMenuBar()
{
    // The places libdbus looks for a session bus before it falls back to
    // starting one for the X display (dbus-launch --autolaunch): every
    // desktop session provides one of them.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists();
}

bool IgnoresSystemQuitRequests()
{
    return false;
}

OperatingSystem CurrentOperatingSystem()
{
    return OperatingSystem::Linux;
}

} // namespace vantora::platform
