// Loading a large bouquet list from the substitute receiver into the main
// window's channel tree, against the same fetch plus a bare expat pass over
// the same bytes. Prints both times and their ratio.
#include "app/applicationstate.h"
#include "app/channelactions.h"
#include "i18n/texts.h"
#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "receiversim.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>
// As the parser does: the entity limits exist only in builds with DTD support.
#if __has_include(<expat_config.h>)
#include <expat_config.h>
#endif
#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace vantora;

namespace {

// 100 bouquets of 300 services: about 30,000 services, about 5 MB.
constexpr int Bouquets = 100;
constexpr int ServicesPerBouquet = 300;

struct Setup
{
    static receiversim::SimOptions Options()
    {
        receiversim::SimOptions options;
        options.Bouquets = Bouquets;
        options.ServicesPerBouquet = ServicesPerBouquet;
        return options;
    }

    Setup()
        : sim(Options())
    {
        started = sim.Start();
        DeviceProfile profile;
        profile.Address = QStringLiteral("127.0.0.1");
        profile.Name = QStringLiteral("sim");
        profile.WebPort = QString::number(sim.Port());
        context.Profile = profile;
        context.TimeoutSeconds = 20;
        path = QStringLiteral("web/getallservices");
        main.show();
    }

    receiversim::ReceiverSim sim;
    bool started = false;
    RequestContext context;
    QString path;
    MainWindow main;
    DeviceListWindow devices { &main };
    ApplicationState state;
    ChannelActions actions { main, devices, state, [this] { return context; } };
};

// Made and ended by main(), inside the application object's lifetime.
Setup* g_setup = nullptr;

Setup& Shared()
{
    return *g_setup;
}

// The parse of ParseBouquetList without its handlers: the same parser, the
// same limits, the same bytes handed over the same way.
bool BareExpat(QByteArrayView body)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        return false;
#if defined(XML_DTD) && (XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4))
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 4.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 4ull * 1024 * 1024);
#endif
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    constexpr qsizetype MaxChunk = qsizetype(INT_MAX / 2);
    const char* data = body.data();
    qsizetype left = body.size();
    XML_Status status = XML_STATUS_OK;
    do {
        const qsizetype chunk = std::min(left, MaxChunk);
        left -= chunk;
        status = XML_Parse(parser, data, int(chunk), left == 0 ? XML_TRUE : XML_FALSE);
        data += chunk;
    } while (status == XML_STATUS_OK && left > 0);
    XML_ParserFree(parser);
    return status == XML_STATUS_OK;
}

// What the load does short of the tree: the same request through the same
// call with the same context, its body parsed where the load parses it.
void FetchAndBareExpat(benchmark::State& state)
{
    Setup& setup = Shared();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const ReceiverReply reply = RequestReceiver(setup.context, setup.path);
        if (!reply.IsOk()) {
            state.SkipWithError("request failed");
            return;
        }
        if (!BareExpat(QByteArrayView(reply.Body))) {
            state.SkipWithError("not XML");
            return;
        }
        bytes = reply.Body.size();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

void LoadIntoTree(benchmark::State& state)
{
    Setup& setup = Shared();
    for (auto _ : state) {
        setup.actions.LoadBouquetList(setup.context, setup.path, true);
        // Until the tree has taken the new items in.
        QCoreApplication::processEvents();
        // Every pass must have done the whole work: a load that gave up early
        // would beat its own floor.
        if (setup.actions.Bouquets().size() != Bouquets
            || setup.main.ChannelItems()->rowCount() != Bouquets) {
            state.SkipWithError("list not loaded");
            return;
        }
    }
    state.counters["items"] = CountBouquetItems(setup.actions.Bouquets());
}

BENCHMARK(FetchAndBareExpat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(LoadIntoTree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the mean time of each run for the ratio printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    InitializeNetwork();
    LoadTexts(QStringLiteral("English"));
    const auto setup = std::make_unique<Setup>();
    g_setup = setup.get();
    if (!setup->started) {
        std::fprintf(stderr, "the substitute receiver did not start\n");
        return 1;
    }

    // The receiver makes its answer once and the first connection is set up:
    // neither belongs to whichever benchmark happens to run first.
    if (!RequestReceiver(setup->context, setup->path).IsOk()) {
        std::fprintf(stderr, "the substitute receiver did not answer\n");
        return 1;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto load = reporter.seconds.find("LoadIntoTree");
    const auto base = reporter.seconds.find("FetchAndBareExpat");
    if (load != reporter.seconds.end() && base != reporter.seconds.end() && base->second > 0) {
        std::printf(
            "bouquet list load: %.3f s, fetch + bare expat: %.3f s, ratio %.2f (aim: <= 1.5, < 0.3 s)\n",
            load->second, base->second, load->second / base->second);
    }
    benchmark::Shutdown();
    return 0;
}
