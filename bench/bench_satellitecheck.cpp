// The satellite check against the in-process substitute receiver, its dish on
// the wanted peak:
// - lock_to_verdict: real time from the first locked reading to the verdict
//   on the UI thread, the channel database already read (the goal is 1.5 s);
// - check_steps: the CPU of one check's steps on the calling thread (current
//   service, stream look, table decoding, verdict), against a bare libcurl
//   GET of the current service from the same receiver.
// Prints the time of a first wrong-satellite check (with the channel
// database) first, and the ratio of the CPU figures at the end.
#include "app/satellitecheck.h"
#include "measure/satellitedecision.h"
#include "measure/signalreading.h"
#include "measure/tsidentityreader.h"
#include "receiver/currentservice.h"
#include "receiver/lamedb.h"
#include "receiver/network.h"
#include "receiver/receiverstream.h"
#include "receiversim.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <string>

namespace {

receiversim::ReceiverSim* g_sim = nullptr;

vantora::RequestContext SimContext()
{
    vantora::RequestContext context;
    vantora::DeviceProfile profile;
    profile.Address = QStringLiteral("127.0.0.1");
    profile.WebPort = QString::number(g_sim->Port());
    profile.VlcPort = QString::number(g_sim->StreamPort());
    context.Profile = profile;
    return context;
}

vantora::SignalReading Reading(bool locked)
{
    return vantora::ParseSignalAnswer(locked
            ? QStringLiteral("<e2snrdb>12.50 dB</e2snrdb><e2snr>75 %</e2snr>")
            : QStringLiteral("<e2snrdb>0.00 dB</e2snrdb><e2snr>0 %</e2snr>"));
}

// Milliseconds from a locked reading to the verdict; -1 when none came or it
// was not `expected`.
double LockToVerdict(vantora::SatelliteCheck& check,
    vantora::SatelliteVerdictKind expected = vantora::SatelliteVerdictKind::Right)
{
    check.FollowReading(Reading(false));
    QElapsedTimer timer;
    timer.start();
    check.FollowReading(Reading(true));
    while (check.Verdict().Reason == vantora::NotCheckedReason::NotYet && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (check.Verdict().Kind != expected)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

void LockToVerdictBench(benchmark::State& state)
{
    vantora::SatelliteCheck check([] { return SimContext(); });
    LockToVerdict(check); // the first look at the stream
    for (auto _ : state) {
        const double ms = LockToVerdict(check);
        if (ms < 0) {
            state.SkipWithError("no right verdict");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void CheckSteps(benchmark::State& state)
{
    const vantora::RequestContext context = SimContext();
    const std::optional<vantora::Lamedb> list = vantora::FetchLamedb(context).Database;
    for (auto _ : state) {
        const vantora::CurrentServiceFetch current = vantora::FetchCurrentService(context);
        if (!current.Service) {
            state.SkipWithError("no current service");
            return;
        }
        const std::optional<vantora::WantedTransport> wanted = vantora::WantedOf(*current.Service);
        vantora::TsIdentityReader reader;
        vantora::ReadReceiverStream(context, current.Service->Reference, [&reader](QByteArrayView bytes) {
            reader.Feed(bytes);
            return !reader.Enough();
        });
        const vantora::SatelliteVerdict verdict = vantora::DecideSatellite(
            *wanted, reader.Received(), list ? &*list : nullptr, true, vantora::NotCheckedReason::None);
        if (verdict.Kind != vantora::SatelliteVerdictKind::Right) {
            state.SkipWithError("no right verdict");
            return;
        }
    }
}

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BareCurlGet(benchmark::State& state)
{
    const std::string url = g_sim->Url() + "web/getcurrent";
    for (auto _ : state) {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(body);
    }
}

BENCHMARK(LockToVerdictBench)
    ->Name("lock_to_verdict")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(CheckSteps)->Name("check_steps")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareCurlGet)->Name("bare_curl_get")->UseRealTime()->MinTime(1.0);

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter(OO_Tabular)
    { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            m_cpuNs[run.run_name.function_name] = run.GetAdjustedCPUTime() * Scale(run.time_unit);
            m_realNs[run.run_name.function_name] = run.GetAdjustedRealTime() * Scale(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double verdict = m_realNs["lock_to_verdict"];
        const double steps = m_cpuNs["check_steps"];
        const double bare = m_cpuNs["bare_curl_get"];
        if (verdict > 0)
            std::printf("lock to verdict: %.0f ms (goal 1500 ms)\n", verdict / 1e6);
        if (steps > 0)
            std::printf("CPU of one check on its thread: %.2f ms\n", steps / 1e6);
        if (steps > 0 && bare > 0)
            std::printf("check CPU / bare libcurl GET CPU: %.1f\n", steps / bare);
    }

private:
    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1.0;
        }
    }
    std::map<std::string, double> m_cpuNs;
    std::map<std::string, double> m_realNs;
};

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
    const receiversim::DishModel dish = sim.Dish();
    g_sim = &sim;
    {
        // A wrong satellite is named from the channel database, read by the
        // first check that needs it.
        sim.SetDishPosition(dish.NeighbourAzimuth(), dish.NeighbourElevation());
        vantora::SatelliteCheck check([] { return SimContext(); });
        std::printf("first wrong-satellite check, channel database read: %.0f ms\n",
            LockToVerdict(check, vantora::SatelliteVerdictKind::Wrong));
        std::printf("next wrong-satellite check: %.0f ms\n",
            LockToVerdict(check, vantora::SatelliteVerdictKind::Wrong));
    }
    sim.SetDishPosition(dish.PeakAzimuth(), dish.PeakElevation());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    sim.Stop();
    return 0;
}
