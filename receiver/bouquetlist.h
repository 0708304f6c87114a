#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace vantora {

// One channel of a bouquet. A marker (a separator label inside a bouquet) keeps
// its name and an empty reference, so nothing can zap to or stream it.
struct ServiceEntry
{
    QString Name;
    QString Reference; // used verbatim for zapping and streaming

    friend bool operator==(const ServiceEntry&, const ServiceEntry&) = default;
};

struct Bouquet
{
    QString Name;
    QString Reference; // kept, not used
    QList<ServiceEntry> Services;

    friend bool operator==(const Bouquet&, const Bouquet&) = default;
};

// The receiver's bouquets in the order of its answer.
using BouquetList = QList<Bouquet>;

struct BouquetParse
{
    BouquetList Bouquets; // empty whenever Error is not 0
    int Error = 0; // expat's error number; 0 when the document was read
};

// The deepest element nesting read; a deeper document fails with expat's
// "parsing aborted" error instead of letting the parser's stack grow without
// bound.
inline constexpr int MaxBouquetXmlDepth = 100000;

// Reads a "web/getallservices" answer straight from its bytes (the document's
// own declaration decides the encoding). Element names are matched without
// regard to letter case; only references and names at depth 2 (bouquets) and 4
// (services) count, texts are kept as the parser delivers them (entities
// decoded, nothing trimmed). References containing "1:64:" make markers,
// services named "<n/a>" are dropped. Empty input is an empty list, not an
// error. Entity expansion is held to a small multiple of the input and
// external entities are never loaded, so hostile input costs bounded memory.
BouquetParse ParseBouquetList(QByteArrayView body);

// Tree items the list makes: one per bouquet plus one per service.
int CountBouquetItems(const BouquetList& list);

} // namespace vantora
