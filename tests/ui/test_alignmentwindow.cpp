/*
 * Qt Test suite for the alignment window, run against a real main window, device list, window
 * manager and alignment tracker that are rebuilt before every test and destroyed after it.
 * Readings reach the tracker as receiver status answers passed through ParseSignalAnswer with
 * synthetic times one second apart. The view is then refreshed with an explicit time, so texts
 * such as "0:02 ago" do not depend on the wall clock. The tests cover the value and verdict
 * labels, keys and buttons, full screen, audio keys, CSV export through a fake view, the graph's
 * axis, and the satellite line and its language.
 */
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "tests/common/fakeview.h"
#include "ui/alignmentwindow.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/snrgraph.h"
#include "ui/windowmanager.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantora;
using Clock = AlignmentTracker::Clock;
using namespace std::chrono_literals;

// Needed so SatelliteVerdict can be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(SatelliteVerdict)

namespace {

// Only a Wrong verdict gets a received position and a turn. The turn of −4.3 is what the "wrong"
// row expects as "turn west … 4.3° further west".
SatelliteVerdict SatelliteOf(SatelliteVerdictKind kind, NotCheckedReason reason)
{
    SatelliteVerdict verdict;
    verdict.Kind = kind;
    verdict.Reason = reason;
    verdict.Wanted = OrbitalPosition { 192 };
    if (kind == SatelliteVerdictKind::Wrong) {
        verdict.Received = OrbitalPosition { 235 };
        verdict.TurnEast = -4.3;
    }
    return verdict;
}

// Members are built in declaration order: the tracker and main window exist before the device list
// that takes main as parent and before the manager that takes references to all three. Destruction
// runs in reverse, so the manager goes first.
struct Windows
{
    AlignmentTracker tracker;
    testing::FakeView exportView;
    MainWindow main;
    DeviceListWindow devices { &main };
    WindowManager manager { main, devices, &tracker };
};

// The error and AGC fields are fixed at 0 and 80 %, which is why the exported row is expected to
// contain ",0,80,".
SignalReading Reading(const QString& db, const QString& percent, Clock::time_point time)
{
    SignalReading reading = ParseSignalAnswer(
        QStringLiteral("<e2frontendstatus><e2snrdb>%1 dB</e2snrdb><e2snr>%2 %</e2snr><e2ber>0</e2ber>"
                       "<e2acg>80 %</e2acg></e2frontendstatus>")
            .arg(db, percent));
    reading.Time = time;
    return reading;
}

// Feeds "dB/%" steps ("-" the empty form, "S" a stop) a second apart from
// `start`; the time of the last.
Clock::time_point Feed(AlignmentTracker& tracker, const QString& steps, Clock::time_point start)
{
    Clock::time_point time = start;
    // SkipEmptyParts makes an empty step string feed nothing, so Feed returns `start` unchanged.
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        // The time advances before every step, stops included. "12.00/70 S" therefore puts the
        // reading at start + 1 s and returns start + 2 s, which the "stopped keeps the best" row
        // sees as "0:01 ago".
        time += 1s;
        if (step == u'S') {
            tracker.StopMeasuring();
            continue;
        }
        if (step == u'-') {
            // Every field of this answer is blank, which the tracker reports as no service rather
            // than no lock.
            SignalReading empty = ParseSignalAnswer(QStringLiteral(
                "<e2frontendstatus><e2snrdb> dB</e2snrdb><e2snr></e2snr><e2ber></e2ber><e2acg></e2acg>"
                "</e2frontendstatus>"));
            empty.Time = time;
            tracker.Update(empty, 0);
            continue;
        }
        const QStringList parts = step.split(u'/');
        tracker.Update(Reading(parts.at(0), parts.at(1), time), 0);
    }
    return time;
}

void Activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    // Activation goes through the window system, so QTRY_COMPARE polls until this window is active
    // before the test sends keys to it.
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

// The height of the digits as drawn, not of the font's line.
int DigitHeight(const QLabel* label)
{
    // tightBoundingRect measures the ink of the digit, which is smaller than the font's line
    // height, so the quarter-height check applies to what the user sees.
    return QFontMetrics(label->font()).tightBoundingRect(QStringLiteral("0")).height();
}

} // namespace

class TestAlignmentWindow final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Destroying the windows after each test, and building new ones in init, keeps full screen,
    // markers and languages from leaking into the next test.
    void cleanup() { m_w.reset(); }

    void showsTheTracker_data();
    void showsTheTracker();
    void ageShowsAfterASecond();
    void digitsFillAQuarterOfTheHeight_data();
    void digitsFillAQuarterOfTheHeight();
    void keysAndButtons_data();
    void keysAndButtons();
    void escapeLeavesFullScreenThenCloses();
    void audioKeysDoWhatTheMainWindowDoes();
    void exportWritesTheLog();
    void graphAxisHoldsValuesAndBest();
    void satelliteLineShowsTheVerdict_data();
    void satelliteLineShowsTheVerdict();
    void satelliteLineFollowsTheLanguage();

private:
    AlignmentWindow* OpenView();
    std::unique_ptr<Windows> m_w;
};

void TestAlignmentWindow::init()
{
    LoadTexts(QStringLiteral("English"));
    // Shared() is process-wide state, so the mute flag is reset to keep a mute toggled by the F10
    // test from carrying over.
    Shared().SpeechMuted.store(0);
    m_w = std::make_unique<Windows>();
}

AlignmentWindow* TestAlignmentWindow::OpenView()
{
    m_w->manager.OpenAlignmentWindow();
    AlignmentWindow* view = m_w->manager.Alignment();
    Activate(view);
    return view;
}

void TestAlignmentWindow::showsTheTracker_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("best");
    QTest::addColumn<QString>("verdict");

    // With no steps, Feed returns `start` and the tracker has no reading, so the current value is
    // a dash and no unit or distance is shown.
    QTest::newRow("nothing yet") << ""
                                 << "\u2013"
                                 << ""
                                 << ""
                                 << "Best: none yet"
                                 << "Not measuring \u2013 press Connect";
    QTest::newRow("at the best") << "12.34/70"
                                 << "12.3"
                                 << "dB"
                                 << "0.0"
                                 << "Best: 12.3 dB (0:00 ago)"
                                 << "Locked";
    // 12.50 arrives at +1 s, 12.10 at +2 s and 12.08 at +3 s. The best stays 12.5 and is 2 s old
    // at the refresh, and the distance is 12.08 − 12.50 = −0.42, shown as −0.4.
    QTest::newRow("below the best") << "12.50/70 12.10/68 12.08/68"
                                    << "12.1"
                                    << "dB"
                                    << "\u22120.4"
                                    << "Best: 12.5 dB (0:02 ago)"
                                    << "Locked";
    // A rise of 0.09 dB does not replace the best: it stays 12.0 while the current value shows
    // 12.1 and the distance +0.1.
    QTest::newRow("within a step above") << "12.00/70 12.09/70"
                                         << "12.1"
                                         << "dB"
                                         << "+0.1"
                                         << "Best: 12.0 dB (0:01 ago)"
                                         << "Locked";
    QTest::newRow("no lock") << "12.00/70 0.00/0"
                             << "0.0"
                             << "dB"
                             << ""
                             << "Best: 12.0 dB (0:01 ago)"
                             << "No lock";
    QTest::newRow("no service") << "12.00/70 -"
                                << "\u2013"
                                << ""
                                << ""
                                << "Best: 12.0 dB (0:01 ago)"
                                << "No service (standby, playback or nothing tuned)";
    // When the dB and percent fields carry the same number, the view falls back to percent: 73 −
    // 76 gives −3 and the unit is "%".
    QTest::newRow("no dB from the receiver") << "76/76 73/73"
                                             << "73"
                                             << "%"
                                             << "\u22123"
                                             << "Best: 76 % (0:01 ago)"
                                             << "Locked \u2013 the receiver gives no dB value, showing %";
    QTest::newRow("stopped keeps the best") << "12.00/70 S"
                                            << "\u2013"
                                            << ""
                                            << ""
                                            << "Best: 12.0 dB (0:01 ago)"
                                            << "Not measuring \u2013 press Connect";
}

void TestAlignmentWindow::showsTheTracker()
{
    QFETCH(QString, steps);
    QFETCH(QString, current);
    QFETCH(QString, unit);
    QFETCH(QString, distance);
    QFETCH(QString, best);
    QFETCH(QString, verdict);
    AlignmentWindow* view = OpenView();
    const Clock::time_point start = Clock::now();
    const Clock::time_point last = Feed(m_w->tracker, steps, start);
    // Refreshing at the time of the last step makes ages come from the synthetic clock, so the
    // expected "ago" texts are exact.
    view->Refresh(last);
    QCOMPARE(view->CurrentValue()->text(), current);
    QCOMPARE(view->CurrentUnit()->text(), unit);
    QCOMPARE(view->Distance()->text(), distance);
    QCOMPARE(view->BestValue()->text(), best);
    QCOMPARE(view->VerdictText()->text(), verdict);
}

void TestAlignmentWindow::ageShowsAfterASecond()
{
    AlignmentWindow* view = OpenView();
    const Clock::time_point last = Feed(m_w->tracker, "12.00/70", Clock::now());
    // At 0.9 s no age is shown; at 3.4 s the age reads "3 s", whole seconds rounded down. After a
    // stop, no age is shown at all.
    view->Refresh(last + 900ms);
    QCOMPARE(view->AgeText()->text(), QString());
    view->Refresh(last + 3400ms);
    QCOMPARE(view->AgeText()->text(), QStringLiteral("Last value 3 s old"));
    m_w->tracker.StopMeasuring();
    view->Refresh(last + 5s);
    QCOMPARE(view->AgeText()->text(), QString());
}

void TestAlignmentWindow::digitsFillAQuarterOfTheHeight_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << QSize(800, 520);
    QTest::newRow("opened") << QSize(1000, 680);
    QTest::newRow("large screen") << QSize(1920, 1080);
}

void TestAlignmentWindow::digitsFillAQuarterOfTheHeight()
{
    QFETCH(QSize, size);
    AlignmentWindow* view = OpenView();
    Feed(m_w->tracker, "12.34/70", Clock::now());
    view->resize(size);
    // The resize is applied by the window system, so QTRY_COMPARE waits until the size has arrived
    // before the fonts are measured.
    QTRY_COMPARE(view->size(), size);
    // For example, the smallest size of 800 × 520 needs digits at least 130 px tall. The failure
    // message prints the measured height.
    QVERIFY2(DigitHeight(view->CurrentValue()) * 4 >= size.height(),
        qPrintable(QString::number(DigitHeight(view->CurrentValue()))));
    // A two-digit value and a fall of more than ten fit their labels: nothing
    // is cut off.
    const QLabel* value = view->CurrentValue();
    // "88.8" and "−88.8" serve as the widest value and distance that must fit without being cut.
    QVERIFY(QFontMetrics(value->font()).horizontalAdvance(QStringLiteral("88.8")) <= value->width());
    const QLabel* distance = view->Distance();
    QVERIFY(
        QFontMetrics(distance->font()).horizontalAdvance(QStringLiteral("\u221288.8")) <= distance->width());
}

void TestAlignmentWindow::keysAndButtons_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("keys") << true;
    QTest::newRow("buttons") << false;
}

// R resets the best to the current reading, M marks it, F toggles full screen
// and so does F11 - by key or by the same action's button.
void TestAlignmentWindow::keysAndButtons()
{
    QFETCH(bool, byKey);
    AlignmentWindow* view = OpenView();
    // In button mode the button is found by its English caption, which init loads; if no button
    // has that caption, the test fails with the caption as its message.
    auto press = [&](Qt::Key key, const QString& caption) {
        if (byKey) {
            QTest::keyClick(view, key);
            return;
        }
        for (QPushButton* button : view->findChildren<QPushButton*>())
            if (button->text() == caption)
                return button->click();
        QFAIL(qPrintable(caption));
    };
    // The best is 12.50 and the current value 12.10, so the distance starts at −0.4 before R is
    // pressed.
    Feed(m_w->tracker, "12.50/70 12.10/68", Clock::now());
    view->Refresh(Clock::now());
    QCOMPARE(view->Distance()->text(), QStringLiteral("\u22120.4"));

    press(Qt::Key_R, QStringLiteral("Reset best (R)"));
    // After R the best is the current reading, 12.10 dB, which is stored as 1210 hundredths, and
    // the distance drops to 0.0.
    QCOMPARE(m_w->tracker.BestSnr()->Snr.Hundredths, 1210);
    QCOMPARE(view->Distance()->text(), QStringLiteral("0.0"));

    press(Qt::Key_M, QStringLiteral("Set marker (M)"));
    QCOMPARE(m_w->tracker.Markers().size(), std::size_t(1));
    // The marker is also written into the log, on the latest entry, and is numbered 1.
    QCOMPARE(m_w->tracker.Log().Entries().back().Marker, 1);

    press(Qt::Key_F, QStringLiteral("Full screen (F)"));
    QTRY_VERIFY(view->isFullScreen());
    press(Qt::Key_F, QStringLiteral("Full screen (F)"));
    QTRY_VERIFY(!view->isFullScreen());
    // F11 is only tried by key, because it shares the full-screen action's button with F.
    if (byKey) {
        QTest::keyClick(view, Qt::Key_F11);
        QTRY_VERIFY(view->isFullScreen());
        QTest::keyClick(view, Qt::Key_F11);
        QTRY_VERIFY(!view->isFullScreen());
    }

    // S asks for the satellite check and does nothing else.
    QSignalSpy check(&m_w->manager, &WindowManager::checkSatelliteRequested);
    press(Qt::Key_S, QStringLiteral("Check satellite (S)"));
    // Exactly one request is emitted, and the unchanged marker count and window mode show that S
    // triggered no other action.
    QCOMPARE(check.count(), 1);
    QCOMPARE(m_w->tracker.Markers().size(), std::size_t(1));
    QVERIFY(!view->isFullScreen());
}

void TestAlignmentWindow::escapeLeavesFullScreenThenCloses()
{
    AlignmentWindow* view = OpenView();
    view->ToggleFullScreen();
    QTRY_VERIFY(view->isFullScreen());
    // The first Escape only leaves full screen and keeps the window visible; the second one hides
    // it.
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!view->isFullScreen());
    QVERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    // The view is still a child of the main window after it is hidden.
    QVERIFY(m_w->main.findChildren<AlignmentWindow*>().contains(view)); // hidden, not gone
}

void TestAlignmentWindow::audioKeysDoWhatTheMainWindowDoes()
{
    AlignmentWindow* view = OpenView();
    // F10 emits only the mute request, F9 only the speech request, and F7 toggles the main
    // window's tone action, which emits audioOptionsChanged. Each key is checked against the other
    // spies to show it triggers nothing else.
    QSignalSpy speak(&m_w->main, &MainWindow::speechRequested);
    QSignalSpy mute(&m_w->main, &MainWindow::speechMuteRequested);
    QTest::keyClick(view, Qt::Key_F10);
    QCOMPARE(mute.count(), 1);
    QCOMPARE(speak.count(), 0);
    QTest::keyClick(view, Qt::Key_F9);
    QCOMPARE(speak.count(), 1);
    QCOMPARE(mute.count(), 1);
    QSignalSpy tone(&m_w->main, &MainWindow::audioOptionsChanged);
    const bool toneWasOn = m_w->main.ToneAction()->isChecked();
    QTest::keyClick(view, Qt::Key_F7);
    QCOMPARE(tone.count(), 1);
    QCOMPARE(m_w->main.ToneAction()->isChecked(), !toneWasOn);
    QCOMPARE(speak.count(), 1);
    QVERIFY(view->isVisible());
}

void TestAlignmentWindow::exportWritesTheLog()
{
    // The view is built directly with the fake view, so the file requester returns the path queued
    // with ChooseFileNext and no dialog opens.
    AlignmentWindow view(m_w->tracker, m_w->exportView);
    Feed(m_w->tracker, "12.50/70 12.10/68 -", Clock::now());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dish.csv"));
    m_w->exportView.ChooseFileNext(path);
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Export \u2026"))
            button->click();
    QCOMPARE(m_w->exportView.FileRequests().size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // split('\n') leaves an empty last element after the final line end, so five parts are the
    // header, three readings and that empty element.
    QCOMPARE(lines.size(), 5); // header, three readings, nothing after the last line end
    QVERIFY(lines[1].contains(",70,12.50,0,80,locked,"));
    // The blank answer is exported with 0 %, an empty dB field, zero error and AGC values, and the
    // state "no service".
    QVERIFY(lines[3].contains(",0,,0,0,no service,"));
}

void TestAlignmentWindow::graphAxisHoldsValuesAndBest()
{
    AlignmentWindow* view = OpenView();
    const Clock::time_point last = Feed(m_w->tracker, "14.20/75 9.00/50 10.00/55", Clock::now());
    view->Refresh(last);
    // With readings at 14.2, 9.0 and 10.0 dB, the axis must span at least 9.0 to 14.2.
    QVERIFY(view->Graph()->AxisLow() <= 9.0);
    QVERIFY(view->Graph()->AxisHigh() >= 14.2);
    // Two minutes later the readings have left the graph; the best still shows.
    view->Refresh(last + 3min);
    QVERIFY(view->Graph()->AxisHigh() >= 14.2);
    // Once the readings have left the graph, the low end may rise above 9.0, but the kept best
    // still holds the high end at 14.2 or more.
    QVERIFY(view->Graph()->AxisLow() > 9.0);
}

void TestAlignmentWindow::satelliteLineShowsTheVerdict_data()
{
    QTest::addColumn<SatelliteVerdict>("verdict");
    QTest::addColumn<QString>("line");
    // An invalid colour in the band column stands for a line without a filled background.
    QTest::addColumn<QColor>("band"); // invalid: no band

    using Kind = SatelliteVerdictKind;
    QTest::newRow("right") << SatelliteOf(Kind::Right, NotCheckedReason::None)
                           << QStringLiteral("Right satellite: 19.2°E") << QColor(20, 120, 50);
    QTest::newRow("wrong")
        << SatelliteOf(Kind::Wrong, NotCheckedReason::None)
        << QStringLiteral(
               "Wrong satellite: this is 23.5°E – turn west, 19.2°E lies 4.3° further west: seen from "
               "behind: right north of the equator, left south of it")
        << QColor(180, 30, 30);
    QTest::newRow("not checked") << SatelliteOf(Kind::NotChecked, NotCheckedReason::StreamRefused)
                                 << QStringLiteral("Satellite not checked: the receiver refused the stream")
                                 << QColor(110, 110, 110);
    // A NotYet verdict clears the line: empty text and no band colour.
    QTest::newRow("cleared") << SatelliteOf(Kind::NotChecked, NotCheckedReason::NotYet) << QString()
                             << QColor();
}

// The line under the lock verdict: words and colour, and nothing once the
// verdict is taken back; the lock verdict above stays as it was.
void TestAlignmentWindow::satelliteLineShowsTheVerdict()
{
    QFETCH(SatelliteVerdict, verdict);
    QFETCH(QString, line);
    QFETCH(QColor, band);
    AlignmentWindow* view = OpenView();
    Feed(m_w->tracker, "12.50/70", Clock::now());
    view->Refresh(Clock::now());
    // A Right verdict is shown first, so every row replaces a line that is already there; the
    // "cleared" row thus checks that the line is removed.
    m_w->manager.ShowSatelliteVerdict(SatelliteOf(SatelliteVerdictKind::Right, NotCheckedReason::None));

    m_w->manager.ShowSatelliteVerdict(verdict);
    QLabel* satellite = view->SatelliteText();
    QCOMPARE(satellite->text(), line);
    // The background is filled exactly when a band colour is expected, and in that case the
    // palette's window colour must be that band.
    QCOMPARE(satellite->autoFillBackground(), band.isValid());
    if (band.isValid())
        QCOMPARE(satellite->palette().color(QPalette::Window), band);
    QCOMPARE(view->VerdictText()->text(), QStringLiteral("Locked"));
    // The empty line keeps its place, so the digits below do not move.
    QVERIFY(satellite->isVisible());
    QVERIFY(satellite->height() >= QFontMetrics(satellite->font()).height());
    // The whole line is readable in the window's width.
    QTRY_VERIFY(satellite->heightForWidth(satellite->width()) <= satellite->height());
}

// A language switch redraws the line; a view opened after the verdict came
// shows it too.
void TestAlignmentWindow::satelliteLineFollowsTheLanguage()
{
    const SatelliteVerdict wrong = SatelliteOf(SatelliteVerdictKind::Wrong, NotCheckedReason::None);
    // The verdict is given before the view exists, so the view opened next must take it from its
    // state rather than from a later update.
    m_w->tracker.SetSatelliteVerdict(wrong);
    m_w->manager.ShowSatelliteVerdict(wrong);
    AlignmentWindow* view = OpenView();
    QVERIFY(view->SatelliteText()->text().startsWith(QStringLiteral("Wrong satellite: this is 23.5°E")));
    // Switching the language must rewrite both the satellite line and the check button of the open
    // view.
    m_w->manager.ApplyLanguage(QStringLiteral("Deutsch"));
    QVERIFY2(view->SatelliteText()->text().startsWith(QStringLiteral("Falscher Satellit: das ist 23.5°E")),
        qPrintable(view->SatelliteText()->text()));
    QCOMPARE(view->CheckSatelliteButton()->text(), QStringLiteral("Satellit prüfen (S)"));
}

// QTEST_MAIN supplies a main() with a QApplication. The included moc file is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAlignmentWindow)
#include "test_alignmentwindow.moc"
