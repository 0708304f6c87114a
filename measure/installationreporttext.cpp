/*
 * Turns an InstallationReport into the text the report window, PDF and CSV file use. Rows and CSV
 * lines always walk AllQuarters and look each quarter up with ResultFor, so a quarter the report
 * lacks becomes "not checked" rather than a missing line. OutcomeOf refines the verdict from
 * installationverdict.cpp into one outcome, and the table, the summary and the CSV all read that
 * same outcome. Every name the receiver sent passes through PlainName or Cut first. Whether the
 * report is circular is decided once per report and fixes how every quarter is named.
 */
#include "measure/installationreporttext.h"

#include "core/appinfo.h"
#include "i18n/texts.h"
#include "measure/csvwriter.h"
#include "measure/pointingsummary.h"

#include <array>
#include <cmath>

namespace vantora {

namespace {

// U+2212, the real minus sign, which replaces the ASCII hyphen in negative figures.
constexpr QChar Minus(0x2212);

// One decimal, "." as decimal point as everywhere in the views, a real minus.
QString Decimal1(double value)
{
    // Rounds to a tenth before formatting, so -2.35 becomes -24 / 10 = -2.4 and is shown as
    // "−2.4".
    QString text = QString::number(std::round(value * 10.0) / 10.0, 'f', 1);
    // A value such as -0.04 rounds to negative zero and would otherwise be shown as "−0.0".
    if (text == QStringLiteral("-0.0"))
        return QStringLiteral("0.0");
    if (text.startsWith(u'-'))
        text[0] = Minus;
    return text;
}

// Upper-cases only the first character, so "low band horizontal" becomes "Low band horizontal".
// Empty text is returned unchanged.
QString Capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// At most MaxNameLength characters, never half a surrogate pair.
QString Cut(const QString& text)
{
    if (text.size() <= MaxNameLength)
        return text;
    // Keeps MaxNameLength - 1 code units and appends "…". For a 100-unit name that is 79 units
    // plus the ellipsis, which is 80.
    qsizetype keep = MaxNameLength - 1;
    // If the unit just past the cut is a low surrogate, its high half is the last unit kept, so
    // that unit is dropped as well.
    if (text.at(keep).isLowSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

bool IsCircular(Polarisation polarisation)
{
    return polarisation == Polarisation::CircularLeft || polarisation == Polarisation::CircularRight;
}

// Returns the first result for the quarter. Null means the report has none, which OutcomeOf reads
// as not measured.
const QuarterResult* ResultFor(const InstallationReport& report, Quarter quarter)
{
    for (const QuarterResult& result : report.Quarters) {
        if (result.Measured.Where == quarter)
            return &result;
    }
    return nullptr;
}

QString PolarisationLetter(Polarisation polarisation)
{
    // CircularRight falls through to the "R" after the switch.
    switch (polarisation) {
    case Polarisation::Horizontal:
        return QStringLiteral("H");
    case Polarisation::Vertical:
        return QStringLiteral("V");
    case Polarisation::CircularLeft:
        return QStringLiteral("L");
    case Polarisation::CircularRight:
        break;
    }
    return QStringLiteral("R");
}

QString FrequencyMhz(int kHz)
{
    // 10714250 kHz gives "10714.250", and trimming gives "10714.25". 11494000 kHz gives
    // "11494.000", which is trimmed down to "11494".
    QString text = QString::number(kHz / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString TransmissionText(const std::optional<TransmissionMode>& mode)
{
    // Empty when the channel list leaves the transmission mode automatic.
    if (!mode)
        return QString();
    return DeliverySystemName(mode->System) + u' ' + ModulationName(mode->Mod) + u' '
        + CodeRateName(mode->Rate);
}

// "ZDF HD, 11953 MHz H": what names a transponder in a sentence.
QString TransponderText(const QuarterResult* result)
{
    // An en dash stands for a transponder this quarter does not have.
    if (!result || !result->Transponder)
        return QStringLiteral("\u2013");
    const CheckedTransponder& t = *result->Transponder;
    QString text = FrequencyMhz(t.FrequencyKHz) + QStringLiteral(" MHz ") + PolarisationLetter(t.Pol);
    const QString channel = PlainName(t.Channel);
    // When the cleaned channel name is empty, only the frequency and polarisation letter are
    // given.
    return channel.isEmpty() ? text : channel + QStringLiteral(", ") + text;
}

QString SkewText(double skewDegrees, const QString& language)
{
    // The zero test uses the rounded value, so 0.04° reads as "no skew". A positive skew reads as
    // counter-clockwise and a negative one as clockwise, with the angle shown without a sign.
    const double skew = std::round(skewDegrees * 10.0) / 10.0;
    const QString turn = skew == 0
        ? Text(TextPointingSkewNone, language)
        : Text(skew > 0 ? TextPointingSkewCounterClockwise : TextPointingSkewClockwise, language);
    return FormatAngle(std::fabs(skew)) + QStringLiteral(" \u2013 ") + turn;
}

QString PlaceText(double latitude, double longitude)
{
    // -33.8688, 151.2093 becomes "33.87° S, 151.21° E". The hemisphere letter carries the sign.
    const auto part = [](double degrees, QChar positive, QChar negative) {
        return QString::number(std::fabs(degrees), 'f', 2) + QChar(0x00B0) + u' '
            + (degrees < 0 ? negative : positive);
    };
    return part(latitude, u'N', u'S') + QStringLiteral(", ") + part(longitude, u'E', u'W');
}

// What the CSV file calls a quarter, whatever the language.
QString QuarterWord(Quarter quarter, bool circular)
{
    // Fixed English words for the CSV. In a circular report the horizontal quarters are called
    // left, matching QuarterOf, which files CircularLeft with horizontal.
    const QString band = IsHighBand(quarter) ? QStringLiteral("high ") : QStringLiteral("low ");
    if (circular)
        return band + (IsHorizontal(quarter) ? QStringLiteral("left") : QStringLiteral("right"));
    return band + (IsHorizontal(quarter) ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
}

QByteArray Number2(const std::optional<double>& value)
{
    // An empty field when there is no value. Otherwise two decimals with "." as the separator.
    return value ? QByteArray::number(*value, 'f', 2) : QByteArray();
}

} // namespace

// A single circular transponder is enough to name every quarter of the report left and right.
bool UsesCircularPolarisation(const InstallationReport& report)
{
    for (const QuarterResult& result : report.Quarters) {
        if (result.Transponder && IsCircular(result.Transponder->Pol))
            return true;
    }
    return false;
}

QString QuarterName(Quarter quarter, bool circular, const QString& language)
{
    static constexpr std::array<TextKey, 4> Linear { TextCheckQuarterLowHorizontal,
        TextCheckQuarterLowVertical, TextCheckQuarterHighHorizontal, TextCheckQuarterHighVertical };
    static constexpr std::array<TextKey, 4> Circular { TextCheckQuarterLowLeft, TextCheckQuarterLowRight,
        TextCheckQuarterHighLeft, TextCheckQuarterHighRight };
    // Both arrays are indexed by the quarter's underlying value, so their order must follow the
    // enumerators of Quarter.
    return Text((circular ? Circular : Linear)[std::size_t(quarter)], language);
}

QString InstallationCheckProgressText(
    Quarter quarter, bool circular, int number, int count, const QString& language)
{
    return Text(TextCheckProgress, language)
        .arg(QuarterName(quarter, circular, language), QString::number(number), QString::number(count));
}

// Judge decides the verdict. Here the "not checked" and "fail" verdicts are split by their cause,
// so the table can say why.
QuarterOutcome OutcomeOf(const QuarterResult* result)
{
    if (!result)
        return QuarterOutcome::NotChecked;
    const QuarterMeasurement& measured = result->Measured;
    switch (Judge(measured)) {
    case QuarterVerdict::Pass:
        return QuarterOutcome::Pass;
    case QuarterVerdict::Marginal:
        return QuarterOutcome::Marginal;
    case QuarterVerdict::NotAvailable:
        return QuarterOutcome::NotAvailable;
    case QuarterVerdict::MarginUnknown:
        return QuarterOutcome::MarginUnknown;
    case QuarterVerdict::NotChecked:
        // Judge gives NotChecked only on a zap failure. A refusal and a zap that did not switch
        // both read as refused.
        switch (measured.Zap) {
        case ZapFailure::NoAnswer:
            return QuarterOutcome::ZapNoAnswer;
        case ZapFailure::OtherService:
            return QuarterOutcome::OtherService;
        case ZapFailure::None:
        case ZapFailure::Refused:
        case ZapFailure::NotSwitched:
            break;
        }
        return QuarterOutcome::ZapRefused;
    case QuarterVerdict::Fail:
        break;
    }
    // The order of these tests matters: an unlocked quarter also has no stream or reading, so no
    // lock is reported before those. Only a locked quarter with its own stream and a dB value is a
    // plain fail, meaning its margin was too small.
    if (!measured.Locked)
        return QuarterOutcome::NoLock;
    if (!measured.RightStream)
        return QuarterOutcome::WrongStream;
    if (!measured.Db)
        return QuarterOutcome::NoReading;
    return QuarterOutcome::Fail;
}

QString OutcomeText(QuarterOutcome outcome, const QString& language)
{
    switch (outcome) {
    case QuarterOutcome::Pass:
        return Text(TextCheckPass, language);
    case QuarterOutcome::Marginal:
        return Text(TextCheckMarginal, language);
    case QuarterOutcome::Fail:
        return Text(TextCheckFail, language);
    case QuarterOutcome::NoLock:
        return Text(TextCheckFailNoLock, language);
    case QuarterOutcome::WrongStream:
        return Text(TextCheckFailWrongStream, language);
    case QuarterOutcome::NoReading:
        return Text(TextCheckFailNoReading, language);
    case QuarterOutcome::NotAvailable:
        return Text(TextCheckNotAvailable, language);
    case QuarterOutcome::MarginUnknown:
        return Text(TextCheckMarginUnknown, language);
    case QuarterOutcome::ZapRefused:
        return Text(TextCheckNotCheckedZapRefused, language);
    case QuarterOutcome::ZapNoAnswer:
        return Text(TextCheckNotCheckedNoAnswer, language);
    case QuarterOutcome::OtherService:
        return Text(TextCheckNotCheckedOtherService, language);
    case QuarterOutcome::NotChecked:
        break;
    }
    return Text(TextCheckNotChecked, language);
}

// A margin of -0.6 is shown as "≈ −0.6 dB", with the minus supplied by Decimal1.
QString FormatMargin(double marginDb)
{
    return QStringLiteral("\u2248 ") + Decimal1(marginDb) + QStringLiteral(" dB");
}

QString PlainName(const QString& untrusted)
{
    QString text = untrusted;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Controls break lines and tables; direction marks and overrides make
        // the text read otherwise than it is stored.
        const bool direction = u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069) || u == 0x061C;
        // Line and paragraph separators are blanked along with the controls, because they would
        // break the line just the same.
        if (c.category() == QChar::Other_Control || direction || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    // simplified() turns runs of blanks into one and trims the ends, so "ZDF\n HD " becomes "ZDF
    // HD" before the length cut.
    return Cut(text.simplified());
}

QStringList InstallationReportColumns(const QString& language)
{
    QStringList columns;
    // Nine headings, in the order of the cells of InstallationReportRow.
    for (const TextKey key : { TextCheckColumnQuarter, TextCheckColumnChannel, TextCheckColumnFrequency,
             TextCheckColumnPolarisation, TextCheckColumnTransmission, TextCheckColumnDb,
             TextCheckColumnThreshold, TextCheckColumnMargin, TextCheckColumnVerdict })
        columns << Text(key, language);
    return columns;
}

std::vector<InstallationReportRow> InstallationReportRows(
    const InstallationReport& report, const QString& language)
{
    const bool circular = UsesCircularPolarisation(report);
    std::vector<InstallationReportRow> rows;
    // Always four rows in the fixed order, whatever order or number of results the report holds.
    for (const Quarter quarter : AllQuarters) {
        const QuarterResult* result = ResultFor(report, quarter);
        InstallationReportRow row;
        row.Where = quarter;
        row.Outcome = OutcomeOf(result);
        row.QuarterName = Capitalised(QuarterName(quarter, circular, language));
        row.Verdict = OutcomeText(row.Outcome, language);
        // A quarter that is not available on the satellite shows only its name and verdict, even
        // if a transponder was recorded for it.
        if (result && result->Transponder && row.Outcome != QuarterOutcome::NotAvailable) {
            const CheckedTransponder& t = *result->Transponder;
            row.Channel = PlainName(t.Channel);
            row.FrequencyMhz = FrequencyMhz(t.FrequencyKHz);
            row.Polarisation = PolarisationLetter(t.Pol);
            row.Transmission = TransmissionText(t.Mode);
        }
        if (result && row.Outcome != QuarterOutcome::NotAvailable) {
            const QuarterMeasurement& m = result->Measured;
            // A reading taken without lock or on another transponder's stream
            // is not this transponder's: it would only mislead.
            const bool own = m.Locked && m.RightStream && m.Zap == ZapFailure::None;
            if (m.Db && own)
                row.Db = Decimal1(*m.Db);
            // The threshold belongs to the transponder, so it is shown even when the reading
            // itself is withheld.
            if (m.ThresholdDb)
                row.Threshold = Decimal1(*m.ThresholdDb);
            if (const std::optional<double> margin = Margin(m); margin && own)
                row.Margin = FormatMargin(*margin);
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

// The quarters of `report` that `matches` names, as a list in a sentence;
// `fallback` when none does.
template <typename Matches>
QString QuartersWhere(const InstallationReport& report, const QString& language, Matches matches,
    std::optional<Quarter> fallback)
{
    // Only available measurements count, so a quarter that is not available on the satellite is
    // never listed.
    const bool circular = UsesCircularPolarisation(report);
    QStringList where;
    for (const QuarterResult& result : report.Quarters) {
        if (result.Measured.Available && matches(result.Measured))
            where << QuarterName(result.Measured.Where, circular, language);
    }
    // When no measurement matches, the quarter the finding itself names is used, if it names one.
    if (where.isEmpty() && fallback)
        where << QuarterName(*fallback, circular, language);
    return where.join(QStringLiteral(", "));
}

} // namespace

QString FindingText(const Diagnosis& finding, const InstallationReport& report, const QString& language)
{
    const bool circular = UsesCircularPolarisation(report);
    // The polarisation gap is written without decimals.
    const QString gap = QString::number(PolarisationGapDb, 'f', 0);
    const auto polarisation = [&](TextKey circularKey, TextKey plain, TextKey withSkew) {
        if (circular) // a circular LNB has no skew to set
            return Text(circularKey, language).arg(gap);
        // A skew that is not finite counts as unset, and the sentence without skew is used.
        if (report.SkewDegrees && std::isfinite(*report.SkewDegrees))
            return Text(withSkew, language).arg(gap, SkewText(*report.SkewDegrees, language));
        return Text(plain, language).arg(gap);
    };
    switch (finding.What) {
    case Finding::AlignmentOrDishSize:
        return Text(TextCheckFindingAlignment, language);
    case Finding::HighBandSwitching:
        return Text(TextCheckFindingHighBand, language);
    case Finding::HorizontalWeaker:
        return polarisation(TextCheckFindingLeft, TextCheckFindingHorizontal, TextCheckFindingHorizontalSkew);
    case Finding::VerticalWeaker:
        return polarisation(TextCheckFindingRight, TextCheckFindingVertical, TextCheckFindingVerticalSkew);
    case Finding::WrongStream: {
        QStringList where;
        for (const QuarterResult& result : report.Quarters) {
            const QuarterMeasurement& m = result.Measured;
            // Lists locked quarters whose stream was wrong. Unlocked quarters are left out.
            if (m.Available && m.Locked && !m.RightStream)
                where << QuarterName(m.Where, circular, language);
        }
        if (where.isEmpty() && finding.Where)
            where << QuarterName(*finding.Where, circular, language);
        return Text(TextCheckFindingWrongStream, language).arg(Capitalised(where.join(QStringLiteral(", "))));
    }
    case Finding::ZapFailed:
        return Text(TextCheckFindingZapFailed, language)
            .arg(Capitalised(QuartersWhere(
                report, language, [](const QuarterMeasurement& m) { return m.Zap != ZapFailure::None; },
                finding.Where)));
    case Finding::NoDbFigure:
        return Text(TextCheckFindingNoDbFigure, language);
    case Finding::NoThreshold:
        return Text(TextCheckFindingNoThreshold, language)
            .arg(Capitalised(QuartersWhere(
                report, language,
                [](const QuarterMeasurement& m) {
                    return Judge(m) == QuarterVerdict::MarginUnknown && !m.NoDbFigure;
                },
                finding.Where)));
    case Finding::SingleTransponder:
        break;
    }
    // A single-transponder finding without a quarter falls back to the "no pattern" sentence.
    if (!finding.Where)
        return Text(TextCheckNoPattern, language);
    return Text(TextCheckFindingSingle, language)
        .arg(QuarterName(*finding.Where, circular, language),
            TransponderText(ResultFor(report, *finding.Where)));
}

// The order is the note about the test channel still showing, then the cancelled note, then one
// sentence per finding. With findings present, no summary line follows.
QStringList InstallationReportDiagnosis(const InstallationReport& report, const QString& language)
{
    QStringList lines;
    if (report.StillOn)
        lines << Text(TextCheckStillOn, language).arg(PlainName(*report.StillOn));
    if (report.Cancelled)
        lines << Text(TextCheckCancelled, language);
    for (const Diagnosis& finding : report.Findings)
        lines << FindingText(finding, report, language);
    if (!report.Findings.empty())
        return lines;
    // Without findings, only quarters that got a verdict count. Quarters that are not available,
    // not measured or not zapped to are skipped.
    int checked = 0;
    bool allPass = true;
    for (const Quarter quarter : AllQuarters) {
        const QuarterOutcome outcome = OutcomeOf(ResultFor(report, quarter));
        if (outcome == QuarterOutcome::NotAvailable || outcome == QuarterOutcome::NotChecked
            || outcome == QuarterOutcome::ZapRefused || outcome == QuarterOutcome::ZapNoAnswer
            || outcome == QuarterOutcome::OtherService)
            continue;
        ++checked;
        // A marginal or margin-unknown quarter also clears allPass.
        allPass = allPass && outcome == QuarterOutcome::Pass;
    }
    // For a cancelled check where everything measured passed, no summary is added, because the
    // cancelled note already stands first.
    if (checked == 0)
        lines << Text(TextCheckNoneChecked, language);
    else if (!allPass)
        lines << Text(TextCheckNoPattern, language);
    else if (!report.Cancelled) // the quarters not measured might not have passed
        lines << Text(TextCheckAllPass, language);
    return lines;
}

QString InstallationReportNote(const QString& language)
{
    return Text(TextCheckNote, language).arg(Decimal1(PassMarginDb), Decimal1(MarginalMarginDb));
}

std::vector<InstallationReportFact> InstallationReportFacts(
    const InstallationReport& report, const QString& language)
{
    std::vector<InstallationReportFact> facts;
    // An invalid time, an empty receiver name after cleaning, and a place lacking either
    // coordinate each leave their line out.
    if (report.When.isValid())
        facts.push_back(
            { Text(TextCheckFactWhen, language), report.When.toString(QStringLiteral("yyyy-MM-dd HH:mm")) });
    if (const QString receiver = PlainName(report.ReceiverName); !receiver.isEmpty())
        facts.push_back({ Text(TextCheckFactReceiver, language), receiver });
    if (report.Satellite)
        facts.push_back({ Text(TextCheckFactSatellite, language), FormatOrbitalPosition(*report.Satellite) });
    if (report.Latitude && report.Longitude)
        facts.push_back(
            { Text(TextCheckFactPlace, language), PlaceText(*report.Latitude, *report.Longitude) });
    const QString version = PlainName(report.SoftwareVersion);
    // The software line is always present. When the report's own text cleans to nothing, the
    // built-in version constant is used.
    facts.push_back({ Text(TextCheckFactSoftware, language),
        version.isEmpty() ? QStringLiteral("Vantora ") + QLatin1String(AppVersion) : version });
    return facts;
}

// One header line and then exactly four data lines with 17 fields each, in the order of the
// header. Names the receiver sent go through AddText; every other field goes through Add.
QByteArray InstallationReportCsv(const InstallationReport& report)
{
    QByteArray csv
        = "time,receiver,satellite,quarter,channel,service_reference,frequency_mhz,polarisation,"
          "symbol_rate_ksps,system,modulation,code_rate,snr_db,threshold_db,margin_db,verdict,reason\r\n";
    const bool circular = UsesCircularPolarisation(report);
    QByteArray time;
    // Converting to a fixed offset makes the ISO text carry the numeric offset from UTC. An
    // invalid time leaves the field empty.
    if (report.When.isValid())
        time = report.When.toOffsetFromUtc(report.When.offsetFromUtc()).toString(Qt::ISODate).toLatin1();
    const QByteArray satellite
        = report.Satellite ? FormatOrbitalPosition(*report.Satellite).toUtf8() : QByteArray();
    for (const Quarter quarter : AllQuarters) {
        const QuarterResult* result = ResultFor(report, quarter);
        const QuarterOutcome outcome = OutcomeOf(result);
        CsvRecord line;
        line.Add(time);
        line.AddText(Cut(report.ReceiverName));
        line.Add(satellite);
        line.Add(QuarterWord(quarter, circular).toLatin1());
        // Transponder fields are filled only for a quarter that has a result and is available on
        // the satellite.
        const bool available = result && outcome != QuarterOutcome::NotAvailable;
        const CheckedTransponder* t = available && result->Transponder ? &*result->Transponder : nullptr;
        line.AddText(t ? Cut(t->Channel) : QString());
        line.AddText(t ? Cut(t->Reference) : QString());
        line.Add(t ? FrequencyMhz(t->FrequencyKHz).toLatin1() : QByteArray());
        line.Add(t ? PolarisationLetter(t->Pol).toLatin1() : QByteArray());
        // 27500000 symbols per second becomes 27500 ksps; integer division drops any remainder. A
        // rate of zero leaves the field empty.
        line.Add(t && t->SymbolRate > 0 ? QByteArray::number(t->SymbolRate / 1000) : QByteArray());
        const bool mode = t && t->Mode;
        line.Add(mode ? DeliverySystemName(t->Mode->System).toLatin1() : QByteArray());
        line.Add(mode ? ModulationName(t->Mode->Mod).toLatin1() : QByteArray());
        line.Add(mode ? CodeRateName(t->Mode->Rate).toLatin1() : QByteArray());
        // The same rule as in the table: readings count only when they were locked, on the right
        // stream and zapped without failure.
        const bool own = available && result->Measured.Locked && result->Measured.RightStream
            && result->Measured.Zap == ZapFailure::None;
        line.Add(own ? Number2(result->Measured.Db) : QByteArray());
        line.Add(available ? Number2(result->Measured.ThresholdDb) : QByteArray());
        line.Add(own ? Number2(Margin(result->Measured)) : QByteArray());
        // The verdict defaults to "fail". No lock, wrong stream and no reading keep that verdict
        // and add a reason, while a plain fail has an empty reason.
        QByteArray verdict = "fail";
        QByteArray reason;
        switch (outcome) {
        case QuarterOutcome::Pass:
            verdict = "pass";
            break;
        case QuarterOutcome::Marginal:
            verdict = "marginal";
            break;
        case QuarterOutcome::NotAvailable:
            verdict = "not available";
            break;
        case QuarterOutcome::NotChecked:
            verdict = "not checked";
            break;
        case QuarterOutcome::NoLock:
            reason = "no lock";
            break;
        case QuarterOutcome::WrongStream:
            reason = "wrong stream";
            break;
        case QuarterOutcome::NoReading:
            reason = "no reading";
            break;
        case QuarterOutcome::MarginUnknown:
            verdict = "margin unknown";
            // OutcomeOf gives MarginUnknown only when a result exists, so dereferencing the result
            // here has one to read.
            reason = result->Measured.NoDbFigure ? "no dB figure" : "no threshold";
            break;
        case QuarterOutcome::ZapRefused:
            verdict = "not checked";
            reason = "zap refused";
            break;
        case QuarterOutcome::ZapNoAnswer:
            verdict = "not checked";
            reason = "no answer";
            break;
        case QuarterOutcome::OtherService:
            verdict = "not checked";
            reason = "other service";
            break;
        case QuarterOutcome::Fail:
            break;
        }
        line.Add(verdict);
        line.Add(reason);
        csv += line.Line();
    }
    return csv;
}

QString WriteInstallationReportCsv(const InstallationReport& report, const QString& path)
{
    return WriteCsvFile(InstallationReportCsv(report), path);
}

QString InstallationReportFileName(const InstallationReport& report, const QString& suffix)
{
    // Without a valid check time, the current time names the file.
    const QDateTime when = report.When.isValid() ? report.When : QDateTime::currentDateTime();
    return QStringLiteral("vantora-check-") + when.toString(QStringLiteral("yyyy-MM-dd-HHmm")) + u'.'
        + suffix;
}

} // namespace vantora
