#include "devtools.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace vantora::testing {

namespace {

// Waits, running the event loop, until `done` or the limit.
template <typename Done> bool Await(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents();
        QTest::qWait(5);
    }
    return true;
}

} // namespace

Chromium::Chromium(const QProcessEnvironment& environment)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty()) {
        m_problem = QStringLiteral("chromium is not installed");
        return;
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Nothing but the pages the test opens: no updates, reports or lookups.
    m_process.start(program,
        { QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
            QStringLiteral("--remote-debugging-port=0"),
            QStringLiteral("--remote-debugging-address=127.0.0.1"),
            QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-extensions"), QStringLiteral("--disable-default-apps"),
            QStringLiteral("--disable-domain-reliability"), QStringLiteral("--no-pings"),
            QStringLiteral("--disable-breakpad"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-dev-shm-usage"), QStringLiteral("about:blank") });
    const QString portFile = m_profile.filePath(QStringLiteral("DevToolsActivePort"));
    QList<QByteArray> lines;
    const bool written = Await(
        [&] {
            QFile file(portFile);
            if (m_process.state() == QProcess::NotRunning || !file.open(QIODevice::ReadOnly))
                return m_process.state() == QProcess::NotRunning;
            lines = file.readAll().split('\n');
            return lines.size() >= 2 && !lines[1].isEmpty();
        },
        60000);
    if (!written || lines.size() < 2) {
        m_problem = QStringLiteral("chromium did not open its DevTools port");
        return;
    }
    m_socket = std::make_unique<QWebSocket>();
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(QStringLiteral("id")))
            m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
        else
            m_events.append({ message.value(QStringLiteral("method")).toString(),
                message.value(QStringLiteral("params")).toObject(),
                message.value(QStringLiteral("sessionId")).toString() });
    });
    m_socket->open(
        QUrl(QStringLiteral("ws://127.0.0.1:%1%2")
                 .arg(QString::fromLatin1(lines[0].trimmed()), QString::fromLatin1(lines[1].trimmed()))));
    if (!Await([&] { return m_socket->state() == QAbstractSocket::ConnectedState; }, 30000))
        m_problem = QStringLiteral("no DevTools connection: ") + m_socket->errorString();
}

Chromium::~Chromium()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(QStringLiteral("{\"id\":0,\"method\":\"Browser.close\"}"));
    if (m_socket)
        m_socket->close();
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QJsonObject Chromium::Call(const QString& method, const QJsonObject& params, const QString& session)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return { { QStringLiteral("error"), QStringLiteral("not connected") } };
    const int id = m_nextId++;
    QJsonObject message { { QStringLiteral("id"), id }, { QStringLiteral("method"), method },
        { QStringLiteral("params"), params } };
    if (!session.isEmpty())
        message.insert(QStringLiteral("sessionId"), session);
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    if (!Await([&] { return m_answers.contains(id); }, 60000))
        return { { QStringLiteral("error"), QStringLiteral("no answer to ") + method } };
    const QJsonObject answer = m_answers.take(id);
    if (answer.contains(QStringLiteral("error")))
        return { { QStringLiteral("error"), answer.value(QStringLiteral("error")) } };
    return answer.value(QStringLiteral("result")).toObject();
}

QString Chromium::OpenPage(const QString& url, int width, int height)
{
    const QString target = Call(
        QStringLiteral("Target.createTarget"), { { QStringLiteral("url"), QStringLiteral("about:blank") } })
                               .value(QStringLiteral("targetId"))
                               .toString();
    const QString session = Call(QStringLiteral("Target.attachToTarget"),
        { { QStringLiteral("targetId"), target }, { QStringLiteral("flatten"), true } })
                                .value(QStringLiteral("sessionId"))
                                .toString();
    if (session.isEmpty())
        return {};
    Call(QStringLiteral("Network.enable"), {}, session);
    Call(QStringLiteral("Page.enable"), {}, session);
    Call(QStringLiteral("Runtime.enable"), {}, session);
    Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
        { { QStringLiteral("width"), width }, { QStringLiteral("height"), height },
            { QStringLiteral("deviceScaleFactor"), 1 }, { QStringLiteral("mobile"), true } },
        session);
    Call(QStringLiteral("Emulation.setTouchEmulationEnabled"), { { QStringLiteral("enabled"), true } },
        session);
    Call(QStringLiteral("Page.navigate"), { { QStringLiteral("url"), url } }, session);
    if (!WaitFor(session, QStringLiteral("document.readyState === 'complete'")))
        return {};
    return session;
}

void Chromium::ClosePage(const QString& session)
{
    Call(QStringLiteral("Page.close"), {}, session);
}

QJsonValue Chromium::Evaluate(const QString& session, const QString& expression)
{
    return Call(QStringLiteral("Runtime.evaluate"),
        { { QStringLiteral("expression"), expression }, { QStringLiteral("returnByValue"), true },
            { QStringLiteral("awaitPromise"), true } },
        session)
        .value(QStringLiteral("result"))
        .toObject()
        .value(QStringLiteral("value"));
}

bool Chromium::WaitFor(const QString& session, const QString& expression, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (Evaluate(session, QStringLiteral("!!(%1)").arg(expression)).toBool())
            return true;
        QTest::qWait(20);
    }
    return false;
}

bool Chromium::Click(const QString& session, const QString& selector)
{
    const QJsonObject box = Evaluate(session,
        QStringLiteral("(() => { const r = document.querySelector(%1).getBoundingClientRect();"
                       " return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray { selector }).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1)))
                                .toObject();
    if (box.isEmpty())
        return false;
    for (const char* type : { "mousePressed", "mouseReleased" }) {
        const QJsonObject result = Call(QStringLiteral("Input.dispatchMouseEvent"),
            { { QStringLiteral("type"), QLatin1String(type) },
                { QStringLiteral("x"), box.value(QStringLiteral("x")) },
                { QStringLiteral("y"), box.value(QStringLiteral("y")) },
                { QStringLiteral("button"), QStringLiteral("left") }, { QStringLiteral("clickCount"), 1 } },
            session);
        if (result.contains(QStringLiteral("error")))
            return false;
    }
    return true;
}

QByteArray Chromium::Screenshot(const QString& session)
{
    return QByteArray::fromBase64(Call(QStringLiteral("Page.captureScreenshot"),
        { { QStringLiteral("format"), QStringLiteral("png") } }, session)
                                      .value(QStringLiteral("data"))
                                      .toString()
                                      .toLatin1());
}

} // namespace vantora::testing
