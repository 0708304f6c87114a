#pragma once

// A headless Chromium of the test's own (temporary profile, DevTools on an
// ephemeral port of 127.0.0.1) driven over the DevTools protocol.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

namespace vantora::testing {

class Chromium
{
public:
    struct Event
    {
        QString Method;
        QJsonObject Params;
        QString Session;
    };

    // `environment` for the browser process, for example PULSE_SERVER.
    explicit Chromium(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    // Empty when the browser runs and DevTools answered; otherwise why not.
    const QString& Problem() const { return m_problem; }

    // One command; its result, or an object with "error" when it failed or
    // got no answer within a generous limit.
    QJsonObject Call(const QString& method, const QJsonObject& params = {}, const QString& session = {});

    // A new tab of `width` x `height` CSS pixels (a phone: touch, no scroll
    // bars) with network events on, showing `url`; its session id, empty when
    // it could not be opened.
    QString OpenPage(const QString& url, int width, int height);
    void ClosePage(const QString& session);
    // Runs `expression` in the page (promises are awaited); its value.
    QJsonValue Evaluate(const QString& session, const QString& expression);
    // Waits until `expression` is true in the page; false when it never became so.
    bool WaitFor(const QString& session, const QString& expression, int timeoutMs = 30000);
    // A real mouse click at the centre of the element `selector`, which counts
    // as a user's gesture.
    bool Click(const QString& session, const QString& selector);
    QByteArray Screenshot(const QString& session);

    // The events of all sessions so far.
    const QList<Event>& Events() const { return m_events; }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    std::unique_ptr<QWebSocket> m_socket;
    QString m_problem;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_answers;
    QList<Event> m_events;
};

} // namespace vantora::testing
