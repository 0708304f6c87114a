#include "platform/singleinstance.h"

#include "platform/ownedfiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantora::platform {

namespace {

using Clock = std::chrono::steady_clock;

// What a later start sends, and what the running copy answers once its window
// has come to the front.
constexpr char Request[] = "raise\n";
constexpr char Answer[] = "ok\n";

// How long a later start waits for the running copy: its socket appears just
// after it took the lock, and its answer comes from its event loop.
constexpr std::chrono::milliseconds ConnectLimit { 2000 };
constexpr std::chrono::milliseconds AnswerLimit { 5000 };

// Owns one descriptor.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = other.Release();
        }
        return *this;
    }

    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// A socket that no started program inherits, and whose writes to a closed peer
// fail instead of ending the process with SIGPIPE.
int OpenLocalSocket()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return fd;
}

ssize_t SendQuietly(int fd, const char* data, size_t size)
{
#ifdef MSG_NOSIGNAL
    return ::send(fd, data, size, MSG_NOSIGNAL);
#else
    return ::send(fd, data, size, 0);
#endif
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool FitsSocketAddress(const QByteArray& path)
{
    return path.size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

// A folder of this user's under the system's temporary folder, for sockets
// whose place in the runtime folder is too long for an address. Anyone may
// create names there, so a folder found in its place is used only when it is
// a real directory of this user's that nobody else can enter: otherwise
// someone else could answer in the running copy's name or see its socket.
QByteArray PrivateShortFolder()
{
    const uid_t user = ::geteuid();
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/vantora-" + QByteArray::number(user);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    struct stat found = {};
    if (::lstat(folder.constData(), &found) != 0 || !S_ISDIR(found.st_mode) || found.st_uid != user
        || (found.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QByteArray();
    return folder;
}

// The socket of the copy holding `lockPath`: in the user's private runtime
// folder, named after the lock's real path, since the settings folder may be
// too deep for a socket address or on a file system without sockets. A
// runtime folder itself too deep gives way to a short private folder; every
// start of this user's on this lock arrives at the same name either way.
QByteArray SocketPath(const QString& lockPath)
{
    QString real = QFileInfo(lockPath).canonicalFilePath();
    if (real.isEmpty())
        real = QFileInfo(lockPath).absoluteFilePath();
    const QByteArray name = "vantora-"
        + QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha1).toHex().left(16) + ".sock";
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QByteArray path = QFile::encodeName(runtime) + '/' + name;
        if (FitsSocketAddress(path))
            return path;
    }
    const QByteArray folder = PrivateShortFolder();
    if (folder.isEmpty())
        return QByteArray();
    const QByteArray path = folder + '/' + name;
    return FitsSocketAddress(path) ? path : QByteArray();
}

sockaddr_un Address(const QByteArray& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

int Remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// A later start's side: asks the copy listening at `path` to come to the front
// and waits for its answer.
bool AskToComeForward(const QByteArray& path)
{
    if (path.isEmpty())
        return false;
    const sockaddr_un address = Address(path);
    const Clock::time_point connectDeadline = Clock::now() + ConnectLimit;
    Descriptor socket;
    for (;;) {
        socket = Descriptor(OpenLocalSocket());
        if (socket.Get() < 0)
            return false;
        if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        // The running copy took the lock a moment ago and has no socket yet, or
        // its queue of waiting starts is full.
        const bool worthRetrying = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
        if (!worthRetrying || Remaining(connectDeadline) == 0)
            return false;
        ::poll(nullptr, 0, 50);
    }
    const size_t requestSize = sizeof Request - 1;
    if (SendQuietly(socket.Get(), Request, requestSize) != ssize_t(requestSize))
        return false;
    const Clock::time_point answerDeadline = Clock::now() + AnswerLimit;
    QByteArray answer;
    while (!answer.contains('\n')) {
        pollfd wait = { socket.Get(), POLLIN, 0 };
        const int ready = ::poll(&wait, 1, Remaining(answerDeadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[16];
        const ssize_t got = ::read(socket.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        answer.append(buffer, got);
    }
    return answer == Answer;
}

} // namespace

// The running copy's side: accepts later starts on the UI thread without ever
// waiting for one of them.
class SingleInstance::Listener
{
public:
    Listener(SingleInstance& owner, QByteArray path, int fd)
        : m_owner(owner)
        , m_path(std::move(path))
        , m_socket(fd)
        , m_notifier(fd, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &owner, [this] { Accept(); });
    }

    ~Listener()
    {
        for (const auto& connection : m_connections)
            delete connection->notifier;
        ::unlink(m_path.constData());
    }

private:
    struct Connection
    {
        Descriptor socket;
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };

    void Accept()
    {
        for (;;) {
            const int fd = ::accept(m_socket.Get(), nullptr, nullptr);
            if (fd < 0)
                return;
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            SetNonBlocking(fd);
#ifdef SO_NOSIGPIPE
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
            auto connection = std::make_unique<Connection>();
            connection->socket = Descriptor(fd);
            connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &m_owner);
            Connection* raw = connection.get();
            QObject::connect(
                raw->notifier, &QSocketNotifier::activated, &m_owner, [this, raw] { Read(raw); });
            m_connections.push_back(std::move(connection));
        }
    }

    void Read(Connection* connection)
    {
        char buffer[64];
        const ssize_t got = ::read(connection->socket.Get(), buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got > 0) {
            connection->received.append(buffer, got);
            if (!connection->received.contains('\n') && connection->received.size() < 64)
                return; // the rest of the line is still on its way
        }
        if (connection->received == Request) {
            emit m_owner.activationRequested();
            SendQuietly(connection->socket.Get(), Answer, sizeof Answer - 1);
        }
        Drop(connection);
    }

    void Drop(Connection* connection)
    {
        // The notifier is inside its own signal here.
        connection->notifier->setEnabled(false);
        connection->notifier->deleteLater();
        std::erase_if(m_connections, [connection](const auto& c) { return c.get() == connection; });
    }

    SingleInstance& m_owner;
    QByteArray m_path;
    Descriptor m_socket;
    QSocketNotifier m_notifier;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{ }

SingleInstance::~SingleInstance()
{
    m_listener.reset();
    // The lock file itself stays: removing it could let a copy that opened it
    // a moment earlier lock a file nobody else sees any more.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Outcome SingleInstance::Claim(const QString& lockPath)
{
    MakePrivateFolders(QFileInfo(lockPath).absolutePath());
    const QByteArray file = QFile::encodeName(lockPath);
    // Close-on-exec: a started player must not keep the lock after we end.
    // A link at the lock's place is not followed (it would make us write into
    // whatever it names), and only a regular file of this user's is taken: a
    // lock of another user's is no copy of ours.
    Descriptor lock(::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (lock.Get() < 0)
        return Outcome::First;
    struct stat found = {};
    if (::fstat(lock.Get(), &found) != 0 || !S_ISREG(found.st_mode) || found.st_uid != ::geteuid())
        return Outcome::First;
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return Outcome::First;
        return AskToComeForward(SocketPath(lockPath)) ? Outcome::Reached : Outcome::Unreached;
    }
    m_lockFd = lock.Release();

    // Whatever lies at the socket's place belongs to a copy that has ended:
    // the lock is ours.
    const QByteArray path = SocketPath(lockPath);
    if (!path.isEmpty()) {
        ::unlink(path.constData());
        Descriptor socket(OpenLocalSocket());
        const sockaddr_un address = Address(path);
        if (socket.Get() >= 0
            && ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::listen(socket.Get(), 8) == 0) {
            SetNonBlocking(socket.Get());
            m_listener = std::make_unique<Listener>(*this, path, socket.Release());
        }
    }
    // The process number, for whoever looks at the file; written once the
    // socket listens, so that a start that sees it can be answered.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_lockFd, 0) == 0) [[maybe_unused]]
        const auto written = ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0);
    return Outcome::First;
}

} // namespace vantora::platform
