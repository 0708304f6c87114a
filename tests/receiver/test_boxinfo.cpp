#include "receiver/boxinfo.h"

#include <QTest>

using namespace vantora;

namespace {

// A receiver's about page as it comes, shortened: values indented, two tuners.
const char TwinAbout[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e2abouts>\n\t<e2about>\n"
                         "\t\t<e2oeversion>OE 4.4</e2oeversion>\n"
                         "\t\t<e2enigmaversion>2024-03-01</e2enigmaversion>\n"
                         "\t\t<e2distroversion>simdistro</e2distroversion>\n"
                         "\t\t<e2imageversion>7.3</e2imageversion>\n"
                         "\t\t<e2webifversion>2.2.1</e2webifversion>\n"
                         "\t\t<e2model>SIM-4K Twin</e2model>\n"
                         "\t\t<e2driverdate>20240215</e2driverdate>\n"
                         "\t\t<e2lanip>192.168.178.20</e2lanip>\n"
                         "\t\t<e2tunerinfo>\n"
                         "\t\t\t<e2nim><name>Tuner A</name><type> DVB-S2X NIM(45308X FBC) </type></e2nim>\n"
                         "\t\t\t<e2nim><name>Tuner B</name><type>DVB-S2X NIM(45308X FBC)</type></e2nim>\n"
                         "\t\t</e2tunerinfo>\n"
                         "\t\t<e2servicename>Nord &amp; Ost TV</e2servicename>\n"
                         "\t</e2about>\n</e2abouts>\n";

const char TwinText[] = "Model Name:    \tSIM-4K Twin\n"
                        "Distro Name:   \tsimdistro\n"
                        "Image Version: \t7.3\n"
                        "Enigma Version:\t2024-03-01\n"
                        "OE Version:    \tOE 4.4\n"
                        "Driver Date:   \t20240215\n"
                        "WebIF Version: \t2.2.1\n"
                        "Tuner Driver:  \tDVB-S2X NIM(45308X FBC)\n"
                        "Tuner Count:   \t2\n"
                        "Service Name:  \tNord & Ost TV\n"
                        "\nIP Address:    \t192.168.178.20\n";

} // namespace

class TestBoxInfo : public QObject
{
    Q_OBJECT

private slots:
    void boxInfoText_data();
    void boxInfoText();
};

void TestBoxInfo::boxInfoText_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");

    const QString none = QStringLiteral("Tuner Count:   \t0\n");
    QTest::newRow("two tuners, all values") << TwinAbout << TwinText;
    QTest::newRow("no IP address: no empty line")
        << "<e2model>SIM-1</e2model><type>DVB-C</type>"
        << "Model Name:    \tSIM-1\nTuner Driver:  \tDVB-C\nTuner Count:   \t1\n";
    QTest::newRow("only the IP address")
        << "<e2lanip>10.0.0.2</e2lanip>" << none + "\nIP Address:    \t10.0.0.2\n";
    QTest::newRow("leading blanks of the model kept") << "<e2model>  SIM-1 </e2model>"
                                                      << "Model Name:    \t  SIM-1 \n" + none;
    QTest::newRow("three tuners, first one's driver trimmed")
        << "<type>  DVB-S2 </type><type>DVB-T2</type><type>DVB-C</type>"
        << "Tuner Driver:  \tDVB-S2\nTuner Count:   \t3\n";
    QTest::newRow("driver of blanks only: no line, still counted") << "<type>   </type>"
                                                                   << "Tuner Count:   \t1\n";
    QTest::newRow("only blanks are trimmed from the driver")
        << "<type>\tDVB-S2\n</type>"
        << "Tuner Driver:  \t\tDVB-S2\n\nTuner Count:   \t1\n";
    QTest::newRow("tuner tags in other letter case not counted")
        << "<Type>x</Type><TYPE>y</TYPE><type>z</type>"
        << "Tuner Driver:  \tz\nTuner Count:   \t1\n";
    QTest::newRow("full of tuner elements") << QStringLiteral("<type>DVB-S</type>").repeated(5000)
                                            << "Tuner Driver:  \tDVB-S\nTuner Count:   \t5000\n";
    QTest::newRow("empty elements give no lines")
        << "<e2model></e2model><e2lanip></e2lanip><e2servicename></e2servicename>" << none;
    QTest::newRow("value without end gives no line") << "<e2model>SIM-1" << none;
    QTest::newRow("empty answer") << "" << none;
    QTest::newRow("error page") << "<html><head><title>404 Not Found</title></head>"
                                   "<body><h1>Not Found</h1></body></html>"
                                << none;
}

void TestBoxInfo::boxInfoText()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QCOMPARE(BoxInfoText(answer), text);
}

QTEST_GUILESS_MAIN(TestBoxInfo)
#include "test_boxinfo.moc"
