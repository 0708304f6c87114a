#pragma once

#include <QByteArrayView>

#include <memory>

struct XML_ParserStruct;

namespace vantora {

// One expat parser set up for untrusted answers: no external entity is ever
// loaded, no parameter entity parsed, and entity expansion is held to a small
// multiple of the input. Element and text handlers are the caller's, through
// Get().
class ExpatParser
{
public:
    ExpatParser();
    ~ExpatParser();
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // Null when expat had no memory for it.
    XML_ParserStruct* Get() const { return m_parser.get(); }

    // Parses all of `body` as one document; 0 when it was read, otherwise
    // expat's error number (a handler's stop reads as "parsing aborted").
    int ParseAll(QByteArrayView body);

private:
    struct Deleter
    {
        void operator()(XML_ParserStruct* parser) const;
    };
    std::unique_ptr<XML_ParserStruct, Deleter> m_parser;
};

} // namespace vantora
