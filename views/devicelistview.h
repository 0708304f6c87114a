#pragma once

#include <QString>

namespace vantora {

// The general settings below the device form: what every request, the speech
// and the player use.
struct GeneralSettings
{
    int TimeoutSeconds = 3; // connection time-out of a request
    int SpeakPauseSeconds = 3; // pause between two spoken values
    bool SpeakAutostart = false; // speech starts with measuring
    QString VlcPath; // the player program

    friend bool operator==(const GeneralSettings&, const GeneralSettings&) = default;
};

// The device list window as the application sees it. Every change of the
// general settings reaches the application as the window's signal
// generalSettingsChanged with the whole value. UI thread only.
class DeviceListView
{
public:
    virtual ~DeviceListView() = default;

    // The general settings as the window shows them now, its ranges applied;
    // read once after the saved settings were put in.
    virtual GeneralSettings ShownGeneralSettings() const = 0;
    // The VLC path field shows `path`.
    virtual void ShowVlcPath(const QString& path) = 0;
};

} // namespace vantora
