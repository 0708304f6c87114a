#include "receiver/bouquetlist.h"

#include <QTest>

#include <expat.h>

using namespace vantora;

namespace {

// One line per bouquet ("Name|Reference") and per service ("  Name|Reference").
QStringList Describe(const BouquetList& list)
{
    QStringList lines;
    for (const Bouquet& bouquet : list) {
        lines << bouquet.Name + u'|' + bouquet.Reference;
        for (const ServiceEntry& service : bouquet.Services)
            lines << QStringLiteral("  ") + service.Name + u'|' + service.Reference;
    }
    return lines;
}

QByteArray Service(const char* reference, const char* name)
{
    return QByteArray("<e2service><e2servicereference>") + reference + "</e2servicereference><e2servicename>"
        + name + "</e2servicename></e2service>";
}

// A bouquet as receivers send it: reference, name and the list of services.
QByteArray BouquetXml(const char* reference, const char* name, const QByteArray& services)
{
    return QByteArray("<e2bouquet><e2servicereference>") + reference + "</e2servicereference><e2servicename>"
        + name + "</e2servicename><e2servicelist>" + services + "</e2servicelist></e2bouquet>";
}

QByteArray Document(const QByteArray& bouquets)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e2servicelistrecursive>" + bouquets
        + "</e2servicelistrecursive>";
}

QByteArray Nested(int levels, const QByteArray& inner = QByteArray())
{
    return QByteArray("<a>").repeated(levels) + inner + QByteArray("</a>").repeated(levels);
}

} // namespace

class TestBouquetList final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheListShape_data();
    void readsTheListShape();
    void faultyDocumentsGiveExpatsErrorAndNoList_data();
    void faultyDocumentsGiveExpatsErrorAndNoList();
    void largeListsAreReadWhole();
    void countsBouquetsAndServices_data();
    void countsBouquetsAndServices();
};

void TestBouquetList::readsTheListShape_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("bouquets with services") << Document(
        BouquetXml("1:7:1:fav", "Favourites", Service("1:0:1:A", "Eins") + Service("1:0:1:B", "Zwei"))
        + BouquetXml("1:7:1:news", "News", Service("1:0:1:C", "Drei")))
                                            << QStringList { "Favourites|1:7:1:fav", "  Eins|1:0:1:A",
                                                   "  Zwei|1:0:1:B", "News|1:7:1:news", "  Drei|1:0:1:C" };
    QTest::newRow("element names in any letter case")
        << QByteArray("<E2ServiceListRecursive><e2BOUQUET><E2SERVICEREFERENCE>b</E2SERVICEREFERENCE>"
                      "<E2ServiceName>Bq</E2ServiceName><x><y><E2ServiceReference>s</E2ServiceReference>"
                      "<e2SERVICEname>Sv</e2SERVICEname></y></x></e2BOUQUET></E2ServiceListRecursive>")
        << QStringList { "Bq|b", "  Sv|s" };
    QTest::newRow("marker references, 1:64: anywhere, and empty references")
        << Document(BouquetXml("b", "B",
               Service("1:64:0:0:0:0:0:0:0:0::--- Block ---", "--- Block ---")
                   + Service("1:0:1:640:0", "Not a marker") + Service("4097:0:1:64:0:1", "Inner marker")
                   + Service("", "Empty") + Service("1:64", "Short")))
        << QStringList { "B|b", "  --- Block ---|", "  Not a marker|1:0:1:640:0", "  Inner marker|",
               "  Empty|", "  Short|1:64" };
    QTest::newRow("<n/a> entries are dropped") << Document(BouquetXml("b", "B",
        Service("1:0:1:A", "&lt;n/a&gt;") + Service("1:0:1:B", "Bee") + Service("1:0:1:C", "&lt;n/a&gt;")
            + Service("1:0:1:D", " &lt;n/a&gt;")))
                                               << QStringList { "B|b", "  Bee|1:0:1:B", "   <n/a>|1:0:1:D" };
    // After a removal the previous service is the current one again.
    QTest::newRow("a name after a dropped entry renames the one before") << Document(BouquetXml("b", "B",
        Service("1:0:1:A", "A")
            + "<e2service><e2servicereference>1:0:1:B</e2servicereference>"
              "<e2servicename>&lt;n/a&gt;</e2servicename><e2servicename>A2</e2servicename></e2service>"))
                                                                         << QStringList { "B|b",
                                                                                "  A2|1:0:1:A" };
    QTest::newRow("empty bouquet") << Document(BouquetXml("b", "Radio", "")) << QStringList { "Radio|b" };
    QTest::newRow("root without grandchildren")
        << QByteArray("<root><a/><b>text</b></root>") << QStringList {};
    QTest::newRow("names and references kept untrimmed, entities decoded")
        << Document(BouquetXml(" r ", "  Spa &amp; ce\t",
               Service("1:0:1:&#x41;", "K&#xFC;che &quot;1&quot;") + Service("1:0:1:B", "<![CDATA[<raw>]]>")))
        << QStringList { "  Spa & ce\t| r ", "  Küche \"1\"|1:0:1:A", "  <raw>|1:0:1:B" };
    QTest::newRow("text of child elements belongs to the name")
        << Document(BouquetXml("b", "B<i>o</i>q", Service("1:0:1:A", "S<x>v</x>c")))
        << QStringList { "Boq|b", "  Svc|1:0:1:A" };
    QTest::newRow("other depths do not count")
        << QByteArray("<e2servicereference>r0<e2servicename>n1"
                      "<e2servicename>early</e2servicename>"
                      "<x><y><e2servicereference>early service</e2servicereference></y></x>"
                      "<e2servicereference>b</e2servicereference>"
                      "<z><e2servicereference>depth3</e2servicereference><s>"
                      "<e2servicereference>s</e2servicereference><q><e2servicename>depth5</e2servicename></q>"
                      "</s></z></e2servicename></e2servicereference>")
        << QStringList { "|b", "  |s" };
    QTest::newRow("a bouquet's own services inside its reference element") << QByteArray(
        "<r><b><e2servicereference>ref<x><e2servicereference>s</e2servicereference></x>"
        "</e2servicereference></b></r>") << QStringList { "|refs", "  |s" };
    QTest::newRow("encoding from the declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><b><e2servicereference>b"
                      "</e2servicereference><e2servicename>Gr\xFC\xDF</e2servicename></b></r>")
        << QStringList { "Gr\u00FC\u00DF|b" };
    QTest::newRow("entities from an internal subset") << QByteArray(
        "<!DOCTYPE r [<!ENTITY n \"Name\">]><r><b><e2servicereference>b</e2servicereference>"
        "<e2servicename>&n;</e2servicename></b></r>") << QStringList { "Name|b" };
    QTest::newRow("external entities are never read")
        << QByteArray("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><b><e2servicereference>b"
                      "</e2servicereference><e2servicename>[&x;]</e2servicename></b></r>")
        << QStringList { "[]|b" };
    QTest::newRow("deep nesting below a service")
        << Document(BouquetXml("b", "B", Service("1:0:1:A", "A") + Nested(10000)))
        << QStringList { "B|b", "  A|1:0:1:A" };
    QTest::newRow("empty answer") << QByteArray() << QStringList {};
}

void TestBouquetList::readsTheListShape()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    const BouquetParse parsed = ParseBouquetList(xml);
    QCOMPARE(parsed.Error, 0);
    QCOMPARE(Describe(parsed.Bouquets), expected);
}

void TestBouquetList::faultyDocumentsGiveExpatsErrorAndNoList_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("error");

    const QByteArray good = Document(BouquetXml("b", "B", Service("1:0:1:A", "A")));
    QTest::newRow("mismatched end tag")
        << QByteArray(good).replace("</e2servicelistrecursive>", "</x>") << int(XML_ERROR_TAG_MISMATCH);
    QTest::newRow("truncated") << good.left(good.size() - 10) << int(XML_ERROR_UNCLOSED_TOKEN);
    QTest::newRow("root never closed") << good.left(good.size() - 25) << int(XML_ERROR_NO_ELEMENTS);
    QTest::newRow("junk after the document") << good + "<b/>" << int(XML_ERROR_JUNK_AFTER_DOC_ELEMENT);
    QTest::newRow("blanks only") << QByteArray(" \r\n") << int(XML_ERROR_NO_ELEMENTS);
    QTest::newRow("not XML") << QByteArray("{ \"json\": 1 }") << int(XML_ERROR_INVALID_TOKEN);
    QTest::newRow("undefined entity") << QByteArray("<r>&nope;</r>") << int(XML_ERROR_UNDEFINED_ENTITY);
    QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><r/>")
                                      << int(XML_ERROR_UNKNOWN_ENCODING);

    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lollollollol\">";
    for (int i = 1; i <= 10; ++i)
        laughs += QByteArray("<!ENTITY l%1 \"").replace("%1", QByteArray::number(i))
            + QByteArray("&l%1;").replace("%1", QByteArray::number(i - 1)).repeated(10) + "\">";
    laughs
        += "]><r><b><e2servicereference>b</e2servicereference><e2servicename>&l10;</e2servicename></b></r>";
    QTest::newRow("entity expansion bomb") << laughs << int(XML_ERROR_AMPLIFICATION_LIMIT_BREACH);

    // A 1 MiB entity used 40 times: 40 MiB of text from a 1 MiB answer.
    const QByteArray wide = "<!DOCTYPE r [<!ENTITY w \"" + QByteArray(1 << 20, 'w') + "\">]><r><b>"
        + QByteArray("&w;").repeated(40) + "</b></r>";
    QTest::newRow("large entity used often") << wide << int(XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
    QTest::newRow("nested deeper than the limit") << Nested(MaxBouquetXmlDepth + 1) << int(XML_ERROR_ABORTED);
}

void TestBouquetList::faultyDocumentsGiveExpatsErrorAndNoList()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, error);
    const BouquetParse parsed = ParseBouquetList(xml);
    QCOMPARE(parsed.Error, error);
    QVERIFY(parsed.Bouquets.isEmpty());
}

void TestBouquetList::largeListsAreReadWhole()
{
    // About 30 MB: 200 bouquets of 1,500 services.
    QByteArray services;
    for (int s = 0; s < 1500; ++s)
        services
            += Service("1:0:19:2B66:3F2:1:C00000:0:0:0:", "Ein recht langer Sendername fuer die Liste HD");
    QByteArray bouquets;
    for (int b = 0; b < 200; ++b)
        bouquets += BouquetXml("1:7:1:0:0:0:0:0:0:0:FROM BOUQUET", "Bouquet", services);
    const QByteArray xml = Document(bouquets);
    QVERIFY(xml.size() > 30'000'000);

    const BouquetParse parsed = ParseBouquetList(xml);
    QCOMPARE(parsed.Error, 0);
    QCOMPARE(parsed.Bouquets.size(), 200);
    QCOMPARE(CountBouquetItems(parsed.Bouquets), 200 + 200 * 1500);
    QCOMPARE(parsed.Bouquets.last().Services.last().Name,
        QStringLiteral("Ein recht langer Sendername fuer die Liste HD"));
}

void TestBouquetList::countsBouquetsAndServices_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("count");
    QTest::newRow("nothing") << QByteArray("<r/>") << 0;
    QTest::newRow("one empty bouquet") << Document(BouquetXml("b", "B", "")) << 1;
    QTest::newRow("three services, one dropped, one marker") << Document(BouquetXml("b", "B",
        Service("1:64:x", "M") + Service("1:0:1:A", "A") + Service("1:0:1:B", "&lt;n/a&gt;")
            + Service("1:0:1:C", "C"))) << 4;
}

void TestBouquetList::countsBouquetsAndServices()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, count);
    QCOMPARE(CountBouquetItems(ParseBouquetList(xml).Bouquets), count);
}

QTEST_GUILESS_MAIN(TestBouquetList)
#include "test_bouquetlist.moc"
