#pragma once

#include "measure/tonegenerator.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class QAudioDevice;
class QTimer;

namespace vantora {

class ToneFeeder;

// Plays the tone on the default audio output. The sound is made on a thread
// of its own, so a busy UI thread does not starve the device; that thread
// reads the newest input for every 10 ms block. Start and Stop hand their
// wish to that thread under a mutex and wait until it has been carried out.
class TonePlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TonePlayer)

public:
    static constexpr int SampleRate = 48000;

    explicit TonePlayer(QObject* parent = nullptr);
    ~TonePlayer() override;

    // Whether there is an output device to play on.
    static bool IsAvailable();

    // False when there is no output device or it refuses the tone; nothing
    // is played then.
    bool Start();
    // Returns when the device has been let go.
    void Stop();
    bool IsPlaying() const { return m_playing; }

    void SetMode(ToneMode mode) { m_mode = mode; }
    void Publish(const ToneInput& input) { m_slot.Publish(input); }

signals:
    // The device stopped playing on its own (unplugged, server gone).
    void Failed();

private slots:
    void ReportFailure();

private:
    void Run();
    // On the tone thread: carries out a pending Start or Stop.
    void Apply(ToneFeeder& feeder);
    bool Request(bool play, const QAudioDevice* device);
    // Under m_mutex: has the tone thread look at the requests.
    void Wake();

    ToneInputSlot m_slot;
    std::atomic<ToneMode> m_mode = ToneMode::HotterColder;
    bool m_playing = false; // UI thread only

    // Shared with the tone thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_done;
    const QAudioDevice* m_device = nullptr;
    bool m_wantPlay = false;
    bool m_quit = false;
    bool m_result = false;
    bool m_failed = false;
    std::uint64_t m_requested = 0;
    std::uint64_t m_applied = 0;
    QTimer* m_tick = nullptr; // the tone thread's, while its loop runs

    std::thread m_thread;
};

} // namespace vantora
