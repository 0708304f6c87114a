// How long the UI thread's event loop stops turning while the window's
// requests wait for a receiver that answers every request only after 10 s:
// Connect, Load, F8 (box information) and a change of receiver are driven
// one after the other, then Escape ends the program while requests wait. A timer
// of 2 ms on the UI thread records the longest gap between two of its turns;
// the same timer with nothing driven is the baseline of this machine.
// Prints both, and how long Escape took until the program was finished.
#include "app/application.h"
#include "app/requestworker.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "receiversim.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int StallMs = 10000;

// Longest gap between two turns of the UI thread's event loop.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(2);
        QObject::connect(
            &m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
    }
    void Start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 Longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Lets the event loop run for `ms`.
void Turn(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantora::InitializeNetwork();

    receiversim::ReceiverSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "the substitute receiver did not start\n");
        return 1;
    }
    receiversim::Fault late;
    late.Mode = receiversim::FaultMode::Late;
    late.DelayMs = StallMs;
    sim.SetFault(late);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray port = QByteArray::number(sim.Port());
        file.write("[Main]\nLanguage = English\nTimeout = 20\nSpeakAuto = 0\nReceiver = 0\n"
                   "[0]\nName = Roof\nAddress = 127.0.0.1\nWebPort = "
            + port + "\n[1]\nName = Garden\nAddress = 127.0.0.1\nWebPort = " + port + "\n");
    }

    StallMeter meter;
    meter.Start();
    Turn(2000);
    const qint64 baseline = meter.Longest();

    vantora::Application app(path);
    if (!app.Start())
        return 1;
    vantora::MainWindow& main = *app.Main();
    Turn(500);

    meter.Start();
    // Connect, Load and F8 for the first receiver, which the change of
    // receiver takes back, then the same for the second one, still waiting
    // when Escape comes.
    for (int receiver = 0; receiver < 2; ++receiver) {
        QTest::mouseClick(main.ConnectButton(), Qt::LeftButton);
        Turn(1000);
        emit main.reloadBouquetListRequested();
        Turn(1000);
        main.HandleMenuEvent(1004); // F8
        Turn(1000);
        if (receiver == 0) {
            main.ReceiverSelector()->setCurrentIndex(1);
            emit main.ReceiverSelector()->activated(1);
            Turn(1000);
        }
    }
    const bool pending = app.Requests()->AnyPending();
    const qint64 driven = meter.Longest();

    QSignalSpy finished(&app, &vantora::Application::finished);
    QElapsedTimer escape;
    escape.start();
    main.HandleMenuEvent(1005); // Escape
    while (finished.isEmpty() && escape.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 ended = escape.elapsed();
    const qint64 afterEscape = meter.Longest();

    std::printf("receiver answers every request after %d ms; requests still pending when Escape came: %s\n",
        StallMs, pending ? "yes" : "no");
    std::printf("longest UI stall, idle event loop (baseline): %lld ms\n", static_cast<long long>(baseline));
    std::printf("longest UI stall, Connect + Load + F8 + change of receiver: %lld ms (goal <= 50 ms)\n",
        static_cast<long long>(driven));
    std::printf(
        "longest UI stall up to the end of the program: %lld ms\n", static_cast<long long>(afterEscape));
    std::printf("Escape to finished: %lld ms\n", static_cast<long long>(ended));
    sim.Stop();
    // The window's threads were cancelled; the process ends as the program
    // itself does, without waiting for them.
    std::fflush(nullptr);
    std::_Exit(finished.isEmpty() ? 1 : 0);
}
