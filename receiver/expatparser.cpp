#include "receiver/expatparser.h"

// The entity expansion limits are declared only for builds with DTD support,
// which the library's own configuration header tells.
#if __has_include(<expat_config.h>)
#include <expat_config.h>
#endif
#include <expat.h>

#include <algorithm>
#include <climits>

namespace vantora {

namespace {

// Entity expansion may produce at most this multiple of the input once it
// exceeds the threshold; answers without a DTD never come near it.
constexpr float MaxEntityAmplification = 4.0f;
constexpr unsigned long long EntityAmplificationThreshold = 4ull * 1024 * 1024;

} // namespace

void ExpatParser::Deleter::operator()(XML_ParserStruct* parser) const
{
    XML_ParserFree(parser);
}

ExpatParser::ExpatParser()
    : m_parser(XML_ParserCreate(nullptr))
{
    if (!m_parser)
        return;
#if defined(XML_DTD) && (XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4))
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_parser.get(), MaxEntityAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(m_parser.get(), EntityAmplificationThreshold);
#endif
    // No external entity handler and no parameter entity parsing: nothing
    // outside the answer is ever read.
    XML_SetParamEntityParsing(m_parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
}

ExpatParser::~ExpatParser() = default;

int ExpatParser::ParseAll(QByteArrayView body)
{
    if (!m_parser)
        return int(XML_ERROR_NO_MEMORY);
    constexpr qsizetype MaxChunk = qsizetype(INT_MAX / 2);
    const char* data = body.data();
    qsizetype left = body.size();
    XML_Status status = XML_STATUS_OK;
    do {
        const qsizetype chunk = std::min(left, MaxChunk);
        left -= chunk;
        status = XML_Parse(m_parser.get(), data, int(chunk), left == 0 ? XML_TRUE : XML_FALSE);
        data += chunk;
    } while (status == XML_STATUS_OK && left > 0);
    if (status == XML_STATUS_OK)
        return 0;
    const int error = int(XML_GetErrorCode(m_parser.get()));
    return error != 0 ? error : int(XML_ERROR_ABORTED);
}

} // namespace vantora
