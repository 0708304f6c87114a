/*
 * Checks CsvRecord with Qt Test. A data table pairs each text with the exact bytes AddText must
 * write. The same texts are then run through GuardFormulaStarts and split at comma, semicolon and
 * tab, to show that no piece starts a formula. Two more tests show that Add writes figures
 * unchanged, and that empty fields and empty records keep their separators and the CR LF ending.
 */
#include "measure/csvwriter.h"

#include <QTest>

using namespace vantora;

class TestCsvWriter final : public QObject
{
    Q_OBJECT

private slots:
    void textFields_data();
    void textFields();
    void figuresAreNeverGuarded();
    void recordKeepsEveryPlace();
};

// The expected bytes follow three rules. A first character of =, +, -, @, tab or CR gets an
// apostrophe before it. The same happens right after each comma, semicolon or tab inside the text.
// Any field holding a separator, quote, tab, CR or line feed is wrapped in double quotes, and each
// inner quote is doubled.
void TestCsvWriter::textFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("plain") << QStringLiteral("ZDF HD") << QByteArray("ZDF HD");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("formula inside a part") << QStringLiteral("x=1+2") << QByteArray("x=1+2");
    QTest::newRow("leading =") << QStringLiteral("=1+2") << QByteArray("'=1+2");
    QTest::newRow("leading +") << QStringLiteral("+49") << QByteArray("'+49");
    QTest::newRow("leading -") << QStringLiteral("-x") << QByteArray("'-x");
    QTest::newRow("leading @") << QStringLiteral("@Roof") << QByteArray("'@Roof");
    QTest::newRow("leading tab") << QStringLiteral("\tTab") << QByteArray("\"'\tTab\"");
    QTest::newRow("leading CR") << QStringLiteral("\rX") << QByteArray("\"'\rX\"");
    QTest::newRow("semicolon, formula after it")
        << QStringLiteral("Das Erste HD;=2+3") << QByteArray("\"Das Erste HD;'=2+3\"");
    QTest::newRow("semicolon alone") << QStringLiteral("a;b") << QByteArray("\"a;b\"");
    QTest::newRow("comma, formula after it") << QStringLiteral("a,@b") << QByteArray("\"a,'@b\"");
    QTest::newRow("tab, formula after it") << QStringLiteral("a\t-1") << QByteArray("\"a\t'-1\"");
    // Both guards apply in turn here. The comma makes the tab a cell start, so the tab gets an
    // apostrophe; the tab then makes = a start too, giving a,'\t'=b inside quotes.
    QTest::newRow("tab after a separator, then a formula")
        << QStringLiteral("a,\t=b") << QByteArray("\"a,'\t'=b\"");
    QTest::newRow("separator at the end") << QStringLiteral("a;") << QByteArray("\"a;\"");
    QTest::newRow("quotes") << QStringLiteral("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("quote and formula") << QStringLiteral("\"x\";+1") << QByteArray("\"\"\"x\"\";'+1\"");
    // A line break ends no cell of a quoted field: what follows it starts none.
    QTest::newRow("line break") << QStringLiteral("line\n=2") << QByteArray("\"line\n=2\"");
    QTest::newRow("CRLF") << QStringLiteral("a\r\nb") << QByteArray("\"a\r\nb\"");
    QTest::newRow("not ASCII") << QStringLiteral("\u00d61;-Info")
                               << QStringLiteral("\"\u00d61;'-Info\"").toUtf8();
}

void TestCsvWriter::textFields()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    CsvRecord record;
    record.AddText(text);
    // Every record ends in CR LF, so the expected line is the field followed by that ending.
    QCOMPARE(record.Line(), field + "\r\n");

    // Whatever a spreadsheet splits at, no cell it makes starts a formula.
    const QString guarded = GuardFormulaStarts(text);
    for (const QChar separator : { u',', u';', u'\t' }) {
        for (const QString& part : guarded.split(separator)) {
            // An empty piece cannot start a formula. The characters tested as starts are the same
            // six that the table shows being guarded.
            QVERIFY2(part.isEmpty() || !QStringLiteral("=+-@\t\r").contains(part.at(0)),
                qPrintable(QStringLiteral("cell \"%1\" split at U+%2")
                               .arg(part)
                               .arg(separator.unicode(), 4, 16, QChar(u'0'))));
        }
    }
}

void TestCsvWriter::figuresAreNeverGuarded()
{
    // A negative figure is a number to the spreadsheet, not a formula.
    CsvRecord record;
    // Add returns the record, so calls chain. The leading minus of the figure stays bare, while
    // AddText would guard "-x". The comma in the last field still forces quotes.
    record.Add("-3.20").Add("2026-10-25T01:00:00.250+02:00").Add("locked, no dB");
    QCOMPARE(record.Line(), QByteArray("-3.20,2026-10-25T01:00:00.250+02:00,\"locked, no dB\"\r\n"));
}

void TestCsvWriter::recordKeepsEveryPlace()
{
    CsvRecord record;
    // Each empty Add still takes a place: four fields give three commas, and only the field with a
    // semicolon is quoted.
    record.Add("").AddText(QStringLiteral("a;b")).Add("").Add("");
    QCOMPARE(record.Line(), QByteArray(",\"a;b\",,\r\n"));
    // A record with no fields is just the line ending.
    QCOMPARE(CsvRecord().Line(), QByteArray("\r\n"));
}

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "test_csvwriter.moc"
