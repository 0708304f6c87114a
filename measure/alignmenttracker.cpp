#include "measure/alignmenttracker.h"

#include <algorithm>
#include <cmath>

namespace vantora {

namespace {

bool HasDigit(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool GivesNoDecibels(const SignalReading& reading)
{
    if (!HasDigit(reading.SnrDbText))
        return true;
    const bool fraction = reading.SnrDbText.contains(u'.') || reading.SnrDbText.contains(u',');
    return !fraction && reading.SnrDb == reading.SnrPercent;
}

Verdict JudgeReading(const SignalReading& reading)
{
    switch (reading.Form) {
    case AnswerForm::Failed:
    case AnswerForm::EmptyBody:
        return Verdict::NoAnswer;
    case AnswerForm::NoService:
        return Verdict::NoService;
    case AnswerForm::Numbers:
        break;
    }
    if (GivesNoDecibels(reading))
        return reading.SnrPercent > 0 ? Verdict::DbNotAvailable : Verdict::NoLock;
    return reading.SnrDecibels > 0 ? Verdict::Locked : Verdict::NoLock;
}

std::optional<SnrValue> SnrOf(const SignalReading& reading)
{
    if (reading.Form != AnswerForm::Numbers)
        return std::nullopt;
    if (GivesNoDecibels(reading))
        return SnrValue { reading.SnrPercent * 100, SnrUnit::Percent };
    return SnrValue { std::llround(reading.SnrDecibels * 100.0), SnrUnit::Decibel };
}

void AlignmentTracker::Update(const SignalReading& reading, std::int64_t wallMsecs)
{
    if (m_receiverSince && reading.Time < *m_receiverSince)
        return;
    CurrentReading current { reading, JudgeReading(reading), SnrOf(reading), 0 };
    // A driver's unit holds until one of its locked readings says otherwise;
    // a reading without lock says nothing about it.
    if (current.Judged == Verdict::Locked)
        m_unit = SnrUnit::Decibel;
    else if (current.Judged == Verdict::DbNotAvailable)
        m_unit = SnrUnit::Percent;
    m_current = std::move(current);
    TakeAsBestIfBetter();
    AddSample({ reading.Time, m_current->Snr, m_current->Judged });

    LogEntry entry;
    entry.WallMsecs = wallMsecs;
    entry.SnrPercent = reading.SnrPercent;
    if (reading.Form == AnswerForm::Numbers && !GivesNoDecibels(reading))
        entry.SnrDb = reading.SnrDecibels;
    entry.Ber = reading.Ber;
    entry.Agc = reading.Agc;
    entry.Judged = m_current->Judged;
    m_log.Add(entry);
}

void AlignmentTracker::TakeAsBestIfBetter()
{
    if (!m_current)
        return;
    const Verdict judged = m_current->Judged;
    if (judged != Verdict::Locked && judged != Verdict::DbNotAvailable)
        return;
    const SnrValue snr = *m_current->Snr;
    // A best in another unit cannot be compared: the driver changed its mind.
    if (m_best && m_best->Snr.Unit == snr.Unit) {
        const std::int64_t step = snr.Unit == SnrUnit::Decibel ? BestStepDecibel : BestStepPercent;
        if (snr.Hundredths < m_best->Snr.Hundredths + step)
            return;
    }
    m_best = Best { snr, m_current->Reading.Time };
    ++m_bestCount;
}

void AlignmentTracker::AddSample(const Sample& sample)
{
    if (m_size == HistoryCapacity) {
        m_first = (m_first + 1) % HistoryCapacity;
        --m_size;
    }
    m_history[(m_first + m_size) % HistoryCapacity] = sample;
    ++m_size;
    const Clock::time_point oldest = sample.Time - HistorySpan;
    while (m_size > 0 && HistoryAt(0).Time < oldest) {
        m_first = (m_first + 1) % HistoryCapacity;
        --m_size;
    }
    const auto kept = std::find_if(
        m_markers.begin(), m_markers.end(), [oldest](const Marker& marker) { return marker.Time >= oldest; });
    m_markers.erase(m_markers.begin(), kept);
}

void AlignmentTracker::StopMeasuring()
{
    m_current.reset();
}

void AlignmentTracker::ResetBest()
{
    m_best.reset();
    TakeAsBestIfBetter();
}

void AlignmentTracker::ChangeReceiver(Clock::time_point now)
{
    m_current.reset();
    m_best.reset();
    m_receiverSince = now;
}

int AlignmentTracker::SetMarker()
{
    if (!m_current)
        return 0;
    if (m_current->Marker == 0) {
        m_current->Marker = ++m_lastMarker;
        m_markers.push_back({ m_current->Marker, m_current->Reading.Time, m_current->Snr });
        m_log.MarkNewest(m_current->Marker);
    }
    return m_current->Marker;
}

std::optional<SnrValue> AlignmentTracker::CurrentSnr() const
{
    return m_current ? m_current->Snr : std::nullopt;
}

std::optional<AlignmentTracker::Clock::duration> AlignmentTracker::Age(Clock::time_point now) const
{
    if (!m_current)
        return std::nullopt;
    return now - m_current->Reading.Time;
}

std::optional<std::int64_t> AlignmentTracker::DistanceFromBest() const
{
    if (!m_current || !m_best || !m_current->Snr)
        return std::nullopt;
    const Verdict judged = m_current->Judged;
    if ((judged != Verdict::Locked && judged != Verdict::DbNotAvailable)
        || m_current->Snr->Unit != m_best->Snr.Unit)
        return std::nullopt;
    return m_current->Snr->Hundredths - m_best->Snr.Hundredths;
}

} // namespace vantora
