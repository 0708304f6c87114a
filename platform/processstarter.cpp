#include "platform/platform.h"

#include <QProcess>

#include <atomic>

namespace vantora::platform {

namespace {

class RealProcessStarter final : public ProcessStarter
{
public:
    bool Start(const Command& command) override
    {
        if (command.program.isEmpty())
            return false;
        return QProcess::startDetached(command.program, command.arguments);
    }
};

RealProcessStarter g_realStarter;
std::atomic<ProcessStarter*> g_starter { &g_realStarter };

} // namespace

void SetProcessStarter(ProcessStarter* starter)
{
    g_starter.store(starter ? starter : &g_realStarter);
}

bool StartDetached(const Command& command)
{
    return g_starter.load()->Start(command);
}

} // namespace vantora::platform
