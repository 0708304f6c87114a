#pragma once

#include "measure/pointingsummary.h"
#include "phoneview/phoneservice.h"
#include "platform/networkaddresses.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vantora {

class AlignmentTracker;
struct ApplicationState;
class MeasuringWindowView;
class PhoneAddressView;
class UserView;

// The web addresses of the phone view for the machine's addresses: the
// default route's interface first, IPv4 before IPv6; loopback and link-local
// addresses only when there is nothing else. `path` is "/<token>/".
QStringList PhoneViewUrls(const std::vector<platform::NetworkAddress>& addresses, const QString& defaultIpv4,
    const QString& defaultIpv6, int port, const QString& path);

// The page's words in the current language, by the names the page uses.
QJsonObject PhonePageWords();

// The Options entry "Phone view": starts and stops the server, shows its
// address, and hands it every reading the main window shows. The server comes
// from the phone view module, loaded when the view is first switched on. UI
// thread.
class PhoneViewControl final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneViewControl)

public:
    // `state` is the application's, for the phone view's port. `main` shows
    // the entry's check mark and the port, `view` the messages and questions.
    // `makeWindow` makes the address window, the first time the view is on;
    // the window must last as long as this object.
    PhoneViewControl(MeasuringWindowView& main, UserView& view, const AlignmentTracker& tracker,
        const ApplicationState& state, std::function<PhoneAddressView*()> makeWindow,
        QObject* parent = nullptr);
    ~PhoneViewControl() override;

    // Where the server listens: empty (the default) for every address of the
    // machine; tests name 127.0.0.1.
    void SetListenAddress(const QString& address) { m_listenAddress = address; }
    // Where the pointing figures come from; without it the page shows none.
    void SetPointingSource(std::function<PointingInput()> source) { m_pointingSource = std::move(source); }
    // Where the address line goes when the view is switched on: standard
    // output unless replaced.
    void SetAddressPrinter(std::function<void(const QString&)> print) { m_print = std::move(print); }

    // Switches the view on (a new token) or off (every connection closed).
    void SetOn(bool on);
    bool IsOn() const { return m_server && m_server->IsRunning(); }
    // Null until the view was first switched on with the module there.
    const PhoneService* Server() const { return m_server.get(); }
    // The addresses offered, the one the address window shows first.
    QStringList Urls() const;
    // Hands the tracker's newest state to the server, the page too after a
    // language switch. Every shown reading does so by itself; a pass that
    // finds no answer while measuring rides out a dropout calls it.
    void Publish();

private:
    bool LoadServer();
    bool StartServer();

    MeasuringWindowView& m_main;
    UserView& m_view;
    const AlignmentTracker& m_tracker;
    const ApplicationState& m_state;
    std::unique_ptr<PhoneService> m_server;
    QString m_listenAddress;
    QString m_pageLanguage;
    std::function<void(const QString&)> m_print;
    std::function<PointingInput()> m_pointingSource;
    std::function<PhoneAddressView*()> m_makeWindow;
    PhoneAddressView* m_window = nullptr;
};

} // namespace vantora
