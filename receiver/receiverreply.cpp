#include "receiver/receiverreply.h"

#include "receiver/curltransfer.h"

namespace vantora {

namespace {

bool ContainsNoCase(QByteArrayView text, QByteArrayView lowerPhrase)
{
    const qsizetype last = text.size() - lowerPhrase.size();
    for (qsizetype at = 0; at <= last; ++at) {
        qsizetype i = 0;
        for (; i < lowerPhrase.size(); ++i) {
            char c = text[at + i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != lowerPhrase[i])
                break;
        }
        if (i == lowerPhrase.size())
            return true;
    }
    return false;
}

} // namespace

int RefusalOf(long httpStatus, QByteArrayView body)
{
    if (httpStatus >= 200 && httpStatus <= 299)
        return 0;
    // The status says it first; only a receiver that answers with another
    // status is taken at its page's word.
    if (httpStatus == 401 || httpStatus == 403)
        return int(httpStatus);
    if (ContainsNoCase(body, "401 authentication required"))
        return 401;
    if (ContainsNoCase(body, "forbidden"))
        return 403;
    return 0;
}

ReplyKind ClassifyReply(int curlCode, long httpStatus, QByteArrayView body)
{
    if (curlCode == CurlAbortedByCallback)
        return ReplyKind::Cancelled;
    // Only the answer limit refuses to store a body.
    if (curlCode == CurlWriteError)
        return ReplyKind::TooLarge;
    if (curlCode != CurlOk)
        return ReplyKind::TransportError;
    if (httpStatus >= 200 && httpStatus <= 299)
        return ReplyKind::Ok;
    return RefusalOf(httpStatus, body) != 0 ? ReplyKind::Refused : ReplyKind::HttpError;
}

} // namespace vantora
