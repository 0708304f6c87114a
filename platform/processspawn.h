#pragma once

#include "platform/platform.h"

namespace vantora::platform {

// Starts `command` with a handle on it, the way this system starts programs;
// nullptr when it could not start or the system has no way to.
std::unique_ptr<RunningProcess> SpawnProcess(const Command& command, std::function<void()> onEnded);

} // namespace vantora::platform
