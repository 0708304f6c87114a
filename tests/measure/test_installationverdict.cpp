/*
 * Tests for the installation-check helpers, run as table-driven Qt tests: each `_data` slot fills
 * rows, and its paired slot fetches one row and compares it with what `QefEsNoDb`,
 * `TransmissionModeFromChannelList`, `QuarterOf`, `Judge` or `Diagnose` returns. The
 * anonymous-namespace helpers build `QuarterMeasurement` values in a few fixed shapes (locked with
 * a reading, unlocked, unavailable), and most rows start from them and then change single fields.
 * Every locked helper row uses a 5 dB threshold unless told otherwise, so each expected verdict or
 * finding follows from the margin of its reading over 5 dB.
 */
#include "measure/installationverdict.h"
#include "measure/qefthreshold.h"

#include <QTest>

#include <cmath>

using namespace vantora;

// Custom types must be declared as metatypes before `QTest::addColumn` and `QFETCH` can carry them
// in a test table.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(vantora::TransmissionMode)
Q_DECLARE_METATYPE(vantora::QuarterVerdict)
Q_DECLARE_METATYPE(vantora::Quarter)
Q_DECLARE_METATYPE(vantora::Polarisation)
Q_DECLARE_METATYPE(vantora::QuarterMeasurement)

namespace {

using QuarterList = std::vector<QuarterMeasurement>;
using Findings = std::vector<Diagnosis>;

// Uses a default 5 dB threshold, so a reading of `db` gives a margin of `db` - 5; every field not
// set here keeps its `QuarterMeasurement` default.
QuarterMeasurement Locked(Quarter where, double db, double threshold = 5.0)
{
    QuarterMeasurement q;
    q.Where = where;
    q.Locked = true;
    q.Db = db;
    q.ThresholdDb = threshold;
    return q;
}

// Sets only the quarter, so the measurement stays at its default, unlocked, with no reading;
// `Judge` is expected to fail it.
QuarterMeasurement Unlocked(Quarter where)
{
    QuarterMeasurement q;
    q.Where = where;
    return q;
}

// An unavailable quarter is judged `NotAvailable` and is expected to take no part in `Diagnose`'s
// patterns.
QuarterMeasurement Missing(Quarter where)
{
    QuarterMeasurement q;
    q.Where = where;
    q.Available = false;
    return q;
}

// The order is fixed at indices 0 to 3 = low H, low V, high H, high V; the `wrong`, `zapFailed`
// and `unknownMargin` lambdas below address quarters by these indices.
QuarterList Quarters(double lowH, double lowV, double highH, double highV)
{
    return { Locked(Quarter::LowHorizontal, lowH), Locked(Quarter::LowVertical, lowV),
        Locked(Quarter::HighHorizontal, highH), Locked(Quarter::HighVertical, highV) };
}

} // namespace

// The aliases must be registered too, or they cannot be used as column types.
Q_DECLARE_METATYPE(QuarterList)
Q_DECLARE_METATYPE(Findings)

class TestInstallationVerdict final : public QObject
{
    Q_OBJECT

private slots:
    void thresholds_data();
    void thresholds();
    void channelListCodes_data();
    void channelListCodes();
    void quarters_data();
    void quarters();
    void verdicts_data();
    void verdicts();
    void diagnosis_data();
    void diagnosis();
};

// Each row pairs a transmission mode with the expected Es/N0 threshold, or with an empty optional
// where that system has no such modulation or code rate.
void TestInstallationVerdict::thresholds_data()
{
    QTest::addColumn<TransmissionMode>("mode");
    QTest::addColumn<std::optional<double>>("esno");
    const auto s = [](CodeRate rate) {
        return TransmissionMode { DeliverySystem::DvbS, Modulation::Qpsk, rate };
    };
    const auto s2 = [](Modulation mod, CodeRate rate) {
        return TransmissionMode { DeliverySystem::DvbS2, mod, rate };
    };
    // DVB-S from its Eb/N0 table: 4.5 dB at 1/2, 6.4 dB at 7/8.
    QTest::newRow("DVB-S 1/2") << s(CodeRate::R1_2) << std::optional<double>(4.145);
    QTest::newRow("DVB-S 3/4") << s(CodeRate::R3_4) << std::optional<double>(6.906);
    // The expected value matches the table's Eb/N0 of 6.4 dB plus 10·log10(2 × 7/8 × 188/204) ≈
    // 6.4 + 2.076 = 8.476; the 1/2 row works the same way: 4.5 − 0.355 = 4.145.
    QTest::newRow("DVB-S 7/8") << s(CodeRate::R7_8) << std::optional<double>(8.476);
    // A combination outside the system's set must give no value at all, not zero.
    QTest::newRow("DVB-S has no 3/5") << s(CodeRate::R3_5) << std::optional<double>();
    QTest::newRow("DVB-S has no 8PSK") << TransmissionMode { DeliverySystem::DvbS, Modulation::Psk8,
        CodeRate::R2_3 } << std::optional<double>();
    // DVB-S2 figures are expected as Es/N0 directly; a threshold below zero, as at QPSK 1/4, is
    // valid.
    QTest::newRow("S2 QPSK 1/4") << s2(Modulation::Qpsk, CodeRate::R1_4) << std::optional<double>(-2.35);
    QTest::newRow("S2 QPSK 9/10") << s2(Modulation::Qpsk, CodeRate::R9_10) << std::optional<double>(6.42);
    QTest::newRow("S2 8PSK 2/3") << s2(Modulation::Psk8, CodeRate::R2_3) << std::optional<double>(6.62);
    QTest::newRow("S2 8PSK 3/4") << s2(Modulation::Psk8, CodeRate::R3_4) << std::optional<double>(7.91);
    QTest::newRow("S2 16APSK 2/3") << s2(Modulation::Apsk16, CodeRate::R2_3) << std::optional<double>(8.97);
    QTest::newRow("S2 32APSK 9/10") << s2(Modulation::Apsk32, CodeRate::R9_10)
                                    << std::optional<double>(16.05);
    QTest::newRow("S2 has no QPSK 7/8") << s2(Modulation::Qpsk, CodeRate::R7_8) << std::optional<double>();
    QTest::newRow("S2 has no 8PSK 1/2") << s2(Modulation::Psk8, CodeRate::R1_2) << std::optional<double>();
}

// The presence of a value is compared first; if that fails, `QCOMPARE` leaves the slot, so `*got`
// is never dereferenced when it is empty. Values are matched to within 0.005 dB, and on failure
// the actual figure is printed.
void TestInstallationVerdict::thresholds()
{
    QFETCH(TransmissionMode, mode);
    QFETCH(std::optional<double>, esno);
    const std::optional<double> got = QefEsNoDb(mode);
    QCOMPARE(got.has_value(), esno.has_value());
    if (esno)
        QVERIFY2(std::fabs(*got - *esno) < 0.005, qPrintable(QString::number(*got)));
}

// Raw integers as found in a channel list: the system is 0 or 1, the modulation is 0 (auto) or 1,
// 2, 4, 5 for QPSK, 8PSK, 16APSK, 32APSK, and the code rate uses codes such as 2 = 2/3, 3 = 3/4, 7
// = 3/5, 8 = 4/5, 9 = 9/10.
void TestInstallationVerdict::channelListCodes_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("modulation");
    QTest::addColumn<int>("fec");
    QTest::addColumn<QString>("named"); // empty: no mode
    QTest::newRow("DVB-S auto modulation") << 0 << 0 << 3 << "DVB-S QPSK 3/4";
    QTest::newRow("DVB-S2 8PSK 2/3") << 1 << 2 << 2 << "DVB-S2 8PSK 2/3";
    QTest::newRow("DVB-S2 QPSK 9/10") << 1 << 1 << 9 << "DVB-S2 QPSK 9/10";
    QTest::newRow("DVB-S2 16APSK 3/5") << 1 << 4 << 7 << "DVB-S2 16APSK 3/5";
    QTest::newRow("DVB-S2 32APSK 4/5") << 1 << 5 << 8 << "DVB-S2 32APSK 4/5";
    // Code 10 maps to 6/7, a rate that fits none of the simpler code patterns.
    QTest::newRow("6/7") << 0 << 1 << 10 << "DVB-S QPSK 6/7";
    // These rows expect no mode: auto code rate (0), codes out of range (15, −1), auto modulation
    // on DVB-S2, QAM16 (3) and an unknown system (2). Only DVB-S turns auto modulation into QPSK.
    QTest::newRow("auto code rate") << 0 << 1 << 0 << "";
    QTest::newRow("no code") << 0 << 1 << 15 << "";
    QTest::newRow("negative code") << 0 << 1 << -1 << "";
    QTest::newRow("DVB-S2 auto modulation") << 1 << 0 << 2 << "";
    QTest::newRow("QAM16") << 1 << 3 << 2 << "";
    QTest::newRow("unknown system") << 2 << 1 << 2 << "";
}

// The mode is checked through its display names, so the rows also pin down the text of
// `DeliverySystemName`, `ModulationName` and `CodeRateName`.
void TestInstallationVerdict::channelListCodes()
{
    QFETCH(int, system);
    QFETCH(int, modulation);
    QFETCH(int, fec);
    QFETCH(QString, named);
    const std::optional<TransmissionMode> mode = TransmissionModeFromChannelList(system, modulation, fec);
    QCOMPARE(mode.has_value(), !named.isEmpty());
    if (mode) {
        QCOMPARE(DeliverySystemName(mode->System) + QLatin1Char(' ') + ModulationName(mode->Mod)
                + QLatin1Char(' ') + CodeRateName(mode->Rate),
            named);
    }
}

// The band edge sits at 11 700 000 kHz, and that value itself is expected to be low band.
void TestInstallationVerdict::quarters_data()
{
    QTest::addColumn<int>("kHz");
    QTest::addColumn<Polarisation>("polarisation");
    QTest::addColumn<Quarter>("quarter");
    QTest::newRow("low H") << 11493750 << Polarisation::Horizontal << Quarter::LowHorizontal;
    // The receiver tunes the switch frequency itself in the low band: only
    // above it does the 22 kHz tone go out.
    const struct
    {
        const char* name;
        Polarisation polarisation;
        Quarter low;
        Quarter high;
    } edges[] = {
        { "H", Polarisation::Horizontal, Quarter::LowHorizontal, Quarter::HighHorizontal },
        { "V", Polarisation::Vertical, Quarter::LowVertical, Quarter::HighVertical },
        { "L", Polarisation::CircularLeft, Quarter::LowHorizontal, Quarter::HighHorizontal },
        { "R", Polarisation::CircularRight, Quarter::LowVertical, Quarter::HighVertical },
    };
    // For each polarisation, three rows around the edge: one below it and the edge itself stay
    // low, and one kHz above goes high.
    for (const auto& edge : edges) {
        QTest::addRow("11699999 %s", edge.name) << 11699999 << edge.polarisation << edge.low;
        QTest::addRow("11700000 %s", edge.name) << 11700000 << edge.polarisation << edge.low;
        QTest::addRow("11700001 %s", edge.name) << 11700001 << edge.polarisation << edge.high;
    }
    QTest::newRow("high V") << 12603000 << Polarisation::Vertical << Quarter::HighVertical;
    // Circular polarisations fold onto the linear quarters: left onto horizontal, right onto
    // vertical.
    QTest::newRow("circular left counts as H")
        << 11766000 << Polarisation::CircularLeft << Quarter::HighHorizontal;
    QTest::newRow("circular right counts as V")
        << 11055000 << Polarisation::CircularRight << Quarter::LowVertical;
}

void TestInstallationVerdict::quarters()
{
    QFETCH(int, kHz);
    QFETCH(Polarisation, polarisation);
    QFETCH(Quarter, quarter);
    QCOMPARE(QuarterOf(kHz, polarisation), quarter);
}

// With the 5 dB threshold, the expected bands are a margin of at least 3 dB for Pass, at least 1
// dB for Marginal, and below 1 dB for Fail.
void TestInstallationVerdict::verdicts_data()
{
    QTest::addColumn<QuarterMeasurement>("measured");
    QTest::addColumn<QuarterVerdict>("verdict");
    QuarterMeasurement wrong = Locked(Quarter::LowHorizontal, 15.0);
    wrong.RightStream = false;
    QuarterMeasurement noThreshold = Locked(Quarter::LowHorizontal, 15.0);
    noThreshold.ThresholdDb.reset();
    QuarterMeasurement noReading = Locked(Quarter::LowHorizontal, 15.0);
    noReading.Db.reset();
    // 8.0 − 5.0 = 3.0 exactly passes; 7.99 gives 2.99, Marginal; 6.0 gives exactly 1.0, still
    // Marginal.
    QTest::newRow("3 dB above passes") << Locked(Quarter::LowHorizontal, 8.0) << QuarterVerdict::Pass;
    QTest::newRow("just below 3 dB is marginal")
        << Locked(Quarter::LowHorizontal, 7.99) << QuarterVerdict::Marginal;
    QTest::newRow("1 dB above is marginal")
        << Locked(Quarter::LowHorizontal, 6.0) << QuarterVerdict::Marginal;
    // 5.9 leaves a margin of 0.9 dB, under the 1 dB floor, so it fails.
    QTest::newRow("below 1 dB fails") << Locked(Quarter::LowHorizontal, 5.9) << QuarterVerdict::Fail;
    QTest::newRow("below the threshold fails") << Locked(Quarter::LowHorizontal, 2.0) << QuarterVerdict::Fail;
    QTest::newRow("no lock fails") << Unlocked(Quarter::LowHorizontal) << QuarterVerdict::Fail;
    // A 10 dB margin does not help when the reading came from the wrong stream; the verdict is
    // expected to be Fail.
    QTest::newRow("strong on the wrong stream fails") << wrong << QuarterVerdict::Fail;
    QTest::newRow("locked without reading fails") << noReading << QuarterVerdict::Fail;
    // A missing threshold gives MarginUnknown, but a missing reading alone gives Fail; only the
    // `NoDbFigure` flag, set in the row below, turns a missing reading into MarginUnknown.
    QTest::newRow("without threshold the margin is unknown") << noThreshold << QuarterVerdict::MarginUnknown;
    QTest::newRow("not available") << Missing(Quarter::HighVertical) << QuarterVerdict::NotAvailable;
    // The receiver gives % posing as dB: locked, but no figure to judge.
    QuarterMeasurement noFigure = Locked(Quarter::LowHorizontal, 15.0);
    noFigure.Db.reset();
    noFigure.NoDbFigure = true;
    QTest::newRow("no dB figure: margin unknown") << noFigure << QuarterVerdict::MarginUnknown;
    // A zap that failed leaves the receiver on the user's channel: whatever
    // was read there is not this quarter's, however strong.
    for (const auto& [name, failure] : { std::pair { "zap refused", ZapFailure::Refused },
             std::pair { "zap unanswered", ZapFailure::NoAnswer },
             std::pair { "zap not switched", ZapFailure::NotSwitched },
             std::pair { "another service shown", ZapFailure::OtherService } }) {
        // A failed zap is expected to give `NotChecked` for each of the four failure kinds, even
        // over a 12.5 dB reading that would otherwise pass.
        QuarterMeasurement failed = Locked(Quarter::LowHorizontal, 12.5);
        failed.Zap = failure;
        QTest::newRow(name) << failed << QuarterVerdict::NotChecked;
    }
}

void TestInstallationVerdict::verdicts()
{
    QFETCH(QuarterMeasurement, measured);
    QFETCH(QuarterVerdict, verdict);
    QCOMPARE(Judge(measured), verdict);
}

// `Diagnose` turns the four quarter measurements into an ordered list of findings; an empty list
// means no problem was found.
void TestInstallationVerdict::diagnosis_data()
{
    QTest::addColumn<QuarterList>("quarters");
    QTest::addColumn<Findings>("findings");
    const Diagnosis allWeak { Finding::AlignmentOrDishSize, std::nullopt };
    const Diagnosis highBand { Finding::HighBandSwitching, std::nullopt };
    const Diagnosis horizontal { Finding::HorizontalWeaker, std::nullopt };
    const Diagnosis vertical { Finding::VerticalWeaker, std::nullopt };
    const auto single = [](Quarter q) { return Diagnosis { Finding::SingleTransponder, q }; };

    // Margins of 6 to 7.5 dB all pass, so nothing is reported. In the next row, margins of 1.5,
    // 1.8, 1.2 and 0.5 dB are all weak and give only the dish alignment or size finding.
    QTest::newRow("all pass") << Quarters(12, 12.5, 11, 11.5) << Findings {};
    QTest::newRow("all weak") << Quarters(6.5, 6.8, 6.2, 5.5) << Findings { allWeak };
    QTest::newRow("high band dead") << QuarterList { Locked(Quarter::LowHorizontal, 12),
        Locked(Quarter::LowVertical, 12), Unlocked(Quarter::HighHorizontal), Unlocked(Quarter::HighVertical) }
                                    << Findings { highBand };
    // When all four quarters are unlocked, the dish-level finding is expected rather than
    // high-band switching, which needs a live low band.
    QTest::newRow("everything dead is not the switching") << QuarterList { Unlocked(Quarter::LowHorizontal),
        Unlocked(Quarter::LowVertical), Unlocked(Quarter::HighHorizontal), Unlocked(Quarter::HighVertical) }
                                                          << Findings { allWeak };
    // Vertical trails horizontal by 4 dB in the low band (13 vs 9) and by 4.5 dB in the high band
    // (12 vs 7.5): a skew in both bands.
    QTest::newRow("skew: vertical 4 dB weaker, marginal")
        << Quarters(13, 9, 12, 7.5) << Findings { vertical };
    QTest::newRow("skew: horizontal weaker in both bands")
        << Quarters(7.5, 12, 7.2, 11.5) << Findings { horizontal };
    QTest::newRow("horizontal dead in both bands") << QuarterList { Unlocked(Quarter::LowHorizontal),
        Locked(Quarter::LowVertical, 12), Unlocked(Quarter::HighHorizontal),
        Locked(Quarter::HighVertical, 11) } << Findings { horizontal };
    // A 4 dB gap in the low band but only 1 dB in the high band (12 vs 11) is not expected to
    // count as a skew.
    QTest::newRow("3 dB weaker in one band only is no skew") << Quarters(13, 9, 12, 11) << Findings {};
    // Only high V falls short (margin 0) while the rest pass, so that one quarter is named alone.
    QTest::newRow("one quarter alone")
        << Quarters(12, 12, 12, 5) << Findings { single(Quarter::HighVertical) };
    // The list is taken by value, so each row gets its own copy to mark.
    const auto wrong = [](QuarterList q, std::initializer_list<int> at) {
        for (const int i : at)
            q[std::size_t(i)].RightStream = false;
        return q;
    };
    const auto wrongStream = [](std::optional<Quarter> q) { return Diagnosis { Finding::WrongStream, q }; };
    QTest::newRow("wrong stream in one quarter")
        << wrong(Quarters(12, 12, 12, 12), { 1 }) << Findings { wrongStream(Quarter::LowVertical) };
    // A recording holding the one tuner: three quarters read the recorded
    // transponder, strong or weak; that is no pattern of the dish.
    QTest::newRow("tuner held elsewhere")
        << wrong(Quarters(12, 6, 6, 12), { 1, 2, 3 }) << Findings { wrongStream(std::nullopt) };
    // With two or more wrong-stream quarters, the expected finding names no quarter. Low H's own
    // weak reading (margin 0) still follows it as a single-transponder finding, and the order
    // shown is required.
    QTest::newRow("wrong streams beside a weak quarter of its own") << wrong(Quarters(5, 12, 12, 12),
        { 2, 3 }) << Findings { wrongStream(std::nullopt), single(Quarter::LowHorizontal) };
    // The unavailable high V is neither a weakness nor a pattern breaker, so the three passing
    // quarters give no findings.
    QTest::newRow("missing quarter takes no part") << QuarterList { Locked(Quarter::LowHorizontal, 12),
        Locked(Quarter::LowVertical, 12), Locked(Quarter::HighHorizontal, 12),
        Missing(Quarter::HighVertical) } << Findings {};
    const auto zapFailed = [](QuarterList q, std::initializer_list<int> at) {
        for (const int i : at)
            q[std::size_t(i)].Zap = ZapFailure::Refused;
        return q;
    };
    const auto unknownMargin = [](QuarterList q, std::initializer_list<int> at, bool noFigure) {
        for (const int i : at) {
            if (noFigure) {
                q[std::size_t(i)].Db.reset();
                q[std::size_t(i)].NoDbFigure = true;
            } else {
                q[std::size_t(i)].ThresholdDb.reset();
            }
        }
        return q;
    };
    // Every zap refused: the receiver stayed on one channel; nothing about
    // the dish, least of all four passes.
    QTest::newRow("every zap refused") << zapFailed(Quarters(12.5, 12.5, 12.5, 12.5), { 0, 1, 2, 3 })
                                       << Findings { Diagnosis { Finding::ZapFailed, std::nullopt } };
    // Only the zap failure is expected for low H; its marginal 6 dB reading is not reported, and
    // the other quarters pass.
    QTest::newRow("one zap refused, the rest pass") << zapFailed(Quarters(6, 12, 12, 12),
        { 0 }) << Findings { Diagnosis { Finding::ZapFailed, Quarter::LowHorizontal } };
    // What the receiver or the list cannot say is no weakness of the dish.
    QTest::newRow("no dB figure anywhere is not all weak") << unknownMargin(Quarters(14, 14, 14, 14),
        { 0, 1, 2, 3 }, true) << Findings { Diagnosis { Finding::NoDbFigure, std::nullopt } };
    // When every quarter lacks a threshold, one quarter-less `NoThreshold` finding is expected
    // instead of the all-weak finding.
    QTest::newRow("no threshold anywhere is not all weak") << unknownMargin(Quarters(14, 14, 14, 14),
        { 0, 1, 2, 3 }, false) << Findings { Diagnosis { Finding::NoThreshold, std::nullopt } };
    // Low H's unknown margin is reported for that quarter and left out of the pattern, so high H,
    // with a margin of 1 dB, still stands out as a single transponder.
    QTest::newRow("unknown margins take no part in the pattern")
        << unknownMargin(Quarters(12, 12, 6, 12), { 0 }, false)
        << Findings { Diagnosis { Finding::NoThreshold, Quarter::LowHorizontal },
               single(Quarter::HighHorizontal) };
    // With two quarters unavailable, the one weak quarter that remains is still expected to be
    // named alone.
    QTest::newRow("one weak beside a missing one") << QuarterList { Locked(Quarter::LowHorizontal, 6),
        Missing(Quarter::LowVertical), Locked(Quarter::HighHorizontal, 12), Missing(Quarter::HighVertical) }
                                                   << Findings { single(Quarter::LowHorizontal) };
}

// Findings are compared index by index, so `Diagnose`'s order matters. The kind is compared as an
// int, and the quarter only where the expected finding carries one, after first checking that both
// have or both lack it.
void TestInstallationVerdict::diagnosis()
{
    QFETCH(QuarterList, quarters);
    QFETCH(Findings, findings);
    const Findings got = Diagnose(quarters);
    QCOMPARE(got.size(), findings.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(int(got[i].What), int(findings[i].What));
        QCOMPARE(got[i].Where.has_value(), findings[i].Where.has_value());
        if (findings[i].Where)
            QCOMPARE(*got[i].Where, *findings[i].Where);
    }
}

// Runs the tests without creating an application object, since none of these slots needs an event
// loop or GUI.
QTEST_APPLESS_MAIN(TestInstallationVerdict)
#include "test_installationverdict.moc"
