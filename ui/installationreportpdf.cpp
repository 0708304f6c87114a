/*
 * Lays an installation report out as a rich text document: a title, a borderless table of facts, a
 * bordered table of the quarter rows with coloured verdict cells, a bulleted diagnosis and a small
 * note. Very long words get invisible break points so the cells wrap instead of widening the
 * table. The PDF writer lays that document out at 300 dpi on one A4 page and shrinks it when it is
 * taller than the page. Output goes through QSaveFile, so the target file changes only when the
 * whole write is committed.
 */
#include "ui/installationreportpdf.h"

#include "core/appinfo.h"
#include "i18n/texts.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>

namespace vantora {

namespace {

QTextCharFormat Bold(const QTextCharFormat& base)
{
    QTextCharFormat format = base;
    format.setFontWeight(QFont::Bold);
    return format;
}

// The facts use border 0 and the quarter table 0.5: collapsed grey lines, 4 units of padding and
// no spacing between cells.
QTextTableFormat TableFormat(qreal border)
{
    QTextTableFormat format;
    format.setBorder(border);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(150, 150, 150));
    format.setBorderCollapse(true);
    format.setCellPadding(4);
    format.setCellSpacing(0);
    return format;
}

// Lines break between words only, so that headings and figures stay whole;
// a word longer than `run` characters (an absurd channel name) gets a
// zero-width break opportunity every `run` characters instead of running off
// the page. Table cells need a short run, lines across the page a long one,
// which no word of the texts themselves reaches.
constexpr int CellRun = 16;
constexpr int LineRun = 30;
// Example with run 16: a 40-letter word becomes 16 letters, U+200B, 16 letters, U+200B, 8 letters.
// A space resets the count. A low surrogate is not counted and never gets a break in front of it,
// so a surrogate pair counts as one character and is never split.
QString Breakable(const QString& text, int run)
{
    QString out;
    // One extra character per run of input is the most that can be added.
    out.reserve(text.size() + text.size() / run);
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            count = 0;
        } else if (count >= run && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            count = 0;
        }
        out += c;
        if (!c.isSpace() && !c.isLowSurrogate())
            ++count;
    }
    return out;
}

// A figure with its unit on one line: "≈ 4.2 dB".
QString Unbroken(QString text)
{
    // Every ordinary space becomes a no-break space, U+00A0.
    return text.replace(u' ', QChar(0x00A0));
}

} // namespace

QColor OutcomeColour(QuarterOutcome outcome)
{
    switch (outcome) {
    case QuarterOutcome::Pass:
        return QColor(200, 235, 205);
    case QuarterOutcome::Marginal:
        return QColor(255, 225, 160);
    case QuarterOutcome::Fail:
    case QuarterOutcome::NoLock:
    case QuarterOutcome::WrongStream:
    case QuarterOutcome::NoReading:
        return QColor(245, 190, 190);
    case QuarterOutcome::NotAvailable:
    case QuarterOutcome::NotChecked:
    case QuarterOutcome::MarginUnknown:
    case QuarterOutcome::ZapRefused:
    case QuarterOutcome::ZapNoAnswer:
    case QuarterOutcome::OtherService:
        break;
    }
    return QColor(225, 225, 225);
}

void FillInstallationReportDocument(
    QTextDocument& document, const InstallationReport& report, const QString& language)
{
    // Cleared first so that the same document can be filled again.
    document.clear();
    QFont font = document.defaultFont();
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    // Headings and figures break between words only, never inside one.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    QTextCursor cursor(&document);
    const QTextCharFormat plain;

    QTextCharFormat title = Bold(plain);
    title.setFontPointSize(16);
    cursor.insertText(Text(TextCheckReport, language), title);

    // Facts as a borderless table of label and value.
    const std::vector<InstallationReportFact> facts = InstallationReportFacts(report, language);
    cursor.insertBlock();
    // One row per fact and two columns: bold label, then value.
    QTextTable* factTable = cursor.insertTable(int(facts.size()), 2, TableFormat(0));
    for (int row = 0; row < int(facts.size()); ++row) {
        factTable->cellAt(row, 0).firstCursorPosition().insertText(
            facts[std::size_t(row)].Label, Bold(plain));
        factTable->cellAt(row, 1).firstCursorPosition().insertText(
            Breakable(facts[std::size_t(row)].Value, LineRun), plain);
    }
    // The cells were filled through their own cursors, so the main cursor is moved past the table
    // before the next block.
    cursor.movePosition(QTextCursor::End);

    cursor.insertBlock();
    const QStringList columns = InstallationReportColumns(language);
    const std::vector<InstallationReportRow> rows = InstallationReportRows(report, language);
    QTextTableFormat tableFormat = TableFormat(0.5);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setHeaderRowCount(1);
    tableFormat.setTopMargin(10);
    // The channel's name, the one cell of unknown length, takes at most a
    // fifth; the other columns take the width their words need.
    QList<QTextLength> widths(9, QTextLength(QTextLength::VariableLength, 0));
    widths[1] = QTextLength(QTextLength::PercentageLength, 20);
    tableFormat.setColumnWidthConstraints(widths);
    // One more row than the report rows, for the header.
    QTextTable* table = cursor.insertTable(int(rows.size()) + 1, int(columns.size()), tableFormat);
    QTextCharFormat small = plain;
    small.setFontPointSize(8.5);
    for (int column = 0; column < columns.size(); ++column) {
        QTextTableCell cell = table->cellAt(0, column);
        QTextCharFormat background = cell.format();
        background.setBackground(QColor(235, 235, 235));
        cell.setFormat(background);
        cell.firstCursorPosition().insertText(columns.at(column), Bold(small));
    }
    for (int row = 0; row < int(rows.size()); ++row) {
        const InstallationReportRow& r = rows[std::size_t(row)];
        // The order here matches the column headings: the channel gets break points and the margin
        // keeps its number and unit together.
        const QString cells[] = { r.QuarterName, Breakable(r.Channel, CellRun), r.FrequencyMhz,
            r.Polarisation, r.Transmission, r.Db, r.Threshold, Unbroken(r.Margin), r.Verdict };
        for (int column = 0; column < int(std::size(cells)); ++column)
            table->cellAt(row + 1, column).firstCursorPosition().insertText(cells[column], small);
        // The last of the nine cells, index 8, holds the verdict.
        QTextTableCell verdict = table->cellAt(row + 1, int(std::size(cells)) - 1);
        QTextCharFormat background = verdict.format();
        background.setBackground(OutcomeColour(r.Outcome));
        verdict.setFormat(background);
    }
    cursor.movePosition(QTextCursor::End);

    QTextBlockFormat spaced;
    spaced.setTopMargin(12);
    cursor.insertBlock(spaced);
    QTextCharFormat heading = Bold(plain);
    heading.setFontPointSize(12);
    cursor.insertText(Text(TextCheckDiagnosis, language), heading);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // The first line opens the list in a new plain block; each later block is inserted inside the
    // list and becomes its next item. With no diagnosis lines no list is made, and the heading is
    // followed directly by the note.
    bool first = true;
    for (const QString& line : InstallationReportDiagnosis(report, language)) {
        if (first) {
            cursor.insertBlock(QTextBlockFormat(), plain);
            cursor.createList(bullets);
        } else {
            cursor.insertBlock(); // the next item of the same list
        }
        first = false;
        cursor.insertText(Breakable(line, LineRun), plain);
    }

    // The note starts a fresh block with the same top spacing as the diagnosis heading.
    cursor.insertBlock(spaced, plain);
    QTextCharFormat note = plain;
    note.setFontPointSize(8);
    note.setForeground(QColor(80, 80, 80));
    cursor.insertText(InstallationReportNote(language), note);
}

QString WriteInstallationReportPdf(
    const InstallationReport& report, const QString& path, const QString& language)
{
    // QSaveFile writes to a temporary file; one dropped without commit leaves the target
    // untouched, which covers the early returns below.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        // The inner scope ends the painter and the writer, finishing the PDF data, before the file
        // is committed.
        QPdfWriter writer(&file);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        // At 300 dpi the printable width is 210 − 36 = 174 mm, about 2055 pixels, and the height
        // is 261 mm, about 3083 pixels.
        writer.setResolution(300);
        writer.setTitle(Text(TextCheckReport, language));
        writer.setCreator(QStringLiteral("Vantora ") + QLatin1String(AppVersion));

        QTextDocument document;
        // The layout is measured against the writer, so text is sized for the PDF's resolution.
        document.documentLayout()->setPaintDevice(&writer);
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        document.setTextWidth(page.width());
        FillInstallationReportDocument(document, report, language);

        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("PDF");
        // One page per report: whatever does not fit is made smaller, never
        // carried over to a second page.
        const qreal height = document.size().height();
        if (height > page.height()) {
            // Example: content 4000 pixels tall on a 3083-pixel page gets scale 0.77 in both
            // directions, so the width shrinks too.
            const qreal scale = page.height() / height;
            painter.scale(scale, scale);
        }
        document.drawContents(&painter);
        painter.end();
    }
    if (!file.commit())
        return file.errorString();
    // An empty text means success.
    return QString();
}

} // namespace vantora
