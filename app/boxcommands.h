#pragma once

#include "receiver/boxcommand.h"
#include "receiver/requestcontext.h"

namespace vantora {

// Sends a power, volume or information command to the receiver and reports it
// in the status bar: probes the receiver first, asks before a shutdown, reads
// the mute state back after toggling it and shows the box information. A
// value outside the list does nothing. `value` is the volume level (Volume
// only).
// UI thread only (it may ask a question or show a message box).
void SendBoxCommand(const RequestContext& context, BoxCommand command, int value);

} // namespace vantora
