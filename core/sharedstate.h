#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace vantora {

class UserView;

// The flags through which the UI thread, the measuring loop and the speech
// loop meet. Written and read without locks, hence atomic; a loop's start
// guard is a compare-and-swap on its running flag.
struct SharedState
{
    std::atomic<int> MeasureStop { 0 };
    std::atomic<int> MeasureRunning { 0 };
    std::atomic<int> SpeechMuted { 0 };
    std::atomic<int> SpeechRunning { 0 };
    std::atomic<int> SnrPercent { 0 };
};

// The process's one set of flags.
SharedState& Shared();

// Asks the measuring loop to end (it does at its next pass) and puts the
// current language's "Connect" back on the Connect/Stop button. Does not wait.
// Safe from any thread; `view` may be null where no window exists (tests).
void StopMeasuring(UserView* view);

// The measuring loop's pause: returns after `pause`, or earlier as soon as
// MeasureStop is set through StopMeasuring or WakeMeasurePause. True when
// MeasureStop is set on return.
bool PauseUnlessMeasureStop(std::chrono::milliseconds pause);

// Ends a running PauseUnlessMeasureStop early when MeasureStop is set; for
// writers of MeasureStop other than StopMeasuring.
void WakeMeasurePause();

// Switches the spoken output off (the Audio menu's "Mute"): sets SpeechMuted
// and wakes a speech loop in its pause, so that it ends now instead of after
// the pause. Safe from any thread.
void MuteSpeech();

// A loop's pause: returns after `pause`, or earlier once `done` holds. `done`
// is tested again whenever StopMeasuring, WakeMeasurePause, MuteSpeech or
// WakeLoopPauses runs, so its writers call one of those after changing what it
// reads. True when `done` holds on return.
bool PauseUntil(std::chrono::milliseconds pause, const std::function<bool()>& done);

// Makes every running PauseUntil test its condition again.
void WakeLoopPauses();

} // namespace vantora
