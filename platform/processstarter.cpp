#include "platform/platform.h"
#include "platform/processspawn.h"

#include <atomic>

namespace vantora::platform {

namespace {

// The handle of a program that has ended before anyone asked.
class EndedProcess final : public RunningProcess
{
public:
    bool Wait(std::chrono::milliseconds) override { return true; }
    void End() override { }
};

class RealProcessStarter final : public ProcessStarter
{
public:
    bool Start(const Command& command) override { return StartWatched(command, {}); }
    bool StartWatched(const Command& command, std::function<void()> onEnded) override
    {
        if (command.program.isEmpty())
            return false;
        return SpawnDetached(command, std::move(onEnded));
    }
    std::unique_ptr<RunningProcess> StartAttached(
        const Command& command, std::function<void()> onEnded) override
    {
        if (command.program.isEmpty())
            return nullptr;
        return SpawnProcess(command, std::move(onEnded));
    }
};

RealProcessStarter g_realStarter;
std::atomic<ProcessStarter*> g_starter { &g_realStarter };

} // namespace

std::unique_ptr<RunningProcess> ProcessStarter::StartAttached(const Command& command, std::function<void()>)
{
    if (!Start(command))
        return nullptr;
    return std::make_unique<EndedProcess>();
}

bool ProcessStarter::StartWatched(const Command& command, std::function<void()>)
{
    return Start(command);
}

void SetProcessStarter(ProcessStarter* starter)
{
    g_starter.store(starter ? starter : &g_realStarter);
}

bool StartDetached(const Command& command)
{
    return g_starter.load()->Start(command);
}

bool StartDetachedWatched(const Command& command, std::function<void()> onEnded)
{
    return g_starter.load()->StartWatched(command, std::move(onEnded));
}

std::unique_ptr<RunningProcess> StartAttached(const Command& command, std::function<void()> onEnded)
{
    return g_starter.load()->StartAttached(command, std::move(onEnded));
}

} // namespace vantora::platform
