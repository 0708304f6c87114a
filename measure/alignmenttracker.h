#pragma once

#include "measure/measurementlog.h"
#include "measure/satelliteverdict.h"
#include "measure/signalreading.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantora {

// What a reading says about the dish.
enum class Verdict : std::uint8_t {
    Locked, // dB above 0
    DbNotAvailable, // locked, but the receiver's dB is a copy of its %: % above 0
    NoLock, // an answer with SNR 0 dB and 0 %
    NoService, // the empty answer form: standby, playback, nothing tuned
    NoAnswer, // the request failed or the answer was empty
};

// The unit a value of the tracker is counted in.
enum class SnrUnit : std::uint8_t { Decibel, Percent };

// An SNR in hundredths of its unit, so that comparisons are exact.
struct SnrValue
{
    std::int64_t Hundredths = 0;
    SnrUnit Unit = SnrUnit::Decibel;

    double Value() const { return double(Hundredths) / 100.0; }
    friend bool operator==(const SnrValue&, const SnrValue&) = default;
};

// An answer whose SNR lies outside its range (SignalReading's ranges) has no
// usable value: like an empty answer, it counts as no answer.
Verdict JudgeReading(const SignalReading& reading);
// The reading's SNR in the unit the tracker uses for it; none without an answer
// with numbers in range.
std::optional<SnrValue> SnrOf(const SignalReading& reading);

// Where the dish stands: the current reading and its verdict, the best SNR so
// far and the distance from it, the last ten minutes and the markers set in
// them, and the log of the whole run. Fed every reading on the UI thread by
// the application, whether the alignment view is open or not. Plain and
// single-threaded; every time comes in from outside.
class AlignmentTracker
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::minutes HistorySpan { 10 };
    // Ten minutes at ten readings a second; the loop's three a second and its
    // quicker retries after an empty answer both fit.
    static constexpr std::size_t HistoryCapacity = 6000;
    // A reading is a new best only when it beats the best by this much, so
    // that the receiver's noise does not make a new best every pass.
    static constexpr std::int64_t BestStepDecibel = 10; // 0.1 dB
    static constexpr std::int64_t BestStepPercent = 100; // 1 %

    struct Sample
    {
        Clock::time_point Time;
        std::optional<SnrValue> Snr; // none without an answer with numbers
        Verdict Judged = Verdict::NoAnswer;
    };

    struct Best
    {
        SnrValue Snr;
        Clock::time_point Time;
    };

    struct Marker
    {
        int Number = 0;
        Clock::time_point Time;
        std::optional<SnrValue> Snr;
    };

    // One more reading; `wallMsecs` is when it came, in ms since the Unix
    // epoch, for the log. Readings taken before the last change of receiver
    // still belong to the previous receiver and are left out.
    void Update(const SignalReading& reading, std::int64_t wallMsecs);
    // Measuring has stopped: no current reading; the best stays.
    void StopMeasuring();
    // R: forgets the best; a locked current reading is the new best at once.
    void ResetBest();
    // Another receiver: its best and current reading are not this one's.
    void ChangeReceiver(Clock::time_point now);
    // Another program's zaps (the installation check) are under way: their
    // readings are not of the user's dish and change nothing here (no
    // current reading, best, history or log) until Resume. Readings taken
    // before `since` on Resume still belong to the zaps and are left out.
    void Pause();
    void Resume(Clock::time_point since);
    bool Paused() const { return m_paused; }
    // M: marks the current reading with the next number and returns it; the
    // number it already has when marked before; 0 without a current reading.
    int SetMarker();
    // The satellite check's newest verdict, for what follows the dish: the
    // readings logged from now on carry it, the tone and the phone view read
    // it. Whoever checks clears it (NotYet) when it no longer holds. A best
    // found on a wrong satellite is no best: a Wrong verdict takes back the
    // bests made since the lock began or since the last Right verdict,
    // whichever came later, and that lock gives none until it ends or a
    // check finds the right satellite.
    void SetSatelliteVerdict(const SatelliteVerdict& verdict);
    const SatelliteVerdict& Satellite() const { return m_satellite; }

    bool HasCurrent() const { return m_current.has_value(); }
    // The last reading; only meaningful while HasCurrent().
    const SignalReading& Current() const { return m_current->Reading; }
    Verdict CurrentVerdict() const { return m_current ? m_current->Judged : Verdict::NoAnswer; }
    std::optional<SnrValue> CurrentSnr() const;
    std::optional<Clock::duration> Age(Clock::time_point now) const;
    const std::optional<Best>& BestSnr() const { return m_best; }
    // Goes up with every new best (also the first after a reset or another
    // receiver), so that a listener can tell one best from the next.
    std::uint64_t BestCount() const { return m_bestCount; }
    // Current less best, in hundredths of their unit; none unless the current
    // reading is locked in the best's unit.
    std::optional<std::int64_t> DistanceFromBest() const;
    // The unit the best and distance are in, and the view shows.
    SnrUnit DisplayUnit() const { return m_unit; }

    // The samples of the last HistorySpan, oldest first.
    std::size_t HistorySize() const { return m_size; }
    const Sample& HistoryAt(std::size_t index) const
    {
        return m_history[(m_first + index) % HistoryCapacity];
    }
    // The markers still inside HistorySpan, oldest first.
    const std::vector<Marker>& Markers() const { return m_markers; }

    const MeasurementLog& Log() const { return m_log; }

private:
    struct CurrentReading
    {
        SignalReading Reading;
        Verdict Judged = Verdict::NoAnswer;
        std::optional<SnrValue> Snr;
        int Marker = 0;
    };

    void AddSample(const Sample& sample);
    void TakeAsBestIfBetter();

    std::optional<CurrentReading> m_current;
    std::optional<Best> m_best;
    std::uint64_t m_bestCount = 0;
    SnrUnit m_unit = SnrUnit::Decibel;
    std::optional<Clock::time_point> m_receiverSince;
    // When the lock now held began, and the best as it was before it.
    std::optional<Clock::time_point> m_lockSince;
    // The best as it was when the lock began or a Right verdict last came,
    // and the best count then: what a Wrong verdict goes back to.
    std::optional<Best> m_confirmedBest;
    std::uint64_t m_confirmedCount = 0;
    bool m_paused = false;
    bool m_lockOnWrongSatellite = false;
    std::vector<Sample> m_history = std::vector<Sample>(HistoryCapacity);
    std::size_t m_first = 0;
    std::size_t m_size = 0;
    std::vector<Marker> m_markers;
    int m_lastMarker = 0;
    MeasurementLog m_log;
    SatelliteVerdict m_satellite;
};

} // namespace vantora
