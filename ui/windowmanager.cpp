#include "ui/windowmanager.h"

#include "i18n/texts.h"
#include "ui/aboutwindow.h"
#include "ui/alignmentwindow.h"
#include "ui/controls.h"
#include "ui/demodishwindow.h"
#include "ui/devicelistwindow.h"
#include "ui/installationreportwindow.h"
#include "ui/mainwindow.h"
#include "ui/pointingwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

namespace vantora {

WindowManager::WindowManager(
    MainWindow& main, DeviceListWindow& devices, AlignmentTracker* alignment, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_devices(devices)
    , m_tracker(alignment)
{
    connect(&m_main, &MainWindow::alignmentViewRequested, this, &WindowManager::OpenAlignmentWindow);
    connect(&m_main, &MainWindow::pointingWindowRequested, this, &WindowManager::OpenPointingWindow);
    connect(&m_main, &MainWindow::languageChosen, this, &WindowManager::ApplyLanguage);
    connect(&m_main, &MainWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
    connect(&m_main, &MainWindow::aboutWindowRequested, this, &WindowManager::OpenAboutWindow);
    connect(&m_main, &MainWindow::deviceListRequested, this, &WindowManager::ShowDeviceListWindow);
    connect(
        &m_main, &MainWindow::installationCheckRequested, this, &WindowManager::installationCheckRequested);
    connect(&m_devices, &DeviceListWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
}

WindowManager::~WindowManager() = default;

void WindowManager::UseControlFont()
{
    QApplication::setFont(ControlFont());
}

void WindowManager::OpenMainWindow()
{
    m_main.show();
}

void WindowManager::CloseAll()
{
    m_devices.hide();
    m_main.hide();
}

void WindowManager::ApplyLanguage(const QString& language)
{
    if (!IsKnownLanguage(language))
        return;
    LoadTexts(language);
    m_main.Relabel();
    m_devices.Relabel();
    if (m_about)
        m_about->Relabel();
    if (m_alignment)
        m_alignment->Relabel();
    if (m_pointing)
        m_pointing->Relabel();
    if (m_report)
        m_report->Relabel();
    if (m_demoDish)
        m_demoDish->Relabel();
    m_main.CreateMenus();
    m_main.SetStatusText(Text(TextLanguage) + QStringLiteral(": ") + LanguageDisplayName(language));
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

void WindowManager::OpenAlignmentWindow()
{
    if (!m_tracker)
        return;
    if (!m_alignment) {
        m_alignment = new AlignmentWindow(*m_tracker, m_main, &m_main);
        m_alignment->SetReceiverName(m_main.ReceiverSelector()->currentText());
        connect(m_alignment, &AlignmentWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
        // Speak, Mute and Tone do in the view what the main window's entries do.
        connect(m_alignment, &AlignmentWindow::speakRequested, this,
            [this] { m_main.HandleMenuEvent(MainWindow::SpeakEntry); });
        connect(m_alignment, &AlignmentWindow::speechMuteRequested, this,
            [this] { m_main.HandleMenuEvent(MainWindow::SpeechMuteEntry); });
        connect(m_alignment, &AlignmentWindow::toneToggleRequested, this,
            [this] { m_main.ToneAction()->trigger(); });
        // The tone's button follows the Audio menu, whoever changed it.
        const auto showTone = [this] {
            const Options options = m_main.CurrentOptions();
            m_alignment->ShowTone(options.Tone, options.ToneStyle);
        };
        connect(&m_main, &MainWindow::audioOptionsChanged, m_alignment, showTone);
        showTone();
        connect(m_alignment, &AlignmentWindow::checkSatelliteRequested, this,
            &WindowManager::checkSatelliteRequested);
        connect(m_alignment, &AlignmentWindow::escapePressed, this, &WindowManager::alignmentEscapePressed);
        connect(m_alignment, &AlignmentWindow::checkInstallationRequested, this,
            &WindowManager::installationCheckRequested);
    }
    m_alignment->show();
    m_alignment->raise();
    m_alignment->activateWindow();
}

AlignmentWindow* WindowManager::Alignment() const
{
    return m_alignment;
}

void WindowManager::RefreshAlignmentWindow()
{
    if (m_alignment && m_alignment->isVisible())
        m_alignment->Refresh(std::chrono::steady_clock::now());
}

void WindowManager::ShowSatelliteVerdict(const SatelliteVerdict& verdict)
{
    if (m_alignment)
        m_alignment->ShowSatelliteVerdict(verdict);
    if (m_pointing)
        m_pointing->ShowSatelliteVerdict(verdict);
}

void WindowManager::OpenPointingWindow()
{
    if (!m_pointing) {
        m_pointing = new PointingWindow(&m_main);
        m_pointing->SetReceiverSatellite(m_receiverSatellite);
        m_pointing->SetFields(m_main.CurrentOptions());
        if (m_tracker)
            m_pointing->ShowSatelliteVerdict(m_tracker->Satellite());
        connect(m_pointing, &PointingWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
        // The settings follow the fields at once, as the menu's options do;
        // the file is written when the program ends.
        connect(m_pointing, &PointingWindow::fieldsChanged, this, [this] {
            Options options = m_main.CurrentOptions();
            m_pointing->StoreFields(options);
            m_main.SetOptions(options);
            emit pointingChanged();
        });
    }
    m_pointing->show();
    m_pointing->raise();
    m_pointing->activateWindow();
}

PointingWindow* WindowManager::Pointing() const
{
    return m_pointing;
}

void WindowManager::ShowInstallationReport(const InstallationReport& report)
{
    if (!m_report) {
        // The main window's view asks for the file and says how saving went.
        m_report = new InstallationReportWindow(m_main, &m_main);
        connect(
            m_report, &InstallationReportWindow::cycleLanguageRequested, this, &WindowManager::CycleLanguage);
    }
    m_report->ShowReport(report);
    m_report->adjustSize();
    m_report->show();
    m_report->raise();
    m_report->activateWindow();
}

InstallationReportWindow* WindowManager::InstallationReportWin() const
{
    return m_report;
}

void WindowManager::SetReceiverSatellite(std::optional<OrbitalPosition> position)
{
    if (position == m_receiverSatellite)
        return;
    m_receiverSatellite = position;
    if (m_pointing)
        m_pointing->SetReceiverSatellite(position);
    emit pointingChanged();
}

PointingInput WindowManager::CurrentPointingInput() const
{
    return PointingInputFrom(m_main.CurrentOptions(), m_receiverSatellite);
}

DemoDishWindow& WindowManager::DemoDish()
{
    if (!m_demoDish)
        m_demoDish = new DemoDishWindow(&m_main);
    return *m_demoDish;
}

void WindowManager::OpenAddReceiverForm()
{
    m_devices.SelectRow(-1);
    m_devices.ClearDeviceForm();
    ShowDeviceListWindow();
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
    if (m_alignment)
        m_alignment->SetReceiverName(m_main.ReceiverSelector()->itemText(index));
}

} // namespace vantora
