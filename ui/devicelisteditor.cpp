/*
 * Carries out the device list window's edit requests on the shared DeviceList and keeps the
 * window's name list and the main window's receiver selector line for line equal to it. The save,
 * delete, move and new-receiver operations share one pattern. Each first remembers the chosen
 * receiver, changes the list, and resyncs both controls with signals blocked. It then restores a
 * selection and compares the chosen receiver with the remembered one. receiverChosen is emitted
 * only when that comparison differs, so listeners hear of real changes and not of the program's
 * own selection moves.
 */
#include "ui/devicelisteditor.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>

#include <utility>

namespace vantora {

namespace {

// The form's HTTPS box and web port follow each other through these two ports.
constexpr int HttpsPort = 443;
constexpr int HttpPort = 80;

QString LineText(QListWidget* list, int line)
{
    return list->item(line)->text();
}
QString LineText(QComboBox* selector, int line)
{
    return selector->itemText(line);
}
void SetLineText(QListWidget* list, int line, const QString& text)
{
    list->item(line)->setText(text);
}
void SetLineText(QComboBox* selector, int line, const QString& text)
{
    selector->setItemText(line, text);
}
void RemoveControlLine(QListWidget* list, int line)
{
    delete list->takeItem(line);
}
void RemoveControlLine(QComboBox* selector, int line)
{
    selector->removeItem(line);
}

// Brings the lines of a list control in step with the names, touching only
// the lines that differ, so that a long list is not rebuilt for each change.
template <class Control> void SyncLines(Control* control, const DeviceList& devices)
{
    const QSignalBlocker block(control);
    while (control->count() > devices.size())
        RemoveControlLine(control, control->count() - 1);
    for (int i = 0; i < control->count(); ++i)
        if (LineText(control, i) != devices[i].Name)
            SetLineText(control, i, devices[i].Name);
    for (qsizetype i = control->count(); i < devices.size(); ++i)
        control->addItem(devices[i].Name);
}

} // namespace

DeviceListEditor::DeviceListEditor(MainWindow& main, DeviceListWindow& window, DeviceList& devices,
    UserView& view, std::function<void()> saveSettings, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_window(window)
    , m_devices(devices)
    , m_view(view)
    , m_saveSettings(std::move(saveSettings))
{
    connect(&window, &DeviceListWindow::addDeviceRequested, this, &DeviceListEditor::AddDevice);
    connect(&window, &DeviceListWindow::saveDeviceRequested, this, &DeviceListEditor::SaveDevice);
    connect(&window, &DeviceListWindow::deleteDeviceRequested, this, &DeviceListEditor::DeleteDevice);
    connect(&window, &DeviceListWindow::moveUpRequested, this, [this] { MoveDevice(MoveDirection::Up); });
    connect(&window, &DeviceListWindow::moveDownRequested, this, [this] { MoveDevice(MoveDirection::Down); });
    connect(&window, &DeviceListWindow::webPortEdited, this, &DeviceListEditor::WebPortEdited);
    connect(&window, &DeviceListWindow::httpsClicked, this, &DeviceListEditor::HttpsClicked);
}

DeviceListEditor::~DeviceListEditor() = default;

void DeviceListEditor::AddDevice()
{
    // The selector's current receiver and its text go to AppendDevice. Its result becomes the
    // selector's index while the list's selection is cleared.
    QComboBox* selector = m_main.ReceiverSelector();
    const int receiver = selector->currentIndex();
    const QString receiverName = receiver >= 0 ? selector->currentText() : QString();

    const DeviceProfile form = ReadForm();
    if (!AcceptForm(form))
        return;
    // A name already in the list is refused with its own message before anything is appended.
    if (FindDeviceName(m_devices, form.Name) >= 0) {
        m_view.ShowMessage(Text(TextNameExists), MessageIcon::Caution);
        return;
    }
    const int kept = AppendDevice(m_devices, form, receiver, receiverName);
    ShowNames();
    Select({ -1, kept });
}

void DeviceListEditor::SaveDevice()
{
    // Captured before the overwrite, so AnnounceReceiverChange can tell whether saving altered the
    // chosen receiver.
    const std::optional<DeviceProfile> before = SelectedReceiver();
    DeviceProfile form = ReadForm();
    if (!AcceptForm(form))
        return;

    // With no devices there is nothing to overwrite; answering yes adds the form as a new device
    // instead.
    if (m_devices.isEmpty()) {
        if (m_view.AskQuestion(Text(TextDeviceListEmpty), MessageIcon::Caution))
            AddDevice();
    } else {
        const int line = m_window.SelectedRow();
        // The row is checked against the list, so a missing or out-of-range selection writes
        // nothing but still refreshes and saves settings.
        if (line >= 0 && line < m_devices.size()) {
            // HTTPS is taken from the checkbox here because ReadForm leaves it unset.
            form.HTTPS = m_window.HttpsBox()->isChecked() ? 1 : 0;
            m_devices[line] = std::move(form);
            ShowNames();
        }
        RefreshDeviceLists();
        m_saveSettings();
    }

    QComboBox* selector = m_main.ReceiverSelector();
    // When the list holds exactly one device and no receiver is chosen, that device becomes the
    // chosen one without the selector reporting it. The announce below then reports the change
    // once.
    if (selector->currentIndex() < 0 && m_devices.size() == 1) {
        const QSignalBlocker block(selector);
        selector->setCurrentIndex(0);
    }
    AnnounceReceiverChange(before);
}

void DeviceListEditor::DeleteDevice()
{
    const std::optional<DeviceProfile> before = SelectedReceiver();
    const DeviceSelection selection = Selection();
    // The removed row is kept here because vantora::DeleteDevice returns the selection after the
    // removal, not the row it removed.
    const int removed = selection.List;
    const DeviceSelection after = vantora::DeleteDevice(m_devices, selection);
    // The line is removed from both controls directly, so ShowNames finds them already aligned.
    // Deleting row 1 of 5 otherwise would make SyncLines drop the last line and rename rows 1 to
    // 3.
    if (removed >= 0 && removed < m_window.DeviceNames()->count())
        RemoveLine(removed);
    ShowNames();
    Select(after);
    m_window.ClearDeviceForm();
    m_window.FillDeviceForm();
    AnnounceReceiverChange(before);
}

void DeviceListEditor::MoveDevice(MoveDirection direction)
{
    const DeviceSelection selection = Selection();
    // Nothing moves while no row of the list is selected.
    if (selection.List < 0)
        return;
    const std::optional<DeviceProfile> before = SelectedReceiver();
    Select(vantora::MoveDevice(m_devices, selection, direction));
    // The order of the list changed, so listeners are told that channel data is out of date.
    emit channelsInvalidated();
    RefreshDeviceLists();
    AnnounceReceiverChange(before);
}

void DeviceListEditor::ChooseNewReceiver(const DeviceProfile& profile)
{
    const std::optional<DeviceProfile> before = SelectedReceiver();
    m_devices.append(profile);
    ShowNames();
    // The new device is appended last, so its selector index is size minus one; the list keeps its
    // current row.
    Select({ m_window.SelectedRow(), int(m_devices.size()) - 1 });
    AnnounceReceiverChange(before);
}

void DeviceListEditor::RefreshDeviceLists()
{
    const DeviceSelection selection = Selection();
    // Without a list selection, both controls are left as they are.
    if (selection.List < 0)
        return;
    ShowNames();
    Select(selection);
    m_window.FillDeviceForm();
}

void DeviceListEditor::WebPortEdited(int port)
{
    // Typing 443 ticks HTTPS. Any other port leaves the box unchanged, so editing the port never
    // clears it.
    if (port == HttpsPort)
        m_window.HttpsBox()->setChecked(true);
}

void DeviceListEditor::HttpsClicked(bool checked)
{
    // Ticking sets 443 and unticking sets 80.
    m_window.WebPortBox()->setValue(checked ? HttpsPort : HttpPort);
}

DeviceProfile DeviceListEditor::ReadForm() const
{
    DeviceProfile form;
    form.Name = m_window.NameField()->text();
    form.Address = m_window.AddressField()->text();
    form.User = m_window.UserField()->text();
    form.Pass = m_window.PasswordField()->text();
    // cleanText gives the spin box's number without prefix or suffix.
    form.WebPort = m_window.WebPortBox()->cleanText();
    form.VlcPort = m_window.StreamPortBox()->cleanText();
    return NormalizedDeviceForm(std::move(form));
}

bool DeviceListEditor::AcceptForm(const DeviceProfile& form)
{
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
    // An empty field and an existing name both fall through to the shared empty-fields message.
    case FormProblem::NameExists:
        break;
    }
    m_view.ShowMessage(Text(TextFieldsEmpty), MessageIcon::Caution);
    return false;
}

DeviceSelection DeviceListEditor::Selection() const
{
    const int line = m_window.SelectedRow();
    const int receiver = m_main.ReceiverSelector()->currentIndex();
    // Either index past the end of the device list becomes -1, so callers only need to test for
    // negative values.
    return { line < m_devices.size() ? line : -1, receiver < m_devices.size() ? receiver : -1 };
}

// Selecting here is the program's doing, not the user's: neither control
// reports it.
void DeviceListEditor::Select(DeviceSelection selection)
{
    {
        const QSignalBlocker block(m_window.DeviceNames());
        m_window.SelectRow(selection.List);
    }
    QComboBox* selector = m_main.ReceiverSelector();
    const QSignalBlocker block(selector);
    // A receiver index beyond the selector's lines clears the selector.
    selector->setCurrentIndex(selection.Receiver < selector->count() ? selection.Receiver : -1);
}

void DeviceListEditor::ShowNames()
{
    // The window's list and the selector are resynced from the same names, which keeps their rows
    // aligned with the device list.
    SyncLines(m_window.DeviceNames(), m_devices);
    SyncLines(m_main.ReceiverSelector(), m_devices);
}

void DeviceListEditor::RemoveLine(int line)
{
    {
        const QSignalBlocker block(m_window.DeviceNames());
        // Each control is blocked only while its own line goes, so removing a selected line
        // reports no new selection.
        RemoveControlLine(m_window.DeviceNames(), line);
    }
    const QSignalBlocker block(m_main.ReceiverSelector());
    RemoveControlLine(m_main.ReceiverSelector(), line);
}

std::optional<DeviceProfile> DeviceListEditor::SelectedReceiver() const
{
    const int index = m_main.ReceiverSelector()->currentIndex();
    if (index < 0 || index >= m_devices.size())
        return std::nullopt;
    // A copy is returned, so the comparison after an edit sees the old values and not the edited
    // list entry.
    return m_devices[index];
}

// Whoever works with the chosen receiver (the measuring loop keeps a copy of
// it) hears of an edit that changed it as if the user had chosen it in the
// selector. That choice also moves the list to the receiver's line; the
// editing operation decides the list's selection, so it is put back.
void DeviceListEditor::AnnounceReceiverChange(const std::optional<DeviceProfile>& before)
{
    // No receiver before and after counts as unchanged, as does an equal profile at the same
    // index.
    if (SelectedReceiver() == before)
        return;
    const int line = m_window.SelectedRow();
    // Emitted as the main window's own signal, so listeners treat it like a choice made in the
    // selector.
    emit m_main.receiverChosen(m_main.ReceiverSelector()->currentIndex());
    if (m_window.SelectedRow() != line) {
        const QSignalBlocker block(m_window.DeviceNames());
        m_window.SelectRow(line);
    }
}

} // namespace vantora
