// CPU of one measuring pass (request, extraction, display update) against a
// bare libcurl GET of the same path from the same substitute receiver. Only the
// calling thread's CPU counts, so the receiver's own work in this process is
// left out. Prints the ratio of the two at the end.
//
// Before that, from the receiver's request log of 300 passes on one measuring
// thread, without and with a password: the signal requests refused after the
// first pass and the connections opened.
#include "core/sharedstate.h"
#include "measure/measureloop.h"
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "receiversim.h"
#include "ui/mainwindow.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

receiversim::ReceiverSim* g_sim = nullptr;
vantora::MainWindow* g_window = nullptr;

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BareCurlGet(benchmark::State& state)
{
    const std::string url = g_sim->Url() + "web/signal";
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

void MeasuringPass(benchmark::State& state)
{
    vantora::RequestContext context;
    vantora::DeviceProfile profile;
    profile.Address = QStringLiteral("127.0.0.1");
    profile.WebPort = QString::number(g_sim->Port());
    context.Profile = profile;
    context.View = g_window;
    for (auto _ : state) {
        vantora::MeasurePass(context, g_window);
        // The display update happens when the window takes the values.
        QCoreApplication::processEvents();
    }
}

constexpr int CountedPasses = 300;

void CountRequests(receiversim::AuthMode mode, const char* label)
{
    vantora::ForgetAuthMethods();
    g_sim->SetAuth(mode, "root", "geheim");
    vantora::RequestContext context;
    vantora::DeviceProfile profile;
    profile.Address = QStringLiteral("127.0.0.1");
    profile.WebPort = QString::number(g_sim->Port());
    if (mode != receiversim::AuthMode::None) {
        profile.User = QStringLiteral("root");
        profile.Pass = QStringLiteral("geheim");
    }
    context.Profile = profile;
    g_sim->ClearLog();
    std::thread([&] {
        for (int pass = 0; pass < CountedPasses; ++pass)
            vantora::MeasurePass(context, nullptr);
    }).join();

    int refusedLater = 0;
    int signalRequests = 0;
    std::set<int> connections;
    for (const receiversim::LoggedRequest& request : g_sim->ReceiverRequests()) {
        connections.insert(request.Connection);
        if (request.Path != "web/signal")
            continue;
        // The first pass's requests: up to and including the first answered one.
        const bool firstPass = signalRequests == 0;
        if (request.Status == 200)
            ++signalRequests;
        else if (!firstPass && request.Status == 401)
            ++refusedLater;
    }
    std::printf("%d passes, %s: refused signal requests after the first pass %d, connections opened %zu\n",
        CountedPasses, label, refusedLater, connections.size());
    g_sim->SetAuth(receiversim::AuthMode::None);
}

BENCHMARK(BareCurlGet)->Name("bare_curl_get")->UseRealTime()->MinTime(2.0);
BENCHMARK(MeasuringPass)->Name("measuring_pass")->UseRealTime()->MinTime(2.0);

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter(OO_Tabular)
    { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_cpuNs[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = m_cpuNs["bare_curl_get"];
        const double pass = m_cpuNs["measuring_pass"];
        if (bare > 0 && pass > 0) {
            std::printf("measuring pass CPU / bare libcurl GET CPU: %.2f\n", pass / bare);
            // Three passes a second at most.
            std::printf("share of one core while measuring: %.3f %%\n", pass * 3.0 / 1e9 * 100.0);
        }
    }

private:
    std::map<std::string, double> m_cpuNs;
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
    sim.SetDishAngle(0.0);
    g_sim = &sim;
    vantora::MainWindow window;
    g_window = &window;

    CountRequests(receiversim::AuthMode::None, "no password");
    CountRequests(receiversim::AuthMode::Basic, "password, Basic");
    CountRequests(receiversim::AuthMode::Digest, "password, Digest");

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    sim.Stop();
    return 0;
}
