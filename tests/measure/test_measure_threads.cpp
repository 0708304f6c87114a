#include "core/sharedstate.h"
#include "measure/measureloop.h"
#include "measure/signalview.h"
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"

#include <QTest>
#include <mutex>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vantora;
using receiversim::AuthMode;

Q_DECLARE_METATYPE(receiversim::AuthMode)
using vantora::testing::FakeView;
using vantora::testing::SimReceiver;

namespace {

// Records what the loops show, from whichever thread.
class RecordingSignalView final : public SignalView
{
public:
    void ShowSignalReading(const SignalReading&) override
    {
        std::lock_guard lock(m_mutex);
        ++m_shown;
        m_lastWasClear = false;
    }
    void ClearSignalDisplay() override
    {
        std::lock_guard lock(m_mutex);
        m_lastWasClear = true;
    }
    int Shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    bool LastWasClear() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastWasClear;
    }

private:
    mutable std::mutex m_mutex;
    int m_shown = 0;
    bool m_lastWasClear = false;
};

receiversim::SimOptions Guarded(const char* user, const char* password)
{
    receiversim::SimOptions options;
    options.Auth = AuthMode::Basic;
    options.User = user;
    options.Password = password;
    return options;
}

} // namespace

class TestMeasureThreads final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startStopAndReceiverChangesFromManyThreads();
    void passesKeepOneConnectionAndAreNotRefused_data();
    void passesKeepOneConnectionAndAreNotRefused();
};

void TestMeasureThreads::initTestCase()
{
    QVERIFY(InitializeNetwork());
    ResumeTransfers();
}

// Several starters race for the one loop, the receiver changes under a running
// loop from another thread, and stops come at any point of a pass. At most one
// loop ever starts, every request carries the credentials of the receiver it
// goes to, and every loop ends with a cleared display.
void TestMeasureThreads::startStopAndReceiverChangesFromManyThreads()
{
    SimReceiver a(Guarded("anna", "alpha"));
    SimReceiver b(Guarded("bert", "beta"));
    QVERIFY(a.IsRunning() && b.IsRunning());
    FakeView view;
    RecordingSignalView display;
    const std::array<RequestContext, 2> targets
        = { a.Context(&view, QStringLiteral("anna"), QStringLiteral("alpha")),
              b.Context(&view, QStringLiteral("bert"), QStringLiteral("beta")) };

    constexpr int Starters = 4;
    std::vector<std::unique_ptr<MeasureLoop>> loops;
    for (int i = 0; i < Starters; ++i)
        loops.push_back(std::make_unique<MeasureLoop>(&display));

    for (int round = 0; round < 30; ++round) {
        QCOMPARE(Shared().MeasureRunning.load(), 0);
        Shared().MeasureStop.store(0);
        std::atomic<int> started { 0 };
        std::atomic<int> winner { -1 };
        {
            std::vector<std::jthread> starters;
            for (int i = 0; i < Starters; ++i)
                starters.emplace_back([&, i] {
                    if (loops[std::size_t(i)]->Start(targets[std::size_t(i % 2)])) {
                        ++started;
                        winner.store(i);
                    }
                });
        }
        QCOMPARE(started.load(), 1);
        MeasureLoop& loop = *loops[std::size_t(winner.load())];

        // The receiver selector changing again and again under the running loop.
        std::jthread changer([&loop, &targets](std::stop_token stop) {
            for (std::size_t i = 0; !stop.stop_requested(); ++i) {
                loop.SetTarget(targets[i % 2]);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (round % 2 == 0) {
            const int shown = display.Shown();
            QTRY_VERIFY_WITH_TIMEOUT(display.Shown() > shown || Shared().MeasureRunning.load() == 0, 20000);
        }
        // A second start while this loop runs or stops changes nothing.
        QVERIFY(!loops[std::size_t((winner.load() + 1) % Starters)]->Start(targets[0]));
        std::jthread([&view] { StopMeasuring(&view); }).join();
        changer.request_stop();
        changer.join();
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 20000);
        QTRY_VERIFY(display.LastWasClear());
        QCOMPARE(Shared().SnrPercent.load(), 0);
    }
    loops.clear();

    QVERIFY(display.Shown() > 0);
    const std::pair<SimReceiver*, const char*> receivers[] = { { &a, "anna" }, { &b, "bert" } };
    for (const auto& [sim, user] : receivers) {
        for (const receiversim::LoggedRequest& request : (*sim)->ReceiverRequests()) {
            if (!request.Auth.Scheme.empty())
                QCOMPARE(request.Auth.User, std::string(user));
        }
    }
}

void TestMeasureThreads::passesKeepOneConnectionAndAreNotRefused_data()
{
    QTest::addColumn<AuthMode>("mode");
    QTest::newRow("basic") << AuthMode::Basic;
    QTest::newRow("digest") << AuthMode::Digest;
}

// A running measurement costs the receiver one connection and, after its
// first pass, no refused request.
void TestMeasureThreads::passesKeepOneConnectionAndAreNotRefused()
{
    QFETCH(AuthMode, mode);

    ForgetAuthMethods();
    receiversim::SimOptions options = Guarded("root", "geheim");
    options.Auth = mode;
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());
    FakeView view;
    RecordingSignalView display;
    // Passes follow each other at once; the loop's own pause only spaces them.
    MeasureLoop loop(&display, [](std::chrono::milliseconds) { return Shared().MeasureStop.load() != 0; });
    Shared().MeasureStop.store(0);
    QVERIFY(loop.Start(sim.Context(&view, QStringLiteral("root"), QStringLiteral("geheim"))));
    QTRY_VERIFY(display.Shown() >= 8);
    StopMeasuring(&view);
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);

    const auto requests = sim->ReceiverRequests();
    QVERIFY(requests.size() >= 8);
    // The first pass may be asked for credentials once; no later one is.
    const auto firstAnswered = std::find_if(requests.begin(), requests.end(),
        [](const receiversim::LoggedRequest& r) { return r.Status == 200; });
    QVERIFY(firstAnswered - requests.begin() <= 1);
    for (auto request = firstAnswered; request != requests.end(); ++request) {
        QCOMPARE(request->Status, 200);
        QCOMPARE(request->Connection, requests.front().Connection);
    }
}

QTEST_GUILESS_MAIN(TestMeasureThreads)
#include "test_measure_threads.moc"
