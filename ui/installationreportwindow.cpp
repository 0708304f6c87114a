/*
 * Shows one InstallationReport in a resizable window: the facts as text lines, a read-only table
 * of the quarter rows with coloured verdicts, the diagnosis as bullets and the thresholds note,
 * with buttons to save as PDF or CSV. ShowReport keeps a copy, and Relabel rebuilds every text and
 * table cell from that copy in the current language, so a language change refills the content too.
 * Saving asks the UserView for a path, writes through the PDF or CSV writer, and reports failure
 * in a message or success in the status text.
 */
#include "ui/installationreportwindow.h"

#include "core/savefolder.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/installationreporttext.h"
#include "ui/controls.h"
#include "ui/installationreportpdf.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantora {

namespace {

// The report's texts can be selected and copied.
QLabel* ReportLabel(QWidget* parent)
{
    QLabel* label = WrappedLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The view is held by reference and is used for every save.
InstallationReportWindow::InstallationReportWindow(UserView& view, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_view(view)
{
    setObjectName(QStringLiteral("installationReportWindow"));

    m_facts = ReportLabel(this);
    m_table = new QTableWidget(this);
    // The table only displays: no editing, selection, focus or scroll bars; Relabel sizes it to
    // show everything.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_diagnosisHeading = PlainLabel(this);
    QFont bold = m_diagnosisHeading->font();
    bold.setBold(true);
    m_diagnosisHeading->setFont(bold);
    m_diagnosis = ReportLabel(this);
    m_note = ReportLabel(this);
    m_note->setFont(SmallFont());

    auto* buttons = new QHBoxLayout;
    m_savePdf = new QPushButton(this);
    m_saveCsv = new QPushButton(this);
    m_close = new QPushButton(this);
    buttons->addWidget(m_savePdf);
    buttons->addWidget(m_saveCsv);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    connect(m_savePdf, &QPushButton::clicked, this, &InstallationReportWindow::SavePdf);
    connect(m_saveCsv, &QPushButton::clicked, this, &InstallationReportWindow::SaveCsv);
    // close() hides the window; nothing here deletes it.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_facts);
    layout->addWidget(m_table);
    layout->addWidget(m_diagnosisHeading);
    layout->addWidget(m_diagnosis);
    layout->addWidget(m_note);
    layout->addStretch(1);
    layout->addLayout(buttons);

    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* cycle = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(cycle, &QShortcut::activated, this, &InstallationReportWindow::cycleLanguageRequested);

    // Fills the texts from whatever m_report holds before any ShowReport.
    Relabel();
}

InstallationReportWindow::~InstallationReportWindow() = default;

void InstallationReportWindow::ShowReport(const InstallationReport& report)
{
    // The copy lets Relabel and the save buttons work after the caller's report is gone.
    m_report = report;
    Relabel();
}

void InstallationReportWindow::Relabel()
{
    const QString language = CurrentLanguage();
    setWindowTitle(Text(TextCheckReport) + QStringLiteral(" \u2013 Vantora"));
    m_savePdf->setText(Text(TextCheckSavePdf));
    m_saveCsv->setText(Text(TextCheckSaveCsv));
    m_close->setText(Text(TextAlignmentClose));
    m_diagnosisHeading->setText(Text(TextCheckDiagnosis));
    m_note->setText(InstallationReportNote(language));

    QStringList facts;
    for (const InstallationReportFact& fact : InstallationReportFacts(m_report, language))
        facts << fact.Label + QStringLiteral(": ") + fact.Value;
    m_facts->setText(facts.join(QLatin1Char('\n')));

    const QStringList columns = InstallationReportColumns(language);
    const std::vector<InstallationReportRow> rows = InstallationReportRows(m_report, language);
    // clear() removes the items and headings; the counts are set again right after.
    m_table->clear();
    m_table->setColumnCount(int(columns.size()));
    m_table->setRowCount(int(rows.size()));
    m_table->setHorizontalHeaderLabels(columns);
    for (int row = 0; row < int(rows.size()); ++row) {
        const InstallationReportRow& r = rows[std::size_t(row)];
        const QString cells[] = { r.QuarterName, r.Channel, r.FrequencyMhz, r.Polarisation, r.Transmission,
            r.Db, r.Threshold, r.Margin, r.Verdict };
        for (int column = 0; column < int(std::size(cells)); ++column) {
            // Items show their text as it stands: a channel name is never markup.
            auto* item = new QTableWidgetItem(cells[column]);
            // Frequency, dB, threshold and margin (columns 2, 5, 6 and 7) are right-aligned; the
            // quarter, channel, polarisation, transmission and verdict stay left-aligned.
            if (column >= 2 && column != 3 && column != 4 && column != 8)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
        QTableWidgetItem* verdict = m_table->item(row, int(std::size(cells)) - 1);
        verdict->setBackground(OutcomeColour(r.Outcome));
        // Black text keeps the verdict readable on the light backgrounds whatever the palette.
        verdict->setForeground(Qt::black);
    }
    m_table->resizeColumnsToContents();
    m_table->resizeRowsToContents();
    // The whole table without scrolling: four rows and the header.
    int height = m_table->horizontalHeader()->height() + 2 * m_table->frameWidth();
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    m_table->setFixedHeight(height);
    int width = 2 * m_table->frameWidth();
    for (int column = 0; column < m_table->columnCount(); ++column)
        width += m_table->columnWidth(column);
    // The columns' summed width is a minimum, so the layout cannot squeeze the columns.
    m_table->setMinimumWidth(width);

    QStringList lines;
    for (const QString& line : InstallationReportDiagnosis(m_report, language))
        lines << QStringLiteral("\u2022 ") + line;
    m_diagnosis->setText(lines.join(QLatin1Char('\n')));
}

void InstallationReportWindow::SavePdf()
{
    Save(QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"));
}

void InstallationReportWindow::SaveCsv()
{
    Save(QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"));
}

void InstallationReportWindow::Save(const QString& suffix, const QString& filter)
{
    // "pdf" picks the PDF writer; any other suffix writes CSV.
    const bool pdf = suffix == QLatin1String("pdf");
    const QString folder = DefaultSaveFolder();
    // Proposes the report's generated file name in the default save folder.
    const QString proposed = QDir(folder).filePath(InstallationReportFileName(m_report, suffix));
    const QString path
        = m_view.ChooseSaveFile(Text(pdf ? TextCheckSavePdf : TextCheckSaveCsv), proposed, filter);
    // An empty path ends the save with nothing written and no message.
    if (path.isEmpty())
        return;
    const QString reason = pdf ? WriteInstallationReportPdf(m_report, path, CurrentLanguage())
                               : WriteInstallationReportCsv(m_report, path);
    // The writers return an empty text on success and a reason otherwise; the message shows the
    // path and that reason.
    if (!reason.isEmpty()) {
        m_view.ShowMessage(Text(TextCheckSaveFailed) + QLatin1Char('\n') + QDir::toNativeSeparators(path)
                + QLatin1Char('\n') + reason,
            MessageIcon::Stop);
        return;
    }
    m_view.SetStatusText(Text(TextCheckSaved).arg(QDir::toNativeSeparators(path)));
}

} // namespace vantora
