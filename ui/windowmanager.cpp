#include "ui/windowmanager.h"

#include "i18n/texts.h"
#include "ui/aboutwindow.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

namespace vantora {

WindowManager::WindowManager(MainWindow& main, DeviceListWindow& devices, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_devices(devices)
{
    connect(&m_main, &MainWindow::languageChosen, this, &WindowManager::ApplyLanguage);
    connect(&m_main, &MainWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
    connect(&m_main, &MainWindow::aboutWindowRequested, this, &WindowManager::OpenAboutWindow);
    connect(&m_main, &MainWindow::deviceListRequested, this, &WindowManager::ShowDeviceListWindow);
    connect(&m_devices, &DeviceListWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
}

WindowManager::~WindowManager() = default;

void WindowManager::ApplyLanguage(const QString& language)
{
    if (!IsKnownLanguage(language))
        return;
    LoadTexts(language);
    m_main.Relabel();
    m_devices.Relabel();
    if (m_about)
        m_about->Relabel();
    m_main.CreateMenus();
    m_main.SetStatusText(Text(TextLanguage) + QStringLiteral(": ") + language);
}

void WindowManager::CycleLanguage()
{
    const QString next = NextLanguage(CurrentLanguage());
    if (!next.isEmpty())
        ApplyLanguage(next);
}

void WindowManager::OpenAboutWindow()
{
    delete m_about; // one information window at a time
    m_about = new AboutWindow(&m_main);
    connect(m_about, &AboutWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

AboutWindow* WindowManager::About() const
{
    return m_about;
}

void WindowManager::ShowDeviceListWindow()
{
    if (m_devices.SelectedRow() < 0)
        m_devices.ClearDeviceForm();
    m_devices.show();
    m_devices.raise();
    m_devices.activateWindow();
}

void WindowManager::FollowReceiverChoice(int index)
{
    m_main.SetStatusText(QString());
    m_devices.SelectRow(index);
    m_devices.FillDeviceForm();
}

} // namespace vantora
