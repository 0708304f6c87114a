#include "app/application.h"
#include "app/channelactions.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/measureloop.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "simpages.h"
#include "support/uithreadqueue.h"
#include "tests/common/fakeview.h"
#include "tests/common/windowdriving.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <mutex>
#include <thread>

using namespace vantora;
using receiversim::AuthMode;
using receiversim::Fault;
using receiversim::FaultMode;
using vantora::testing::SimReceiver;
using vantora::testing::WaitForRequests;

namespace {

QString ChannelStatus(const std::string& name)
{
    return QStringLiteral("  ") + Text(TextCurrentChannel) + QString::fromStdString(name);
}

int CountTarget(SimReceiver& sim, const QString& target)
{
    return int(sim.RequestedTargets().count(target));
}

// Keeps the UI thread busy, running no event, until other threads have
// handed it `count` pieces of work; false after a long while.
bool WaitUntilHandedOver(std::size_t count)
{
    const QDeadlineTimer deadline(20000);
    while (ApplicationUiQueue().PendingCount() < count) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Answers the next message box or question the windows show with `button` and
// keeps its text. A modal box runs its own event loop, which runs the timer.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button)
        : m_button(button)
    {
        Poll();
    }
    QString Text() const { return m_text; }
    bool Answered() const { return m_answered; }

private:
    void Poll()
    {
        QTimer::singleShot(10, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                Poll();
                return;
            }
            m_text = box->text();
            m_answered = true;
            box->button(m_button)->click();
        });
    }

    QMessageBox::StandardButton m_button;
    QString m_text;
    bool m_answered = false;
};

} // namespace

class TestMeasuring final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void barsFollowTheDishUntilStop();
    void emptyAnswersAreAskedAgainAfterAPause();
    void invalidStoredAddressIsNeverContacted();
    void changeToAnInvalidStoredAddressStopsAndSaysWhy();
    void stopGivesUpTheRequestInFlight();
    void failedRequestStopsAndClears_data();
    void failedRequestStopsAndClears();
    void receiverChangeWhileMeasuringPollsTheNewReceiver();
    void receiverChangeWhileIdleSendsNothing();
    void readingsBelongToTheReceiverAskedOf_data();
    void readingsBelongToTheReceiverAskedOf();
    void cancelledRequestsLeaveTheNewReceiverAlone_data();
    void cancelledRequestsLeaveTheNewReceiverAlone();
    void refusedZapStopsMeasuringWithItsReason_data();
    void refusedZapStopsMeasuringWithItsReason();
    void standbyQuestion_data();
    void standbyQuestion();
    void playbackIsRefused();
    void connectWithoutReceiver();
    void connectKeepsAChosenOption();
    void stopFromAnotherThreadShowsConnect();
    void speechAndOptionKeys_data();
    void speechAndOptionKeys();
    void closingDuringAPassEndsTheLoop();
    void connectPressedAgainTakesBackItsChecks();
    void escapeWhileRequestsWaitEndsTheProgram();
    void oldValuesAreGreyedWithTheirAge();

private:
    // Two receivers, "Roof" (A, no credentials) and "Garden" (B, Basic
    // credentials), A selected.
    void StartApplication(bool withReceivers = true);
    MainWindow& Main() { return *m_app->Main(); }
    QString Caption() { return Main().ConnectButton()->text(); }
    // A click, and the wait until what it started no longer waits for the receiver.
    void ClickConnect()
    {
        QTest::mouseClick(Main().ConnectButton(), Qt::LeftButton);
        QVERIFY(WaitForRequests(*m_app));
    }
    void ChooseReceiver(int index)
    {
        Main().ReceiverSelector()->setCurrentIndex(index);
        emit Main().ReceiverSelector()->activated(index);
    }
    void VerifyShows(const receiversim::SignalValues& values);
    // Measuring on the first receiver, whose next signal answer is held back.
    void MeasureWithAnswerHeld();
    // Measuring has stopped; the status bar says `status` (why, after a failure).
    void VerifyCleared(const QString& status = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_a;
    std::unique_ptr<SimReceiver> m_b;
    std::unique_ptr<Application> m_app;
    QByteArray m_addressA = "127.0.0.1";
    QByteArray m_addressB = "127.0.0.1";
    QByteArray m_timeout = "3";
};

void TestMeasuring::init()
{
    ResumeTransfers();
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    Shared().SnrPercent.store(0);
    m_dir = std::make_unique<QTemporaryDir>();
    m_addressA = "127.0.0.1";
    m_addressB = "127.0.0.1";
    m_timeout = "3";
    m_a = std::make_unique<SimReceiver>();
    receiversim::SimOptions garden;
    garden.Auth = AuthMode::Basic;
    garden.User = "gardener";
    garden.Password = "rake";
    m_b = std::make_unique<SimReceiver>(garden);
    QVERIFY(m_a->IsRunning());
    QVERIFY(m_b->IsRunning());
    (*m_a)->SetDishAngle(0.0);
    (*m_b)->SetDishAngle(1.2);
    (*m_a)->SetCurrentService("1:0:19:283D:3FB:1:C00000:0:0:0:", "Roof One");
    (*m_b)->SetCurrentService("1:0:19:2B66:3F3:1:C00000:0:0:0:", "Garden Two");
}

void TestMeasuring::cleanup()
{
    if (m_app && Shared().MeasureRunning.load()) {
        StopMeasuring(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
    m_app.reset();
    m_a.reset();
    m_b.reset();
}

void TestMeasuring::StartApplication(bool withReceivers)
{
    LoadTexts(QStringLiteral("English"));
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QByteArray content = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = " + m_timeout
        + "\nSpeakAuto = 0\nSpeakTime = 3\nVLC-Path = \nReceiver = 0\n";
    if (withReceivers) {
        content += "[0]\nName = Roof\nAddress = " + m_addressA + "\nUser = \nPass = \nWebPort = "
            + QByteArray::number(m_a->Port()) + "\nVlcPort = 8001\nHTTPS = 0\n";
        content += "[1]\nName = Garden\nAddress = " + m_addressB
            + "\nUser = gardener\nPass = rake\nWebPort = " + QByteArray::number(m_b->Port())
            + "\nVlcPort = 8001\nHTTPS = 0\n";
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
}

void TestMeasuring::VerifyShows(const receiversim::SignalValues& values)
{
    MainWindow& main = Main();
    QTRY_COMPARE(main.SignalValue(0)->text(), QString::number(values.SnrPercent) + u'%');
    QTRY_COMPARE(main.SignalValue(1)->text(), QString::number(values.SnrDb, 'f', 2));
    QTRY_COMPARE(main.SignalValue(3)->text(), QString::number(values.Agc) + u'%');
    QCOMPARE(main.SignalValue(2)->text(), QString::number(values.Ber));
    QCOMPARE(main.SignalBar(0)->value(), values.SnrPercent);
    QCOMPARE(main.SignalBar(1)->value(), int(values.SnrDb));
    QCOMPARE(main.SignalBar(2)->value(), qMin(values.Ber, 100));
    QCOMPARE(main.SignalBar(3)->value(), values.Agc);
}

void TestMeasuring::VerifyCleared(const QString& status)
{
    MainWindow& main = Main();
    QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 15000);
    QTRY_COMPARE(main.StatusText(), QStringLiteral("  ") + status);
    QCOMPARE(Caption(), Text(TextConnect));
    QCOMPARE(Shared().SnrPercent.load(), 0);
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(main.SignalBar(column)->value(), 0);
        QCOMPARE(main.SignalValue(column)->text(), QString());
    }
}

void TestMeasuring::barsFollowTheDishUntilStop()
{
    StartApplication();
    ClickConnect();
    QCOMPARE(Caption(), Text(TextStop));
    QVERIFY(Main().ZapOption()->isChecked());
    VerifyShows(receiversim::SignalAt(0.0));
    QCOMPARE(Shared().SnrPercent.load(), receiversim::SignalAt(0.0).SnrPercent);

    (*m_a)->SetDishAngle(1.1);
    VerifyShows(receiversim::SignalAt(1.1));
    QCOMPARE(Shared().SnrPercent.load(), receiversim::SignalAt(1.1).SnrPercent);

    // Out of lock: everything reads 0, and the status bar says what is tuned.
    (*m_a)->SetDishAngle(2.5);
    QTRY_COMPARE(Main().SignalBar(0)->value(), 0);
    QTRY_COMPARE(Main().StatusText(), ChannelStatus("Roof One"));
    QCOMPARE(Main().SignalBar(1)->value(), 0);

    (*m_a)->SetDishAngle(0.0);
    VerifyShows(receiversim::SignalAt(0.0));
    ClickConnect();
    QCOMPARE(Caption(), Text(TextConnect));
    VerifyCleared();
    const int signalRequests = CountTarget(*m_a, QStringLiteral("web/signal"));
    ClickConnect(); // a new press starts again
    QCOMPARE(Caption(), Text(TextStop));
    QTRY_VERIFY(CountTarget(*m_a, QStringLiteral("web/signal")) > signalRequests);
    // The bouquets were loaded by the first start only.
    QCOMPARE(CountTarget(*m_a, QStringLiteral("web/getallservices")), 1);
}

void TestMeasuring::emptyAnswersAreAskedAgainAfterAPause()
{
    Fault empty;
    empty.Mode = FaultMode::Empty;
    empty.PathPrefix = "web/signal";
    empty.Count = 3;
    (*m_a)->SetFault(empty);
    // Each pause the loop asks for, with the signal requests made before it;
    // the fifth one ends the loop.
    std::mutex mutex;
    QList<qint64> pauses;
    QList<int> requestsBefore;
    MeasureLoop loop(nullptr, [&](std::chrono::milliseconds pause) {
        const int requests = CountTarget(*m_a, QStringLiteral("web/signal"));
        const std::lock_guard lock(mutex);
        pauses << pause.count();
        requestsBefore << requests;
        if (pauses.size() == 5)
            StopMeasuring(nullptr);
        return Shared().MeasureStop.load() != 0;
    });
    QVERIFY(loop.Start(m_a->Context()));
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);

    const std::lock_guard lock(mutex);
    const qint64 soon = MeasureLoop::EmptyAnswerPause.count();
    const qint64 pass = MeasureLoop::PassPause.count();
    QVERIFY(soon > 0 && soon < pass);
    QCOMPARE(pauses, (QList<qint64> { soon, soon, soon, pass, pass }));
    // A pause after every request: none was asked again at once.
    QCOMPARE(requestsBefore, (QList<int> { 1, 2, 3, 4, 5 }));
    // The empty answers were neither read as values nor followed by a channel probe.
    QCOMPARE(CountTarget(*m_a, QStringLiteral("web/subservices")), 0);
}

void TestMeasuring::invalidStoredAddressIsNeverContacted()
{
    // A hand-edited file; as written it would reach the receiver.
    m_addressA = "someone@127.0.0.1";
    StartApplication();
    ClickConnect();
    QCOMPARE(Main().StatusText(), QStringLiteral("  ") + Text(TextAddressInvalid));
    QCOMPARE(Caption(), Text(TextConnect));
    QCOMPARE(Shared().MeasureRunning.load(), 0);
    QVERIFY((*m_a)->ReceiverRequests().empty());
}

void TestMeasuring::changeToAnInvalidStoredAddressStopsAndSaysWhy()
{
    m_addressB = "127.0.0.1/web";
    StartApplication();
    ClickConnect();
    VerifyShows(receiversim::SignalAt(0.0));

    ChooseReceiver(1);
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);
    QTRY_COMPARE(Caption(), Text(TextConnect));
    QTRY_COMPARE(Main().SignalValue(0)->text(), QString());
    QCOMPARE(Main().SignalBar(0)->value(), 0);
    QCOMPARE(Main().StatusText(), QStringLiteral("  ") + Text(TextAddressInvalid));
    QVERIFY((*m_b)->ReceiverRequests().empty());
}

void TestMeasuring::MeasureWithAnswerHeld()
{
    StartApplication();
    ClickConnect();
    VerifyShows(receiversim::SignalAt(0.0));
    Fault hold;
    hold.Mode = FaultMode::Hold;
    hold.PathPrefix = "web/signal";
    (*m_a)->SetFault(hold);
    QTRY_COMPARE((*m_a)->HeldCount(), 1);
}

void TestMeasuring::stopGivesUpTheRequestInFlight()
{
    // The held answer would end the request only at its time-out.
    m_timeout = "20";
    MeasureWithAnswerHeld();
    if (QTest::currentTestFailed())
        return;

    ClickConnect(); // Stop: the loop still waits for its answer
    QCOMPARE(Caption(), Text(TextConnect));
    // The loop ends well before the time-out, and the receiver sees the
    // request given up.
    QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 15000);
    QTRY_COMPARE((*m_a)->HeldCount(), 0);

    (*m_a)->ClearFault();
    (*m_a)->ReleaseHeld();
    VerifyCleared();
    ClickConnect();
    QCOMPARE(Caption(), Text(TextStop));
    VerifyShows(receiversim::SignalAt(0.0));
}

void TestMeasuring::failedRequestStopsAndClears_data()
{
    QTest::addColumn<int>("how");
    // The reason stays in the status bar: a failure must not look like a Stop.
    QTest::addColumn<QString>("reason");
    QTest::newRow("connection closed without answer") << 0 << "Error: 52";
    QTest::newRow("receiver gone") << 1 << "Error: 7";
    QTest::newRow("credentials refused")
        << 2 << "401: Unauthorized authentication. Check Username and Password.";
    QTest::newRow("access forbidden") << 3 << "403: Access denied.";
    QTest::newRow("server error") << 4 << "Error: 500";
}

void TestMeasuring::failedRequestStopsAndClears()
{
    QFETCH(int, how);
    QFETCH(QString, reason);
    StartApplication();
    ClickConnect();
    VerifyShows(receiversim::SignalAt(0.0));

    switch (how) {
    case 0: {
        Fault close;
        close.Mode = FaultMode::Close;
        (*m_a)->SetFault(close);
        break;
    }
    case 1:
        (*m_a)->Stop();
        break;
    case 2:
        (*m_a)->SetAuth(AuthMode::Basic, "someone", "else");
        break;
    case 3:
        (*m_a)->SetAuth(AuthMode::Forbidden);
        break;
    case 4: {
        Fault error;
        error.Mode = FaultMode::Status;
        error.Status = 500;
        (*m_a)->SetFault(error);
        break;
    }
    }
    QTRY_COMPARE(Caption(), Text(TextConnect));
    VerifyCleared(reason);
}

void TestMeasuring::receiverChangeWhileMeasuringPollsTheNewReceiver()
{
    StartApplication();
    ClickConnect();
    VerifyShows(receiversim::SignalAt(0.0));

    QVERIFY(Main().ChannelTree()->model()->rowCount() > 0); // loaded with the first Connect
    ChooseReceiver(1);
    QCOMPARE(Main().ChannelTree()->model()->rowCount(), 0); // it was the other receiver's
    // Asked at once, with the new receiver's credentials.
    QTRY_COMPARE(Main().StatusText(), ChannelStatus("Garden Two"));
    QCOMPARE(m_app->DeviceListWin()->SelectedRow(), 1);
    VerifyShows(receiversim::SignalAt(1.2));
    QCOMPARE(Caption(), Text(TextStop));

    // From now on only the new receiver is polled, always with its own credentials.
    (*m_a)->ClearLog();
    const int before = CountTarget(*m_b, QStringLiteral("web/signal"));
    QTRY_VERIFY(CountTarget(*m_b, QStringLiteral("web/signal")) >= before + 2);
    QCOMPARE(CountTarget(*m_a, QStringLiteral("web/signal")), 0);
    // libcurl asks without credentials first and answers the challenge.
    int answered = 0;
    for (const receiversim::LoggedRequest& request : (*m_b)->ReceiverRequests()) {
        if (request.Auth.Scheme.empty())
            continue;
        QCOMPARE(request.Auth.User, std::string("gardener"));
        QVERIFY(request.Auth.Valid);
        ++answered;
    }
    QVERIFY(answered > 0);

    ChooseReceiver(0);
    QTRY_COMPARE(Main().StatusText(), ChannelStatus("Roof One"));
    VerifyShows(receiversim::SignalAt(0.0));
    for (const receiversim::LoggedRequest& request : (*m_a)->ReceiverRequests())
        QCOMPARE(request.Auth.Scheme, std::string());
}

void TestMeasuring::receiverChangeWhileIdleSendsNothing()
{
    StartApplication();
    Main().SetStatusText(QStringLiteral("something"));
    ChooseReceiver(1);
    QCOMPARE(Main().StatusText(), QStringLiteral("  "));
    QCOMPARE(m_app->DeviceListWin()->SelectedRow(), 1);
    QVERIFY((*m_a)->ReceiverRequests().empty());
    QVERIFY((*m_b)->ReceiverRequests().empty());
}

void TestMeasuring::readingsBelongToTheReceiverAskedOf_data()
{
    // Whether the first receiver's answer is still on its way when the user
    // chooses the second one, or already handed to the busy UI thread.
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("answer comes after the change") << false;
    QTest::newRow("answer handed over before the change, shown after it") << true;
}

// The first receiver is at its peak and answers slowly; the user chooses the
// second one, further off. Nothing of the first one's pass may be shown,
// tracked, logged or published for the speech as the second one's.
void TestMeasuring::readingsBelongToTheReceiverAskedOf()
{
    QFETCH(bool, handedOver);
    m_timeout = "20";
    MeasureWithAnswerHeld();
    if (QTest::currentTestFailed())
        return;
    const AlignmentTracker& tracker = m_app->Alignment();
    const receiversim::SignalValues second = receiversim::SignalAt(1.2);
    QVERIFY(receiversim::SignalAt(0.0).SnrDb > second.SnrDb);

    std::size_t logged = 0;
    if (handedOver) {
        (*m_a)->ClearFault();
        (*m_a)->ReleaseHeld();
        QVERIFY(WaitUntilHandedOver(1));
        logged = tracker.Log().Entries().size();
        ChooseReceiver(1);
    } else {
        logged = tracker.Log().Entries().size();
        ChooseReceiver(1);
        // Given up at once rather than at the time-out.
        QTRY_COMPARE_WITH_TIMEOUT((*m_a)->HeldCount(), 0, 15000);
        (*m_a)->ClearFault();
        (*m_a)->ReleaseHeld();
    }
    VerifyShows(second);
    const int asked = CountTarget(*m_b, QStringLiteral("web/signal"));
    QTRY_VERIFY(CountTarget(*m_b, QStringLiteral("web/signal")) >= asked + 2);
    VerifyShows(second);

    QVERIFY(tracker.BestSnr().has_value());
    QVERIFY(tracker.CurrentSnr().has_value());
    QCOMPARE(tracker.BestSnr()->Snr, *tracker.CurrentSnr());
    const auto& entries = tracker.Log().Entries();
    QVERIFY(entries.size() > logged);
    for (std::size_t i = logged; i < entries.size(); ++i)
        QCOMPARE(entries[i].SnrPercent, std::int64_t(second.SnrPercent));
    QCOMPARE(Shared().SnrPercent.load(), second.SnrPercent);
    QCOMPARE(Caption(), Text(TextStop));
}

void TestMeasuring::cancelledRequestsLeaveTheNewReceiverAlone_data()
{
    QTest::addColumn<bool>("connect"); // else Load
    QTest::newRow("Load") << false;
    QTest::newRow("Connect") << true;
}

// A request for the first receiver has its answer and has handed the UI
// thread its last step (filling the tree, starting the measuring) when the
// user chooses the second receiver: that step must not run.
void TestMeasuring::cancelledRequestsLeaveTheNewReceiverAlone()
{
    QFETCH(bool, connect);
    m_timeout = "20";
    StartApplication();
    Fault hold;
    hold.Mode = FaultMode::Hold;
    // Connect's last receiver request is the probe's power state.
    hold.PathPrefix = connect ? "web/powerstate" : "web/getallservices";
    (*m_a)->SetFault(hold);
    if (connect)
        QTest::mouseClick(Main().ConnectButton(), Qt::LeftButton);
    else
        emit Main().reloadBouquetListRequested();
    QTRY_COMPARE((*m_a)->HeldCount(), 1);

    (*m_a)->ClearFault();
    (*m_a)->ReleaseHeld();
    // Connect hands over the probe's status text first, then the start.
    QVERIFY(WaitUntilHandedOver(connect ? 2 : 1));
    ChooseReceiver(1);
    QCoreApplication::sendPostedEvents();
    QVERIFY(WaitForRequests(*m_app));

    QCOMPARE(Main().ChannelItems()->rowCount(), 0);
    QVERIFY(m_app->Channels()->IsEmpty());
    QCOMPARE(Shared().MeasureRunning.load(), 0);
    QCOMPARE(Caption(), Text(TextConnect));
    QCOMPARE(CountTarget(*m_a, QStringLiteral("web/signal")), 0);
    QVERIFY((*m_b)->ReceiverRequests().empty());
}

void TestMeasuring::refusedZapStopsMeasuringWithItsReason_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("401") << 401 << "401: Unauthorized authentication. Check Username and Password.";
    QTest::newRow("403") << 403 << "403: Access denied.";
}

// The receiver refuses the zap only: measuring stops, and the status bar says
// why instead of naming a channel that was never tuned.
void TestMeasuring::refusedZapStopsMeasuringWithItsReason()
{
    QFETCH(int, status);
    QFETCH(QString, reason);
    StartApplication();
    ClickConnect();
    VerifyShows(receiversim::SignalAt(0.0));
    QVERIFY(Main().ZapOption()->isChecked());
    Fault refuse;
    refuse.Mode = FaultMode::Status;
    refuse.Status = status;
    refuse.PathPrefix = "web/zap";
    (*m_a)->SetFault(refuse);

    ChannelTreeModel* tree = Main().ChannelItems();
    emit Main().channelClicked(*tree->EntryAt(tree->index(0, 0, tree->index(0, 0))));
    QVERIFY(WaitForRequests(*m_app));
    QTRY_COMPARE(Caption(), Text(TextConnect));
    VerifyCleared(reason);
    QVERIFY(CountTarget(*m_a, QStringLiteral("web/zap?sRef=1:0:19:283D:3FB:1:C00000:0:0:0:")) == 1);
}

void TestMeasuring::standbyQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No: nothing starts") << false;
    QTest::newRow("Yes: measuring starts") << true;
}

void TestMeasuring::standbyQuestion()
{
    QFETCH(bool, yes);
    StartApplication();
    (*m_a)->SetStandby(true);
    BoxAnswerer answer(yes ? QMessageBox::Yes : QMessageBox::No);
    ClickConnect();
    QVERIFY(answer.Answered());
    QCOMPARE(answer.Text(), Text(TextStandbySwitchOnQuestion));
    if (yes) {
        QCOMPARE(Caption(), Text(TextStop));
        QTRY_VERIFY(CountTarget(*m_a, QStringLiteral("web/signal")) > 0);
    } else {
        QCOMPARE(Main().StatusText(), QStringLiteral("  ") + Text(TextStandbyPleaseSwitchOn));
        QCOMPARE(Caption(), Text(TextConnect));
        QCOMPARE(Shared().MeasureRunning.load(), 0);
        QCOMPARE(CountTarget(*m_a, QStringLiteral("web/signal")), 0);
    }
}

void TestMeasuring::playbackIsRefused()
{
    StartApplication();
    (*m_a)->SetPlayback(true);
    ClickConnect();
    QCOMPARE(Main().StatusText(), QStringLiteral("  ") + Text(TextPlaybackMode));
    QCOMPARE(Caption(), Text(TextConnect));
    QCOMPARE(Shared().MeasureRunning.load(), 0);
    QCOMPARE(CountTarget(*m_a, QStringLiteral("web/signal")), 0);
}

void TestMeasuring::connectWithoutReceiver()
{
    // Nothing to choose from: the form for the first receiver opens at once,
    // and the status bar says what to enter there.
    StartApplication(false);
    DeviceListWindow& devices = *m_app->DeviceListWin();
    devices.NameField()->setText(QStringLiteral("left over"));
    QVERIFY(!devices.isVisible());
    ClickConnect();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(Main().StatusText(), QStringLiteral("  ") + Text(TextNoReceiverYet));
    QTRY_VERIFY(devices.isVisible());
    QCOMPARE(devices.SelectedRow(), -1);
    QCOMPARE(devices.NameField()->text(), QString());
    QCOMPARE(devices.WebPortBox()->value(), 80);
    QCOMPARE(Shared().MeasureRunning.load(), 0);
    QCOMPARE(Caption(), Text(TextConnect));
}

void TestMeasuring::connectKeepsAChosenOption()
{
    StartApplication();
    Main().StreamingOption()->setChecked(true);
    ClickConnect();
    QCOMPARE(Caption(), Text(TextStop));
    QVERIFY(Main().StreamingOption()->isChecked());
    QVERIFY(!Main().ZapOption()->isChecked());
}

void TestMeasuring::stopFromAnotherThreadShowsConnect()
{
    StartApplication();
    Main().ConnectButton()->setText(Text(TextStop));
    std::thread other([main = m_app->Main()] { StopMeasuring(main); });
    other.join();
    QCOMPARE(Shared().MeasureStop.load(), 1);
    QTRY_COMPARE(Caption(), Text(TextConnect));
}

void TestMeasuring::speechAndOptionKeys_data()
{
    QTest::addColumn<QList<int>>("keys"); // pressed in this order
    QTest::addColumn<int>("muted");
    QTest::addColumn<int>("speechStarts");
    QTest::addColumn<QString>("option"); // "zap", "streaming" or empty for none
    QTest::addColumn<bool>("singleTuner");

    QTest::newRow("F10 mutes") << QList<int> { Qt::Key_F10 } << 1 << 0 << QString() << false;
    QTest::newRow("F9 unmutes and speaks")
        << QList<int> { Qt::Key_F10, Qt::Key_F9 } << 0 << 1 << QString() << false;
    QTest::newRow("F9 twice asks twice")
        << QList<int> { Qt::Key_F9, Qt::Key_F9 } << 0 << 2 << QString() << false;
    QTest::newRow("F2 zap") << QList<int> { Qt::Key_F3, Qt::Key_F2 } << 0 << 0 << QStringLiteral("zap")
                            << false;
    QTest::newRow("F3 streaming") << QList<int> { Qt::Key_F2, Qt::Key_F3 } << 0 << 0
                                  << QStringLiteral("streaming") << false;
    QTest::newRow("F4 ticks") << QList<int> { Qt::Key_F4 } << 0 << 0 << QString() << true;
    QTest::newRow("F4 twice leaves it")
        << QList<int> { Qt::Key_F4, Qt::Key_F4 } << 0 << 0 << QString() << false;
}

void TestMeasuring::speechAndOptionKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, muted);
    QFETCH(int, speechStarts);
    QFETCH(QString, option);
    QFETCH(bool, singleTuner);
    // "Speak" here greets; nothing is to be heard from a test.
    vantora::testing::RecordingStarter starter;
    Shared().SpeechMuted.store(0);
    StartApplication();
    MainWindow& main = Main();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QSignalSpy speech(&main, &MainWindow::speechRequested);
    for (const int key : keys)
        QTest::keyClick(&main, Qt::Key(key));
    QCOMPARE(Shared().SpeechMuted.load(), muted);
    QCOMPARE(speech.count(), speechStarts);
    QCOMPARE(main.ZapOption()->isChecked(), option == QLatin1String("zap"));
    QCOMPARE(main.StreamingOption()->isChecked(), option == QLatin1String("streaming"));
    QCOMPARE(main.SingleTunerBox()->isChecked(), singleTuner);
    QVERIFY((*m_a)->ReceiverRequests().empty());
    // The program, and with it a speech loop started here, ends before the recorder goes.
    m_app.reset();
}

void TestMeasuring::closingDuringAPassEndsTheLoop()
{
    MeasureWithAnswerHeld();
    if (QTest::currentTestFailed())
        return;

    QSignalSpy finished(m_app.get(), &Application::finished);
    Main().close();
    QCOMPARE(finished.count(), 1);
    // The request in flight is given up and the loop's thread ends, long
    // before the held answer would come or the time-out would end it.
    m_app.reset();
    QCOMPARE(Shared().MeasureRunning.load(), 0);
    (*m_a)->ReleaseHeld();
}

// A receiver that does not answer the probe: the window says what it waits
// for, and a second press takes the checks back at once.
void TestMeasuring::connectPressedAgainTakesBackItsChecks()
{
    m_timeout = "20";
    StartApplication();
    Fault hold;
    hold.Mode = FaultMode::Hold;
    hold.PathPrefix = "web/subservices";
    (*m_a)->SetFault(hold);

    QTest::mouseClick(Main().ConnectButton(), Qt::LeftButton);
    QCOMPARE(Main().StatusText(), QStringLiteral("  ") + Text(TextConnectingTo).arg(QStringLiteral("Roof")));
    QVERIFY(m_app->Requests()->IsPending(RequestAction::Connect));
    QTRY_COMPARE((*m_a)->HeldCount(), 1);

    QTest::mouseClick(Main().ConnectButton(), Qt::LeftButton);
    QVERIFY(!m_app->Requests()->AnyPending());
    QCOMPARE(Main().StatusText(), QStringLiteral("  "));
    // The probe is given up well before its time-out, and nothing of it
    // reaches the window.
    QTRY_COMPARE_WITH_TIMEOUT((*m_a)->HeldCount(), 0, 15000);
    QCOMPARE(Main().StatusText(), QStringLiteral("  "));
    QCOMPARE(Caption(), Text(TextConnect));
    QCOMPARE(Shared().MeasureRunning.load(), 0);

    (*m_a)->ClearFault();
    ClickConnect();
    QCOMPARE(Caption(), Text(TextStop));
    VerifyShows(receiversim::SignalAt(0.0));
}

// Connect, Load and F8 all wait for a receiver that holds every answer;
// Escape ends the program all the same and gives up every request.
void TestMeasuring::escapeWhileRequestsWaitEndsTheProgram()
{
    m_timeout = "20";
    StartApplication();
    Fault hold;
    hold.Mode = FaultMode::Hold;
    (*m_a)->SetFault(hold);

    QTest::mouseClick(Main().ConnectButton(), Qt::LeftButton);
    emit Main().reloadBouquetListRequested();
    Main().HandleMenuEvent(1004); // F8
    QTRY_COMPARE((*m_a)->HeldCount(), 3);
    for (const RequestAction action : { RequestAction::Connect, RequestAction::Load, RequestAction::Command })
        QVERIFY(m_app->Requests()->IsPending(action));

    Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main()));
    QSignalSpy finished(m_app.get(), &Application::finished);
    QTest::keyClick(&Main(), Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_app->Requests()->AnyPending());
    QTRY_COMPARE_WITH_TIMEOUT((*m_a)->HeldCount(), 0, 15000);
    m_app.reset();
    (*m_a)->ClearFault();
}

// A slow receiver: a value older than a second is greyed and its age shown,
// and the next answer makes the values live again.
void TestMeasuring::oldValuesAreGreyedWithTheirAge()
{
    m_timeout = "20";
    StartApplication();
    ClickConnect();
    VerifyShows(receiversim::SignalAt(0.0));
    QVERIFY(Main().SignalValue(0)->isEnabled());

    Fault hold;
    hold.Mode = FaultMode::Hold;
    hold.PathPrefix = "web/signal";
    (*m_a)->SetFault(hold);
    QTRY_VERIFY(!Main().SignalValue(0)->isEnabled());
    QVERIFY(!Main().SignalBar(0)->isEnabled());
    const QString age = Text(TextValueAge).section(u'%', 0, 0);
    QTRY_VERIFY2(Main().StatusText().trimmed().startsWith(age), qPrintable(Main().StatusText()));
    QVERIFY(!Main().SignalValue(0)->text().isEmpty()); // the old value stays readable
    QCOMPARE(Caption(), Text(TextStop));

    (*m_a)->ClearFault();
    (*m_a)->ReleaseHeld();
    QTRY_VERIFY(Main().SignalValue(0)->isEnabled());
    QVERIFY(Main().SignalBar(0)->isEnabled());
    QTRY_VERIFY(!Main().StatusText().contains(age));
}

QTEST_MAIN(TestMeasuring)
#include "test_measuring.moc"
