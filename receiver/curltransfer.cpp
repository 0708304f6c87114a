#include "receiver/curltransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace vantora {

namespace {

std::atomic<bool> g_cancelAll { false };

// The most of an error page kept when the body goes to a sink.
constexpr qsizetype MaxErrorPageBytes = qsizetype(64) * 1024;

// The multi handles whose transfer runs now, so that a cancel can wake them
// from their wait for the network.
std::mutex g_activeMutex;
std::set<CURLM*> g_active;

// The calling thread's easy handle, run through a multi handle of its own
// that can be woken. libcurl keeps the connections open in the multi handle
// after a transfer, so passes of one thread reuse them.
class ThreadHandle
{
public:
    ThreadHandle() = default;
    ~ThreadHandle() { Release(); }
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    CURL* Get()
    {
        if (!m_multi)
            m_multi = curl_multi_init();
        if (!m_handle && m_multi)
            m_handle = curl_easy_init();
        return m_handle;
    }
    CURLM* Multi() const { return m_multi; }
    void Release()
    {
        if (m_multi)
            curl_multi_cleanup(m_multi);
        if (m_handle)
            curl_easy_cleanup(m_handle);
        m_multi = nullptr;
        m_handle = nullptr;
        m_authKey.clear();
    }
    // Prepares the handle for a request with the credentials of `authKey`.
    // The Digest state of one server and user would make the first request
    // to another fail for good, so it is dropped; the connections stay.
    void UseFor(const QByteArray& authKey)
    {
        if (authKey != m_authKey)
            ForgetAuthState();
        m_authKey = authKey;
    }
    void ForgetAuthState()
    {
        if (m_handle)
            curl_easy_reset(m_handle);
    }

private:
    CURLM* m_multi = nullptr;
    CURL* m_handle = nullptr;
    QByteArray m_authKey;
};

thread_local ThreadHandle t_handle;

// The header list of one transfer.
class HeaderList
{
public:
    explicit HeaderList(const QByteArray& line)
    {
        if (!line.isEmpty())
            m_list = curl_slist_append(nullptr, line.constData());
    }
    ~HeaderList() { curl_slist_free_all(m_list); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;

    curl_slist* Get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// The authentication method each server asked for, by AuthKey.
std::mutex g_authMutex;
std::map<QByteArray, long> g_authMethods;

// Scheme, host and port of the address, and the user; empty without
// credentials.
QByteArray AuthKey(const TransferRequest& request)
{
    if (!request.Credentials)
        return QByteArray();
    const qsizetype hostStart = request.Url.indexOf("://");
    const qsizetype pathStart = hostStart < 0 ? -1 : request.Url.indexOf('/', hostStart + 3);
    const QByteArray origin = pathStart < 0 ? request.Url : request.Url.left(pathStart);
    // No address holds a line break, so the user cannot make two keys meet.
    return origin + '\n' + request.Credentials->User;
}

long RememberedAuth(const QByteArray& key)
{
    const std::lock_guard lock(g_authMutex);
    const auto found = g_authMethods.find(key);
    return found == g_authMethods.end() ? 0 : found->second;
}

void RememberAuth(const QByteArray& key, long method)
{
    const std::lock_guard lock(g_authMutex);
    if (method == 0)
        g_authMethods.erase(key);
    else
        g_authMethods[key] = method;
}

// The one method to use from now on, of those the server offered: the one
// libcurl itself would pick.
long PreferredAuth(long offered)
{
    if (offered & CURLAUTH_DIGEST)
        return CURLAUTH_DIGEST;
    if (offered & CURLAUTH_BASIC)
        return CURLAUTH_BASIC;
    return 0;
}

struct Receive
{
    QByteArray* Body;
    qsizetype Limit;
    CURL* Curl = nullptr;
    const std::function<bool(QByteArrayView)>* Sink = nullptr;
    qsizetype SinkBytes = 0;
    bool SinkEnded = false;
};

// A success answer's body goes to the sink; an error page never does.
size_t WriteToSink(Receive& receive, char* data, size_t bytes)
{
    const qsizetype limit = receive.Limit > 0 ? receive.Limit - receive.SinkBytes : qsizetype(bytes);
    const qsizetype taken = std::min(qsizetype(bytes), limit);
    receive.SinkBytes += taken;
    if (taken > 0 && !(*receive.Sink)(QByteArrayView(data, taken))) {
        receive.SinkEnded = true;
        return 0;
    }
    if (taken < qsizetype(bytes)) {
        receive.SinkEnded = true;
        return 0;
    }
    return bytes;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* receive = static_cast<Receive*>(user);
    const size_t bytes = size * count;
    if (receive->Sink) {
        long status = 0;
        curl_easy_getinfo(receive->Curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300)
            return WriteToSink(*receive, data, bytes);
        // An error page is kept, as much as an ordinary answer may hold.
        if (static_cast<qsizetype>(bytes) > MaxErrorPageBytes - receive->Body->size())
            return 0;
        receive->Body->append(data, static_cast<qsizetype>(bytes));
        return bytes;
    }
    // An endless or enormous answer must not eat the memory: refuse it, which
    // makes libcurl end the transfer with a write error.
    if (receive->Limit > 0 && static_cast<qsizetype>(bytes) > receive->Limit - receive->Body->size())
        return 0;
    receive->Body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

bool Cancelled(const std::atomic<bool>* cancel)
{
    return g_cancelAll.load() || (cancel && cancel->load());
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return Cancelled(static_cast<const std::atomic<bool>*>(user)) ? 1 : 0;
}

// Runs the transfer prepared on `curl` to its end through `multi`, waking
// up for WakeTransfers to look at the cancel flags; libcurl's result.
int Perform(CURLM* multi, CURL* curl, const std::atomic<bool>* cancel)
{
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CurlFailedInit;
    {
        const std::lock_guard lock(g_activeMutex);
        g_active.insert(multi);
    }
    int code = CurlOk;
    bool done = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CurlFailedInit;
            break;
        }
        if (running == 0) {
            done = true;
            break;
        }
        if (Cancelled(cancel)) {
            code = CurlAbortedByCallback;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    if (done) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                code = static_cast<int>(message->data.result);
        }
    }
    {
        const std::lock_guard lock(g_activeMutex);
        g_active.erase(multi);
    }
    curl_multi_remove_handle(multi, curl);
    return code;
}

// One perform on `curl` with `authMethods` allowed. Every option is set
// again each time: the handle is not reset between transfers, as a reset
// would drop the Digest state that lets credentials go out at once.
void RunOnce(CURL* curl, const TransferRequest& request, long authMethods, TransferResult& result)
{
    result.Body.clear();
    result.HttpStatus = 0;
    Receive receive { &result.Body, request.MaxBodyBytes };
    receive.Curl = curl;
    receive.Sink = request.Sink ? &request.Sink : nullptr;
    const HeaderList headers(request.HeaderLine);
    const bool receiver = request.AcceptAnyCertificate;

    if (request.TimeoutMilliseconds > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.TimeoutMilliseconds);
    else
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.TimeoutSeconds);
    // Set every time: the handle keeps a file transfer's values otherwise.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.LowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.LowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.constData());
    curl_easy_setopt(
        curl, CURLOPT_USERAGENT, request.UserAgent.isEmpty() ? nullptr : request.UserAgent.constData());
    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
        static_cast<long>(receiver ? CURL_SSLVERSION_TLSv1_0 : CURL_SSLVERSION_DEFAULT));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, receiver ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, receiver ? 0L : 2L);
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, authMethods);
    // User and password each on their own: "user:password" in one would be
    // split at the first colon, also one that belongs to the user name.
    const TransferCredentials* credentials = request.Credentials ? &*request.Credentials : nullptr;
    curl_easy_setopt(curl, CURLOPT_USERNAME, credentials ? credentials->User.constData() : nullptr);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials ? credentials->Password.constData() : nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receive);
    // Threads make requests: no signals for name look-up time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A transfer given up while its host name is still being looked up would
    // otherwise wait for the resolver thread: Stop, a time-out or the end of
    // the program would hang for as long as the name server does not answer.
    // The look-up is left to end on its own instead.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    // A redirect to any other scheme (file, ftp, ...) fails the transfer.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Never a proxy from the environment: it would see the credentials and
    // cannot reach a receiver on the local network anyway.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.Cancel.get()));

    result.CurlCode = Perform(t_handle.Multi(), curl, request.Cancel.get());
    result.SinkEnded = receive.SinkEnded;
    result.SinkBytes = receive.SinkBytes;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.HttpStatus);
    // Nothing of this transfer may be reached from the handle afterwards.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
}

} // namespace

TransferResult PerformTransfer(const TransferRequest& request)
{
    TransferResult result;
    CURL* curl = t_handle.Get();
    if (!curl)
        return result;
    result.HandleCreated = true;

    const QByteArray key = AuthKey(request);
    t_handle.UseFor(key);
    const long remembered = key.isEmpty() ? 0 : RememberedAuth(key);
    RunOnce(curl, request, remembered != 0 ? remembered : long(CURLAUTH_ANY), result);
    if (remembered != 0 && result.CurlCode == CurlOk && result.HttpStatus == 401) {
        RememberAuth(key, 0);
        t_handle.ForgetAuthState();
        RunOnce(curl, request, long(CURLAUTH_ANY), result);
    } else if (remembered != 0) {
        return result;
    }
    if (!key.isEmpty() && result.CurlCode == CurlOk && result.HttpStatus != 401) {
        long offered = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTPAUTH_AVAIL, &offered);
        if (const long method = PreferredAuth(offered))
            RememberAuth(key, method);
    }
    return result;
}

void ReleaseThreadTransfers()
{
    t_handle.Release();
}

void ForgetAuthMethods()
{
    const std::lock_guard lock(g_authMutex);
    g_authMethods.clear();
}

void CancelAllTransfers()
{
    g_cancelAll.store(true);
    WakeTransfers();
}

void WakeTransfers()
{
    const std::lock_guard lock(g_activeMutex);
    for (CURLM* multi : g_active)
        curl_multi_wakeup(multi);
}

void ResumeTransfers()
{
    g_cancelAll.store(false);
}

} // namespace vantora
