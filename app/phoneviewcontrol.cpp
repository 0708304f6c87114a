/*
 * Runs the phone view. SetOn loads the module's service once, starts it on the configured port,
 * publishes page and readings, prints the first address and shows the address window; switching
 * off stops the server and withdraws the window. Publish rebuilds the page only when the language
 * differs from the last one published, and each start clears that to force a rebuild. Every call
 * sends the tracker's newest reading and history. Urls returns either the one listen address or
 * all machine addresses in PhoneViewUrls order.
 */
#include "app/phoneviewcontrol.h"

#include "app/applicationstate.h"
#include "app/moduleloader.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "phoneview/phonefeed.h"
#include "phoneview/phonemodule.h"
#include "views/measuringwindowview.h"
#include "views/phoneaddressview.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdio>

namespace vantora {

namespace {

QString UrlOf(const QString& address, bool ipv6, int port, const QString& path)
{
    const QString host = ipv6 ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port).arg(path);
}

QString LanguageCode()
{
    // Codes match LanguageNames by index, so both must list languages in the same order; an
    // unmatched language falls back to en.
    static const char* const codes[] = { "de", "en", "es", "tr" };
    const QString language = CurrentLanguage();
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        if (language == QLatin1String(LanguageNames[i]))
            return QLatin1String(codes[i]);
    }
    return QStringLiteral("en");
}

} // namespace

QJsonObject PhonePageWords()
{
    const std::pair<const char*, TextKey> words[] = {
        { "title", TextPhoneView },
        { "idle", TextAlignmentNotMeasuring },
        { "locked", TextAlignmentLocked },
        { "dbna", TextAlignmentDbNotAvailable },
        { "nolock", TextAlignmentNoLock },
        { "noservice", TextAlignmentNoService },
        { "noanswer", TextAlignmentNoAnswer },
        { "best", TextAlignmentBest },
        { "bestNone", TextAlignmentBestNone },
        { "distance", TextPhoneDistance },
        { "graph", TextAlignmentGraph },
        { "soundOn", TextPhoneSoundOn },
        { "soundOff", TextPhoneSoundOff },
        { "reconnecting", TextPhoneReconnecting },
    };
    QJsonObject object;
    for (const auto& [name, key] : words)
        object.insert(QLatin1String(name), Text(key));
    return object;
}

QStringList PhoneViewUrls(const std::vector<platform::NetworkAddress>& addresses, const QString& defaultIpv4,
    const QString& defaultIpv6, int port, const QString& path)
{
    // Lower ranks first; the system's order within a rank.
    auto rank = [&](const platform::NetworkAddress& a) {
        // Ranks: 0 IPv4 on the default IPv4 interface, 1 other IPv4, 2 IPv6 on the default IPv6
        // interface, 3 other IPv6, 4 loopback or link-local.
        if (a.Loopback || a.LinkLocal)
            return 4;
        if (!a.Ipv6)
            return a.Interface == defaultIpv4 ? 0 : 1;
        return a.Interface == defaultIpv6 ? 2 : 3;
    };
    std::vector<const platform::NetworkAddress*> order;
    for (const auto& address : addresses)
        order.push_back(&address);
    // stable_sort keeps the system's order among equal ranks; pointers avoid copying the
    // addresses.
    std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return rank(*a) < rank(*b); });
    // If even the best rank is 4, no address is reachable from outside and all are listed;
    // otherwise the loop stops at the first rank-4 address.
    const bool reachable = !order.empty() && rank(*order.front()) < 4;
    QStringList urls;
    for (const auto* address : order) {
        if (reachable && rank(*address) == 4)
            break;
        // A link-local IPv6 address needs a zone a web address cannot carry.
        if (address->Ipv6 && address->LinkLocal)
            continue;
        urls << UrlOf(address->Address, address->Ipv6, port, path);
    }
    return urls;
}

PhoneViewControl::PhoneViewControl(MeasuringWindowView& main, UserView& view, const AlignmentTracker& tracker,
    const ApplicationState& state, std::function<PhoneAddressView*()> makeWindow, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_view(view)
    , m_tracker(tracker)
    , m_state(state)
    , m_print([](const QString& line) {
        std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    })
    , m_makeWindow(std::move(makeWindow))
{ }

PhoneViewControl::~PhoneViewControl() = default;

void PhoneViewControl::SetOn(bool on)
{
    // Already on, SetOn(true) does nothing but refresh the check mark; a failed load or start
    // leaves the view off.
    if (on && !IsOn() && LoadServer() && StartServer()) {
        m_pageLanguage.clear();
        Publish();
        const QStringList urls = Urls();
        // value(0) gives an empty string when no address was found.
        m_print(Text(TextPhoneView) + QStringLiteral(": ") + urls.value(0));
        if (!m_window && m_makeWindow)
            m_window = m_makeWindow();
        if (m_window)
            m_window->Present(urls);
    } else if (!on) {
        if (m_server)
            m_server->Stop();
        if (m_window)
            m_window->Withdraw();
    }
    // Shows the actual state, so a failed start leaves the entry unchecked.
    m_main.ShowPhoneViewOn(IsOn());
}

bool PhoneViewControl::LoadServer()
{
    if (m_server)
        return true;
    const QString file = ModuleLoader::PhoneModuleFile();
    if (auto* module = ModuleLoader::Load<PhoneModule>(file))
        m_server = module->CreatePhoneService();
    if (!m_server) {
        // Switching the view on again looks for the module again.
        m_view.ShowMessage(Text(TextPhoneModuleMissing).arg(file), MessageIcon::Stop);
        return false;
    }
    return true;
}

bool PhoneViewControl::StartServer()
{
    // A copy, so that a changed port can be handed back through SetOptions.
    Options options = m_state.OptionGroup;
    const int port = options.PhonePort;
    const PhoneServer::StartResult result = m_server->Start(m_listenAddress, port);
    if (result == PhoneServer::StartResult::Started)
        return true;
    if (result == PhoneServer::StartResult::PortInUse) {
        // Example: 8080 busy and 8081 free asks about 8081; on yes and a successful start, 8081 is
        // saved as the port.
        const int next = m_server->NextFreePort(m_listenAddress, port + 1);
        if (next > 0 && m_view.AskQuestion(Text(TextPhonePortInUse).arg(port).arg(next), MessageIcon::Caution)
            && m_server->Start(m_listenAddress, next) == PhoneServer::StartResult::Started) {
            options.PhonePort = next;
            m_main.SetOptions(options);
            return true;
        }
        // A free port existed but the user declined or that start failed: no further message. The
        // failure message is only for other results or when no free port was found.
        if (next > 0)
            return false;
    }
    m_view.ShowMessage(Text(TextPhoneStartFailed).arg(port), MessageIcon::Stop);
    return false;
}

QStringList PhoneViewControl::Urls() const
{
    if (!IsOn())
        return {};
    const QString path = m_server->PagePath();
    if (!m_listenAddress.isEmpty())
        return { UrlOf(m_listenAddress, m_listenAddress.contains(QLatin1Char(':')), m_server->Port(), path) };
    return PhoneViewUrls(platform::InterfaceAddresses(), platform::DefaultRouteInterface(false),
        platform::DefaultRouteInterface(true), m_server->Port(), path);
}

void PhoneViewControl::Publish()
{
    if (!IsOn())
        return;
    // The first Publish after each start always rebuilds, since SetOn cleared m_pageLanguage.
    if (m_pageLanguage != CurrentLanguage()) {
        m_pageLanguage = CurrentLanguage();
        m_server->SetPage(PhonePage(LanguageCode(), PhonePageWords()));
        if (m_window)
            m_window->Relabel();
    }
    const auto now = AlignmentTracker::Clock::now();
    // Without a pointing source the page gets a null JSON value.
    const QJsonValue pointing = m_pointingSource
        ? PhonePointing(m_pointingSource(), QDateTime::currentDateTime(), QTimeZone::systemTimeZone())
        : QJsonValue();
    m_server->Publish(PhoneReadingEvent(m_tracker, now, pointing), PhoneHistoryEvent(m_tracker, now));
}

} // namespace vantora
