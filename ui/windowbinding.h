#pragma once

#include "core/appsettings.h"
#include "core/deviceprofile.h"

namespace vantora {

class DeviceListWindow;
class MainWindow;

// Puts the saved settings and receivers into the controls of both windows.
// The device list window keeps showing `list`, which must outlive it.
void ApplySettingsToWindows(
    MainWindow& main, DeviceListWindow& devices, const AppSettings& settings, DeviceList& list);

// Takes the live settings back from the controls, for writing the settings file.
AppSettings CollectSettings(const MainWindow& main, const DeviceListWindow& devices);

} // namespace vantora
