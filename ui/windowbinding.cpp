#include "ui/windowbinding.h"

#include "core/appinfo.h"
#include "i18n/texts.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>

namespace vantora {

namespace {
// Shown for an empty device list. The timeout box cannot go below 3, so the
// default timeout is 3 s rather than 2.
constexpr int EmptyListTimeout = 3;
constexpr int EmptyListSpeakPause = 3;
} // namespace

void ApplySettingsToWindows(
    MainWindow& main, DeviceListWindow& devices, const AppSettings& settings, DeviceList& list)
{
    devices.AttachDevices(&list);
    devices.VlcPathDisplay()->setText(settings.VlcPath);
    devices.SpeakAutostartBox()->setChecked(settings.SpeakAuto != 0);
    // The boxes bring values outside their ranges (a missing SpeakTime reads
    // as 0) to the nearest allowed one, so no request or speech pause ever
    // gets 0 seconds.
    devices.SpeakPauseBox()->setValue(settings.SpeakTime);
    devices.TimeoutBox()->setValue(settings.Timeout);
    main.SetOptions(settings.OptionGroup);

    QComboBox* selector = main.ReceiverSelector();
    QListWidget* names = devices.DeviceNames();
    if (!list.isEmpty()) {
        const QSignalBlocker blockSelector(selector);
        const QSignalBlocker blockNames(names);
        selector->clear();
        names->clear();
        for (const DeviceProfile& profile : list) {
            selector->addItem(profile.Name);
            names->addItem(profile.Name);
        }
        const bool known = settings.Receiver >= 0 && settings.Receiver < list.size();
        selector->setCurrentIndex(known ? settings.Receiver : -1);
        devices.SelectRow(selector->currentIndex());
        // Without a selection the form shows the last entry.
        devices.ShowInForm(known ? list.at(settings.Receiver) : list.last());
    } else {
        devices.ClearDeviceForm();
        devices.TimeoutBox()->setValue(EmptyListTimeout);
        devices.SpeakPauseBox()->setValue(EmptyListSpeakPause);
    }

    main.SetStatusText(QStringLiteral("Vantora ") + QLatin1String(AppVersion));
}

AppSettings CollectSettings(const MainWindow& main, const DeviceListWindow& devices)
{
    AppSettings settings;
    settings.Language = CurrentLanguage();
    settings.Timeout = devices.TimeoutBox()->value();
    settings.SpeakAuto = devices.SpeakAutostartBox()->isChecked() ? 1 : 0;
    settings.SpeakTime = devices.SpeakPauseBox()->value();
    settings.VlcPath = devices.VlcPathDisplay()->text();
    settings.Receiver = main.ReceiverSelector()->currentIndex();
    settings.OptionGroup = main.CurrentOptions();
    return settings;
}

} // namespace vantora
