/*
 * Checks ParseCurrentService, which turns a receiver's XML answer about the current service into
 * an optional CurrentService, and the two helpers that read ids out of a service reference. Each
 * Parse row feeds one body and compares the whole result, so any field the parser fills
 * differently fails the row. The rows cover complete and partial fields, ids out of range or in
 * other notations, entities, which element counts, and broken or hostile documents. HostileSizes
 * checks the length cap on text and the depth limit. ReferenceIds checks the fifth and sixth
 * fields of a reference, read as hexadecimal.
 */
#include "receiver/currentservice.h"

#include <QTest>

using namespace vantora;

// Lets std::optional<CurrentService> be a QTest data column and go through QFETCH.
Q_DECLARE_METATYPE(std::optional<vantora::CurrentService>)

namespace {

// The shape a receiver answers with: the service, then the events of it.
QByteArray Answer(const QByteArray& service, const QByteArray& tail = QByteArray())
{
    // The event list after the service always carries another service's reference, so rows without
    // a reference of their own show that this one is not taken.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e2currentserviceinformation>\n\t<e2service>\n"
        + service
        + "\t</e2service>\n\t<e2eventlist>\n\t\t<e2event>\n"
          "\t\t\t<e2eventservicereference>1:0:1:6D66:437:1:C00000:0:0:0:</e2eventservicereference>\n"
          "\t\t\t<e2eventservicename>Other</e2eventservicename>\n"
          "\t\t</e2event>\n\t</e2eventlist>\n"
        + tail + "</e2currentserviceinformation>\n";
}

// Every field of a service, with its ids in decimal; Answer puts it inside e2service.
const QByteArray Full = "\t\t<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>\n"
                        "\t\t<e2servicename>Das Erste HD</e2servicename>\n"
                        "\t\t<e2providername>ARD</e2providername>\n"
                        "\t\t<e2tsid>1019</e2tsid>\n"
                        "\t\t<e2onid>1</e2onid>\n"
                        "\t\t<e2sid>10301</e2sid>\n";

// Every expected service has the same reference, so the rows differ only in name and ids.
CurrentService Service(const QString& name, std::optional<std::uint16_t> tsid,
    std::optional<std::uint16_t> onid, std::optional<std::uint16_t> sid)
{
    return CurrentService { QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:"), name, tsid, onid, sid };
}

} // namespace

class TestCurrentService : public QObject
{
    Q_OBJECT

private slots:
    void Parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<CurrentService>>("expected");
        const auto none = std::optional<CurrentService>();
        QTest::newRow("full") << Answer(Full) << std::optional(Service("Das Erste HD", 1019, 1, 10301));
        QTest::newRow("numbers missing")
            << Answer("<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>"
                      "<e2servicename>Das Erste HD</e2servicename>")
            << std::optional(Service("Das Erste HD", std::nullopt, std::nullopt, std::nullopt));
        // 65536 is one past the 16-bit range, -1 is negative, and the sid overflows any integer
        // type. Each id becomes none while the service itself is still read.
        QTest::newRow("absurd numbers")
            << Answer("<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>"
                      "<e2servicename>X</e2servicename><e2tsid>65536</e2tsid><e2onid>-1</e2onid>"
                      "<e2sid>99999999999999999999</e2sid>")
            << std::optional(Service("X", std::nullopt, std::nullopt, std::nullopt));
        // Only plain decimal counts: 0x3FB and 1.5 give none, while the blanks around 10301 are
        // dropped and the id is read.
        QTest::newRow("hexadecimal and fractions are no ids") << Answer(
            "<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>"
            "<e2servicename>X</e2servicename><e2tsid>0x3FB</e2tsid><e2onid>1.5</e2onid>"
            "<e2sid> 10301 </e2sid>") << std::optional(Service("X", std::nullopt, std::nullopt, 10301));
        // The UTF-8 bytes C3 BC decode to ü, and &amp; decodes to a single &.
        QTest::newRow("entities and UTF-8 in the name")
            << Answer("<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>"
                      "<e2servicename>T\xc3\xbcrk &amp; Co</e2servicename><e2tsid>1019</e2tsid>")
            << std::optional(Service(QStringLiteral("T\u00fcrk & Co"), 1019, std::nullopt, std::nullopt));
        // The event list names other services; they are not the current one.
        QTest::newRow("no reference in the service") << Answer("<e2servicename>X</e2servicename>") << none;
        // The e2tsid inside e2x is not a child of e2service, so 7 is ignored and the direct 1019
        // is taken. With no e2servicename, the name is empty.
        QTest::newRow("nested element is not the field")
            << Answer("<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>"
                      "<e2x><e2tsid>7</e2tsid></e2x><e2tsid>1019</e2tsid>")
            << std::optional(Service(QString(), 1019, std::nullopt, std::nullopt));
        // A repeated field keeps its first value, 1019, not the later 2000.
        QTest::newRow("first value counts")
            << Answer("<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference>"
                      "<e2tsid>1019</e2tsid><e2tsid>2000</e2tsid>")
            << std::optional(Service(QString(), 1019, std::nullopt, std::nullopt));
        QTest::newRow("empty") << QByteArray() << none;
        QTest::newRow("not XML") << QByteArray("Error: 404 Not Found") << none;
        // The first 200 bytes end inside the name, after a complete reference. The broken document
        // still gives none, not the fields read so far.
        QTest::newRow("malformed") << Answer(Full).left(200) << none;
        // A reference without the enclosing answer and e2service elements is not a service.
        QTest::newRow("no service element")
            << QByteArray("<e2servicereference>1:0:1</e2servicereference>") << none;
        // Each entity holds ten of the one before, so g would expand to 10^7 characters; the parse
        // must end with none.
        QTest::newRow("entity bomb") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
            "<r><e2service><e2servicereference>&g;</e2servicereference>"
            "</e2service></r>") << none;
    }
    void Parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<CurrentService>, expected);
        // QCOMPARE on optionals needs both to be empty, or both to hold equal services.
        QCOMPARE(ParseCurrentService(body), expected);
    }

    // A huge name is cut, and a deep document stops the parser.
    void HostileSizes()
    {
        // 1 MiB of name, larger than the cap.
        const QByteArray longName(1 << 20, 'n');
        const std::optional<CurrentService> cut = ParseCurrentService(
            Answer("<e2servicereference>1:0:19:283D:3FB:1:C00000:0:0:0:</e2servicereference><e2servicename>"
                + longName + "</e2servicename>"));
        QVERIFY(cut);
        // An over-long name is truncated to exactly MaxCurrentServiceText, not rejected.
        QCOMPARE(cut->Name.size(), MaxCurrentServiceText);
        // 100000 nested elements with nothing to find; the depth limit makes the result none.
        const QByteArray deep = QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
        QCOMPARE(ParseCurrentService(deep), std::nullopt);
    }

    void ReferenceIds_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("tsid"); // -1: none
        QTest::addColumn<int>("onid");
        QTest::newRow("satellite") << "1:0:19:283D:3FB:1:C00000:0:0:0:" << 0x3FB << 1;
        QTest::newRow("lower case") << "1:0:1:6d66:437:1:c00000:0:0:0:" << 0x437 << 1;
        // With only four fields, neither id can be read.
        QTest::newRow("too short") << "1:0:19:283D" << -1 << -1;
        // 123456 needs more than 16 bits, so the tsid is none while the onid beside it is still 1.
        QTest::newRow("too wide") << "1:0:19:283D:123456:1:C00000:0:0:0:" << -1 << 1;
        QTest::newRow("not hexadecimal") << "1:0:19:283D:XYZ:G:C00000:0:0:0:" << -1 << -1;
    }
    void ReferenceIds()
    {
        QFETCH(QString, reference);
        QFETCH(int, tsid);
        QFETCH(int, onid);
        // Maps an empty result to -1, so the data columns can stay plain ints.
        const auto asInt = [](std::optional<std::uint16_t> id) { return id ? int(*id) : -1; };
        QCOMPARE(asInt(TransportStreamIdOfReference(reference)), tsid);
        QCOMPARE(asInt(OriginalNetworkIdOfReference(reference)), onid);
    }
};

QTEST_GUILESS_MAIN(TestCurrentService)
#include "test_currentservice.moc"
