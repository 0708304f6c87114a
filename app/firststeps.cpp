// The first steps of a user without a receiver: "Try the demo", which starts
// the substitute receiver installed with the program, and "Add a receiver".
#include "app/application.h"

#include "app/demoreceiver.h"
#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "ui/demodishwindow.h"
#include "ui/devicelisteditor.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowmanager.h"

namespace vantora {

void Application::ConnectFirstSteps()
{
    MainWindow* main = m_main.get();
    DeviceListWindow* devices = m_deviceList.get();
    connect(main, &MainWindow::demoRequested, this, &Application::StartDemo);
    connect(main, &MainWindow::addReceiverRequested, this, [this] { m_windows->OpenAddReceiverForm(); });
    // Any edit of the list may leave it empty or fill it; seen once the
    // edit's own handlers have run.
    for (auto edited : { &DeviceListWindow::saveDeviceRequested, &DeviceListWindow::addDeviceRequested,
             &DeviceListWindow::deleteDeviceRequested })
        connect(devices, edited, this, &Application::ShowFirstSteps, Qt::QueuedConnection);
    ShowFirstSteps();
}

void Application::ShowFirstSteps()
{
    m_main->ShowFirstSteps(m_devices.isEmpty());
}

void Application::StartDemo()
{
    DemoDishWindow& dish = m_windows->DemoDish();
    if (m_demo && m_demo->IsRunning()) {
        dish.Present();
        return;
    }
    // A demo that ended on its own leaves its line in the lists; it is not
    // added twice.
    const std::optional<DeviceProfile> previous = m_demo ? m_demo->Profile() : std::nullopt;
    if (previous)
        m_devices = WithoutDemoReceiver(m_devices, previous);
    m_demo = std::make_unique<DemoReceiver>();
    const QString program = DemoReceiverProgram();
    const std::optional<DeviceProfile> profile = program.isEmpty() ? std::nullopt : m_demo->Start(program);
    if (!profile) {
        m_demo.reset();
        m_main->ShowMessage(Text(TextDemoUnavailable), MessageIcon::Caution);
        return;
    }
    if (!previous)
        m_receiverBeforeDemo = m_main->ChosenReceiver().value_or(-1);
    m_deviceEditor->ChooseNewReceiver(*profile);
    ShowFirstSteps();
    connect(&dish, &DemoDishWindow::turnRequested, m_demo.get(), &DemoReceiver::Turn, Qt::UniqueConnection);
    connect(&dish, &DemoDishWindow::stepChangeRequested, m_demo.get(), &DemoReceiver::ChangeStep,
        Qt::UniqueConnection);
    connect(m_demo.get(), &DemoReceiver::dishMoved, &dish, &DemoDishWindow::ShowDish);
    dish.Present();
    m_demo->AskForDish();
    m_main->SetStatusText(Text(TextDemoStarted).arg(profile->WebPort));
    // Something to see at once: the values move while the dish turns.
    if (Shared().MeasureRunning.load() == 0)
        ToggleMeasuring();
}

} // namespace vantora
