#include "platform/platform.h"

#include <QFileInfo>

#include <cstdint>
#include <mach-o/dyld.h>

namespace vantora::platform {

std::optional<Command> SpeechCommand(const QString& text, const QString&)
{
    // say names its voices by person, not by language: the system's voice speaks.
    const QString say = QStringLiteral("/usr/bin/say");
    // Missing or not executable: nothing is spoken, and nothing is said about it.
    if (!QFileInfo(say).isExecutable())
        return std::nullopt;
    return Command { say, text.split(QLatin1Char(' '), Qt::SkipEmptyParts) };
}

Command OpenUrlCommand(const QString& url)
{
    return Command { QStringLiteral("open"), { url } };
}

Command VlcCommand(const QString& vlcPath, const QString& url)
{
    return Command { QStringLiteral("open"), { QStringLiteral("-a"), vlcPath, url } };
}

QString VlcSearchDirectory()
{
    return QStringLiteral("/Applications");
}

QString VlcSearchFilter()
{
    return QStringLiteral("*.app");
}

QString ExecutableFolder()
{
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    QByteArray path(qsizetype(size), '\0');
    if (size == 0 || _NSGetExecutablePath(path.data(), &size) != 0)
        return QString();
    const QString program = QFileInfo(QString::fromUtf8(path.constData())).canonicalFilePath();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

QString DisplayProblem()
{
    return QString();
}

void InstallTerminationHandler(QObject*, std::function<void()>)
{
    // The Dock's and the application menu's quit requests are refused: the
    // program ends only through its main window.
}

bool DesktopMayShowMenuBar()
{
    return true;
}

bool IgnoresSystemQuitRequests()
{
    return true;
}

OperatingSystem CurrentOperatingSystem()
{
    return OperatingSystem::MacOS;
}

} // namespace vantora::platform
