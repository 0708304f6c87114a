#pragma once

#include "measure/tonegenerator.h"

#include <QObject>
#include <QThread>

#include <atomic>

namespace vantora {

class ToneFeeder;

// Plays the tone on the default audio output. The sound is made on a thread
// of its own, so a busy UI thread does not starve the device; that thread
// reads the newest input for every 10 ms block.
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

private:
    ToneInputSlot m_slot;
    std::atomic<ToneMode> m_mode = ToneMode::HotterColder;
    QThread m_thread;
    ToneFeeder* m_feeder = nullptr;
    bool m_playing = false;
};

} // namespace vantora
