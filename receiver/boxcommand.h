#pragma once

namespace vantora {

// The receiver commands. They are no menu numbers: the main window maps its
// menu entries to them.
enum class BoxCommand {
    Boxinfo,
    PowerOn,
    Standby,
    Shutdown,
    Reboot,
    EnigmaReload,
    Mute, // toggles, then reads the state back
    Volume, // sets the level given with it
};

} // namespace vantora
