#pragma once

#include "measure/installationreport.h"
#include "measure/installationreporttext.h"

#include <QColor>
#include <QString>

class QTextDocument;

namespace vantora {

// The background of a verdict's cell, in the window as on paper: green for
// pass, amber for marginal, red for every fail, grey for the rest.
QColor OutcomeColour(QuarterOutcome outcome);

// The report as a document: heading, facts, the table, the diagnosis and the
// note on the thresholds. Every text goes in as plain text, never as markup,
// so a channel named "<b>…</b>" reads as it is named.
void FillInstallationReportDocument(
    QTextDocument& document, const InstallationReport& report, const QString& language);

// Writes the report as a one-page A4 PDF to `path` (replacing the file as a
// whole); a report taller than the page is scaled down to fit it. The empty
// text on success, otherwise why not.
QString WriteInstallationReportPdf(
    const InstallationReport& report, const QString& path, const QString& language);

} // namespace vantora
