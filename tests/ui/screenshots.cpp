// Renders each window offscreen into PNG files for the documentation:
//   vantora_screenshots <output folder> [language]
#include "core/appinfo.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/satelliteverdict.h"
#include "resources/icons.h"
#include "ui/aboutwindow.h"
#include "ui/alignmentwindow.h"
#include "ui/channeltreemodel.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/installationreportwindow.h"
#include "ui/mainwindow.h"
#include "ui/pointingwindow.h"
#include "ui/windowbinding.h"
#include "ui/windowmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimeZone>
#include <QTreeView>

#include <cmath>
#include <cstdio>

using namespace vantora;

int main(int argc, char** argv)
{
    // Set before the QApplication is built, because the platform plugin is chosen when it is
    // constructed; the offscreen platform lets every window render and be grabbed without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [language]\n", argv[0]);
        return 2;
    }
    // The folder is not created or checked here; if it is missing, every save below returns false
    // and the exit code becomes 1.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The optional second argument picks the language, with English as the default;
    // CurrentLanguage() below reads this choice back so that applying the settings keeps it.
    LoadTexts(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("English"));
    DecodeIcons();
    // Set application-wide before any window exists, so every window is laid out in this font.
    QApplication::setFont(ControlFont());

    AlignmentTracker tracker;
    MainWindow main;
    DeviceListWindow devices(&main);
    // The manager gets the tracker, so the alignment window it opens later shows the readings fed
    // into the tracker below.
    WindowManager windows(main, devices, &tracker);
    DeviceList list { { QStringLiteral("192.0.2.10"), QStringLiteral("Living room"), QString(),
                          QStringLiteral("root"), QStringLiteral("8001"), QStringLiteral("80"), 0 },
        { QStringLiteral("192.0.2.11"), QStringLiteral("Roof"), QString(), QString(), QStringLiteral("8001"),
            QStringLiteral("443"), 1 } };
    // The language is taken from CurrentLanguage() so that applying these settings does not switch
    // away from the language chosen on the command line.
    AppSettings settings { CurrentLanguage(), 5, 1, 4, QStringLiteral("/usr/bin/vlc"), 0 };
    ApplySettingsToWindows(main, devices, settings, list);

    // A measurement in progress, so that the values and bars show.
    const char* values[] = { "69 %", "11.72 dB", "0", "85 %" };
    const int levels[] = { 69, 58, 0, 85 };
    // values and levels are paired by index: row i gets its text label and its bar level, for
    // example row 0 gets "69 %" and 69.
    for (int i = 0; i < 4; ++i) {
        main.SignalValue(i)->setText(QLatin1String(values[i]));
        main.SignalBar(i)->setValue(levels[i]);
    }
    Bouquet favourites { QStringLiteral("Favourites (TV)"), QString(), {} };
    for (const char* name : { "Das Erste HD", "ZDF HD", "arte HD", "3sat HD" })
        favourites.Services.append({ QLatin1String(name), QStringLiteral("1:0:19:1:1:1:C00000:0:0:0:") });
    main.ChannelItems()->SetBouquets({ favourites, Bouquet { QStringLiteral("Radio"), QString(), {} } });
    main.ChannelTree()->expandAll();

    main.show();
    devices.show();
    windows.OpenAboutWindow();
    // Lets the windows show and lay out before they are grabbed; without it the images could come
    // out unsized or blank.
    QApplication::processEvents();

    // Each later save is written as "save && ok" so it always runs, even after an earlier save has
    // failed; "ok && save" would skip it by short-circuit.
    bool ok = main.grab().save(out.filePath(QStringLiteral("main-window.png")));
    ok = devices.grab().save(out.filePath(QStringLiteral("device-list-window.png"))) && ok;
    ok = windows.About()->grab().save(out.filePath(QStringLiteral("about-window.png"))) && ok;

    // The "Commands" menu with its "Volume" submenu open.
    QMenu* commands = main.menuBar()->actions().at(2)->menu();
    // actions().at(2) relies on the third menu-bar entry being the Commands menu. The popup is
    // placed at the window's top-left corner and given an event pass so it is laid out before the
    // grab.
    commands->popup(main.mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    ok = commands->grab().save(out.filePath(QStringLiteral("commands-menu.png"))) && ok;
    commands->hide();

    // The alignment view after two and a half minutes of turning the dish:
    // through the peak and a little past it, with two markers set on the way.
    using namespace std::chrono_literals;
    // Starting 150 s back, 450 readings 333 ms apart cover about 149.9 s, so the last reading
    // lands just before the present.
    const auto start = AlignmentTracker::Clock::now() - 150s;
    for (int i = 0; i < 450; ++i) {
        // For the first 300 steps the angle falls by 0.0057 per step from 1.6 to about −0.10,
        // crossing zero near step 281. After that it rises from −0.11 by 0.0022 per step and ends
        // at about 0.22 at step 449, so the trace passes the peak and falls back a little.
        const double angle = i < 300 ? 1.6 - i * 0.0057 : -0.11 + (i - 300) * 0.0022;
        const double quality = std::exp(-angle * angle);
        // At the peak quality is 1, which gives about 12.5 dB; at an angle of 1.6 quality is about
        // 0.077, which gives about 4.2 dB. The sine adds a ripple of ±0.04 dB.
        const double db = 3.5 + 9.0 * quality + 0.04 * std::sin(i * 1.7);
        // Each value goes through a formatted receiver status answer and ParseSignalAnswer, so it
        // takes the same path as a real reading. The error count stays 0 while quality is above
        // 0.6 and otherwise grows; at quality 0.2 it is (0.6 − 0.2) × 5000 = 2000.
        SignalReading reading = ParseSignalAnswer(
            QStringLiteral("<e2frontendstatus><e2snrdb>%1 dB</e2snrdb><e2snr>%2 %</e2snr><e2ber>%3</e2ber>"
                           "<e2acg>%4 %</e2acg></e2frontendstatus>")
                .arg(db, 0, 'f', 2)
                .arg(int(28 + 47 * quality))
                .arg(quality > 0.6 ? 0 : int((0.6 - quality) * 5000))
                .arg(int(55 + 35 * quality)));
        // The parsed time is replaced with the synthetic time, so the history spans the past 150 s
        // instead of the instant this loop runs.
        reading.Time = start + i * 333ms;
        tracker.Update(reading, 0);
        // Step 180 is on the way up, at an angle of about 0.57, and step 330 is just past the
        // peak, at about −0.04.
        if (i == 180 || i == 330)
            tracker.SetMarker();
    }
    windows.FollowReceiverChoice(1);
    windows.OpenAlignmentWindow();
    AlignmentWindow* alignment = windows.Alignment();
    alignment->resize(1000, 680);
    QApplication::processEvents();
    // The view is refreshed 200 ms after the last reading; that is under a second, so no "last
    // value … old" line appears in the image.
    alignment->Refresh(start + 449 * 333ms + 200ms);
    ok = alignment->grab().save(out.filePath(QStringLiteral("alignment-view.png"))) && ok;

    // The same peak found to be the neighbouring satellite: its best is no best.
    SatelliteVerdict wrong;
    wrong.Kind = SatelliteVerdictKind::Wrong;
    wrong.Reason = NotCheckedReason::None;
    wrong.Wanted = OrbitalPosition { 192 };
    wrong.Received = OrbitalPosition { 235 };
    // Positions are in tenths of a degree (192 is shown as 19.2°E). The turn is computed from the
    // received position towards the wanted one.
    wrong.TurnEast = ArcEastward(*wrong.Received, *wrong.Wanted);
    wrong.Place = GeoPlace { 52.52, 13.405 }; // Berlin: the move told for the hands
    // The verdict goes to both the tracker and the window manager, so the tracker's state and the
    // alignment window's line agree.
    tracker.SetSatelliteVerdict(wrong);
    windows.ShowSatelliteVerdict(wrong);
    QApplication::processEvents();
    // The view is refreshed at the same moment as the first grab, so this image differs from it
    // only by the satellite verdict.
    alignment->Refresh(start + 449 * 333ms + 200ms);
    ok = alignment->grab().save(out.filePath(QStringLiteral("alignment-wrong-satellite.png"))) && ok;

    // The pointing window for Berlin and the satellite of the receiver's
    // channel, on a fixed day so that the sun's time stays the same.
    Options pointing = main.CurrentOptions();
    pointing.Latitude = 52.52;
    pointing.Longitude = 13.405;
    pointing.Declination = 4.5;
    main.SetOptions(pointing);
    windows.SetReceiverSatellite(OrbitalPosition { 192 });
    windows.OpenPointingWindow();
    PointingWindow* pointingWindow = windows.Pointing();
    pointingWindow->SetDay(QDate(2026, 6, 21), QTimeZone("Europe/Berlin"));
    // The width is fixed and the height is taken from the size hint, so the window shows its whole
    // content at that width.
    pointingWindow->resize(560, pointingWindow->sizeHint().height());
    QApplication::processEvents();
    ok = pointingWindow->grab().save(out.filePath(QStringLiteral("pointing-window.png"))) && ok;

    // The installation check's report from Berlin: three quarters pass, the
    // high band's vertical transponder is marginal and vertical is weaker in
    // both bands, so the diagnosis names the skew for the place.
    InstallationReport report;
    report.When = QDateTime(QDate(2026, 6, 21), QTime(10, 15), QTimeZone("Europe/Berlin"));
    report.ReceiverName = QStringLiteral("Roof");
    report.Satellite = OrbitalPosition { 192 };
    report.Latitude = 52.52;
    report.Longitude = 13.405;
    report.SkewDegrees = 4.4;
    report.SoftwareVersion = QStringLiteral("Vantora ") + QLatin1String(AppVersion);
    const TransmissionMode s2 { DeliverySystem::DvbS2, Modulation::Psk8, CodeRate::R2_3 };
    const TransmissionMode s { DeliverySystem::DvbS, Modulation::Qpsk, CodeRate::R3_4 };
    const auto quarter = [](Quarter where, const char* channel, int kHz, Polarisation pol, double db,
                             TransmissionMode mode) {
        QuarterResult result;
        result.Measured.Where = where;
        result.Measured.Locked = true;
        result.Measured.Db = db;
        // The threshold comes from QefEsNoDb for each mode, so the margins and outcomes in the
        // image follow from the dB values given here.
        result.Measured.ThresholdDb = QefEsNoDb(mode);
        result.Transponder = CheckedTransponder { QLatin1String(channel),
            QStringLiteral("1:0:19:1:1:1:C00000:0:0:0:"), kHz, pol, 22000000, mode };
        return result;
    };
    report.Quarters = { quarter(Quarter::LowHorizontal, "Das Erste HD", 11494000, Polarisation::Horizontal,
                            13.9, s2),
        quarter(Quarter::LowVertical, "ZDF", 11953000 - 1000000, Polarisation::Vertical, 10.6, s),
        quarter(Quarter::HighHorizontal, "arte HD", 11856000, Polarisation::Horizontal, 12.0, s2),
        quarter(Quarter::HighVertical, "3sat HD", 11347000 + 1000000, Polarisation::Vertical, 8.6, s2) };
    // Diagnose sees only the measurements, which are copied out of each quarter result; the
    // transponder details play no part in the findings.
    std::vector<QuarterMeasurement> measured;
    for (const QuarterResult& result : report.Quarters)
        measured.push_back(result.Measured);
    report.Findings = Diagnose(measured);
    windows.ShowInstallationReport(report);
    InstallationReportWindow* reportWindow = windows.InstallationReportWin();
    reportWindow->adjustSize();
    QApplication::processEvents();
    ok = reportWindow->grab().save(out.filePath(QStringLiteral("installation-report.png"))) && ok;
    // Returns 0 only if every image was written and 1 otherwise; the missing-argument case
    // returned 2 above.
    return ok ? 0 : 1;
}
