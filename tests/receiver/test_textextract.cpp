#include "receiver/textextract.h"

#include <QTest>

using namespace vantora;

class TestTextExtract : public QObject
{
    Q_OBJECT

private slots:
    void extractTag_data();
    void extractTag();
    void entitiesAreReplacedInOnePass_data();
    void entitiesAreReplacedInOnePass();
    void isNumeric_data();
    void isNumeric();
};

void TestTextExtract::extractTag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    const QString signal
        = QStringLiteral("<e2frontendstatus>\n\t<e2snrdb>12.34 dB</e2snrdb>\n\t<e2snr>73 %</e2snr>\n"
                         "\t<e2ber>0</e2ber>\n</e2frontendstatus>");
    QTest::newRow("value with blank kept") << signal << "<e2snr>"
                                           << "73 %";
    QTest::newRow("snr not found inside snrdb") << "<e2snrdb>12.34 dB</e2snrdb>"
                                                << "<e2snr>"
                                                << "";
    QTest::newRow("longer tag") << signal << "<e2snrdb>"
                                << "12.34 dB";
    QTest::newRow("first occurrence only") << "<a>one</a><a>two</a>"
                                           << "<a>"
                                           << "one";
    QTest::newRow("missing tag") << signal << "<e2acg>"
                                 << "";
    QTest::newRow("letter case counts") << "<E2SNR>73 %</E2SNR>"
                                        << "<e2snr>"
                                        << "";
    QTest::newRow("tag at the very end") << "text<e2snr>"
                                         << "<e2snr>"
                                         << "";
    QTest::newRow("value without following <") << "<e2snr>73 %"
                                               << "<e2snr>"
                                               << "";
    QTest::newRow("empty element") << "<e2snr></e2snr>"
                                   << "<e2snr>"
                                   << "";
    QTest::newRow("white space not trimmed") << "<e2instandby>\n\t\ttrue\n\t</e2instandby>"
                                             << "<e2instandby>"
                                             << "\n\t\ttrue\n\t";
    QTest::newRow("ampersand entity decoded") << "<e2servicename>Nord &amp; Ost</e2servicename>"
                                              << "<e2servicename>"
                                              << "Nord & Ost";
    QTest::newRow("escaped < ends the value") << "<e2servicename>a &lt; b</e2servicename>"
                                              << "<e2servicename>"
                                              << "a ";
    QTest::newRow("escaped twice decodes once") << "<n>&amp;lt;x&amp;gt;</n>"
                                                << "<n>"
                                                << "&lt;x&gt;";
    QTest::newRow("escaped < ends a value at the very end") << "<e2snr>73 &lt;"
                                                            << "<e2snr>"
                                                            << "73 ";
    QTest::newRow("escaped tag in an earlier value is text") << "<a>&lt;e2snr&gt;9</a><e2snr>5</e2snr>"
                                                             << "<e2snr>"
                                                             << "5";
    QTest::newRow("quotes decoded") << "<n>&quot;x&apos;</n>"
                                    << "<n>"
                                    << "\"x'";
    QTest::newRow("other entities stay") << "<n>&#228;&nbsp;</n>"
                                         << "<n>"
                                         << "&#228;&nbsp;";
    QTest::newRow("self-closing not found") << "<e2snr/>"
                                            << "<e2snr>"
                                            << "";
    QTest::newRow("attributes not found") << "<e2snr a=\"1\">5</e2snr>"
                                          << "<e2snr>"
                                          << "";
    QTest::newRow("empty tag") << signal << ""
                               << "";
    QTest::newRow("empty text") << ""
                                << "<e2snr>"
                                << "";
    QTest::newRow("non-ASCII value") << "<e2servicename>Ümit Türk TV</e2servicename>"
                                     << "<e2servicename>"
                                     << "Ümit Türk TV";
}

void TestTextExtract::extractTag()
{
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(ExtractTag(text, tag), expected);
}

void TestTextExtract::entitiesAreReplacedInOnePass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all five") << "&quot;&apos;&lt;&gt;&amp;"
                              << "\"'<>&";
    QTest::newRow("escaped twice decodes once") << "&amp;lt;"
                                                << "&lt;";
    QTest::newRow("ampersand before entity") << "&&amp;"
                                             << "&&";
    QTest::newRow("unterminated") << "&amp"
                                  << "&amp";
    QTest::newRow("numeric reference stays") << "&#60;"
                                             << "&#60;";
}

void TestTextExtract::entitiesAreReplacedInOnePass()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceXmlEntities(text), expected);
}

void TestTextExtract::isNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("7") << "7" << true;
    QTest::newRow("28") << "28" << true;
    QTest::newRow("52") << "52" << true;
    QTest::newRow("negative") << "-3" << true;
    QTest::newRow("decimal comma") << "0,5" << true;
    QTest::newRow("decimal point below one") << "0.25" << true;
    QTest::newRow("leading blanks") << "   42" << true;
    QTest::newRow("leading line feed (float reader)") << "\n5" << true;
    QTest::newRow("followed by letters") << "12abc" << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("underflowing float, integer part") << "1e-60" << true;
    QTest::newRow("overflowing float") << "1e60" << true;
    QTest::newRow("0x hexadecimal") << "0x1A" << true;
    QTest::newRow("$ hexadecimal") << "$FF" << true;
    QTest::newRow("$ hexadecimal zero") << "$0" << false;
    QTest::newRow("% binary") << "%101" << true;
    QTest::newRow("% binary zero") << "%0" << false;
    QTest::newRow("exactly 0") << "0" << true;
    QTest::newRow("inf") << "inf" << true;
    QTest::newRow("Info reads as infinity") << "Info" << true;
    QTest::newRow("INFINITY") << "-INFINITY" << true;
    QTest::newRow("nan") << "nan" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("0.0") << "0.0" << false;
    QTest::newRow("00") << "00" << false;
    QTest::newRow("0 with blank") << " 0" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("xml answer") << "<?xml version=\"1.0\"?><e2snr>5</e2snr>" << false;
    QTest::newRow("two signs") << "+-5" << false;
    QTest::newRow("non-ASCII") << "Ümit 5" << false;
}

void TestTextExtract::isNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsNumeric(text), expected);
}

QTEST_GUILESS_MAIN(TestTextExtract)
#include "test_textextract.moc"
