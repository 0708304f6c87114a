#include "platform/platform.h"
#include "platform/processspawn.h"

// For systems without a port: everything builds, nothing outside is started.
namespace vantora::platform {

std::unique_ptr<RunningProcess> SpawnProcess(const Command&, std::function<void()>)
{
    return nullptr;
}

bool SpawnDetached(const Command&, std::function<void()>)
{
    return false;
}

std::optional<Command> SpeechCommand(const QString&, const QString&)
{
    return std::nullopt;
}

Command OpenUrlCommand(const QString& url)
{
    return Command { QString(), { url } };
}

Command VlcCommand(const QString& vlcPath, const QString& url)
{
    return Command { vlcPath, { url } };
}

QString VlcSearchDirectory()
{
    return QString();
}

QString VlcSearchFilter()
{
    return QString();
}

QString ExecutableFolder()
{
    return QString();
}

QString DisplayProblem()
{
    return QString();
}

void InstallTerminationHandler(QObject*, std::function<void()>)
{ }

bool DesktopMayShowMenuBar()
{
    return true;
}

bool IgnoresSystemQuitRequests()
{
    return false;
}

OperatingSystem CurrentOperatingSystem()
{
    return OperatingSystem::Other;
}

} // namespace vantora::platform
