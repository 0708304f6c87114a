#include "receiver/curltransfer.h"

#include <curl/curl.h>

namespace vantora {

namespace {

std::atomic<bool> g_cancelAll { false };

// The easy handle and the header list of one transfer.
class CurlEasy
{
public:
    CurlEasy()
        : m_handle(curl_easy_init())
    { }
    ~CurlEasy()
    {
        if (m_handle)
            curl_easy_cleanup(m_handle);
        curl_slist_free_all(m_headers);
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* Handle() const { return m_handle; }
    curl_slist* AddHeader(const char* line)
    {
        if (curl_slist* grown = curl_slist_append(m_headers, line))
            m_headers = grown;
        return m_headers;
    }

private:
    CURL* m_handle;
    curl_slist* m_headers = nullptr;
};

struct Receive
{
    QByteArray* Body;
    qsizetype Limit;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* receive = static_cast<Receive*>(user);
    const size_t bytes = size * count;
    // An endless or enormous answer must not eat the memory: refuse it, which
    // makes libcurl end the transfer with a write error.
    if (receive->Limit > 0 && static_cast<qsizetype>(bytes) > receive->Limit - receive->Body->size())
        return 0;
    receive->Body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    if (g_cancelAll.load() || (cancel && cancel->load()))
        return 1;
    return 0;
}

} // namespace

TransferResult PerformTransfer(const TransferRequest& request)
{
    TransferResult result;
    CurlEasy easy;
    CURL* curl = easy.Handle();
    if (!curl)
        return result;
    result.HandleCreated = true;

    Receive receive { &result.Body, request.MaxBodyBytes };

    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.TimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.UserAgent.constData());
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_0));
    // Receivers serve self-made certificates.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, -1L);
    curl_easy_setopt(curl, CURLOPT_USERPWD, request.Credentials.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.AddHeader(request.HeaderLine.constData()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receive);
    // Threads make requests: no signals for name look-up time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never a proxy from the environment: it would see the credentials and
    // cannot reach a receiver on the local network anyway.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.Cancel.get()));

    result.CurlCode = static_cast<int>(curl_easy_perform(curl));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.HttpStatus);
    return result;
}

void CancelAllTransfers()
{
    g_cancelAll.store(true);
}

void ResumeTransfers()
{
    g_cancelAll.store(false);
}

} // namespace vantora
