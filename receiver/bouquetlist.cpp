#include "receiver/bouquetlist.h"

#include "receiver/expatparser.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace vantora {

namespace {

enum class Contribution { None, BouquetReference, BouquetName, ServiceReference, ServiceName };

bool EqualsLowerAscii(const char* name, const char* lower)
{
    for (; *name && *lower; ++name, ++lower) {
        char c = *name;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != *lower)
            return false;
    }
    return *name == *lower;
}

// Element names count in lower case. A name with other than ASCII letters goes
// through the full case mapping, as a letter outside ASCII may lower to one
// inside it.
bool NameIs(const char* name, const char* lower)
{
    const bool ascii = std::none_of(name, name + std::strlen(name), [](char c) { return c & 0x80; });
    if (ascii)
        return EqualsLowerAscii(name, lower);
    return QString::fromUtf8(name).toLower() == QLatin1StringView(lower);
}

class ServiceListReader
{
public:
    explicit ServiceListReader(XML_Parser parser)
        : m_parser(parser)
    { }

    BouquetList TakeList() { return std::move(m_list); }

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**)
    {
        static_cast<ServiceListReader*>(self)->ReadServiceNode(name);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char*)
    {
        static_cast<ServiceListReader*>(self)->EndNode();
    }
    static void XMLCALL OnText(void* self, const XML_Char* text, int length)
    {
        auto* reader = static_cast<ServiceListReader*>(self);
        if (reader->m_open > 0)
            reader->m_text.append(text, std::size_t(length));
    }

private:
    // What one element contributes, decided when it starts so that the list
    // keeps document order; its text is known only at its end. Only elements
    // at depths 2 and 4 contribute, so at most two are open at a time, and
    // nothing inside such an element can change which bouquet or service it
    // applies to.
    void ReadServiceNode(const char* name)
    {
        const int depth = m_depth++;
        if (m_depth > MaxBouquetXmlDepth) {
            XML_StopParser(m_parser, XML_FALSE);
            return;
        }
        if (depth != 2 && depth != 4)
            return;
        const bool reference = NameIs(name, "e2servicereference");
        if (!reference && !NameIs(name, "e2servicename"))
            return;

        Contribution what = Contribution::None;
        if (depth == 2) {
            if (reference) {
                m_list.append(Bouquet {});
                what = Contribution::BouquetReference;
            } else if (!m_list.isEmpty()) {
                what = Contribution::BouquetName;
            }
        } else if (!m_list.isEmpty()) {
            if (reference) {
                m_list.last().Services.append(ServiceEntry {});
                what = Contribution::ServiceReference;
            } else if (!m_list.last().Services.isEmpty()) {
                what = Contribution::ServiceName;
            }
        }
        if (what == Contribution::None)
            return; // no bouquet or service to apply to yet
        m_pending[m_open] = { depth, what, m_text.size() };
        ++m_open;
    }

    void EndNode()
    {
        const int depth = --m_depth;
        if (m_open == 0 || m_pending[m_open - 1].Depth != depth)
            return;
        --m_open;
        const Pending& ended = m_pending[m_open];
        const QString text
            = QString::fromUtf8(m_text.data() + ended.TextStart, qsizetype(m_text.size() - ended.TextStart));
        if (m_open == 0)
            m_text.clear();

        Bouquet& bouquet = m_list.last();
        switch (ended.What) {
        case Contribution::BouquetReference:
            bouquet.Reference = text;
            break;
        case Contribution::BouquetName:
            bouquet.Name = text;
            break;
        case Contribution::ServiceReference:
            if (!text.contains(QLatin1StringView("1:64:")))
                bouquet.Services.last().Reference = text;
            break;
        case Contribution::ServiceName:
            if (text == QLatin1StringView("<n/a>"))
                bouquet.Services.removeLast();
            else
                bouquet.Services.last().Name = text;
            break;
        case Contribution::None:
            break;
        }
    }

    struct Pending
    {
        int Depth = 0;
        Contribution What = Contribution::None;
        std::size_t TextStart = 0;
    };

    XML_Parser m_parser;
    BouquetList m_list;
    int m_depth = 0;
    Pending m_pending[2];
    int m_open = 0;
    std::string m_text; // text of the open contributing elements
};

} // namespace

BouquetParse ParseBouquetList(QByteArrayView body)
{
    BouquetParse result;
    if (body.isEmpty())
        return result;

    ExpatParser parser;
    if (!parser.Get()) {
        result.Error = XML_ERROR_NO_MEMORY;
        return result;
    }
    ServiceListReader reader(parser.Get());
    XML_SetUserData(parser.Get(), &reader);
    XML_SetElementHandler(parser.Get(), &ServiceListReader::OnStart, &ServiceListReader::OnEnd);
    XML_SetCharacterDataHandler(parser.Get(), &ServiceListReader::OnText);
    result.Error = parser.ParseAll(body);
    if (result.Error != 0)
        return result;
    result.Bouquets = reader.TakeList();
    return result;
}

int CountBouquetItems(const BouquetList& list)
{
    qsizetype count = list.size();
    for (const Bouquet& bouquet : list)
        count += bouquet.Services.size();
    return int(std::min<qsizetype>(count, INT_MAX));
}

} // namespace vantora
