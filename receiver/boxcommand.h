#pragma once

#include "receiver/requestcontext.h"

namespace vantora {

// Command codes of the receiver commands (the ids of the menu entries sending them).
inline constexpr int BoxCommandOn = 57;

// Sends a power, volume or information command to the receiver and reports it
// in the status bar.
void SendBoxCommand(const RequestContext& context, int code, int value);

} // namespace vantora
