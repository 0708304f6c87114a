#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vantora {

// One record of a CSV file as RFC 4180 writes it: fields separated by commas,
// CRLF at the end. A field is quoted when it holds a comma, a semicolon, a
// tab, a quote or a line break, so that a spreadsheet that splits at ";" (the
// German default) or at tabs keeps it whole as well.
class CsvRecord final
{
public:
    // A figure or a fixed word of this program's own.
    CsvRecord& Add(QByteArrayView field);
    // Text from outside (a receiver's names): as Add, and no part of it that a
    // spreadsheet could split off at ",", ";" or a tab starts a formula.
    CsvRecord& AddText(const QString& untrusted);
    // The record with its CRLF.
    QByteArray Line() const { return m_line + "\r\n"; }

private:
    QByteArray m_line;
    bool m_first = true;
};

// Writes `csv` to `path`, replacing the file as a whole; the empty text when
// it was written, otherwise why not.
QString WriteCsvFile(const QByteArray& csv, const QString& path);

// `text` with a "'" before every character that would start a formula (= + -
// @, a tab or a CR) at its beginning or right after a ",", ";" or tab.
QString GuardFormulaStarts(const QString& text);

} // namespace vantora
