#pragma once

#include "measure/installationreport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantora {

// How the report window, the PDF and the CSV file write an installation
// check's result. Every function takes the language (one of the four names)
// and reads the report only: nothing here knows where the receiver is or how
// to log in to it, so nothing of that can reach a file.
//
// The table always has the four quarters in their fixed order. A quarter the
// report holds no result for was not measured (the check was cancelled before
// it): it reads "Not checked".

// What became of one quarter, as the table's verdict column says it.
enum class QuarterOutcome {
    Pass,
    Marginal,
    Fail, // locked on the right stream, margin below MarginalMarginDb
    NoLock,
    WrongStream,
    NoReading, // locked, but the receiver gave no dB value
    NotAvailable,
    NotChecked,
    MarginUnknown, // locked on its own stream; no dB figure or no threshold
    ZapRefused, // not checked: the receiver refused the zap or said it did not switch
    ZapNoAnswer, // not checked: the zap got no answer
    OtherService, // not checked: after the zap the receiver showed another service
};

// One line of the table, every cell already written out.
struct InstallationReportRow
{
    Quarter Where = Quarter::LowHorizontal;
    QuarterOutcome Outcome = QuarterOutcome::NotChecked;
    QString QuarterName; // "Low band horizontal"
    QString Channel; // cleaned and cut (PlainName)
    QString FrequencyMhz; // "11494"; "10714.25" when not whole
    QString Polarisation; // "H", "V", "L", "R"
    QString Transmission; // "DVB-S2 8PSK 2/3"
    QString Db; // "12.4"
    QString Threshold; // "6.6"
    QString Margin; // "≈ 5.8 dB"
    QString Verdict; // "Pass", "Fail: no lock", …
};

// A heading and its value above the table: date and time, receiver,
// satellite, place (only when set), software.
struct InstallationReportFact
{
    QString Label;
    QString Value;
};

// True when the report's transponders are circularly polarised, so that
// quarters are named left and right instead of horizontal and vertical.
bool UsesCircularPolarisation(const InstallationReport& report);

// "low band horizontal", "high band right circular": the form used inside a
// sentence (German nouns keep their capitals).
QString QuarterName(Quarter quarter, bool circular, const QString& language);
// "Checking low band horizontal (2 of 4) …" for the check's progress.
QString InstallationCheckProgressText(
    Quarter quarter, bool circular, int number, int count, const QString& language);

// The outcome of `result` (null: not measured).
QuarterOutcome OutcomeOf(const QuarterResult* result);
// "Pass", "Marginal", "Fail: no lock", "Not available on this satellite",
// "Not checked: zap refused", …
QString OutcomeText(QuarterOutcome outcome, const QString& language);

// "≈ 4.2 dB", "≈ −0.6 dB": receivers' dB scales differ by a decibel or so,
// so one decimal and an approximately sign are all the figure deserves.
QString FormatMargin(double marginDb);

// A name the receiver sent, fit for a line of text: control characters and
// direction overrides become blanks, surrounding blanks go, and anything
// beyond MaxNameLength characters is cut with "…".
inline constexpr int MaxNameLength = 80;
QString PlainName(const QString& untrusted);

QStringList InstallationReportColumns(const QString& language);
std::vector<InstallationReportRow> InstallationReportRows(
    const InstallationReport& report, const QString& language);
// One sentence per finding, in the report's order; "All quarters checked
// pass …" when there is none and something was checked; the cancelled note
// first when the check was cancelled.
QStringList InstallationReportDiagnosis(const InstallationReport& report, const QString& language);
// The sentence for one finding; the skew is taken from the report when set.
QString FindingText(const Diagnosis& finding, const InstallationReport& report, const QString& language);
// Where the thresholds come from and what the margin means, with the verdict
// bounds of installationverdict.h.
QString InstallationReportNote(const QString& language);
std::vector<InstallationReportFact> InstallationReportFacts(
    const InstallationReport& report, const QString& language);

// The report as CSV: a fixed English header row, one row per quarter, "." as
// decimal point, RFC 4180 quoting, CRLF line ends, UTF-8. Names are cut to
// MaxNameLength and never start with a character a spreadsheet would read as
// a formula.
QByteArray InstallationReportCsv(const InstallationReport& report);
// Writes InstallationReportCsv(report) to `path` as a whole; the empty text
// on success, otherwise why not.
QString WriteInstallationReportCsv(const InstallationReport& report, const QString& path);

// "vantora-check-2026-12-13-1015.pdf" for `suffix` "pdf", from the check's time.
QString InstallationReportFileName(const InstallationReport& report, const QString& suffix);

} // namespace vantora
