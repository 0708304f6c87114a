#pragma once

#include "platform/platform.h"

namespace vantora::platform {

// Both start a program with none of this program's descriptors beyond standard
// output and error: no socket, no pipe, no file stays open in it, so a player
// or browser that runs for hours holds no receiver connection.

// Starts `command` with a handle on it, the way this system starts programs;
// nullptr when it could not start or the system has no way to.
std::unique_ptr<RunningProcess> SpawnProcess(const Command& command, std::function<void()> onEnded);

// Starts `command` in a session of its own, never waiting for it; false when
// it could not start. `onEnded`, when given, runs on a thread of its own once
// the program has ended.
bool SpawnDetached(const Command& command, std::function<void()> onEnded);

} // namespace vantora::platform
