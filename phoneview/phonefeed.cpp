#include "phoneview/phonefeed.h"

#include "i18n/texts.h"
#include "measure/satelliteverdicttext.h"
#include "measure/snrtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <chrono>

extern const char PhonePageTemplate[];

namespace vantora {

namespace {

using Clock = AlignmentTracker::Clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr std::chrono::minutes GraphSpan { 2 };

const char* StateName(const AlignmentTracker& tracker)
{
    if (!tracker.HasCurrent())
        return "idle";
    switch (tracker.CurrentVerdict()) {
    case Verdict::Locked:
        return "locked";
    case Verdict::DbNotAvailable:
        return "dbna";
    case Verdict::NoLock:
        return "nolock";
    case Verdict::NoService:
        return "noservice";
    case Verdict::NoAnswer:
        break;
    }
    return "noanswer";
}

const char* SatelliteStateName(const SatelliteVerdict& verdict)
{
    switch (verdict.Kind) {
    case SatelliteVerdictKind::Right:
        return "right";
    case SatelliteVerdictKind::Wrong:
        return "wrong";
    case SatelliteVerdictKind::NotChecked:
        break;
    }
    return verdict.Reason == NotCheckedReason::NotYet ? "" : "notchecked";
}

QJsonValue TextOrNull(const QString& text, bool present)
{
    return present ? QJsonValue(text) : QJsonValue(QJsonValue::Null);
}

// A sample's SNR when it is in the unit the view shows.
std::optional<double> ShownValue(const std::optional<SnrValue>& snr, SnrUnit unit)
{
    if (!snr || snr->Unit != unit)
        return std::nullopt;
    return snr->Value();
}

} // namespace

QByteArray PhonePage(const QString& languageCode, const QJsonObject& words)
{
    QByteArray page(PhonePageTemplate);
    // The words stand inside a script element, which "</" would end.
    QByteArray json = QJsonDocument(words).toJson(QJsonDocument::Compact);
    json.replace("</", "<\\/");
    page.replace("__WORDS__", json);
    page.replace("__LANG__", languageCode.toHtmlEscaped().toUtf8());
    return page;
}

QByteArray PhoneReadingEvent(
    const AlignmentTracker& tracker, Clock::time_point now, const QJsonValue& pointing)
{
    const SnrUnit unit = tracker.DisplayUnit();
    const std::optional<SnrValue> snr = tracker.HasCurrent() ? tracker.CurrentSnr() : std::nullopt;
    const std::optional<double> value = ShownValue(snr, unit);
    const auto& best = tracker.BestSnr();
    const std::optional<std::int64_t> distance = tracker.DistanceFromBest();

    QJsonObject event;
    event.insert(QStringLiteral("state"), QLatin1String(StateName(tracker)));
    event.insert(QStringLiteral("current"), TextOrNull(snr ? FormatSnr(*snr) : QString(), snr.has_value()));
    event.insert(QStringLiteral("unit"), snr ? SnrUnitName(snr->Unit) : SnrUnitName(unit));
    event.insert(QStringLiteral("value"), value ? QJsonValue(*value) : QJsonValue());
    event.insert(QStringLiteral("distance"),
        TextOrNull(distance ? FormatDistance(*distance, unit) : QString(), distance.has_value()));
    event.insert(
        QStringLiteral("best"), TextOrNull(best ? FormatSnr(best->Snr) : QString(), best.has_value()));
    event.insert(QStringLiteral("bestValue"), best ? QJsonValue(best->Snr.Value()) : QJsonValue());
    event.insert(QStringLiteral("bestAge"),
        best ? double(duration_cast<milliseconds>(now - best->Time).count()) : 0.0);
    // Changes with every new best, which the page's tone greets with a chirp.
    event.insert(QStringLiteral("bestAt"),
        best ? double(duration_cast<milliseconds>(best->Time.time_since_epoch()).count()) : 0.0);
    // The satellite check's line in the program's language, empty while no
    // check holds; the page shows it as text only.
    event.insert(QStringLiteral("satellite"), SatelliteVerdictText(tracker.Satellite(), CurrentLanguage()));
    event.insert(QStringLiteral("satelliteState"), QLatin1String(SatelliteStateName(tracker.Satellite())));
    if (pointing.isObject())
        event.insert(QStringLiteral("pointing"), pointing);
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

QJsonValue PhonePointing(const PointingInput& input, const QDateTime& now, const QTimeZone& computerZone)
{
    if (!input.Place)
        return QJsonValue(QJsonValue::Null);
    QJsonArray rows;
    for (const PointingLine& line : PointingLines(SummarizePointingAt(input, now, computerZone)))
        rows.append(QJsonArray { Text(line.Label), line.Value });
    return QJsonObject { { QStringLiteral("title"), Text(TextPointing) }, { QStringLiteral("rows"), rows } };
}

QByteArray PhoneHistoryEvent(const AlignmentTracker& tracker, Clock::time_point now)
{
    const SnrUnit unit = tracker.DisplayUnit();
    std::size_t first = tracker.HistorySize();
    while (first > 0 && now - tracker.HistoryAt(first - 1).Time <= GraphSpan)
        --first;
    QByteArray json("[");
    for (std::size_t i = first; i < tracker.HistorySize(); ++i) {
        const AlignmentTracker::Sample& sample = tracker.HistoryAt(i);
        if (i > first)
            json += ',';
        json += '[';
        json += QByteArray::number(qint64(duration_cast<milliseconds>(now - sample.Time).count()));
        json += ',';
        const std::optional<double> value = ShownValue(sample.Snr, unit);
        json += value ? QByteArray::number(*value, 'f', 2) : QByteArrayLiteral("null");
        json += ']';
    }
    json += ']';
    return json;
}

} // namespace vantora
