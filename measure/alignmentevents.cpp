#include "measure/alignmentevents.h"

#include "i18n/texts.h"

#include <QLocale>

namespace vantora {

namespace {

// The lock as the reading tells it; none when the reading says nothing of the
// dish (no answer, no service, not measuring).
std::optional<bool> LockOf(const AlignmentTracker& tracker)
{
    if (!tracker.HasCurrent())
        return std::nullopt;
    switch (tracker.CurrentVerdict()) {
    case Verdict::Locked:
    case Verdict::DbNotAvailable:
        return true;
    case Verdict::NoLock:
        return false;
    case Verdict::NoService:
    case Verdict::NoAnswer:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<AlignmentEvent> AlignmentEvents::Observe(const AlignmentTracker& tracker, Clock::time_point now)
{
    // Not measuring (or another receiver): what was known no longer holds.
    if (!tracker.HasCurrent())
        m_known = false;
    const std::optional<bool> locked = LockOf(tracker);
    if (!locked)
        return std::nullopt;
    // Only a locked reading makes a new best, so the count moves only then.
    const std::uint64_t bestCount = tracker.BestCount();
    if (!m_known) {
        m_known = true;
        m_locked = *locked;
        m_bestCount = bestCount;
        return std::nullopt;
    }
    std::optional<AlignmentEvent> event;
    if (m_locked && !*locked)
        event = AlignmentEvent { AlignmentEvent::Kind::LockLost, {} };
    else if (*locked && bestCount != m_bestCount && tracker.BestSnr())
        // Also when the lock came back with it: a new best says that too.
        event = AlignmentEvent { AlignmentEvent::Kind::NewBest, tracker.BestSnr()->Snr };
    else if (!m_locked && *locked)
        event = AlignmentEvent { AlignmentEvent::Kind::LockBack, {} };
    if (!event || (m_lastSpoken && now - *m_lastSpoken < MinimumGap))
        return std::nullopt;
    m_lastSpoken = now;
    m_locked = *locked;
    m_bestCount = bestCount;
    return event;
}

QString SpeechLanguage()
{
    static constexpr const char* Codes[] = { "de", "en", "es", "tr" };
    const QString language = CurrentLanguage();
    for (std::size_t i = 0; i < std::size(LanguageNames); ++i) {
        if (language == QLatin1String(LanguageNames[i]))
            return QLatin1String(Codes[i]);
    }
    return QStringLiteral("de");
}

QString AlignmentEventText(const AlignmentEvent& event)
{
    switch (event.What) {
    case AlignmentEvent::Kind::LockLost:
        return Text(TextEventLockLost);
    case AlignmentEvent::Kind::LockBack:
        return Text(TextEventLockBack);
    case AlignmentEvent::Kind::NewBest:
        break;
    }
    const QString value = event.Best.Unit == SnrUnit::Decibel
        ? QLocale(SpeechLanguage()).toString(event.Best.Value(), 'f', 1)
        : QString::number(event.Best.Hundredths / 100);
    return Text(TextEventNewBest).arg(value);
}

ToneInput ToneInputOf(const AlignmentTracker& tracker)
{
    ToneInput input;
    input.BestCount = tracker.BestCount();
    input.DbAvailable = tracker.DisplayUnit() == SnrUnit::Decibel;
    if (!tracker.HasCurrent())
        return input; // not measuring: silence
    switch (tracker.CurrentVerdict()) {
    case Verdict::Locked:
    case Verdict::DbNotAvailable:
        input.Verdict = ToneVerdict::Locked;
        break;
    case Verdict::NoLock:
        input.Verdict = ToneVerdict::NoLock;
        break;
    case Verdict::NoService:
        input.Verdict = ToneVerdict::NoService;
        break;
    case Verdict::NoAnswer:
        input.Verdict = ToneVerdict::NoAnswer;
        break;
    }
    if (const auto snr = tracker.CurrentSnr()) {
        input.Current = snr->Value();
        input.DbAvailable = snr->Unit == SnrUnit::Decibel;
    }
    // The distance from the best, in the best's unit; a best the current
    // reading cannot be compared with counts as reached.
    const auto distance = tracker.DistanceFromBest();
    input.Best = distance ? input.Current - double(*distance) / 100.0 : input.Current;
    return input;
}

} // namespace vantora
