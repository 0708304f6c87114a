#include "audio/toneplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <memory>
#include <vector>

namespace vantora {

namespace {

constexpr int BlockFrames = TonePlayer::SampleRate / 100;
constexpr int BufferMs = 100;
constexpr int FeedIntervalMs = 10;

} // namespace

// Lives on the player's thread: owns the sink and writes blocks into it
// whenever it has room for them.
class ToneFeeder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToneFeeder)

public:
    ToneFeeder(const ToneInputSlot& slot, const std::atomic<ToneMode>& mode)
        : m_slot(slot)
        , m_mode(mode)
        , m_generator(TonePlayer::SampleRate)
        , m_block(BlockFrames)
    { }

    bool Begin(const QAudioDevice& device)
    {
        QAudioFormat format;
        format.setSampleRate(TonePlayer::SampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format)) {
            return false;
        }
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->setBufferSize(format.bytesForDuration(BufferMs * 1000));
        m_out = m_sink->start();
        if (m_out == nullptr || m_sink->error() != QAudio::NoError) {
            End();
            return false;
        }
        connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
                // Not while the sink is still inside its own signal.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        End();
                        emit Failed();
                    },
                    Qt::QueuedConnection);
            }
        });
        m_timer = std::make_unique<QTimer>();
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer.get(), &QTimer::timeout, this, &ToneFeeder::Feed);
        m_timer->start(FeedIntervalMs);
        Feed();
        return true;
    }

    void End()
    {
        m_timer.reset();
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
        }
        m_out = nullptr;
        m_sink.reset();
    }

signals:
    void Failed();

private:
    void Feed()
    {
        const auto blockBytes = qsizetype(m_block.size() * sizeof(std::int16_t));
        while (m_out != nullptr && m_sink->bytesFree() >= blockBytes) {
            m_generator.Render(m_slot.Latest(), m_mode.load(), m_block);
            if (m_out->write(reinterpret_cast<const char*>(m_block.data()), blockBytes) < blockBytes) {
                break;
            }
        }
    }

    const ToneInputSlot& m_slot;
    const std::atomic<ToneMode>& m_mode;
    ToneGenerator m_generator;
    std::vector<std::int16_t> m_block;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QTimer> m_timer;
    QIODevice* m_out = nullptr;
};

TonePlayer::TonePlayer(QObject* parent)
    : QObject(parent)
    , m_feeder(new ToneFeeder(m_slot, m_mode))
{
    m_thread.setObjectName(QStringLiteral("tone"));
    m_feeder->moveToThread(&m_thread);
    connect(m_feeder, &ToneFeeder::Failed, this, [this] {
        m_playing = false;
        emit Failed();
    });
    m_thread.start();
}

TonePlayer::~TonePlayer()
{
    Stop();
    m_thread.quit();
    m_thread.wait();
    delete m_feeder;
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
    QMetaObject::invokeMethod(
        m_feeder, [this, &device] { m_playing = m_feeder->Begin(device); }, Qt::BlockingQueuedConnection);
    return m_playing;
}

void TonePlayer::Stop()
{
    if (!m_playing) {
        return;
    }
    QMetaObject::invokeMethod(
        m_feeder, [this] { m_feeder->End(); }, Qt::BlockingQueuedConnection);
    m_playing = false;
}

} // namespace vantora

#include "toneplayer.moc"
