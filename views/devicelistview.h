#pragma once

#include "core/deviceprofile.h"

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
// generalSettingsChanged with the whole value; its buttons and the form's
// web port and HTTPS box as signals too. Line i of its list is entry i of
// the device list. UI thread only.
class DeviceListView
{
public:
    virtual ~DeviceListView() = default;

    // The general settings as the window shows them now, its ranges applied;
    // read once after the saved settings were put in.
    virtual GeneralSettings ShownGeneralSettings() const = 0;
    // The VLC path field shows `path`.
    virtual void ShowVlcPath(const QString& path) = 0;

    // The form as typed: name, address, user, password, and the ports as the
    // port boxes show them (empty for no port). HTTPS stays off.
    virtual DeviceProfile ShownForm() const = 0;
    virtual bool ShownHttps() const = 0;
    // The selected line of the list, -1 for none.
    virtual int SelectedLine() const = 0;
    // What the application changed: the list shows the names of `devices`
    // (only lines that differ are touched), line `line` selected or removed
    // (nothing outside the list). None of it is reported as the user's doing.
    virtual void ShowDeviceNames(const DeviceList& devices) = 0;
    virtual void SelectLine(int line) = 0;
    virtual void RemoveLine(int line) = 0;
    // The form shows the entry selected in the list; nothing without one.
    virtual void FillDeviceForm() = 0;
    // Empties the form, puts in the default ports, masks the password and
    // moves the focus to the name.
    virtual void ClearDeviceForm() = 0;
    // The form's HTTPS box and web port, set as a click or typing would.
    virtual void CheckHttps(bool checked) = 0;
    virtual void ShowWebPort(int port) = 0;
};

} // namespace vantora
