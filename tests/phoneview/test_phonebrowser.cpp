// The phone view in a real browser: a headless Chromium of the test's own
// opens the address read from the QR code at phone sizes, follows the
// substitute receiver's dish, plays the tone, and keeps updating through a
// flood of bad requests. Its screenshots are those of the documentation.
#include "app/application.h"
#include "app/moduleloader.h"
#include "app/phoneviewcontrol.h"
#include "app/satellitecheck.h"
#include "app/satelliteverdictdisplay.h"
#include "core/sharedstate.h"
#include "devtools.h"
#include "httpprobe.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "phonefixture.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "tests/audio/pulseserver.h"
#include "ui/controls.h"
#include "ui/mainwindow.h"
#include "ui/phoneviewwindow.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantora;
using namespace vantora::testing;

namespace {

constexpr int PhoneViewEntry = 105;

int LocalSocket(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Everything on the page lies inside the screen and nothing scrolls.
const char* FitsScreen
    = "(() => {"
      " const fits = (id) => { const r = document.getElementById(id).getBoundingClientRect();"
      "   return r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5"
      "     && r.bottom <= innerHeight + 0.5; };"
      " return ['verdict', 'snr', 'distance', 'best', 'graph', 'sound'].every(fits)"
      "   && document.documentElement.scrollHeight <= innerHeight"
      "   && document.documentElement.scrollWidth <= innerWidth; })()";

// The satellite line shows and, with everything else, fits the screen.
const char* SatelliteFits
    = "(() => { const s = document.getElementById('satellite').getBoundingClientRect();"
      " return s.width > 0 && s.top >= 0 && s.bottom <= innerHeight + 0.5"
      "   && ['verdict', 'snr', 'distance', 'best', 'sound'].every((id) => {"
      "     const r = document.getElementById(id).getBoundingClientRect();"
      "     return r.bottom <= innerHeight + 0.5 && (r.bottom <= s.top + 0.5 || r.top >= s.bottom - 0.5"
      "       || r.left >= s.right - 0.5 || r.right <= s.left + 0.5); })"
      "   && document.documentElement.scrollHeight <= innerHeight; })()";

// The contrast ratio of the big digits against the page's background.
const char* DigitContrast
    = "(() => {"
      " const rgb = (c) => c.match(/\\d+(\\.\\d+)?/g).slice(0, 3).map(Number);"
      " const lum = (c) => { const [r, g, b] = rgb(c).map((v) => { v /= 255;"
      "   return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });"
      "   return 0.2126 * r + 0.7152 * g + 0.0722 * b; };"
      " const back = getComputedStyle(document.body).backgroundColor;"
      " return Math.min(...['snr', 'distance', 'best'].map((id) => {"
      "   const a = lum(getComputedStyle(document.getElementById(id)).color), b = lum(back);"
      "   return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05); })); })()";

} // namespace

class TestPhoneBrowser final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void phoneFollowsTheDish();
    void pointingFiguresUnderTheGraph_data();
    void pointingFiguresUnderTheGraph();

private:
    QString Text(const QString& session, const char* id)
    {
        return m_browser
            ->Evaluate(
                session, QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    }
    void SaveScreenshot(const QString& session, const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<PulseServer> m_pulse;
    std::unique_ptr<Chromium> m_browser;
};

void TestPhoneBrowser::init()
{
    ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_TEST_MODULE_DIR));
    ResumeTransfers();
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    m_dir = std::make_unique<QTemporaryDir>();
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    (*m_sim)->SetDishAngle(0.0);
    // The browser's sound goes to a null sink of the test's own.
    m_pulse = std::make_unique<PulseServer>();
    QString problem;
    QVERIFY2(m_pulse->Start(&problem), qPrintable(problem));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), m_pulse->Address());
    m_browser = std::make_unique<Chromium>(environment);
    QVERIFY2(m_browser->Problem().isEmpty(), qPrintable(m_browser->Problem()));
}

void TestPhoneBrowser::cleanup()
{
    m_browser.reset();
    if (m_app && Shared().MeasureRunning.load()) {
        StopMeasuring(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
    m_app.reset();
    m_sim.reset();
    m_pulse.reset();
}

void TestPhoneBrowser::SaveScreenshot(const QString& session, const QString& name)
{
    const QByteArray png = m_browser->Screenshot(session);
    QVERIFY(png.startsWith("\x89PNG"));
    QFile file(QStringLiteral(VANTORA_SCREENSHOT_DIR "/") + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
}

// With a place in the settings the page shows the pointing figures, as text,
// and everything still fits the phone's screen either way round.
void TestPhoneBrowser::pointingFiguresUnderTheGraph_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("azimuth"); // the first row as the page writes it
    QTest::newRow("English") << QByteArray("English") << QStringLiteral("Azimuth (true)172.7°");
    // The longest wordings of the four.
    QTest::newRow("Deutsch") << QByteArray("Deutsch") << QStringLiteral("Azimut (geografisch)172.7°");
}

void TestPhoneBrowser::pointingFiguresUnderTheGraph()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, azimuth);
    LoadTexts(QString::fromLatin1(language));
    const int port = PhoneServer::NextFreePort(QStringLiteral("127.0.0.1"), 31100);
    const QString settings = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(PhoneSettings(m_sim->Port(), m_sim->StreamPort(), port)
                   .replace("Language = English", "Language = " + language)
        + "Latitude = 52.52\nLongitude = 13.405\nSatellite = 19.2E\nDeclination = 4.5\n");
    file.close();
    m_app = std::make_unique<Application>(settings);
    QVERIFY(m_app->Start());
    PhoneViewControl& phone = *m_app->PhoneView();
    phone.SetListenAddress(QStringLiteral("127.0.0.1"));
    phone.SetAddressPrinter([](const QString&) {});
    m_app->Main()->menuBar()->findChild<QAction*>(MenuItemName(PhoneViewEntry))->trigger();
    QVERIFY(phone.IsOn());
    const QString url = phone.Urls().value(0);
    for (const auto& [w, h] : { std::pair(360, 640), std::pair(640, 360) }) {
        const QString session = m_browser->OpenPage(url, w, h);
        QVERIFY(!session.isEmpty());
        QVERIFY(m_browser->WaitFor(
            session, QStringLiteral("document.querySelectorAll('#pointingrows tr').length === 6")));
        QCOMPARE(Text(session, "pointingtitle"), ::Text(TextPointing));
        QVERIFY(Text(session, "pointingrows").startsWith(azimuth));
        QVERIFY(Text(session, "pointingrows").contains(QStringLiteral("168.2°")));
        QVERIFY(m_browser->Evaluate(session, QLatin1String(FitsScreen)).toBool());
        // The section lies on the screen, and so does its last line, or the
        // section scrolls to it (beside the figures, on its side).
        const QString reachable = QStringLiteral(
            "(() => { const box = document.getElementById('pointing');"
            " const r = box.getBoundingClientRect();"
            " const last = document.querySelector('#pointingrows tr:last-child').getBoundingClientRect();"
            " const inside = (b) => b.height > 0 && b.bottom <= innerHeight + 0.5 && b.right <= innerWidth + "
            "0.5;"
            " return inside(r) && (inside(last) || (box.scrollHeight > box.clientHeight"
            "   && getComputedStyle(box).overflowY === 'auto')); })()");
        QVERIFY(m_browser->Evaluate(session, reachable).toBool());
        SaveScreenshot(session,
            QStringLiteral("phone-view-pointing-%1-%2x%3.png").arg(QLatin1String(language)).arg(w).arg(h));
    }
}

void TestPhoneBrowser::phoneFollowsTheDish()
{
    LoadTexts(QStringLiteral("English"));
    const int port = PhoneServer::NextFreePort(QStringLiteral("127.0.0.1"), 31000);
    const QString settings = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(PhoneSettings(m_sim->Port(), m_sim->StreamPort(), port));
    file.close();
    m_app = std::make_unique<Application>(settings);
    QVERIFY(m_app->Start());
    PhoneViewControl& phone = *m_app->PhoneView();
    phone.SetListenAddress(QStringLiteral("127.0.0.1"));
    QString printed;
    phone.SetAddressPrinter([&printed](const QString& line) { printed = line; });
    m_app->Main()->menuBar()->findChild<QAction*>(MenuItemName(PhoneViewEntry))->trigger();
    QVERIFY(phone.IsOn());
    QTest::mouseClick(m_app->Main()->ConnectButton(), Qt::LeftButton);

    // The phone opens what its camera reads in the QR code.
    const QString url = ReadQrCode(m_app->PhoneAddressWindow()->Code(), m_dir->path());
    QCOMPARE(QStringLiteral("Phone view: ") + url, printed);

    const QString portrait = m_browser->OpenPage(url, 360, 640);
    QVERIFY(!portrait.isEmpty());
    QVERIFY(m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('snr').textContent === '12.5'")));
    QCOMPARE(Text(portrait, "verdict"), QStringLiteral("Locked"));
    QCOMPARE(Text(portrait, "distance"), QStringLiteral("0.0"));
    QVERIFY(Text(portrait, "best").startsWith(QStringLiteral("Best: 12.5 dB (")));
    QVERIFY(m_browser->Evaluate(portrait, QLatin1String(FitsScreen)).toBool());
    QVERIFY(m_browser->Evaluate(portrait, QLatin1String(DigitContrast)).toDouble() >= 7.0);
    // The graph has a scale: whole decibels around a steady value, at least
    // two of them, with labelled lines, so that noise does not fill the box.
    QVERIFY(m_browser->WaitFor(portrait,
        QStringLiteral("graphScale !== null && graphScale.ticks.length >= 2"
                       " && graphScale.high - graphScale.low >= 2 && Number.isInteger(graphScale.low)"
                       " && graphScale.low <= 12.5 && graphScale.high >= 12.5")));

    // The satellite check's verdict: a line of its own, words as the program
    // has them, gone again when the verdict is taken back. The lock brought a
    // check of its own first; the verdicts below are given once it is over.
    QVERIFY(m_browser->WaitFor(portrait,
        QStringLiteral(
            "document.getElementById('satellite').textContent === 'Right satellite: 19.2\u00b0E'")));
    QTRY_VERIFY(!m_app->SatelliteChecker()->IsRunning());
    const SatelliteVerdict right = m_app->SatelliteDisplay()->Shown();
    QCOMPARE(right.Kind, SatelliteVerdictKind::Right);
    SatelliteVerdict onNeighbour;
    onNeighbour.Kind = SatelliteVerdictKind::Wrong;
    onNeighbour.Reason = NotCheckedReason::None;
    onNeighbour.Received = OrbitalPosition { 235 };
    onNeighbour.Wanted = OrbitalPosition { 192 };
    onNeighbour.TurnEast = -4.3;
    m_app->SatelliteDisplay()->Show(onNeighbour);
    QVERIFY(m_browser->WaitFor(portrait,
        QStringLiteral(
            "document.getElementById('satellite').textContent === 'Wrong satellite: this is 23.5\u00b0E "
            "\u2013 turn west, 19.2\u00b0E lies 4.3\u00b0 further west: seen from behind: right north of the "
            "equator, left south of it'")));
    QCOMPARE(m_browser->Evaluate(portrait, QStringLiteral("document.getElementById('satellite').className"))
                 .toString(),
        QStringLiteral("wrong"));
    QVERIFY(m_browser->Evaluate(portrait, QLatin1String(SatelliteFits)).toBool());
    // A best found on a wrong satellite is none; the right one's readings
    // give the best again.
    m_app->SatelliteDisplay()->Show(right);
    m_app->SatelliteDisplay()->Show(SatelliteVerdict {});
    QVERIFY(m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('satellite').textContent === ''")));
    QVERIFY(m_browser->Evaluate(portrait, QLatin1String(FitsScreen)).toBool());
    QVERIFY(m_browser->WaitFor(portrait,
        QStringLiteral("document.getElementById('best').textContent.startsWith('Best: 12.5 dB (')")));

    (*m_sim)->SetDishAngle(1.0); // 6.81 dB
    QVERIFY(
        m_browser->WaitFor(portrait, QStringLiteral("document.getElementById('snr').textContent === '6.8'")));
    QVERIFY(m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('distance').textContent === '\u22125.7'")));
    (*m_sim)->SetDishAngle(0.5); // 10.51 dB
    QVERIFY(m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('snr').textContent === '10.5'")));
    SaveScreenshot(portrait, QStringLiteral("phone-view-portrait.png"));

    const QString landscape = m_browser->OpenPage(url, 640, 360);
    QVERIFY(!landscape.isEmpty());
    QVERIFY(m_browser->WaitFor(
        landscape, QStringLiteral("document.getElementById('snr').textContent === '10.5'")));
    QVERIFY(m_browser->Evaluate(landscape, QLatin1String(FitsScreen)).toBool());
    QVERIFY(m_browser->Evaluate(landscape, QLatin1String(DigitContrast)).toDouble() >= 7.0);
    SaveScreenshot(landscape, QStringLiteral("phone-view-landscape.png"));

    // The tone after a tap on "Sound": its pitch follows the values, as the
    // program's hotter/colder tone does: 400 Hz + 800 Hz x closeness to the best.
    QCOMPARE(Text(portrait, "sound"), QStringLiteral("Sound on"));
    QVERIFY(m_browser->Click(portrait, QStringLiteral("#sound")));
    QVERIFY(
        m_browser->WaitFor(portrait, QStringLiteral("phoneTone.ctx && phoneTone.ctx.state === 'running'")));
    QCOMPARE(Text(portrait, "sound"), QStringLiteral("Sound off"));
    const QString heard = QStringLiteral("Math.abs(phoneTone.heardHz() - %1) < 25");
    // 10.51 dB, 2.0 dB below the best of 12.5: 880 Hz.
    QVERIFY(m_browser->WaitFor(portrait, heard.arg(880)));
    (*m_sim)->SetDishAngle(0.0); // at the best: 1200 Hz
    QVERIFY(m_browser->WaitFor(portrait, heard.arg(1200)));
    // On the wrong satellite the page plays the program's low falling pair,
    // and the line fits beside the figures in landscape too.
    m_app->SatelliteDisplay()->Show(onNeighbour);
    QVERIFY(m_browser->WaitFor(portrait, heard.arg(300)));
    QVERIFY(m_browser->WaitFor(portrait, heard.arg(200)));
    QVERIFY(m_browser->WaitFor(
        landscape, QStringLiteral("document.getElementById('satellite').textContent.startsWith('Wrong')")));
    QVERIFY(m_browser->Evaluate(landscape, QLatin1String(SatelliteFits)).toBool());
    // Back on the right one, its reading here is the best again.
    m_app->SatelliteDisplay()->Show(right);
    QVERIFY(m_browser->WaitFor(portrait, heard.arg(1200)));
    (*m_sim)->SetDishAngle(2.5); // no lock: the slow 250 Hz tick
    QVERIFY(m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('verdict').textContent === 'No lock'")));
    QVERIFY(m_browser->WaitFor(portrait, heard.arg(250)));
    (*m_sim)->SetDishAngle(0.0);

    // The page asked for nothing but the page and its stream of the program.
    const QString page = url.section(u'/', 3, 3);
    int requests = 0;
    for (const Chromium::Event& event : m_browser->Events()) {
        if (event.Method != QLatin1String("Network.requestWillBeSent"))
            continue;
        const QString requested = event.Params.value("request").toObject().value("url").toString();
        ++requests;
        QVERIFY2(requested == url || requested == url + QStringLiteral("events"), qPrintable(requested));
    }
    QVERIFY(requests >= 4);

    // A wrong token: 404, nothing else.
    QString wrong = url;
    wrong.replace(page, QString(page).replace(0, 1, page.startsWith(u'0') ? u'1' : u'0'));
    QCOMPARE(Get(phone.Server()->Port(), QUrl(wrong).path().toUtf8()).Status, 404);
    const QString lost = m_browser->OpenPage(wrong, 360, 640);
    QVERIFY(m_browser->Evaluate(lost, QStringLiteral("document.getElementById('snr') === null")).toBool());

    // Two pages are two viewers; with six more the ninth gets 503.
    const int phonePort = phone.Server()->Port();
    const QByteArray events = QUrl(url).path().toUtf8() + "events";
    std::vector<std::unique_ptr<EventStream>> others;
    for (int i = 0; i < PhoneServer::MaxViewers - 2; ++i)
        others.push_back(std::make_unique<EventStream>(phonePort, events));
    QTRY_COMPARE_WITH_TIMEOUT(phone.Server()->Viewers(), PhoneServer::MaxViewers, 30000);
    EventStream ninth(phonePort, events);
    QTRY_COMPARE_WITH_TIMEOUT(ninth.Status(), 503, 30000);
    others.clear();
    QTRY_COMPARE_WITH_TIMEOUT(phone.Server()->Viewers(), 2, 30000);

    // A flood of bad requests and idle connections: measuring goes on and
    // the open page keeps following the dish.
    std::atomic<bool> flooded { false };
    std::vector<int> idle;
    for (int i = 0; i < 50; ++i)
        idle.push_back(LocalSocket(phonePort));
    std::thread flood([phonePort, &flooded] {
        const char request[] = "GET /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n";
        for (int i = 0; i < 1000; ++i) {
            const int fd = LocalSocket(phonePort);
            if (fd < 0)
                continue;
            (void)!write(fd, request, sizeof request - 1);
            char answer[256];
            (void)!read(fd, answer, sizeof answer);
            close(fd);
        }
        flooded = true;
    });
    const std::size_t readings = m_app->Alignment().Log().Entries().size();
    (*m_sim)->SetDishAngle(1.0);
    const bool followed = m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('snr').textContent === '6.8'"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(flooded.load(), 120000);
    flood.join();
    QVERIFY(followed);
    (*m_sim)->SetDishAngle(0.3); // 11.73 dB
    QVERIFY(m_browser->WaitFor(
        portrait, QStringLiteral("document.getElementById('snr').textContent === '11.7'")));
    QTRY_VERIFY_WITH_TIMEOUT(m_app->Alignment().Log().Entries().size() >= readings + 5, 30000);
    for (const int fd : idle) {
        if (fd >= 0)
            close(fd);
    }
}

QTEST_MAIN(TestPhoneBrowser)
#include "test_phonebrowser.moc"
