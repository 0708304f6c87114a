/*
 * Reads the receiver's "web/getcurrent" XML answer into a CurrentService, and reads ids out of
 * service references. ParseCurrentService gives expat element and text callbacks that forward to a
 * CurrentServiceReader. The reader counts nesting depth and keeps the text of the first of each
 * known field directly inside the first e2service. After a successful parse, the collected texts
 * become the reference, the name and the decimal ids. FetchCurrentService asks for that answer and
 * parses it only when the reply is OK.
 */
#include "receiver/currentservice.h"

#include "receiver/expatparser.h"
#include "receiver/receiverclient.h"

#include <expat.h>

#include <cstring>
#include <string>

namespace vantora {

namespace {

// Field values index m_values and m_seen, so FieldCount must equal the number of enumerators; the
// None slot is never filled.
enum class Field { None, Reference, Name, Tsid, Onid, Sid };
constexpr int FieldCount = 6;

// The deepest nesting read; deeper documents stop the parser instead of
// growing its stack.
constexpr int MaxDepth = 1000;

// Names must match exactly and case-sensitively; any other element, including one with a prefix,
// is None.
Field FieldOf(const char* name)
{
    if (std::strcmp(name, "e2servicereference") == 0)
        return Field::Reference;
    if (std::strcmp(name, "e2servicename") == 0)
        return Field::Name;
    if (std::strcmp(name, "e2tsid") == 0)
        return Field::Tsid;
    if (std::strcmp(name, "e2onid") == 0)
        return Field::Onid;
    if (std::strcmp(name, "e2sid") == 0)
        return Field::Sid;
    return Field::None;
}

// Collects the text of the fields directly inside the first e2service; the
// event list that follows it in the answer names other services.
class CurrentServiceReader
{
public:
    // The parser is kept so that Start can stop it once the nesting grows too deep.
    explicit CurrentServiceReader(XML_Parser parser)
        : m_parser(parser)
    { }

    // Expat passes the user data that ParseCurrentService sets to this reader, so that pointer
    // must be set before parsing starts.
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**)
    {
        static_cast<CurrentServiceReader*>(self)->Start(name);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char*)
    {
        static_cast<CurrentServiceReader*>(self)->End();
    }
    static void XMLCALL OnText(void* self, const XML_Char* text, int length)
    {
        auto* reader = static_cast<CurrentServiceReader*>(self);
        // Text is kept only while a field is open, which includes text of elements nested in it.
        // The byte cap is four times MaxCurrentServiceText, which covers 4096 characters of up to
        // four UTF-8 bytes each. The chunk that crosses the cap is still appended whole.
        if (reader->m_open != Field::None && reader->m_text.size() < std::size_t(MaxCurrentServiceText) * 4)
            reader->m_text.append(text, std::size_t(length));
    }

    // True once the first e2service has opened.
    bool HasService() const { return m_serviceDone || m_serviceDepth >= 0; }
    const QString& Text(Field field) const { return m_values[int(field)]; }

private:
    void Start(const char* name)
    {
        // The root element gets depth 0, and m_depth counts the elements still open.
        const int depth = m_depth++;
        if (m_depth > MaxDepth) {
            XML_StopParser(m_parser, XML_FALSE);
            return;
        }
        // Once the first service has closed, every later element is ignored, including the event
        // list.
        if (m_serviceDone)
            return;
        if (m_serviceDepth < 0) {
            if (std::strcmp(name, "e2service") == 0)
                m_serviceDepth = depth;
            return;
        }
        // Only direct children of the service count, so a nested element of the same name is
        // passed over.
        if (depth != m_serviceDepth + 1)
            return;
        const Field field = FieldOf(name);
        // The first occurrence of each field wins, and a repeat keeps the value already read.
        if (field == Field::None || m_seen[int(field)])
            return;
        m_open = field;
        m_openDepth = depth;
        m_text.clear();
    }

    void End()
    {
        const int depth = --m_depth;
        // A nested child inside an open field ends at a deeper depth, so it leaves the field open.
        if (m_open != Field::None && depth == m_openDepth) {
            m_values[int(m_open)]
                = QString::fromUtf8(m_text.data(), qsizetype(m_text.size())).left(MaxCurrentServiceText);
            m_seen[int(m_open)] = true;
            m_open = Field::None;
            m_text.clear();
        }
        // The service closing marks it done for good.
        if (m_serviceDepth >= 0 && depth == m_serviceDepth) {
            m_serviceDone = true;
            m_serviceDepth = -1;
        }
    }

    XML_Parser m_parser;
    int m_depth = 0;
    // -1 means no e2service is open.
    int m_serviceDepth = -1;
    bool m_serviceDone = false;
    Field m_open = Field::None;
    int m_openDepth = -1;
    std::string m_text;
    QString m_values[FieldCount];
    bool m_seen[FieldCount] = {};
};

std::optional<std::uint16_t> HexField(const QString& reference, int index)
{
    // For "1:0:19:283D:3FB:1:C00000:0:0:0:", index 4 yields "3FB" and index 5 yields "1", both
    // read as hexadecimal.
    const QStringList fields = reference.split(QLatin1Char(':'));
    if (fields.size() <= index)
        return std::nullopt;
    const QString field = fields.at(index).trimmed();
    // At most four hex digits are allowed, so the check against 0xFFFF is a second bound.
    if (field.isEmpty() || field.size() > 4)
        return std::nullopt;
    bool ok = false;
    const uint value = field.toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return std::uint16_t(value);
}

} // namespace

std::optional<std::uint16_t> ParseServiceNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // Five digits at most keeps the value at or below 99999, so the loop cannot overflow. For
    // example, "65536" passes the loop and is refused by the range check.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + unsigned(c.unicode() - u'0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return std::uint16_t(value);
}

std::optional<CurrentService> ParseCurrentService(QByteArrayView body)
{
    // An empty body holds no document, so there is nothing to parse.
    if (body.isEmpty())
        return std::nullopt;
    ExpatParser parser;
    // Get() is null when expat had no memory for the parser.
    if (!parser.Get())
        return std::nullopt;
    CurrentServiceReader reader(parser.Get());
    XML_SetUserData(parser.Get(), &reader);
    XML_SetElementHandler(parser.Get(), &CurrentServiceReader::OnStart, &CurrentServiceReader::OnEnd);
    XML_SetCharacterDataHandler(parser.Get(), &CurrentServiceReader::OnText);
    // A stop at the depth limit makes ParseAll return nonzero, so deep documents are rejected.
    if (parser.ParseAll(body) != 0 || !reader.HasService())
        return std::nullopt;
    CurrentService service;
    // The reference is trimmed and the name is kept as it came. A missing or blank reference
    // rejects the whole answer.
    service.Reference = reader.Text(Field::Reference).trimmed();
    if (service.Reference.isEmpty())
        return std::nullopt;
    service.Name = reader.Text(Field::Name);
    // A missing id field is an empty text, which ParseServiceNumber turns into none.
    service.TransportStreamId = ParseServiceNumber(reader.Text(Field::Tsid));
    service.OriginalNetworkId = ParseServiceNumber(reader.Text(Field::Onid));
    service.ServiceId = ParseServiceNumber(reader.Text(Field::Sid));
    return service;
}

std::optional<std::uint16_t> TransportStreamIdOfReference(const QString& reference)
{
    return HexField(reference, 4);
}

std::optional<std::uint16_t> OriginalNetworkIdOfReference(const QString& reference)
{
    return HexField(reference, 5);
}

CurrentServiceFetch FetchCurrentService(const RequestContext& context)
{
    CurrentServiceFetch fetch;
    // Only an OK reply is parsed, so Service stays none after any failure.
    fetch.Reply = RequestReceiver(context, QStringLiteral("web/getcurrent"));
    if (fetch.Reply.IsOk())
        fetch.Service = ParseCurrentService(fetch.Reply.Body);
    return fetch;
}

} // namespace vantora
