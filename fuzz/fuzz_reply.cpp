// Reply classification: libcurl's result, the answer's status and its body
// (first byte: libcurl's code, 0 for half of the inputs; next two: the status;
// the rest: the body).
#include "receiver/receiverreply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    if (size < 3)
        return 0;
    const int curlCode = data[0] < 128 ? 0 : data[0] % 100;
    const long status = 100 + ((long(data[1]) << 8) | data[2]) % 500;
    const QByteArrayView body(data + 3, qsizetype(size - 3));

    const ReplyKind kind = ClassifyReply(curlCode, status, body);
    const int refusal = RefusalOf(status, body);
    const bool success = status >= 200 && status <= 299;
    if (curlCode == 0 && success && (kind != ReplyKind::Ok || refusal != 0))
        std::abort();
    if (curlCode != 0
        && (kind == ReplyKind::Ok || kind == ReplyKind::Refused || kind == ReplyKind::HttpError))
        std::abort();
    if (curlCode == 0 && !success && (kind == ReplyKind::Refused) != (refusal != 0))
        std::abort();
    if (refusal != 0 && refusal != 401 && refusal != 403)
        std::abort();
    // The status itself decides before any page text.
    if (curlCode == 0 && (status == 401 || status == 403) && refusal != status)
        std::abort();
    return 0;
}
