/*
 * Carries out the device list window's edits on the shared list. After each edit it redraws the
 * names in both the list and the main window's receiver selector, then restores both selections
 * through Select, which neither control reports. Each edit that can change the chosen receiver
 * first copies it with SelectedReceiver and ends with AnnounceReceiverChange, which emits
 * receiverChosen only when that copy no longer matches. Of these edits, only SaveDevice writes the
 * settings.
 */
#include "app/devicelisteditor.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "views/devicelistview.h"
#include "views/measuringwindowview.h"

#include <utility>

namespace vantora {

namespace {

constexpr int HttpsPort = 443;
constexpr int HttpPort = 80;

} // namespace

DeviceListEditor::DeviceListEditor(MeasuringWindowView& main, DeviceListView& window, DeviceList& devices,
    UserView& view, std::function<void()> saveSettings, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_window(window)
    , m_devices(devices)
    , m_view(view)
    , m_saveSettings(std::move(saveSettings))
{ }

DeviceListEditor::~DeviceListEditor() = default;

void DeviceListEditor::AddDevice()
{
    // The chosen line and its name go to AppendDevice, which returns the selector's receiver index
    // after the append.
    const int receiver = ChosenLine();
    // Line i of the selector is entry i of the list.
    const QString receiverName
        = receiver >= 0 && receiver < m_devices.size() ? m_devices[receiver].Name : QString();

    const DeviceProfile form = ReadForm();
    if (!AcceptForm(form))
        return;
    // Duplicate names are caught here, not in AcceptForm, which shows the empty-fields text for
    // NameExists.
    if (FindDeviceName(m_devices, form.Name) >= 0) {
        m_view.ShowMessage(Text(TextNameExists), MessageIcon::Caution);
        return;
    }
    const int kept = AppendDevice(m_devices, form, receiver, receiverName);
    ShowNames();
    // -1 clears the list's selection; the selector gets the index AppendDevice kept.
    Select({ -1, kept });
}

void DeviceListEditor::SaveDevice()
{
    // Compared at the end by AnnounceReceiverChange; it must be taken before the list changes.
    const std::optional<DeviceProfile> before = SelectedReceiver();
    DeviceProfile form = ReadForm();
    if (!AcceptForm(form))
        return;

    // On an empty list, a yes turns the save into AddDevice, and no settings are written.
    if (m_devices.isEmpty()) {
        if (m_view.AskQuestion(Text(TextDeviceListEmpty), MessageIcon::Caution))
            AddDevice();
    } else {
        const int line = m_window.SelectedLine();
        if (line >= 0 && line < m_devices.size()) {
            // HTTPS comes from the box as shown, stored as 1 or 0.
            form.HTTPS = m_window.ShownHttps() ? 1 : 0;
            m_devices[line] = std::move(form);
            ShowNames();
        }
        // Runs even without a valid line; RefreshDeviceLists then does nothing, but the settings
        // are still written.
        RefreshDeviceLists();
        m_saveSettings();
    }

    // A lone entry with nothing chosen is chosen quietly; since before was none,
    // AnnounceReceiverChange then reports it.
    if (ChosenLine() < 0 && m_devices.size() == 1)
        m_main.ChooseReceiverQuietly(0);
    AnnounceReceiverChange(before);
}

void DeviceListEditor::DeleteDevice()
{
    const std::optional<DeviceProfile> before = SelectedReceiver();
    const DeviceSelection selection = Selection();
    // Taken before vantora::DeleteDevice changes the list; -1 means no line is removed from either
    // control.
    const int removed = selection.List;
    const DeviceSelection after = vantora::DeleteDevice(m_devices, selection);
    if (removed >= 0) {
        m_window.RemoveLine(removed);
        m_main.RemoveReceiverLine(removed);
    }
    ShowNames();
    Select(after);
    m_window.ClearDeviceForm();
    m_window.FillDeviceForm();
    AnnounceReceiverChange(before);
}

void DeviceListEditor::MoveDevice(MoveDirection direction)
{
    const DeviceSelection selection = Selection();
    // Without a list selection, nothing moves and nothing is announced.
    if (selection.List < 0)
        return;
    const std::optional<DeviceProfile> before = SelectedReceiver();
    Select(vantora::MoveDevice(m_devices, selection, direction));
    emit channelsInvalidated();
    RefreshDeviceLists();
    AnnounceReceiverChange(before);
}

void DeviceListEditor::ChooseNewReceiver(const DeviceProfile& profile)
{
    const std::optional<DeviceProfile> before = SelectedReceiver();
    m_devices.append(profile);
    ShowNames();
    // The appended entry is last, at index size minus one.
    Select({ Selection().List, int(m_devices.size()) - 1 });
    AnnounceReceiverChange(before);
}

void DeviceListEditor::RefreshDeviceLists()
{
    const DeviceSelection selection = Selection();
    // Without a list selection, the names are not redrawn either.
    if (selection.List < 0)
        return;
    ShowNames();
    Select(selection);
    m_window.FillDeviceForm();
}

void DeviceListEditor::WebPortEdited(int port)
{
    // Only 443 ticks the box; any other port leaves it as it is.
    if (port == HttpsPort)
        m_window.CheckHttps(true);
}

void DeviceListEditor::HttpsClicked(bool checked)
{
    // A click replaces the shown port with the scheme's default, 443 or 80.
    m_window.ShowWebPort(checked ? HttpsPort : HttpPort);
}

DeviceProfile DeviceListEditor::ReadForm() const
{
    return NormalizedDeviceForm(m_window.ShownForm());
}

bool DeviceListEditor::AcceptForm(const DeviceProfile& form)
{
    // NameExists shares the empty-fields message below; AddDevice checks names before this.
    switch (CheckDeviceForm(form)) {
    case FormProblem::None:
        return true;
    case FormProblem::AddressInvalid:
        m_view.ShowMessage(Text(TextAddressInvalid), MessageIcon::Caution);
        return false;
    case FormProblem::CredentialsLeadingBlank:
        m_view.ShowMessage(Text(TextCredentialsLeadingBlank), MessageIcon::Caution);
        return false;
    case FormProblem::FieldsEmpty:
    case FormProblem::NameExists:
        break;
    }
    m_view.ShowMessage(Text(TextFieldsEmpty), MessageIcon::Caution);
    return false;
}

DeviceSelection DeviceListEditor::Selection() const
{
    const int line = m_window.SelectedLine();
    const int receiver = ChosenLine();
    // Indexes at or past the list's end become -1, so with 3 entries a line of 5 gives -1;
    // negative ones pass unchanged.
    return { line < m_devices.size() ? line : -1, receiver < m_devices.size() ? receiver : -1 };
}

// Selecting here is the program's doing, not the user's: neither control
// reports it.
void DeviceListEditor::Select(DeviceSelection selection)
{
    m_window.SelectLine(selection.List);
    m_main.ChooseReceiverQuietly(selection.Receiver);
}

void DeviceListEditor::ShowNames()
{
    m_window.ShowDeviceNames(m_devices);
    m_main.ShowReceiverNames(m_devices);
}

int DeviceListEditor::ChosenLine() const
{
    // -1 when the selector chooses nothing.
    return m_main.ChosenReceiver().value_or(-1);
}

std::optional<DeviceProfile> DeviceListEditor::SelectedReceiver() const
{
    const int index = ChosenLine();
    if (index < 0 || index >= m_devices.size())
        return std::nullopt;
    return m_devices[index];
}

// Whoever works with the chosen receiver (the measuring loop keeps a copy of
// it) hears of an edit that changed it as if the user had chosen it in the
// selector. That choice also moves the list to the receiver's line; the
// editing operation decides the list's selection, so it is put back.
void DeviceListEditor::AnnounceReceiverChange(const std::optional<DeviceProfile>& before)
{
    // Compared by value: an edit that leaves the chosen entry equal, or none both before and
    // after, announces nothing.
    if (SelectedReceiver() == before)
        return;
    // The handlers of receiverChosen may move the list, so its line is kept to put back.
    const int line = m_window.SelectedLine();
    emit receiverChosen(ChosenLine());
    if (m_window.SelectedLine() != line)
        m_window.SelectLine(line);
}

} // namespace vantora
