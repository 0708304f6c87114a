#pragma once

#include "core/appsettings.h"
#include "core/deviceprofile.h"

namespace vantora {

class DeviceListWindow;
class MainWindow;
class UserView;

// Puts the saved settings and receivers into the controls of both windows,
// after making sure networking can be used. When it cannot, `view` (the main
// window when null) shows the stop message and the result is false: the
// program must end without saving. The device list window keeps showing
// `list`, which must outlive it.
bool ApplySettingsToWindows(MainWindow& main, DeviceListWindow& devices, const AppSettings& settings,
    DeviceList& list, bool (*initializeNetwork)() = nullptr, UserView* view = nullptr);

// Takes the live settings back from the controls, for writing the settings file.
AppSettings CollectSettings(const MainWindow& main, const DeviceListWindow& devices);

} // namespace vantora
