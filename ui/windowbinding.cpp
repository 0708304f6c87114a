#include "ui/windowbinding.h"

#include "core/appinfo.h"
#include "i18n/texts.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace vantora {

void ApplySettingsToWindows(MainWindow& main, DeviceListWindow& devices, const AppSettings& settings,
                            const DeviceList& list)
{
    QComboBox* selector = main.ReceiverSelector();
    selector->clear();
    for (const DeviceProfile& profile : list)
        selector->addItem(profile.Name);
    selector->setCurrentIndex(settings.Receiver >= 0 && settings.Receiver < list.size() ? settings.Receiver : -1);
    devices.TimeoutBox()->setValue(settings.Timeout);
    devices.SpeakPauseBox()->setValue(settings.SpeakTime);
    devices.SpeakAutostartBox()->setChecked(settings.SpeakAuto != 0);
    devices.VlcPathDisplay()->setText(settings.VlcPath);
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
    return settings;
}

} // namespace vantora
