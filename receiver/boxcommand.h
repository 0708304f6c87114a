#pragma once

#include "receiver/requestcontext.h"

namespace vantora {

// Command codes of the receiver commands (the ids of the menu entries sending them).
inline constexpr int BoxCommandBoxinfo = 52;
inline constexpr int BoxCommandOn = 57;
inline constexpr int BoxCommandStandby = 58;
inline constexpr int BoxCommandShutdown = 59;
inline constexpr int BoxCommandReboot = 60;
inline constexpr int BoxCommandEnigmaReload = 61;
inline constexpr int BoxCommandMute = 62;
// Sent by all ten volume entries, each with its level as value.
inline constexpr int BoxCommandVolume = 63;

// Sends a power, volume or information command to the receiver and reports it
// in the status bar: probes the receiver first, asks before a shutdown, reads
// the mute state back after toggling it and shows the box information. Any
// other code does nothing. `value` is the volume level (code 63 only).
// UI thread only (it may ask a question or show a message box).
void SendBoxCommand(const RequestContext& context, int code, int value);

} // namespace vantora
