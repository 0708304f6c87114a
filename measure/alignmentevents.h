#pragma once

#include "measure/alignmenttracker.h"
#include "measure/tonegenerator.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantora {

// What is worth saying about the dish between two spoken values.
struct AlignmentEvent
{
    enum class Kind : std::uint8_t { NewBest, LockLost, LockBack };
    Kind What = Kind::NewBest;
    SnrValue Best; // for NewBest

    friend bool operator==(const AlignmentEvent&, const AlignmentEvent&) = default;
};

// Decides, reading by reading, which event to speak: a new best, the lock lost,
// the lock back. At most one every MinimumGap; what happens meanwhile is said
// once the gap is over, as it then stands (a new best with the best of that
// moment, a lock lost and back again not at all). Readings without an answer
// or without service say nothing about the lock. Plain and single-threaded.
class AlignmentEvents
{
public:
    using Clock = AlignmentTracker::Clock;
    static constexpr std::chrono::seconds MinimumGap { 2 };

    // After every change of the tracker: the event to speak now, if any. The
    // first reading with or without lock after the start of a measurement (or
    // another receiver) only sets what is known, silently.
    std::optional<AlignmentEvent> Observe(const AlignmentTracker& tracker, Clock::time_point now);

private:
    bool m_known = false;
    bool m_locked = false; // as last said or found
    std::uint64_t m_bestCount = 0; // as last said or found
    std::optional<Clock::time_point> m_lastSpoken;
};

// The words for `event` in the current language, the best in dB with one
// decimal and the language's decimal separator, in % as a whole number.
QString AlignmentEventText(const AlignmentEvent& event);

// The voice language for the current language: "de", "en", "es" or "tr".
QString SpeechLanguage();

// What the tone plays for the tracker's current reading and best.
ToneInput ToneInputOf(const AlignmentTracker& tracker);

} // namespace vantora
