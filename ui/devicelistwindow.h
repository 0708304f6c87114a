#pragma once

#include "core/deviceprofile.h"
#include "platform/platform.h"
#include "views/devicelistview.h"

#include <QKeyCombination>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace vantora {

// The modifier of the key labelled Control: Qt calls it Meta on macOS, where
// Qt's Control is the Command key.
Qt::KeyboardModifier ControlKeyModifier(platform::OperatingSystem os);

// The key that saves the device form: Control+S with the key labelled Control.
QKeyCombination DeviceListSaveKey(platform::OperatingSystem os);

// Window 1: the device list and the global settings. Kept for the whole run;
// closing it only hides it. It shows the receivers of a DeviceList it does not
// own (AttachDevices) and dispatches its buttons to the editing operations.
class DeviceListWindow final : public QWidget, public DeviceListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceListWindow)

public:
    static constexpr int WindowWidth = 420;
    static constexpr int WindowHeight = 555;

    explicit DeviceListWindow(QWidget* parent = nullptr);
    ~DeviceListWindow() override;

    // The receivers the list and the form show; must outlive the window.
    void AttachDevices(DeviceList* devices) { m_devices = devices; }
    DeviceList* Devices() const { return m_devices; }

    QListWidget* DeviceNames() const { return m_list; }
    QLineEdit* NameField() const { return m_name; }
    QLineEdit* AddressField() const { return m_address; }
    QLineEdit* UserField() const { return m_user; }
    QLineEdit* PasswordField() const { return m_password; }
    // Shows the password in plain text while it is checked.
    QToolButton* ShowPasswordButton() const { return m_showPassword; }
    // The port boxes are empty (value 0) for a port that is no port number.
    QSpinBox* WebPortBox() const { return m_webPort; }
    QSpinBox* StreamPortBox() const { return m_streamPort; }
    QCheckBox* HttpsBox() const { return m_https; }
    QSpinBox* TimeoutBox() const { return m_timeout; }
    QSpinBox* SpeakPauseBox() const { return m_speakPause; }
    QCheckBox* SpeakAutostartBox() const { return m_speakAuto; }
    QLineEdit* VlcPathDisplay() const { return m_vlcPath; }

    // The selected line of the list, -1 for none.
    int SelectedRow() const;
    // Selects line `row`; any row outside the list selects nothing.
    void SelectRow(int row);

    void FillDeviceForm() override;
    // Shows `profile` in the form: ports as their numbers, empty where the
    // text is no port from 1 to 65535; the password masked.
    void ShowInForm(const DeviceProfile& profile);
    void ClearDeviceForm() override;

    // Sets every caption, tool tip and the title from the texts table again.
    void Relabel();

    GeneralSettings ShownGeneralSettings() const override;
    void ShowVlcPath(const QString& path) override;
    DeviceProfile ShownForm() const override;
    bool ShownHttps() const override;
    int SelectedLine() const override { return SelectedRow(); }
    void ShowDeviceNames(const DeviceList& devices) override;
    void SelectLine(int line) override;
    void RemoveLine(int line) override;
    void CheckHttps(bool checked) override;
    void ShowWebPort(int port) override;

signals:
    void cycleLanguageRequested();

    // Entry points of the device list editing operations.
    void saveDeviceRequested();
    void addDeviceRequested();
    void deleteDeviceRequested();
    void moveUpRequested();
    void moveDownRequested();
    void searchVlcPathRequested();
    // The user changed the web port (typing or arrows) or clicked HTTPS.
    void webPortEdited(int port);
    void httpsClicked(bool checked);
    // The time-out, the speech pause, the speech autostart or the VLC path
    // changed, by the user or by the program.
    void generalSettingsChanged(const vantora::GeneralSettings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateShortcuts();

    DeviceList* m_devices = nullptr;
    QGroupBox* m_listFrame = nullptr;
    QGroupBox* m_dataFrame = nullptr;
    QGroupBox* m_generalFrame = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_delete = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_showPassword = nullptr;
    QLabel* m_webPortLabel = nullptr;
    QSpinBox* m_webPort = nullptr;
    QCheckBox* m_https = nullptr;
    QPushButton* m_clean = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_streamPortLabel = nullptr;
    QSpinBox* m_streamPort = nullptr;
    QLabel* m_speakPauseLabel = nullptr;
    QSpinBox* m_speakPause = nullptr;
    QLabel* m_timeoutLabel = nullptr;
    QSpinBox* m_timeout = nullptr;
    QLabel* m_vlcPathLabel = nullptr;
    QLineEdit* m_vlcPath = nullptr;
    QPushButton* m_searchVlc = nullptr;
    QCheckBox* m_speakAuto = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace vantora
