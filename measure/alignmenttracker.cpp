#include "measure/alignmenttracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantora {

namespace {

// Hundredths stay far inside 64 bits for values in range; these keep any
// other value from overflowing all the same.
constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Least = std::numeric_limits<std::int64_t>::min();

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > Most - b)
        return Most;
    if (b < 0 && a < Least - b)
        return Least;
    return a + b;
}

std::int64_t SaturatingSubtract(std::int64_t a, std::int64_t b)
{
    if (b < 0 && a > Most + b)
        return Most;
    if (b > 0 && a < Least + b)
        return Least;
    return a - b;
}

std::int64_t SaturatingHundredfold(std::int64_t value)
{
    return std::clamp(value, Least / 100, Most / 100) * 100;
}

} // namespace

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
    if (GivesNoDecibels(reading)) {
        const auto percent = UsablePercent(reading);
        if (!percent)
            return Verdict::NoAnswer;
        return *percent > 0 ? Verdict::DbNotAvailable : Verdict::NoLock;
    }
    const auto decibels = UsableDecibels(reading);
    if (!decibels)
        return Verdict::NoAnswer;
    return *decibels > 0 ? Verdict::Locked : Verdict::NoLock;
}

std::optional<SnrValue> SnrOf(const SignalReading& reading)
{
    if (reading.Form != AnswerForm::Numbers)
        return std::nullopt;
    if (GivesNoDecibels(reading)) {
        const auto percent = UsablePercent(reading);
        if (!percent)
            return std::nullopt;
        return SnrValue { SaturatingHundredfold(*percent), SnrUnit::Percent };
    }
    const auto decibels = UsableDecibels(reading);
    if (!decibels)
        return std::nullopt;
    return SnrValue { std::llround(*decibels * 100.0), SnrUnit::Decibel };
}

void AlignmentTracker::Update(const SignalReading& reading, std::int64_t wallMsecs)
{
    if (m_paused || (m_receiverSince && reading.Time < *m_receiverSince))
        return;
    CurrentReading current { reading, JudgeReading(reading), SnrOf(reading), 0 };
    // A driver's unit holds until one of its locked readings says otherwise;
    // a reading without lock says nothing about it.
    if (current.Judged == Verdict::Locked)
        m_unit = SnrUnit::Decibel;
    else if (current.Judged == Verdict::DbNotAvailable)
        m_unit = SnrUnit::Percent;
    const bool lockedNow = current.Judged == Verdict::Locked || current.Judged == Verdict::DbNotAvailable;
    const bool lockedBefore
        = m_current && (m_current->Judged == Verdict::Locked || m_current->Judged == Verdict::DbNotAvailable);
    if (!lockedNow)
        m_lockOnWrongSatellite = false;
    if (lockedNow && !lockedBefore) {
        m_lockSince = reading.Time;
        m_confirmedBest = m_best;
        m_confirmedCount = m_bestCount;
    }
    m_current = std::move(current);
    TakeAsBestIfBetter();
    AddSample({ reading.Time, m_current->Snr, m_current->Judged });

    LogEntry entry;
    entry.WallMsecs = wallMsecs;
    // Only values in range: the log is read by other programs.
    entry.SnrPercent = UsablePercent(reading);
    entry.SnrDb = UsableDecibels(reading);
    entry.Ber = BerInRange(reading.Ber) ? std::optional(reading.Ber) : std::nullopt;
    entry.Agc = PercentInRange(reading.Agc) ? std::optional(reading.Agc) : std::nullopt;
    entry.Judged = m_current->Judged;
    entry.Satellite = m_satellite.Kind;
    entry.SatelliteReason = m_satellite.Reason;
    // The ids as the stream's own tables gave them: the EIT's or SDT's
    // transport stream id, else the PAT's.
    entry.ReceivedTsid = m_satellite.Stream.TransportStreamId ? m_satellite.Stream.TransportStreamId
                                                              : m_satellite.Stream.PatTransportStreamId;
    entry.ReceivedOnid = m_satellite.Stream.OriginalNetworkId;
    m_log.Add(entry);
}

void AlignmentTracker::TakeAsBestIfBetter()
{
    if (!m_current)
        return;
    const Verdict judged = m_current->Judged;
    if (judged != Verdict::Locked && judged != Verdict::DbNotAvailable)
        return;
    if (m_lockOnWrongSatellite)
        return;
    const SnrValue snr = *m_current->Snr;
    // A best in another unit cannot be compared: the driver changed its mind.
    if (m_best && m_best->Snr.Unit == snr.Unit) {
        const std::int64_t step = snr.Unit == SnrUnit::Decibel ? BestStepDecibel : BestStepPercent;
        if (snr.Hundredths < SaturatingAdd(m_best->Snr.Hundredths, step))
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
    // A Wrong verdict after R goes back to nothing, not to the best forgotten.
    m_confirmedBest.reset();
    m_confirmedCount = m_bestCount;
    TakeAsBestIfBetter();
}

void AlignmentTracker::SetSatelliteVerdict(const SatelliteVerdict& verdict)
{
    const bool turnedWrong
        = verdict.Kind == SatelliteVerdictKind::Wrong && m_satellite.Kind != SatelliteVerdictKind::Wrong;
    m_satellite = verdict;
    if (verdict.Kind == SatelliteVerdictKind::Wrong) {
        m_lockOnWrongSatellite = true;
    } else if (verdict.Kind == SatelliteVerdictKind::Right) {
        m_lockOnWrongSatellite = false;
        // What was found up to now was on the right satellite and stays.
        m_confirmedBest = m_best;
        m_confirmedCount = m_bestCount;
    }
    if (turnedWrong && m_lockSince && m_bestCount != m_confirmedCount) {
        m_best = m_confirmedBest;
        m_confirmedCount = m_bestCount;
    }
}

void AlignmentTracker::Pause()
{
    m_paused = true;
    m_current.reset();
}

void AlignmentTracker::Resume(Clock::time_point since)
{
    m_paused = false;
    // The lock of the user's channel begins afresh.
    m_lockSince.reset();
    m_lockOnWrongSatellite = false;
    if (!m_receiverSince || *m_receiverSince < since)
        m_receiverSince = since;
}

void AlignmentTracker::ChangeReceiver(Clock::time_point now)
{
    m_current.reset();
    m_best.reset();
    m_lockSince.reset();
    m_confirmedBest.reset();
    m_confirmedCount = m_bestCount;
    m_lockOnWrongSatellite = false;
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
    return SaturatingSubtract(m_current->Snr->Hundredths, m_best->Snr.Hundredths);
}

} // namespace vantora
