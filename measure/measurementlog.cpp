#include "measure/measurementlog.h"

#include "core/savefolder.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/csvwriter.h"
#include "measure/satelliteverdicttext.h"

#include <QDateTime>
#include <QDir>

namespace vantora {

namespace {

// Bounds the log also where readings come far quicker than three a second.
constexpr std::size_t MaxEntries = 24 * 60 * 60 * 10;

QByteArray WholeField(const std::optional<std::int64_t>& value)
{
    return value ? QByteArray::number(*value) : QByteArray();
}

} // namespace

void MeasurementLog::Add(const LogEntry& entry)
{
    m_entries.push_back(entry);
    while (m_entries.size() > MaxEntries || m_entries.front().WallMsecs < entry.WallMsecs - SpanMsecs)
        m_entries.pop_front();
}

void MeasurementLog::MarkNewest(int number)
{
    if (!m_entries.empty())
        m_entries.back().Marker = number;
}

QString VerdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Locked:
        return QStringLiteral("locked");
    case Verdict::DbNotAvailable:
        return QStringLiteral("locked, no dB");
    case Verdict::NoLock:
        return QStringLiteral("no lock");
    case Verdict::NoService:
        return QStringLiteral("no service");
    case Verdict::NoAnswer:
        break;
    }
    return QStringLiteral("no answer");
}

QByteArray MeasurementCsv(const MeasurementLog& log)
{
    QByteArray csv
        = "time,snr_percent,snr_db,ber,agc,verdict,marker,received_tsid,received_onid,satellite\r\n";
    csv.reserve(qsizetype(log.Entries().size()) * 64 + csv.size());
    for (const LogEntry& entry : log.Entries()) {
        CsvRecord line;
        // Local time with the offset that held then, so that the file says
        // which time zone it is in.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(entry.WallMsecs);
        line.Add(local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1());
        line.Add(WholeField(entry.SnrPercent));
        line.Add(entry.SnrDb ? QByteArray::number(*entry.SnrDb, 'f', 2) : QByteArray());
        line.Add(WholeField(entry.Ber));
        line.Add(WholeField(entry.Agc));
        line.Add(VerdictWord(entry.Judged).toLatin1());
        line.Add(entry.Marker ? QByteArray::number(entry.Marker) : QByteArray());
        line.Add(entry.ReceivedTsid ? QByteArray::number(*entry.ReceivedTsid) : QByteArray());
        line.Add(entry.ReceivedOnid ? QByteArray::number(*entry.ReceivedOnid) : QByteArray());
        SatelliteVerdict satellite;
        satellite.Kind = entry.Satellite;
        satellite.Reason = entry.SatelliteReason;
        line.Add(SatelliteVerdictWord(satellite).toLatin1());
        csv += line.Line();
    }
    return csv;
}

QString WriteMeasurementCsv(const MeasurementLog& log, const QString& path)
{
    return WriteCsvFile(MeasurementCsv(log), path);
}

void ExportMeasurementLog(const MeasurementLog& log, UserView& view, std::int64_t wallMsecs)
{
    const QString name = QStringLiteral("vantora-")
        + QDateTime::fromMSecsSinceEpoch(wallMsecs).toString(QStringLiteral("yyyy-MM-dd-HHmmss"))
        + QStringLiteral(".csv");
    const QString folder = DefaultSaveFolder();
    const QString path = view.ChooseSaveFile(
        Text(TextAlignmentExportTitle), QDir(folder).filePath(name), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (const QString reason = WriteMeasurementCsv(log, path); !reason.isEmpty()) {
        view.ShowMessage(Text(TextAlignmentExportFailed) + QLatin1Char('\n') + reason, MessageIcon::Stop);
        return;
    }
    view.SetStatusText(Text(TextAlignmentExported)
                           .arg(QString::number(log.Entries().size()), QDir::toNativeSeparators(path)));
}

} // namespace vantora
