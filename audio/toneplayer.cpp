#include "audio/toneplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

#include <memory>
#include <vector>

namespace vantora {

namespace {

constexpr int BlockFrames = TonePlayer::SampleRate / 100;
constexpr int BufferMs = 100;
constexpr int TickMs = 10;

} // namespace

// Lives on the tone thread: owns the sink and writes blocks into it whenever
// it has room for them.
class ToneFeeder
{
public:
    ToneFeeder(const ToneInputSlot& slot, const std::atomic<ToneMode>& mode)
        : m_slot(slot)
        , m_mode(mode)
        , m_generator(TonePlayer::SampleRate)
        , m_block(BlockFrames)
    { }
    ~ToneFeeder() { End(); }
    ToneFeeder(const ToneFeeder&) = delete;
    ToneFeeder& operator=(const ToneFeeder&) = delete;

    bool Begin(const QAudioDevice& device)
    {
        QAudioFormat format;
        format.setSampleRate(TonePlayer::SampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format)) {
            return false;
        }
        m_generator = ToneGenerator(TonePlayer::SampleRate);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->setBufferSize(format.bytesForDuration(BufferMs * 1000));
        m_out = m_sink->start();
        if (m_out == nullptr || m_sink->error() != QAudio::NoError) {
            End();
            return false;
        }
        Feed();
        return true;
    }

    void End()
    {
        if (m_sink) {
            m_sink->stop();
        }
        m_out = nullptr;
        m_sink.reset();
    }

    bool IsPlaying() const { return m_sink != nullptr; }

    // False when the device has stopped playing by itself.
    bool Feed()
    {
        if (!m_sink) {
            return true;
        }
        if (m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
            End();
            return false;
        }
        const auto blockBytes = qsizetype(m_block.size() * sizeof(std::int16_t));
        while (m_sink->bytesFree() >= blockBytes) {
            m_generator.Render(m_slot.Latest(), m_mode.load(), m_block);
            if (m_out->write(reinterpret_cast<const char*>(m_block.data()), blockBytes) < blockBytes) {
                break;
            }
        }
        return true;
    }

private:
    const ToneInputSlot& m_slot;
    const std::atomic<ToneMode>& m_mode;
    ToneGenerator m_generator;
    std::vector<std::int16_t> m_block;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_out = nullptr;
};

TonePlayer::TonePlayer(QObject* parent)
    : QObject(parent)
    , m_thread([this] { Run(); })
{ }

TonePlayer::~TonePlayer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        Wake();
    }
    m_thread.join();
}

bool TonePlayer::IsAvailable()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool TonePlayer::Start()
{
    if (m_playing) {
        return true;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return false;
    }
    m_playing = Request(true, &device);
    return m_playing;
}

void TonePlayer::Stop()
{
    if (m_playing) {
        Request(false, nullptr);
        m_playing = false;
    }
}

bool TonePlayer::Request(bool play, const QAudioDevice* device)
{
    std::unique_lock lock(m_mutex);
    m_wantPlay = play;
    m_device = device;
    const std::uint64_t request = ++m_requested;
    Wake();
    m_done.wait(lock, [&] { return m_applied >= request; });
    m_device = nullptr;
    return m_result;
}

void TonePlayer::ReportFailure()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_failed) {
            return;
        }
        m_failed = false;
    }
    if (m_playing) {
        m_playing = false;
        emit Failed();
    }
}

void TonePlayer::Wake()
{
    // Data-free, like every hand-over to the tone thread: the request itself
    // is read under the mutex.
    if (m_tick != nullptr) {
        QMetaObject::invokeMethod(m_tick, "start", Qt::QueuedConnection);
    }
}

void TonePlayer::Run()
{
    // An event loop of this thread's own: the sink delivers its state here.
    ToneFeeder feeder(m_slot, m_mode);
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        Apply(feeder);
        if (!feeder.Feed()) {
            const std::lock_guard lock(m_mutex);
            m_failed = true;
            QMetaObject::invokeMethod(this, "ReportFailure", Qt::QueuedConnection);
        }
        const std::lock_guard lock(m_mutex);
        if (m_quit) {
            loop.quit();
        } else if (!feeder.IsPlaying() && m_applied == m_requested) {
            // Nothing to feed: sleep until the next request.
            tick.stop();
        }
    });
    {
        const std::lock_guard lock(m_mutex);
        m_tick = &tick;
    }
    tick.start();
    loop.exec();
    {
        const std::lock_guard lock(m_mutex);
        m_tick = nullptr;
    }
    feeder.End();
}

void TonePlayer::Apply(ToneFeeder& feeder)
{
    const std::lock_guard lock(m_mutex);
    if (m_applied == m_requested) {
        return;
    }
    feeder.End();
    m_result = m_wantPlay && feeder.Begin(*m_device);
    m_applied = m_requested;
    m_done.notify_all();
}

} // namespace vantora
