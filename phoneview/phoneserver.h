#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace vantora {

// The built-in read-only web server of the phone view. It serves two paths
// under a random token, the page and its event stream, and nothing else:
// every other request gets an empty 404. It runs on threads of its own;
// SetPage and Publish only store the newest bytes and wake the server, so
// the thread that calls them never waits for a viewer or the network.
class PhoneServer
{
public:
    static constexpr int MaxViewers = 8;

    struct Limits
    {
        int Viewers = MaxViewers; // event streams at once; the next gets 503
        int Connections = 64; // connections of all clients at once
        int ConnectionsPerAddress = 24; // connections of one client address at once
        std::chrono::seconds IdleTimeout { 10 }; // a connection silent this long is closed
        // A stream with no reading for this long gets a comment line, so that a
        // viewer that has gone is noticed and its place freed.
        std::chrono::milliseconds Heartbeat { 5000 };
    };

    enum class StartResult { Started, PortInUse, Failed };

    PhoneServer();
    ~PhoneServer();
    PhoneServer(const PhoneServer&) = delete;
    PhoneServer& operator=(const PhoneServer&) = delete;

    // Listens on `address` (empty: every address of the machine, IPv6 and
    // IPv4) and `port` with a new token. Stops a server already running first.
    StartResult Start(const QString& address, int port, const Limits& limits);
    StartResult Start(const QString& address, int port) { return Start(address, port, Limits {}); }
    // Closes every connection and stops listening.
    void Stop();

    bool IsRunning() const { return m_running; }
    int Port() const { return m_port; }
    // The path of the page, "/<token>/", and of its event stream.
    QString PagePath() const;
    QString EventsPath() const;

    // The page as served from now on. Any thread.
    void SetPage(const QByteArray& html);
    // The newest reading as one event's data (one line of JSON), and the
    // recent history a new viewer gets first. Any thread.
    void Publish(const QByteArray& reading, const QByteArray& history);

    // Event streams open now. Any thread.
    int Viewers() const;

    // The first port from `from` on (up to 100 ports further) that `address`
    // can listen on; 0 when none is.
    static int NextFreePort(const QString& address, int from);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_running = false;
    int m_port = 0;
};

} // namespace vantora
