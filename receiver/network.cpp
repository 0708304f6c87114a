#include "receiver/network.h"

#include "receiver/curltransfer.h"

#include <curl/curl.h>

#include <mutex>

namespace vantora {

namespace {
std::once_flag g_initOnce;
bool g_initialized = false;
} // namespace

bool InitializeNetwork()
{
    std::call_once(g_initOnce, [] { g_initialized = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
    return g_initialized;
}

void ReleaseNetwork()
{
    ReleaseThreadTransfers();
    if (g_initialized)
        curl_global_cleanup();
    g_initialized = false;
}

} // namespace vantora
