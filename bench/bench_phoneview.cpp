// The phone view's cost and speed.
//   Latency: from a new reading in the program (the tracker's update, the
//   event built and handed to the server) to the value in a real browser's
//   page (the digits changed in the page's document), median and worst over
//   100 readings. Both sides read the same wall clock: the page through
//   performance.timeOrigin + performance.now().
//   CPU: the program measuring the substitute receiver alone, then the same
//   with the phone view on and 8 viewers (curl processes reading the event
//   stream), as a share of one core.

#include "app/application.h"
#include "app/moduleloader.h"
#include "app/phoneviewcontrol.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/signalreading.h"
#include "phoneview/phonefeed.h"
#include "phoneview/phoneserver.h"
#include "receiversim.h"
#include "tests/phoneview/devtools.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace vantora;
using namespace std::chrono_literals;

namespace {

constexpr int Readings = 100;
constexpr int Viewers = 8;
constexpr auto CpuSpan = 20s;
const QString Local = QStringLiteral("127.0.0.1");

double WallMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
                      .count())
        / 1000.0;
}

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

SignalReading Answer(double db)
{
    SignalReading reading
        = ParseSignalAnswer(QStringLiteral("<e2frontendstatus>\n\t<e2snrdb>%1 dB</e2snrdb>\n\t"
                                           "<e2snr>%2 %</e2snr>\n\t<e2ber>0</e2ber>\n\t"
                                           "<e2acg>80 %</e2acg>\n</e2frontendstatus>\n")
                                .arg(db, 0, 'f', 2)
                                .arg(int(db * 5)));
    reading.Time = std::chrono::steady_clock::now();
    return reading;
}

int Latency()
{
    PhoneServer server;
    const int port = PhoneServer::NextFreePort(Local, 32000);
    if (server.Start(Local, port) != PhoneServer::StartResult::Started) {
        std::fprintf(stderr, "the phone view's server did not start\n");
        return 1;
    }
    server.SetPage(PhonePage(QStringLiteral("en"), PhonePageWords()));
    AlignmentTracker tracker;
    testing::Chromium browser;
    if (!browser.Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(browser.Problem()));
        return 1;
    }
    const QString session = browser.OpenPage(
        QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(server.PagePath()), 360, 640);
    browser.Evaluate(session,
        QStringLiteral("window.seen = []; const snr = document.getElementById('snr');"
                       " new MutationObserver(() => seen.push([snr.textContent, performance.timeOrigin + "
                       "performance.now()]))"
                       ".observe(snr, { childList: true, characterData: true, subtree: true }); true"));

    std::map<QString, double> sent;
    for (int i = 0; i < Readings; ++i) {
        const double db = 5.0 + 0.1 * i;
        const QString text = QString::number(db, 'f', 1);
        const double start = WallMs();
        tracker.Update(Answer(db), qint64(start));
        const auto now = AlignmentTracker::Clock::now();
        server.Publish(PhoneReadingEvent(tracker, now), PhoneHistoryEvent(tracker, now));
        sent[text] = start;
        if (!browser.WaitFor(session,
                QStringLiteral("seen.length && seen[seen.length - 1][0] === '%1'").arg(text), 30000)) {
            std::fprintf(stderr, "reading %s never reached the page\n", qPrintable(text));
            return 1;
        }
        QTest::qWait(50);
    }
    std::vector<double> latencies;
    for (const QJsonValue& entry : browser.Evaluate(session, QStringLiteral("seen")).toArray()) {
        const QJsonArray pair = entry.toArray();
        const auto it = sent.find(pair.at(0).toString());
        if (it != sent.end()) {
            latencies.push_back(pair.at(1).toDouble() - it->second);
            sent.erase(it);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.size() != std::size_t(Readings)) {
        std::fprintf(stderr, "only %zu readings matched\n", latencies.size());
        return 1;
    }
    std::printf(
        "phone view latency, reading to page, %d readings: median %.1f ms, worst %.1f ms (goal: 50 ms)\n",
        Readings, latencies[latencies.size() / 2], latencies.back());
    return 0;
}

double CoreShareOver(std::chrono::seconds span)
{
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    QTest::qWait(int(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (CpuSeconds() - cpu) / wall;
}

int Cpu()
{
    receiversim::ReceiverSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "the substitute receiver did not start\n");
        return 1;
    }
    sim.SetDishAngle(0.3);
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Vantora.ini"));
    QFile file(settings);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(
        "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\nVLC-Path = \n"
        "Receiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = "
        + QByteArray::number(sim.Port()) + "\nVlcPort = 8001\nHTTPS = 0\n[Options]\nPhonePort = "
        + QByteArray::number(PhoneServer::NextFreePort(Local, 33000)) + "\n");
    file.close();
    ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_MODULE_BUILD_DIR));
    Application app(settings);
    if (!app.Start())
        return 1;
    app.PhoneView()->SetListenAddress(Local);
    app.PhoneView()->SetAddressPrinter([](const QString&) {});
    app.ToggleMeasuring();
    QTest::qWait(3000);
    const double alone = CoreShareOver(CpuSpan);

    app.PhoneView()->SetOn(true);
    const QString events = app.PhoneView()->Urls().value(0) + QStringLiteral("events");
    std::vector<std::unique_ptr<QProcess>> viewers;
    for (int i = 0; i < Viewers; ++i) {
        viewers.push_back(std::make_unique<QProcess>());
        viewers.back()->setStandardOutputFile(QProcess::nullDevice());
        viewers.back()->start(QStringLiteral("curl"), { QStringLiteral("-sN"), events });
    }
    for (int i = 0; i < 300 && app.PhoneView()->Server()->Viewers() < Viewers; ++i)
        QTest::qWait(100);
    if (app.PhoneView()->Server()->Viewers() != Viewers) {
        std::fprintf(stderr, "only %d viewers connected\n", app.PhoneView()->Server()->Viewers());
        return 1;
    }
    QTest::qWait(1000);
    const double watched = CoreShareOver(CpuSpan);
    const int stillThere = app.PhoneView()->Server()->Viewers();
    for (const auto& viewer : viewers) {
        viewer->kill();
        viewer->waitForFinished(10000);
    }
    app.Shutdown();
    sim.Stop();
    std::printf(
        "program CPU, measuring alone: %.2f %% of one core; with the phone view and %d viewers: %.2f %%;"
        " the phone view adds %.2f %% (goal: 1 %%)\n",
        alone, stillThere, watched, watched - alone);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    LoadTexts(QStringLiteral("English"));
    const int latency = Latency();
    const int cpu = Cpu();
    return latency || cpu;
}
