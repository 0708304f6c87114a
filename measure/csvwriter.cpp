#include "measure/csvwriter.h"

#include <QSaveFile>

#include <algorithm>

namespace vantora {

namespace {

bool IsSeparator(QChar c)
{
    return c == u',' || c == u';' || c == u'\t';
}

bool StartsFormula(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

} // namespace

QString GuardFormulaStarts(const QString& text)
{
    QString guarded;
    guarded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Decided on the text as given: a tab after a separator is guarded
        // and still separates what follows it.
        if ((i == 0 || IsSeparator(text.at(i - 1))) && StartsFormula(text.at(i)))
            guarded += u'\'';
        guarded += text.at(i);
    }
    return guarded;
}

CsvRecord& CsvRecord::Add(QByteArrayView field)
{
    if (!m_first)
        m_line += ',';
    m_first = false;
    const bool quote = std::any_of(field.begin(), field.end(),
        [](char c) { return c == ',' || c == ';' || c == '\t' || c == '"' || c == '\r' || c == '\n'; });
    if (!quote) {
        m_line += field;
        return *this;
    }
    m_line += '"';
    for (const char c : field) {
        if (c == '"')
            m_line += '"';
        m_line += c;
    }
    m_line += '"';
    return *this;
}

QString WriteCsvFile(const QByteArray& csv, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(csv) != csv.size() || !file.commit())
        return file.errorString();
    return QString();
}

CsvRecord& CsvRecord::AddText(const QString& untrusted)
{
    return Add(GuardFormulaStarts(untrusted).toUtf8());
}

} // namespace vantora
