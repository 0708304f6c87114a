/*
 * Qt tests that drive the pointing window as a user would: they open it through the main window's
 * menu entry, type into its fields key by key and read back its result labels. Most tests build a
 * Windows bundle of tracker, main window, device list and window manager. The manager hands out
 * the window, and OpenPointing then fixes the day and time zone so that sun times come out the
 * same on every run. The checks cover recomputing after each edit, refusal messages and what is
 * kept in the options, receiver satellites offered to an empty field, settings written and read
 * back, the city picker, a language switch and the move text for a wrong satellite. One test
 * instead starts a whole Application from a temporary settings file.
 */
#include "app/application.h"
#include "app/satellitecheck.h"
#include "app/settingsfile.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/sunposition.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/pointingwindow.h"
#include "ui/skewpicture.h"
#include "ui/windowmanager.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantora;

namespace {

// Members are built in declaration order, so main and devices exist before manager receives
// references to them; reordering the fields would hand the manager unbuilt objects.
struct Windows
{
    AlignmentTracker tracker;
    MainWindow main;
    DeviceListWindow devices { &main };
    WindowManager manager { main, devices, &tracker };
};

// A fixed December day and zone for SetDay, so the sun-time checks do not depend on when or where
// the test runs.
const QDate Day(2026, 12, 13);
const QTimeZone Berlin("Europe/Berlin");

// Opens the pointing window the way the user does, through the menu entry.
PointingWindow* OpenPointing(Windows& w)
{
    // The action is looked up by its object name; if the menu lacks it, nullptr comes back and the
    // caller's QVERIFY fails instead of crashing.
    QAction* entry = w.main.menuBar()->findChild<QAction*>(MenuItemName(MainWindow::PointingEntry));
    if (!entry)
        return nullptr;
    entry->trigger();
    // The window exists only after the trigger, so it is fetched from the manager afterwards and
    // dated only if present.
    PointingWindow* window = w.manager.Pointing();
    if (window)
        window->SetDay(Day, Berlin);
    return window;
}

// Clears the field with real key events, so the field reacts to each keystroke as it would for a
// user; an empty text leaves the field empty.
void Type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Reads the label shown for one result key; assumes the window has a label for every key asked.
QString Value(PointingWindow* window, TextKey key)
{
    return window->ResultValue(key)->text();
}

} // namespace

class TestPointingWindow final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so Text() lookups and the English literals below always match.
    void init() { LoadTexts(QStringLiteral("English")); }
    void valuesFollowTheFields();
    void satelliteBelowTheHorizonIsSaidInWords();
    void refusedFieldsSayWhy_data();
    void refusedFieldsSayWhy();
    void receiverSatelliteFillsOnlyAnUntypedField();
    void anotherReceiverWithdrawsTheSatellite();
    void fieldsAreStoredAndReadBack();
    void cityPickerFillsThePlace();
    void languageSwitchRelabels();
    void wrongSatelliteIsAMoveForTheHands();
};

void TestPointingWindow::valuesFollowTheFields()
{
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    // Spy set after opening, so it counts only changes caused by the typing below.
    QSignalSpy changed(&w.manager, &WindowManager::pointingChanged);
    // With no fields filled, the words label stands in for the results.
    QVERIFY(window->ResultWords()->isVisibleTo(window));
    QCOMPARE(window->ResultWords()->text(), Text(TextPointingIncomplete));

    Type(window->LatitudeField(), QStringLiteral("52.52"));
    Type(window->LongitudeField(), QStringLiteral("13°24.3' E"));
    Type(window->SatelliteField(), QStringLiteral("19.2E"));
    // Once latitude, longitude and satellite are all readable, the words label gives way to the
    // figures.
    QVERIFY(!window->ResultWords()->isVisibleTo(window));
    QCOMPARE(Value(window, TextPointingAzimuth), QStringLiteral("172.7°"));
    QCOMPARE(Value(window, TextPointingElevation), QStringLiteral("29.7°"));
    QCOMPARE(Value(window, TextPointingSkew),
        QStringLiteral("4.4° – turn anticlockwise, seen from behind the dish"));
    // The picture receives the number itself; the bounds bracket the 4.4° shown in the label.
    QCOMPARE(window->Skew()->Skew().has_value(), true);
    QVERIFY(*window->Skew()->Skew() > 4.3 && *window->Skew()->Skew() < 4.5);
    // Without a declination no compass bearing can be given, only the hint text.
    QCOMPARE(Value(window, TextPointingCompass), Text(TextPointingCompassNeedsDeclination));
    QCOMPARE(Value(window, TextPointingPlate), QStringLiteral("3.7° – leaning back"));
    // 13°24.3' E is 13 + 24.3/60 = 13.405, so the expected time comes from the same sun function
    // at the same place and azimuth.
    const auto sun = SunTimeAtAzimuth(GeoPlace { 52.52, 13.405 }, 172.7, Day, Berlin);
    QVERIFY(sun);
    // Twelve characters are "today at " plus "HH:", so only the hour is compared.
    QCOMPARE(Value(window, TextPointingSunTime).left(12), QStringLiteral("today at ") + sun->toString("HH:"));

    // Every change recomputes at once.
    Type(window->DeclinationField(), QStringLiteral("4,5"));
    // "4,5" is read with a comma as the decimal mark: 172.7° − 4.5° = 168.2° on the compass.
    QCOMPARE(Value(window, TextPointingCompass), QStringLiteral("168.2°"));
    Type(window->OffsetField(), QStringLiteral("35"));
    // The dish offset changes the plate angle from 3.7° leaning back to −5.3° leaning forward.
    QCOMPARE(Value(window, TextPointingPlate), QStringLiteral("−5.3° – leaning forward"));
    Type(window->SatelliteField(), QStringLiteral("9E"));
    QCOMPARE(
        Value(window, TextPointingSkew), QStringLiteral("3.4° – turn clockwise, seen from behind the dish"));
    // A satellite north of the sun's whole path in winter: no shadow today.
    Type(window->LatitudeField(), QStringLiteral("33.869 S"));
    Type(window->LongitudeField(), QStringLiteral("151.209"));
    Type(window->SatelliteField(), QStringLiteral("156E"));
    QCOMPARE(Value(window, TextPointingAzimuth), QStringLiteral("8.6°"));
    QCOMPARE(
        Value(window, TextPointingSkew), QStringLiteral("7.1° – turn clockwise, seen from behind the dish"));
    Type(window->LatitudeField(), QStringLiteral("52.52"));
    Type(window->LongitudeField(), QStringLiteral("13.405"));
    Type(window->SatelliteField(), QStringLiteral("75E"));
    // At 75E seen from Berlin on this day the sun passes no time at that azimuth, so words replace
    // the time.
    QCOMPARE(Value(window, TextPointingSunTime), Text(TextPointingSunNotToday));
    // Only checks that pointingChanged fired at least once during all the edits.
    QVERIFY(changed.count() > 0);
}

void TestPointingWindow::satelliteBelowTheHorizonIsSaidInWords()
{
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    Type(window->LatitudeField(), QStringLiteral("52.52"));
    Type(window->LongitudeField(), QStringLiteral("13.405"));
    // 101W lies below Berlin's horizon: words replace the figures and the skew picture gets no
    // value.
    Type(window->SatelliteField(), QStringLiteral("101W"));
    QVERIFY(window->ResultWords()->isVisibleTo(window));
    QCOMPARE(window->ResultWords()->text(), Text(TextPointingBelowHorizon));
    QCOMPARE(Value(window, TextPointingAzimuth), QString());
    QVERIFY(!window->Skew()->Skew());
    // A visible satellite brings the figures back and hides the words again.
    Type(window->SatelliteField(), QStringLiteral("19.2E"));
    QVERIFY(!window->ResultWords()->isVisibleTo(window));
    QCOMPARE(Value(window, TextPointingAzimuth), QStringLiteral("172.7°"));
}

// Each row holds one bad field; the others stay readable, and an empty declination raises no
// problem.
void TestPointingWindow::refusedFieldsSayWhy_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<QString>("declination");
    QTest::addColumn<QString>("problem");
    QTest::newRow("latitude out of range")
        << "95"
        << "19.2E"
        << ""
        << "Latitude: out of range (latitude up to 90°, longitude up to 180°).";
    QTest::newRow("latitude with E")
        << "52 E"
        << "19.2E"
        << ""
        << "Latitude: wrong letter – latitude takes N or S, longitude E or W, and no "
           "minus sign with them.";
    QTest::newRow("latitude a word")
        << "Berlin"
        << "19.2E"
        << ""
        << "Latitude: cannot be read. Examples: 52.52, -0.13, 52°31' N, 13 24 E.";
    QTest::newRow("satellite unreadable") << "52.52"
                                          << "Astra"
                                          << ""
                                          << "Satellite: cannot be read. Examples: 19.2E, 30W, -30.";
    QTest::newRow("declination unreadable") << "52.52"
                                            << "19.2E"
                                            << "east"
                                            << "Declination: not a number.";
}

void TestPointingWindow::refusedFieldsSayWhy()
{
    QFETCH(QString, latitude);
    QFETCH(QString, satellite);
    QFETCH(QString, declination);
    QFETCH(QString, problem);
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    Type(window->LatitudeField(), latitude);
    // Longitude is always readable here, so its stored value shows that good fields are kept
    // beside a refused one.
    Type(window->LongitudeField(), QStringLiteral("13.405"));
    Type(window->SatelliteField(), satellite);
    Type(window->DeclinationField(), declination);
    QCOMPARE(window->ProblemText()->text(), problem);
    QVERIFY(window->ProblemText()->isVisibleTo(window));
    // What cannot be read is not stored.
    const Options stored = w.main.CurrentOptions();
    QCOMPARE(stored.Longitude, std::optional<double>(13.405));
    // Only the field named at the start of the problem is checked for being left out of the
    // options.
    if (problem.startsWith(QLatin1String("Latitude")))
        QVERIFY(!stored.Latitude);
    if (problem.startsWith(QLatin1String("Declination")))
        QVERIFY(!stored.Declination);
}

void TestPointingWindow::receiverSatelliteFillsOnlyAnUntypedField()
{
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    Type(window->LatitudeField(), QStringLiteral("51.507"));
    Type(window->LongitudeField(), QStringLiteral("-0.128"));
    // Positions are in tenths of a degree east: 282 is shown as 28.2°E.
    w.manager.SetReceiverSatellite(OrbitalPosition { 282 });
    QCOMPARE(window->SatelliteField()->text(), QStringLiteral("28.2°E"));
    QCOMPARE(Value(window, TextPointingAzimuth), QStringLiteral("145.4°"));
    // Offered, not typed: the settings keep no satellite, the phone view
    // takes the receiver's.
    QCOMPARE(w.main.CurrentOptions().Satellite, QString());
    QCOMPARE(w.manager.CurrentPointingInput().Satellite, std::optional(OrbitalPosition { 282 }));

    Type(window->SatelliteField(), QStringLiteral("19.2E"));
    w.manager.SetReceiverSatellite(OrbitalPosition { 130 });
    // A typed satellite is not overwritten by a new offer (130), and the typed 19.2E is what is
    // stored and used.
    QCOMPARE(window->SatelliteField()->text(), QStringLiteral("19.2E"));
    QCOMPARE(w.main.CurrentOptions().Satellite, QStringLiteral("19.2E"));
    QCOMPARE(w.manager.CurrentPointingInput().Satellite, std::optional(OrbitalPosition { 192 }));

    // Emptied by the user: the receiver's satellite counts again.
    Type(window->SatelliteField(), QString());
    QCOMPARE(w.main.CurrentOptions().Satellite, QString());
    QCOMPARE(w.manager.CurrentPointingInput().Satellite, std::optional(OrbitalPosition { 130 }));
    // With the field empty once more, a new offer fills it.
    w.manager.SetReceiverSatellite(OrbitalPosition { 282 });
    QCOMPARE(window->SatelliteField()->text(), QStringLiteral("28.2°E"));
}

// The program itself: the satellite offered is the chosen receiver's, never
// the one chosen before, until the new one's current service has been read.
void TestPointingWindow::anotherReceiverWithdrawsTheSatellite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two receivers at the same address; Receiver = 0 selects the first, Roof.
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Nothing is asked of either receiver here; port 9 would refuse anyway.
    file.write("\xEF\xBB\xBF\n[Main]\nLanguage = English\nReceiver = 0\n[Options]\nLatitude = "
               "51.507\nLongitude = -0.128\n"
               "[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = 9\nHTTPS = 0\n"
               "[1]\nName = Garden\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = 9\nHTTPS = 0\n");
    file.close();
    // Start must succeed before the menu and the checker can be used.
    Application app(path);
    QVERIFY(app.Start());
    QAction* entry = app.Main()->menuBar()->findChild<QAction*>(MenuItemName(MainWindow::PointingEntry));
    QVERIFY(entry);
    entry->trigger();
    PointingWindow* window = app.Windows()->Pointing();
    QVERIFY(window);

    // The checker's signal is emitted by hand with a fixed reference; no receiver is asked, and
    // the window shows 19.2°E from it.
    CurrentService roof;
    roof.Reference = QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:");
    emit app.SatelliteChecker()->currentServiceRead(roof);
    QCOMPARE(window->SatelliteField()->text(), QStringLiteral("19.2°E"));
    QCOMPARE(app.Windows()->CurrentPointingInput().Satellite, std::optional(OrbitalPosition { 192 }));

    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // test emits it itself.
    app.Main()->ReceiverSelector()->setCurrentIndex(1);
    emit app.Main()->ReceiverSelector()->activated(1);
    // Choosing the other receiver empties the field and the input until that receiver's service is
    // read.
    QCOMPARE(window->SatelliteField()->text(), QString());
    QVERIFY(!app.Windows()->CurrentPointingInput().Satellite);
    QCOMPARE(window->ResultWords()->text(), Text(TextPointingIncomplete));

    CurrentService garden;
    garden.Reference = QStringLiteral("1:0:19:EF10:421:1:11A0000:0:0:0:");
    // The second receiver's reference leads to 28.2°E in the field.
    emit app.SatelliteChecker()->currentServiceRead(garden);
    QCOMPARE(window->SatelliteField()->text(), QStringLiteral("28.2°E"));
}

void TestPointingWindow::fieldsAreStoredAndReadBack()
{
    QByteArray file;
    QString figures;
    {
        Windows w;
        PointingWindow* window = OpenPointing(w);
        QVERIFY(window);
        Type(window->LatitudeField(), QStringLiteral("52°31' N"));
        Type(window->LongitudeField(), QStringLiteral("13 24 18 E"));
        Type(window->SatelliteField(), QStringLiteral("19.2E"));
        Type(window->DeclinationField(), QStringLiteral("4.5E"));
        Type(window->OffsetField(), QStringLiteral("22.5"));
        AppSettings settings;
        settings.Language = QStringLiteral("English");
        settings.OptionGroup = w.main.CurrentOptions();
        file = FormatSettings(settings, {});
        figures = Value(window, TextPointingAzimuth) + Value(window, TextPointingCompass)
            + Value(window, TextPointingPlate);
    }
    // 52°31' N is 52 + 31/60 = 52.516667, 13 24 18 E is 13 + 24/60 + 18/3600 = 13.405, and 4.5E is
    // stored as 4.5.
    QVERIFY2(file.endsWith("Latitude = 52.516667\nLongitude = 13.405\nSatellite = 19.2E\nDeclination = 4.5\n"
                           "DishOffset = 22.5\n"),
        file.constData());

    Windows w;
    const SettingsContent read = ParseSettings(file);
    // Options are set before opening, so the window fills its fields from them.
    w.main.SetOptions(read.settings.OptionGroup);
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    QCOMPARE(window->LatitudeField()->text(), QStringLiteral("52.516667"));
    QCOMPARE(window->SatelliteField()->text(), QStringLiteral("19.2E"));
    QCOMPARE(window->OffsetField()->text(), QStringLiteral("22.5"));
    // The concatenated azimuth, compass and plate figures must match those computed before saving.
    QCOMPARE(Value(window, TextPointingAzimuth) + Value(window, TextPointingCompass)
            + Value(window, TextPointingPlate),
        figures);
    // Opening and closing changes nothing that is stored.
    window->close();
    QCOMPARE(w.main.CurrentOptions(), read.settings.OptionGroup);

    // A file without the keys opens an empty window.
    Windows empty;
    // Settings with only an unrelated option key.
    empty.main.SetOptions(ParseSettings("[Options]\nTone = 1\n").settings.OptionGroup);
    PointingWindow* blank = OpenPointing(empty);
    QVERIFY(blank);
    QCOMPARE(blank->LatitudeField()->text(), QString());
    QCOMPARE(blank->SatelliteField()->text(), QString());
    QCOMPARE(blank->ResultWords()->text(), Text(TextPointingIncomplete));
}

void TestPointingWindow::cityPickerFillsThePlace()
{
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    QComboBox* picker = window->CityPicker();
    const int sydney = picker->findText(QStringLiteral("Sydney"));
    // Index 0 is the "choose a city" prompt, so a real city has a positive index.
    QVERIFY(sydney > 0);
    picker->setCurrentIndex(sydney);
    emit picker->activated(sydney);
    QCOMPARE(window->LatitudeField()->text(), QStringLiteral("-33.87"));
    QCOMPARE(window->LongitudeField()->text(), QStringLiteral("151.21"));
    QCOMPARE(w.main.CurrentOptions().Latitude, std::optional<double>(-33.87));
    // The sun time on Sydney's clock, not on the computer's in Berlin.
    Type(window->SatelliteField(), QStringLiteral("156E"));
    QVERIFY2(Value(window, TextPointingSunTime).endsWith(QStringLiteral(" local time (Australia/Sydney)")),
        qPrintable(Value(window, TextPointingSunTime)));
    // Typing over it takes the city's name away again.
    Type(window->LongitudeField(), QStringLiteral("151.3"));
    // Typing over a coordinate returns the picker to its prompt entry.
    QCOMPARE(picker->currentIndex(), 0);
}

void TestPointingWindow::languageSwitchRelabels()
{
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    Type(window->LatitudeField(), QStringLiteral("52.52"));
    Type(window->LongitudeField(), QStringLiteral("13.405"));
    Type(window->SatelliteField(), QStringLiteral("19.2E"));
    // One call relabels the window title, the results, the picker prompt and the menu entry.
    w.manager.ApplyLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Satellit anpeilen – Vantora"));
    QCOMPARE(Value(window, TextPointingSkew),
        QStringLiteral("4.4° – gegen den Uhrzeigersinn drehen, von hinten gesehen"));
    QCOMPARE(window->CityPicker()->itemText(0), QStringLiteral("Stadt wählen …"));
    QAction* entry = w.main.menuBar()->findChild<QAction*>(MenuItemName(MainWindow::PointingEntry));
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("Satellit anpeilen …"));
}

// On a wrong satellite the window tells the move to the wanted one for the
// hands, at the place typed there now.
void TestPointingWindow::wrongSatelliteIsAMoveForTheHands()
{
    Windows w;
    PointingWindow* window = OpenPointing(w);
    QVERIFY(window);
    QVERIFY(!window->MoveText()->isVisibleTo(window));
    SatelliteVerdict wrong;
    wrong.Kind = SatelliteVerdictKind::Wrong;
    wrong.Reason = NotCheckedReason::None;
    // Received 23.5°E, wanted 19.2°E, and a turn of 4.3° to the west (a negative TurnEast).
    wrong.Received = OrbitalPosition { 235 };
    wrong.Wanted = OrbitalPosition { 192 };
    wrong.TurnEast = -4.3;
    w.manager.ShowSatelliteVerdict(wrong);
    // Before any place is typed, the text names the hand on both sides of the equator.
    QVERIFY(window->MoveText()->isVisibleTo(window));
    // No place yet: the hand on either side of the equator.
    QVERIFY2(
        window->MoveText()->text().endsWith(QStringLiteral("right north of the equator, left south of it")),
        qPrintable(window->MoveText()->text()));
    // From Sydney both lie below the horizon: the hand of its hemisphere.
    Type(window->LatitudeField(), QStringLiteral("-33.87"));
    Type(window->LongitudeField(), QStringLiteral("151.21"));
    QVERIFY2(window->MoveText()->text().endsWith(QStringLiteral(": to your left, seen from behind the dish")),
        qPrintable(window->MoveText()->text()));
    // From Berlin both satellites are visible, so the full move with turn and tilt is given.
    Type(window->LatitudeField(), QStringLiteral("52.52"));
    Type(window->LongitudeField(), QStringLiteral("13.405"));
    QCOMPARE(window->MoveText()->text(),
        QStringLiteral(
            "Wrong satellite: this is 23.5°E \u2013 towards 19.2°E, seen from behind the dish: turn "
            "right by about 5°, tilt up by about 0.5°"));
    // A right verdict hides the move text again.
    SatelliteVerdict right;
    right.Kind = SatelliteVerdictKind::Right;
    right.Reason = NotCheckedReason::None;
    w.manager.ShowSatelliteVerdict(right);
    QVERIFY(!window->MoveText()->isVisibleTo(window));
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPointingWindow)
#include "test_pointingwindow.moc"
