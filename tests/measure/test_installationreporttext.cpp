/*
 * Checks the texts of the installation report: the table row for each quarter and its verdict, the
 * margin format, the finding and diagnosis sentences, quarter names in several languages, the
 * facts list, name cleaning and the CSV export. Helpers build reports from a fixed sample of four
 * measured quarters, and each test changes only the fields it needs. The CSV tests read the export
 * back with a strict RFC 4180 reader defined here, so a quoting slip shows up as a wrong field.
 * init loads English texts and the C locale before each test, and tests that need German number
 * formats set that locale themselves.
 */
#include "i18n/texts.h"
#include "measure/installationreporttext.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace vantora;

// Registers these types so that they can be columns in the data tables.
Q_DECLARE_METATYPE(vantora::QuarterResult)
Q_DECLARE_METATYPE(vantora::Diagnosis)
Q_DECLARE_METATYPE(vantora::InstallationReport)

namespace {

const QString English = QStringLiteral("English");

// A strict reader of RFC 4180 records, so that a quoting slip shows as a
// wrong field rather than passing unseen.
QList<QStringList> ReadCsv(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Walks the text one character at a time with a single flag for being inside quotes. Inside
    // quotes, a doubled quote becomes one quote and a single quote ends the quoting, so commas and
    // CR LF inside quotes stay in the field.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Records are added only at CR LF, so a final record without that ending does not appear in
    // the result, and the count checks would notice it.
    return records;
}

// Builds a transponder with a fixed service reference and a symbol rate of 22000000, which the CSV
// writes as 22000 ksps. The default mode is DVB-S2, 8PSK, rate 2/3, and passing std::nullopt
// leaves the mode unset.
CheckedTransponder Transponder(const QString& channel, int kHz, Polarisation pol,
    std::optional<TransmissionMode> mode
    = TransmissionMode { DeliverySystem::DvbS2, Modulation::Psk8, CodeRate::R2_3 })
{
    CheckedTransponder t;
    t.Channel = channel;
    t.Reference = QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:");
    t.FrequencyKHz = kHz;
    t.Pol = pol;
    t.SymbolRate = 22000000;
    t.Mode = mode;
    return t;
}

// Fills in one quarter's reading. The threshold defaults to 6.6, and lock and right stream default
// to true, so a bare call describes a good reading.
QuarterResult Measured(Quarter where, std::optional<double> db, std::optional<double> threshold = 6.6,
    bool locked = true, bool rightStream = true)
{
    QuarterResult r;
    r.Measured.Where = where;
    r.Measured.Locked = locked;
    r.Measured.RightStream = rightStream;
    r.Measured.Db = db;
    r.Measured.ThresholdDb = threshold;
    // The frequency comes from the quarter's band: 11953000 kHz for high and 10743750 kHz for low.
    // The texts show these as 11953 MHz and 10743.75 MHz.
    const int kHz = IsHighBand(where) ? 11953000 : 10743750;
    r.Transponder = Transponder(QStringLiteral("Channel"), kHz,
        IsHorizontal(where) ? Polarisation::Horizontal : Polarisation::Vertical);
    return r;
}

// Sets no transponder, only the quarter and the unavailable flag. This is why channel, frequency
// and polarisation come out empty for such a quarter.
QuarterResult NotAvailable(Quarter where)
{
    QuarterResult r;
    r.Measured.Where = where;
    r.Measured.Available = false;
    return r;
}

// Three passes and a marginal high band vertical, as the README's picture.
InstallationReport Sample()
{
    InstallationReport report;
    // QTimeZone(3600) is one hour ahead of UTC. The CSV writes this as +01:00, while the facts and
    // the file name use the local clock time 10:15.
    report.When = QDateTime(QDate(2026, 12, 13), QTime(10, 15), QTimeZone(3600));
    report.ReceiverName = QStringLiteral("Roof");
    report.Satellite = OrbitalPosition { 192 };
    report.Latitude = 52.52;
    report.Longitude = 13.405;
    // A positive skew of 4.4 reads as turning anticlockwise in the findings. A negative one reads
    // as clockwise.
    report.SkewDegrees = 4.4;
    report.SoftwareVersion = QStringLiteral("Vantora 18.4");
    // With the default threshold of 6.6, the margins are 5.8, 5.3, 4.5 and 2.2. Only the last is
    // below 3.0, so high vertical is the one marginal quarter.
    QuarterResult lowH = Measured(Quarter::LowHorizontal, 12.4);
    lowH.Transponder->Channel = QStringLiteral("Das Erste HD");
    report.Quarters = { lowH, Measured(Quarter::LowVertical, 11.9), Measured(Quarter::HighHorizontal, 11.1),
        Measured(Quarter::HighVertical, 8.8) };
    return report;
}

} // namespace

class TestInstallationReportText final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function. Setting English and the C locale here means a test that
    // switches to German for its own check does not pass that on.
    void init()
    {
        LoadTexts(English);
        QLocale::setDefault(QLocale::c());
    }

    void rows_data();
    void rows();
    void quartersNotMeasuredReadNotChecked();
    void margin_data();
    void margin();
    void findings_data();
    void findings();
    void diagnosisLines_data();
    void diagnosisLines();
    void quarterNamesAndProgress();
    void facts();
    void plainName_data();
    void plainName();
    void csv();
    void csvKeepsHostileNamesInTheirField();
    void csvWritesAndReportsFailure();
};

void TestInstallationReportText::rows_data()
{
    QTest::addColumn<QuarterResult>("result");
    QTest::addColumn<QStringList>("cells"); // db, threshold, margin, verdict
    QTest::addColumn<int>("outcome");

    const Quarter q = Quarter::LowHorizontal;
    // The margin is dB minus threshold, so 10.8 - 6.6 = 4.2. A margin of exactly 3.0 still passes,
    // 2.2 is marginal, and a negative margin fails.
    QTest::newRow("pass") << Measured(q, 10.8, 6.6) << QStringList { "10.8", "6.6", "\u2248 4.2 dB", "Pass" }
                          << int(QuarterOutcome::Pass);
    QTest::newRow("pass at 3.0") << Measured(q, 9.6, 6.6)
                                 << QStringList { "9.6", "6.6", "\u2248 3.0 dB", "Pass" }
                                 << int(QuarterOutcome::Pass);
    QTest::newRow("marginal") << Measured(q, 8.8, 6.6)
                              << QStringList { "8.8", "6.6", "\u2248 2.2 dB", "Marginal" }
                              << int(QuarterOutcome::Marginal);
    // A negative margin is written with the Unicode minus sign, not a hyphen.
    QTest::newRow("fail on margin") << Measured(q, 6.0, 6.6)
                                    << QStringList { "6.0", "6.6", "\u2248 \u22120.6 dB", "Fail" }
                                    << int(QuarterOutcome::Fail);
    // A reading without lock or from another stream is not the transponder's:
    // no dB and no margin are shown for it.
    QTest::newRow("no lock") << Measured(q, 3.1, 6.6, false) << QStringList { "", "6.6", "", "Fail: no lock" }
                             << int(QuarterOutcome::NoLock);
    QTest::newRow("wrong stream") << Measured(q, 12.0, 6.6, true, false)
                                  << QStringList { "", "6.6", "", "Fail: wrong stream (another transponder)" }
                                  << int(QuarterOutcome::WrongStream);
    QTest::newRow("no reading") << Measured(q, std::nullopt, 6.6)
                                << QStringList { "", "6.6", "", "Fail: no dB reading" }
                                << int(QuarterOutcome::NoReading);
    // With no threshold the margin cannot be computed, and the verdict is margin unknown rather
    // than fail. A locked quarter flagged NoDbFigure gets the same verdict, while a quarter with
    // just a missing reading fails.
    QTest::newRow("no threshold") << Measured(q, 12.0, std::nullopt)
                                  << QStringList { "12.0", "", "", "Locked, margin unknown" }
                                  << int(QuarterOutcome::MarginUnknown);
    QuarterResult noFigure = Measured(q, std::nullopt, 6.6);
    noFigure.Measured.NoDbFigure = true;
    QTest::newRow("no dB figure") << noFigure << QStringList { "", "6.6", "", "Locked, margin unknown" }
                                  << int(QuarterOutcome::MarginUnknown);
    // The receiver stayed on the user's channel: its strong reading is not shown.
    QuarterResult notSwitched = Measured(q, 12.5, 6.6);
    notSwitched.Measured.Zap = ZapFailure::Refused;
    QTest::newRow("zap refused") << notSwitched << QStringList { "", "6.6", "", "Not checked: zap refused" }
                                 << int(QuarterOutcome::ZapRefused);
    QuarterResult unanswered = Measured(q, 12.5, 6.6);
    unanswered.Measured.Zap = ZapFailure::NoAnswer;
    QTest::newRow("zap unanswered") << unanswered << QStringList { "", "6.6", "", "Not checked: no answer" }
                                    << int(QuarterOutcome::ZapNoAnswer);
    QTest::newRow("not available") << NotAvailable(q)
                                   << QStringList { "", "", "", "Not available on this satellite" }
                                   << int(QuarterOutcome::NotAvailable);
}

void TestInstallationReportText::rows()
{
    QFETCH(QuarterResult, result);
    QFETCH(QStringList, cells);
    QFETCH(int, outcome);
    InstallationReport report;
    report.Quarters = { result };
    const std::vector<InstallationReportRow> rows = InstallationReportRows(report, English);
    // Four rows come back even though the report holds one result, and the one given fills the low
    // horizontal row at the front.
    QCOMPARE(rows.size(), std::size_t(4));
    const InstallationReportRow& row = rows.front();
    QCOMPARE(row.QuarterName, QStringLiteral("Low band horizontal"));
    QCOMPARE(QStringList({ row.Db, row.Threshold, row.Margin, row.Verdict }), cells);
    QCOMPARE(int(row.Outcome), outcome);
    if (result.Measured.Available) {
        QCOMPARE(row.Channel, QStringLiteral("Channel"));
        // The frequency is shown in MHz: 10743750 kHz / 1000 = 10743.75.
        QCOMPARE(row.FrequencyMhz, QStringLiteral("10743.75"));
        QCOMPARE(row.Polarisation, QStringLiteral("H"));
        QCOMPARE(row.Transmission, QStringLiteral("DVB-S2 8PSK 2/3"));
    } else {
        QVERIFY(row.Channel.isEmpty() && row.FrequencyMhz.isEmpty() && row.Polarisation.isEmpty());
    }
}

void TestInstallationReportText::quartersNotMeasuredReadNotChecked()
{
    InstallationReport report = Sample();
    // Only two quarters remain before the cancel. The rows still list all four quarters in fixed
    // order, and the two missing ones read Not checked.
    report.Quarters.resize(2);
    report.Cancelled = true;
    const std::vector<InstallationReportRow> rows = InstallationReportRows(report, English);
    QStringList verdicts;
    QStringList quarters;
    for (const InstallationReportRow& row : rows) {
        verdicts << row.Verdict;
        quarters << row.QuarterName;
    }
    QCOMPARE(quarters,
        QStringList(
            { "Low band horizontal", "Low band vertical", "High band horizontal", "High band vertical" }));
    QCOMPARE(verdicts, QStringList({ "Pass", "Pass", "Not checked", "Not checked" }));
    // Whatever passed so far, a cancelled check never says that all passed.
    QCOMPARE(InstallationReportDiagnosis(report, English),
        QStringList { "The check was cancelled before every quarter was measured." });
}

void TestInstallationReportText::margin_data()
{
    QTest::addColumn<double>("margin");
    QTest::addColumn<QString>("text");
    QTest::newRow("positive") << 4.2 << QStringLiteral("\u2248 4.2 dB");
    // Margins round to one decimal, so 4.2499 gives 4.2.
    QTest::newRow("rounded") << 4.2499 << QStringLiteral("\u2248 4.2 dB");
    QTest::newRow("negative") << -0.6 << QStringLiteral("\u2248 \u22120.6 dB");
    // -0.04 rounds to zero and is shown without any sign, not as a negative zero.
    QTest::newRow("negative zero") << -0.04 << QStringLiteral("\u2248 0.0 dB");
}

void TestInstallationReportText::margin()
{
    QFETCH(double, margin);
    QFETCH(QString, text);
    // "." whatever the locale, as everywhere in the views.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(FormatMargin(margin), text);
}

void TestInstallationReportText::findings_data()
{
    QTest::addColumn<InstallationReport>("report");
    QTest::addColumn<Diagnosis>("finding");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");

    InstallationReport withSkew = Sample();
    InstallationReport noSkew = Sample();
    noSkew.SkewDegrees.reset();
    InstallationReport clockwise = Sample();
    clockwise.SkewDegrees = -27.84;
    // Horizontal quarters become left circular and vertical ones right circular. The circular rows
    // below then speak of left and right and give no skew advice.
    InstallationReport circular = Sample();
    for (QuarterResult& r : circular.Quarters)
        r.Transponder->Pol
            = IsHorizontal(r.Measured.Where) ? Polarisation::CircularLeft : Polarisation::CircularRight;

    const Diagnosis alignment { Finding::AlignmentOrDishSize, std::nullopt };
    const Diagnosis highBand { Finding::HighBandSwitching, std::nullopt };
    const Diagnosis horizontal { Finding::HorizontalWeaker, std::nullopt };
    const Diagnosis vertical { Finding::VerticalWeaker, std::nullopt };
    // Only the single-transponder finding names a quarter; the other findings leave it empty.
    const Diagnosis single { Finding::SingleTransponder, Quarter::LowHorizontal };

    QTest::newRow("alignment")
        << noSkew << alignment << English
        << "All quarters are weak: align the dish more precisely, or the dish is too small "
           "for this satellite at this place.";
    QTest::newRow("high band")
        << noSkew << highBand << English
        << "The high band fails in both polarisations: check the 22 kHz switching (the "
           "receiver's setting, switches, cable) or the LNB.";
    QTest::newRow("horizontal")
        << noSkew << horizontal << English
        << "Horizontal is at least 3 dB weaker than vertical in both bands: check the LNB "
           "skew or the 18 V supply for horizontal.";
    QTest::newRow("vertical")
        << noSkew << vertical << English
        << "Vertical is at least 3 dB weaker than horizontal in both bands: check the LNB "
           "skew or the 13 V supply for vertical.";
    QTest::newRow("vertical, skew")
        << withSkew << vertical << English
        << "Vertical is at least 3 dB weaker than horizontal in both bands: check the "
           "LNB skew (for this place 4.4° \u2013 turn anticlockwise, seen from behind "
           "the dish) or the 13 V supply for vertical.";
    // -27.84 is shown as 27.8, paired with turning clockwise.
    QTest::newRow("horizontal, skew clockwise")
        << clockwise << horizontal << English
        << "Horizontal is at least 3 dB weaker than vertical in both bands: check the LNB skew (for this "
           "place "
           "27.8° \u2013 turn clockwise, seen from behind the dish) or the 18 V supply for horizontal.";
    QTest::newRow("horizontal, skew, German")
        << withSkew << horizontal << QStringLiteral("Deutsch")
        << "Horizontal ist in beiden Bändern mindestens 3 dB schwächer als vertikal: die Verdrehung des LNB "
           "(Skew; für diesen Ort 4.4° \u2013 gegen den Uhrzeigersinn drehen, von hinten gesehen) oder die "
           "18-V-Versorgung für horizontal prüfen.";
    // A circular LNB has no skew to set: the supply or the LNB it is.
    QTest::newRow("left circular")
        << circular << horizontal << English
        << "Left circular is at least 3 dB weaker than right in both bands: check the "
           "18 V supply for left or the LNB.";
    QTest::newRow("right circular")
        << circular << vertical << English
        << "Right circular is at least 3 dB weaker than left in both bands: check the "
           "13 V supply for right or the LNB.";
    // The single finding takes the channel, frequency and polarisation letter from the report's
    // quarter. Here that is the renamed low horizontal quarter of the sample.
    QTest::newRow("single")
        << withSkew << single << English
        << "Only low band horizontal is weak (Das Erste HD, 10743.75 MHz H): most likely that "
           "transponder itself; check again with another transponder in this quarter.";
    // Right circular shows as the letter R, and the high band quarter's 11953000 kHz as 11953 MHz.
    QTest::newRow("single, circular")
        << circular << Diagnosis { Finding::SingleTransponder, Quarter::HighVertical } << English
        << "Only high band right circular is weak (Channel, 11953 MHz R): most likely that transponder "
           "itself; "
           "check again with another transponder in this quarter.";
    // Every quarter that locked on another transponder's stream is named.
    InstallationReport held = Sample();
    // Indices 1 and 3 are low vertical and high vertical. The text lists them in table order,
    // separated by a comma.
    held.Quarters[1].Measured.RightStream = false;
    held.Quarters[3].Measured.RightStream = false;
    QTest::newRow("wrong streams")
        << held << Diagnosis { Finding::WrongStream, std::nullopt } << English
        << "Low band vertical, high band vertical: the receiver delivered another transponder's stream, so "
           "the readings there are not this transponder's. A recording or a second viewer probably holds "
           "the tuner, or the receiver's channel list is out of date: check again when the tuner is free.";
}

void TestInstallationReportText::findings()
{
    QFETCH(InstallationReport, report);
    QFETCH(Diagnosis, finding);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QCOMPARE(FindingText(finding, report, language), text);
}

void TestInstallationReportText::diagnosisLines_data()
{
    QTest::addColumn<InstallationReport>("report");
    QTest::addColumn<QStringList>("lines");

    // The sample's only weak quarter is high vertical at 8.8. Raising it to 11.0 gives a margin of
    // 11.0 - 6.6 = 4.4, so every quarter passes.
    const InstallationReport allPass = [] {
        InstallationReport r = Sample();
        r.Quarters.back().Measured.Db = 11.0;
        return r;
    }();
    QTest::newRow("all pass") << allPass
                              << QStringList {
                                     "All quarters checked pass: the installation has enough margin."
                                 };
    // A quarter that is not available does not block the all-pass line: only checked quarters
    // count.
    InstallationReport oneMissing = allPass;
    oneMissing.Quarters.back() = NotAvailable(Quarter::HighVertical);
    QTest::newRow("all available pass")
        << oneMissing << QStringList { "All quarters checked pass: the installation has enough margin." };
    // Every quarter not available gives its own line, not the pass line.
    InstallationReport nothing;
    for (const Quarter q : AllQuarters)
        nothing.Quarters.push_back(NotAvailable(q));
    QTest::newRow("nothing available")
        << nothing << QStringList { "No quarter could be checked on this satellite." };
    // Weak quarters the pattern names no cause for are never called a pass.
    QTest::newRow("weak without pattern")
        << Sample()
        << QStringList {
               "Not every quarter passes, and the pattern points to no single cause: see the table."
           };
    // When findings are set, the cancel line comes first and each finding follows in order. The
    // result holds exactly these three lines, with no pass line and no no-pattern line.
    InstallationReport findings = Sample();
    findings.Findings
        = { { Finding::AlignmentOrDishSize, std::nullopt }, { Finding::HighBandSwitching, std::nullopt } };
    findings.Cancelled = true;
    QTest::newRow("cancelled, two findings")
        << findings
        << QStringList { "The check was cancelled before every quarter was measured.",
               FindingText(findings.Findings[0], findings, English),
               FindingText(findings.Findings[1], findings, English) };
}

void TestInstallationReportText::diagnosisLines()
{
    QFETCH(InstallationReport, report);
    QFETCH(QStringList, lines);
    QCOMPARE(InstallationReportDiagnosis(report, English), lines);
}

void TestInstallationReportText::quarterNamesAndProgress()
{
    // Progress names the quarter in lower case, followed by its index and the total. The bool
    // picks circular names, so high vertical reads as right circular.
    QCOMPARE(InstallationCheckProgressText(Quarter::LowHorizontal, false, 2, 4, English),
        QStringLiteral("Checking low band horizontal (2 of 4) \u2026"));
    QCOMPARE(InstallationCheckProgressText(Quarter::HighVertical, true, 4, 4, QStringLiteral("Spanish")),
        QStringLiteral("Comprobando banda alta circular derecha (4 de 4) \u2026"));
    // One circular quarter is enough for the report to count as circular. Every row then takes a
    // circular name, including quarters whose own polarisation is linear.
    InstallationReport circular = Sample();
    circular.Quarters[1].Transponder->Pol = Polarisation::CircularRight;
    QVERIFY(UsesCircularPolarisation(circular));
    QVERIFY(!UsesCircularPolarisation(Sample()));
    QStringList names;
    for (const InstallationReportRow& row : InstallationReportRows(circular, QStringLiteral("Turkish")))
        names << row.QuarterName;
    QCOMPARE(names,
        QStringList({ "Alçak bant sol dairesel", "Alçak bant sağ dairesel", "Yüksek bant sol dairesel",
            "Yüksek bant sağ dairesel" }));
    // The file name is built from the report time as year, month, day and then hour and minute
    // with no separator, plus the extension passed in.
    QCOMPARE(InstallationReportFileName(Sample(), QStringLiteral("pdf")),
        QStringLiteral("vantora-check-2026-12-13-1015.pdf"));
}

void TestInstallationReportText::facts()
{
    // Joins each fact as label, colon, value so that the whole list compares in one step.
    const auto text = [](const InstallationReport& report) {
        QStringList lines;
        for (const InstallationReportFact& fact : InstallationReportFacts(report, English))
            lines << fact.Label + QStringLiteral(": ") + fact.Value;
        return lines;
    };
    // The satellite's 192 tenths show as 19.2°E, and the longitude 13.405 is shown with two
    // decimals as 13.40.
    QCOMPARE(text(Sample()),
        QStringList({ "Date and time: 2026-12-13 10:15", "Receiver: Roof", "Satellite: 19.2°E",
            "Place: 52.52° N, 13.40° E", "Software: Vantora 18.4" }));
    InstallationReport bare;
    bare.When = Sample().When;
    bare.Latitude = -33.87; // a place needs both coordinates
    // Receiver and satellite are left out when unset, and a latitude alone gives no place line.
    // The software line still appears, even though this report sets no version.
    QCOMPARE(text(bare), QStringList({ "Date and time: 2026-12-13 10:15", "Software: Vantora 18.4" }));
}

void TestInstallationReportText::plainName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");
    QTest::newRow("as it is") << QStringLiteral("ZDF HD") << QStringLiteral("ZDF HD");
    QTest::newRow("markup stays text") << QStringLiteral("<b>markup</b>") << QStringLiteral("<b>markup</b>");
    // CR LF together turns into one space and the tab into another. The trailing line separator is
    // dropped, not turned into a space.
    QTest::newRow("line breaks") << QStringLiteral("Das\r\nErste\tHD\u2028")
                                 << QStringLiteral("Das Erste HD");
    // The right-to-left override character is replaced by a space.
    QTest::newRow("direction override")
        << QStringLiteral("abc\u202Egnp.exe") << QStringLiteral("abc gnp.exe");
    // 500 characters are cut to MaxNameLength - 1 and then one ellipsis is added, so the result is
    // exactly MaxNameLength long.
    QTest::newRow("long") << QString(500, u'x') << QString(MaxNameLength - 1, u'x') + QChar(0x2026);
    // A cut never leaves half a character behind.
    QTest::newRow("surrogate at the cut")
        << QString(MaxNameLength - 2, u'x') + QStringLiteral("\U0001F4E1\U0001F4E1")
        << QString(MaxNameLength - 2, u'x') + QChar(0x2026);
}

void TestInstallationReportText::plainName()
{
    QFETCH(QString, name);
    QFETCH(QString, plain);
    QCOMPARE(PlainName(name), plain);
    // The length is counted in UTF-16 units, as QString::size counts. In the surrogate row, the
    // cut drops both pairs, so that result is one unit short of the limit.
    QVERIFY(PlainName(name).size() <= MaxNameLength);
}

void TestInstallationReportText::csv()
{
    // The German locale is set so the check shows that the CSV still writes points as the decimal
    // separator.
    QLocale::setDefault(QLocale(QLocale::German));
    InstallationReport report = Sample();
    // Quarter 2 becomes a reading with no lock, and quarter 3 becomes not available, so the fields
    // of both kinds of row can be checked.
    report.Quarters[2] = Measured(Quarter::HighHorizontal, 2.0, 6.6, false);
    report.Quarters[3] = NotAvailable(Quarter::HighVertical);
    const QByteArray bytes = InstallationReportCsv(report);
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QStringList> records = ReadCsv(bytes);
    // One header record plus one record per quarter.
    QCOMPARE(records.size(), 5);
    QCOMPARE(records[0],
        QStringList({ "time", "receiver", "satellite", "quarter", "channel", "service_reference",
            "frequency_mhz", "polarisation", "symbol_rate_ksps", "system", "modulation", "code_rate",
            "snr_db", "threshold_db", "margin_db", "verdict", "reason" }));
    // Figures have two decimals, so the margin is 12.40 - 6.60 = 5.80. The time is in ISO form
    // with its offset, the symbol rate is in ksps, and the verdict and reason use lower-case
    // words.
    QCOMPARE(records[1],
        QStringList({ "2026-12-13T10:15:00+01:00", "Roof", "19.2°E", "low horizontal", "Das Erste HD",
            "1:0:19:283D:3FB:1:C00000:0:0:0:", "10743.75", "H", "22000", "DVB-S2", "8PSK", "2/3", "12.40",
            "6.60", "5.80", "pass", "" }));
    // Without lock, dB and margin stay empty even though a reading of 2.0 was given. The verdict
    // is fail and the reason is no lock.
    QCOMPARE(records[3].mid(12), QStringList({ "", "6.60", "", "fail", "no lock" }));
    // A quarter that is not available keeps all 17 fields. Everything from channel to margin is
    // empty, and the reason field is empty too.
    QCOMPARE(records[4].mid(3),
        QStringList({ "high vertical", "", "", "", "", "", "", "", "", "", "", "", "not available", "" }));
    // Without a time the row still has every field in its place.
    report.When = QDateTime();
    const QList<QStringList> timeless = ReadCsv(InstallationReportCsv(report));
    QCOMPARE(timeless[1].size(), 17);
    // An empty time field still takes the first place, so the receiver stays in the second.
    QCOMPARE(timeless[1][0], QString());
    QCOMPARE(timeless[1][1], QStringLiteral("Roof"));
}

void TestInstallationReportText::csvKeepsHostileNamesInTheirField()
{
    InstallationReport report = Sample();
    // Quote, comma and CR LF in one name must come back unchanged, all in one field.
    const QString hostile = QStringLiteral("A \"quoted\", comma\r\nand a new line");
    report.Quarters[0].Transponder->Channel = hostile;
    report.Quarters[1].Transponder->Channel = QStringLiteral("=HYPERLINK(\"http://example.invalid\")");
    // A 10000-character name must be cut to MaxNameLength in the CSV as well.
    report.Quarters[2].Transponder->Channel = QString(10000, u'y');
    report.ReceiverName = QStringLiteral("@Roof");
    const QList<QStringList> records = ReadCsv(InstallationReportCsv(report));
    QCOMPARE(records.size(), 5);
    // Every record keeps 17 fields, so no name spilled into a neighbouring field or record.
    for (const QStringList& record : records)
        QCOMPARE(record.size(), 17);
    QCOMPARE(records[1][4], hostile);
    // A spreadsheet opening the file must not take a name for a formula.
    QCOMPARE(records[2][4], QStringLiteral("'=HYPERLINK(\"http://example.invalid\")"));
    // The receiver name is guarded as well. It repeats on every data row, here checked in the
    // first one.
    QCOMPARE(records[1][1], QStringLiteral("'@Roof"));
    QCOMPARE(records[3][4].size(), MaxNameLength);
    // Fields after the long name stay in place, for example polarisation H for the high horizontal
    // quarter.
    QCOMPARE(records[3][7], QStringLiteral("H"));
}

void TestInstallationReportText::csvWritesAndReportsFailure()
{
    // QTemporaryDir removes the directory and its contents when it goes out of scope at the end of
    // the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.csv"));
    // An empty string means the write worked, and the file must then hold exactly the bytes
    // InstallationReportCsv returns.
    QCOMPARE(WriteInstallationReportCsv(Sample(), path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), InstallationReportCsv(Sample()));
    // Writing into a subdirectory that does not exist must return a non-empty error text.
    QVERIFY(
        !WriteInstallationReportCsv(Sample(), dir.filePath(QStringLiteral("missing/check.csv"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestInstallationReportText)
#include "test_installationreporttext.moc"
