#pragma once

// Plain HTTP/1.1 clients for the phone view's server on 127.0.0.1: one
// request and its whole answer, and an event stream kept open.

#include <QByteArray>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace vantora::testing {

struct HttpAnswer
{
    int Status = 0; // 0: the connection closed without an answer
    QByteArray Head;
    QByteArray Body;
};

// Sends `request` as it stands and reads until the server closes.
inline HttpAnswer Exchange(int port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    HttpAnswer answer;
    if (!socket.waitForConnected(10000))
        return answer;
    socket.write(request);
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(20000))
        all += socket.readAll();
    all += socket.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (!all.startsWith("HTTP/1.") || end < 0)
        return answer;
    answer.Status = all.mid(9, 3).toInt();
    answer.Head = all.left(end);
    answer.Body = all.mid(end + 4);
    return answer;
}

inline HttpAnswer Get(int port, const QByteArray& path)
{
    return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// An event stream as a browser opens it; what arrived is in Received().
class EventStream
{
public:
    EventStream(int port, const QByteArray& path)
        : m_socket(std::make_unique<QTcpSocket>())
    {
        QObject::connect(
            m_socket.get(), &QTcpSocket::readyRead, [this] { m_received += m_socket->readAll(); });
        m_socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        m_socket->write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
    }
    const QByteArray& Received() const { return m_received; }
    bool Open() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    int Status() const { return m_received.startsWith("HTTP/1.") ? m_received.mid(9, 3).toInt() : 0; }
    void Close() { m_socket->abort(); }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

} // namespace vantora::testing
