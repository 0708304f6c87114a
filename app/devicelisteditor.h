#pragma once

#include "core/devicelistedit.h"
#include "core/deviceprofile.h"

#include <QObject>

#include <functional>
#include <optional>

namespace vantora {

class DeviceListView;
class MeasuringWindowView;
class UserView;

// The buttons of the device list window: adds, replaces, deletes and moves
// receivers, decides what the device list window's list and the main window's
// receiver selector select afterwards and when the settings are saved, and
// keeps both showing the same names in the same order. Also couples the web
// port with the HTTPS box. The windows only show and report; this reaches
// them through their views. Works on the UI thread only; whoever needs the
// selected receiver elsewhere takes a copy of it, and a change of that
// receiver is announced like a choice of the user in the selector
// (receiverChosen).
class DeviceListEditor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceListEditor)

public:
    // `devices` must be the list `window` shows and outlive the editor.
    // `saveSettings` writes the settings file; `view` shows the messages.
    DeviceListEditor(MeasuringWindowView& main, DeviceListView& window, DeviceList& devices, UserView& view,
        std::function<void()> saveSettings, QObject* parent = nullptr);
    ~DeviceListEditor() override;

    // Appends the form as a new entry (always with HTTPS off); the receiver
    // selector keeps its receiver, the list loses its selection.
    void AddDevice();
    // Replaces the entry selected in the list with the form and writes the
    // settings file; on an empty list offers to add the form instead.
    void SaveDevice();
    // Removes the entry selected in the list, without asking.
    void DeleteDevice();
    // Swaps the selected entry with its neighbour; the receiver must be
    // chosen again afterwards.
    void MoveDevice(MoveDirection direction);
    // Shows the list's names again in both controls, keeping both
    // selections, and the selected entry in the form. Nothing without a
    // selection in the list.
    void RefreshDeviceLists();
    // Appends `profile` and chooses it in the receiver selector, as the
    // user's choice; the list keeps its selection. For a receiver the program
    // brings along (the demo's), not the form's.
    void ChooseNewReceiver(const DeviceProfile& profile);

    // The user changed the web port / clicked the HTTPS box.
    void WebPortEdited(int port);
    void HttpsClicked(bool checked);

signals:
    // The channel tree shows a receiver that is no longer the chosen one.
    void channelsInvalidated();
    // An edit changed the receiver the selector chose (line `index`, -1 for
    // none): to be taken as the user's choice in the selector.
    void receiverChosen(int index);

private:
    DeviceProfile ReadForm() const;
    bool AcceptForm(const DeviceProfile& form);
    DeviceSelection Selection() const;
    void Select(DeviceSelection selection);
    void ShowNames();
    int ChosenLine() const;
    std::optional<DeviceProfile> SelectedReceiver() const;
    void AnnounceReceiverChange(const std::optional<DeviceProfile>& before);

    MeasuringWindowView& m_main;
    DeviceListView& m_window;
    DeviceList& m_devices;
    UserView& m_view;
    std::function<void()> m_saveSettings;
};

} // namespace vantora
