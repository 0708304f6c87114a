#pragma once

#include "core/orbitalposition.h"
#include "measure/installationreport.h"
#include "measure/pointingsummary.h"
#include "measure/satelliteverdict.h"
#include "views/windowsview.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace vantora {

class AboutWindow;
class AlignmentTracker;
class AlignmentWindow;
class DemoDishWindow;
class DeviceListWindow;
class InstallationReportWindow;
class MainWindow;
class PointingWindow;

// Knows the windows and does what concerns more than one of them: the language
// switch, opening the information window and the alignment view, and showing
// the device list window. Lives on the UI thread, as long as the two lasting
// windows.
class WindowManager final : public QObject, public WindowsView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowManager)

public:
    // `alignment` is what the alignment view shows; without it F11 opens nothing.
    WindowManager(MainWindow& main, DeviceListWindow& devices, AlignmentTracker* alignment = nullptr,
        QObject* parent = nullptr);
    ~WindowManager() override;

    // The font every window's controls use; before the first window is made.
    static void UseControlFont();
    // Shows the main window at the start of the run.
    void OpenMainWindow();
    // The run is over: the device list window and the main window go.
    void CloseAll();

    // Switches to `language` (one of the four names; any other does nothing):
    // relabels all open windows, rebuilds the menus and reports the switch in
    // the status bar. Choosing the current language relabels all the same.
    void ApplyLanguage(const QString& language);
    // The next language of the fixed cycle.
    void CycleLanguage();

    // Builds and shows a new information window, replacing an open one.
    void OpenAboutWindow();
    // The open information window, or null.
    AboutWindow* About() const;

    // Shows the alignment view (built on first use) in front.
    void OpenAlignmentWindow();
    // The alignment view, or null before it was first opened.
    AlignmentWindow* Alignment() const;
    // Shows the tracker's state in the alignment view when it is open.
    void RefreshAlignmentWindow();
    void ShowSatelliteVerdict(const SatelliteVerdict& verdict) override;

    // Shows the pointing window (built on first use, its fields from the
    // settings) in front.
    void OpenPointingWindow();
    // The pointing window, or null before it was first opened.
    PointingWindow* Pointing() const;
    // The satellite of the receiver's current service (none when unknown or
    // not a satellite): the pointing window offers it while the user has not
    // typed one, and the phone view uses it likewise.
    void SetReceiverSatellite(std::optional<OrbitalPosition> position);
    // What the pointing figures are made from now: the settings' place,
    // declination and offset, the typed satellite or the receiver's.
    PointingInput CurrentPointingInput() const override;

    // Shows `report` in the installation check's report window (built on
    // first use, replacing the report it showed) in front.
    void ShowInstallationReport(const InstallationReport& report);
    // The report window, or null before the first report.
    InstallationReportWindow* InstallationReportWin() const;

    // The demo dish's window, built on first use; shown by its Present.
    DemoDishWindow& DemoDish();

    // Shows the device list window above the main window; its form is reset
    // first when no line of its list is selected.
    void ShowDeviceListWindow();
    // The device list window, its form emptied for a new receiver.
    void OpenAddReceiverForm() override;

    void FollowReceiverChoice(int index) override;

signals:
    // The alignment view's "Check satellite".
    void checkSatelliteRequested();
    // Escape in the alignment view.
    void alignmentEscapePressed();
    // "Check installation": the Commands menu's entry or the alignment
    // view's button.
    void installationCheckRequested();
    // The pointing figures may have changed: a field of the pointing window
    // or the receiver's satellite.
    void pointingChanged();

private:
    MainWindow& m_main;
    DeviceListWindow& m_devices;
    QPointer<AboutWindow> m_about;
    AlignmentTracker* m_tracker;
    QPointer<AlignmentWindow> m_alignment;
    QPointer<PointingWindow> m_pointing;
    QPointer<InstallationReportWindow> m_report;
    QPointer<DemoDishWindow> m_demoDish;
    std::optional<OrbitalPosition> m_receiverSatellite;
};

} // namespace vantora
