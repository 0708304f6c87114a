// A simulated person aligns dishes it cannot see. The dish (the substitute
// receiver's dish model: two axes, a peak the person does not know, a weaker
// neighbouring satellite, noise on the readings) starts in the middle of its
// range, where it may have no lock yet. The person surveys the range in rows,
// goes back to where the best was heard and then peaks azimuth, elevation,
// azimuth and elevation again, turning in small, not quite even steps and
// deciding only from what it hears:
//   tone     the hotter/colder tone, decoded from the generator's PCM (pitch,
//            beeps, the new-best chirp), heard 0.1 s late like the device;
//   percent  the SNR percentage spoken every 3 s;
//   events   the spoken events ("new best 11.8", "lock lost", "lock back").
// The program's side runs in simulated time: a reading every 333 ms from the
// substitute receiver's dish model through its own signal page, the alignment
// tracker, the tone generator and the event decisions of the real program.
// Printed per way of listening: how far below the true peak the dish ends, in
// dB, and the simulated time the person took, over 20 random dishes;
// "--each" prints every dish as well.

#include "dishmodel.h"
#include "measure/alignmentevents.h"
#include "measure/alignmenttracker.h"
#include "measure/signalreading.h"
#include "measure/tonegenerator.h"
#include "simpages.h"
#include "tests/audio/toneanalysis.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

using namespace vantora;
using namespace vantora::toneanalysis;

namespace {

using Clock = AlignmentTracker::Clock;

constexpr int Rate = 48000;
constexpr double BlockS = 0.01;
constexpr double ReadingS = 1.0 / 3.0;
constexpr double SpeechPauseS = 3.0;
constexpr double ValueSpeechS = 0.6; // how long "seventy-three" takes
constexpr double EventSpeechS = 1.2; // how long "new best eleven point eight" takes
constexpr double DeviceLatencyS = 0.1;
constexpr double GiveUpS = 1200.0;
constexpr int Dishes = 20;

// The dish as the person turns it: azimuth is axis 0, elevation axis 1.
class Dish
{
public:
    explicit Dish(std::uint64_t seed)
        : m_model(seed)
    {
        m_model.SetNoise(true);
    }
    void Turn(int axis, double degrees)
    {
        m_model.Turn(axis == 0 ? degrees : 0.0, axis == 1 ? degrees : 0.0);
    }
    receiversim::SignalValues Values() { return m_model.Reading(); }
    // Below the wanted satellite's peak, without noise; the whole peak when
    // the dish sees the neighbour or nothing.
    double BelowPeakDb() const
    {
        const receiversim::DishReading here = m_model.ExactReadingAt(m_model.Azimuth(), m_model.Elevation());
        const bool wanted = here.Locked && here.Source == receiversim::Satellite::Wanted;
        return m_model.PeakSnrDb() - (wanted ? here.SnrDb : 0.0);
    }
    bool OnNeighbour() const
    {
        return m_model.ExactReadingAt(m_model.Azimuth(), m_model.Elevation()).Source
            == receiversim::Satellite::Neighbour;
    }

private:
    receiversim::DishModel m_model;
};

enum class Listening { Tone, Percent, Events };

// The program as the person hears it, in simulated time.
class World
{
public:
    struct Said
    {
        double Time = 0.0; // when it has been heard to the end
        bool Event = false;
        AlignmentEvent What;
        int Percent = 0;
    };

    World(Dish& dish, Listening listening)
        : m_dish(dish)
        , m_listening(listening)
        , m_generator(Rate)
    { }

    double Now() const { return m_now; }

    void Advance(double seconds)
    {
        const double until = m_now + seconds;
        std::vector<std::int16_t> block(std::size_t(Rate * BlockS));
        while (m_now + BlockS / 2 < until) {
            m_now += BlockS;
            if (m_now >= m_nextReading) {
                TakeReading();
                m_nextReading += ReadingS;
            }
            if (m_listening == Listening::Percent && m_now >= m_nextValue) {
                m_said.push_back({ m_now + ValueSpeechS, false, {}, m_percent });
                m_nextValue += SpeechPauseS;
            }
            if (m_listening == Listening::Tone) {
                m_generator.Render(m_input, ToneMode::HotterColder, block);
                m_pcm.insert(m_pcm.end(), block.begin(), block.end());
            }
        }
    }

    // What was heard to its end after `since`, oldest first.
    std::vector<Said> HeardSince(double since) const
    {
        std::vector<Said> heard;
        for (const Said& said : m_said) {
            if (said.Time > since && said.Time <= m_now)
                heard.push_back(said);
        }
        return heard;
    }

    // The last `seconds` of the tone as it comes out of the loudspeaker.
    std::span<const std::int16_t> ToneHeard(double seconds) const
    {
        const auto end = std::size_t(std::max(0.0, (m_now - DeviceLatencyS) * Rate));
        const auto length = std::min(end, std::size_t(seconds * Rate));
        return std::span<const std::int16_t>(m_pcm).subspan(std::min(end, m_pcm.size()) - length, length);
    }

private:
    void TakeReading()
    {
        const receiversim::SignalValues values = m_dish.Values();
        SignalReading reading = ParseSignalAnswer(QString::fromStdString(receiversim::SignalPage(values)));
        reading.Time = Clock::time_point {} + std::chrono::milliseconds(std::llround(m_now * 1000));
        m_tracker.Update(reading, 0);
        m_percent = int(reading.SnrPercent);
        m_input = ToneInputOf(m_tracker);
        if (m_listening != Listening::Events)
            return;
        if (const auto event = m_events.Observe(m_tracker, reading.Time)) {
            // One voice at a time: an event waits for the one before it.
            const double start = std::max(m_now, m_said.empty() ? 0.0 : m_said.back().Time);
            m_said.push_back({ start + EventSpeechS, true, *event, 0 });
        }
    }

    Dish& m_dish;
    Listening m_listening;
    double m_now = 0.0;
    double m_nextReading = 0.0;
    double m_nextValue = 0.0;
    AlignmentTracker m_tracker;
    AlignmentEvents m_events;
    ToneGenerator m_generator;
    ToneInput m_input;
    int m_percent = 0;
    std::vector<std::int16_t> m_pcm;
    std::vector<Said> m_said;
};

// What one listen after a step tells the person.
struct Perception
{
    bool Heard = false;
    bool NewBest = false;
    // How far below the best so far, in the unit the person hears (dB for the
    // tone, % for the percentage); large without lock.
    double Below = 0.0;
};

class Person
{
public:
    Person(World& world, Dish& dish, Listening listening, std::mt19937& random)
        : m_world(world)
        , m_dish(dish)
        , m_listening(listening)
        , m_random(random)
    { }

    // Aligns the dish; false when the person gave up.
    bool Align()
    {
        m_world.Advance(1.0); // the first readings, the tracker's first best
        if (!Survey())
            return false;
        for (int round = 0; round < 2; ++round) {
            for (int axis : { 0, 1 }) {
                if (!FindHotter())
                    return false;
                m_axis = axis;
                const bool done = m_listening == Listening::Events ? AlignByEvents() : Climb();
                if (!done)
                    return false;
            }
        }
        return true;
    }

private:
    // A turn by hand on the current axis: about `degrees`, never exactly.
    void Turn(double degrees)
    {
        std::normal_distribution<double> hand(1.0, 0.2);
        m_dish.Turn(m_axis, degrees * hand(m_random));
    }

    // Rows across the turning range around the start, half a degree of
    // elevation apart (close enough that the wanted satellite beats the other
    // one on the row nearest its peak), noting where the best so far was last
    // heard; then back there in steps of the same size. Two satellites can
    // both give a lock; only the stronger one keeps giving new bests.
    bool Survey()
    {
        constexpr double Step = 0.3;
        constexpr double Reach = 4.2;
        // Where the dish is meant to be, from the start, and where the best was.
        double at[2] = { 0.0, 0.0 };
        double best[2] = { 0.0, 0.0 };
        const auto moveTo = [&](int axis, double target) {
            m_axis = axis;
            const double way = target > at[axis] ? Step : -Step;
            while (std::abs(target - at[axis]) > Step / 2) {
                Turn(way);
                at[axis] += way;
            }
        };
        moveTo(1, -2.0);
        moveTo(0, -Reach);
        for (double row = -2.0; row <= 2.01; row += 0.5) {
            moveTo(1, row);
            m_axis = 0;
            const double way = at[0] < 0.0 ? Step : -Step;
            while (std::abs(at[0] + way) <= Reach + 0.01 && !TimeIsUp()) {
                Turn(way);
                at[0] += way;
                if (Perceive().NewBest) {
                    // The events come a step or two late.
                    best[0] = at[0] - (m_listening == Listening::Events ? 1.5 * way : 0.0);
                    best[1] = at[1];
                }
            }
        }
        // No new best all the way: the best was where the dish started.
        moveTo(1, best[1]);
        moveTo(0, best[0]);
        return FindHotter();
    }

    // Counted steps drift: back where the best should be, the sound may
    // still say "far below". Then small rows around, until it gets hotter.
    bool FindHotter()
    {
        const auto far = [this](const Perception& p) {
            if (m_listening == Listening::Events)
                return false;
            const double saturated = m_listening == Listening::Tone ? ToneGenerator::SpanDb - 0.3 : 99.0;
            return !p.Heard || p.Below >= saturated;
        };
        if (!far(Perceive()))
            return true;
        constexpr double Step = 0.2;
        double at[2] = { 0.0, 0.0 };
        for (double reach = 0.6; reach <= 2.41; reach += 0.6) {
            for (double row = -reach; row <= reach + 0.01; row += 0.4) {
                m_axis = 1;
                Turn(row - at[1]);
                at[1] = row;
                m_axis = 0;
                const double way = at[0] < 0.0 ? Step : -Step;
                while (std::abs(at[0] + way) <= reach + 0.01 && !TimeIsUp()) {
                    Turn(way);
                    at[0] += way;
                    if (!far(Perceive()))
                        return true;
                }
            }
        }
        return false;
    }

    Perception Perceive()
    {
        switch (m_listening) {
        case Listening::Tone:
            return PerceiveTone();
        case Listening::Percent:
            return PerceivePercent();
        case Listening::Events:
            break;
        }
        return PerceiveEvents(1.0);
    }

    // Listens from the step on: a chirp says "new best"; otherwise the first
    // beeps after the next reading tell how far below the best it is.
    Perception PerceiveTone()
    {
        const double from = m_world.Now();
        m_world.Advance(ReadingS + DeviceLatencyS);
        for (int tries = 0; tries < 12; ++tries) {
            m_world.Advance(0.1);
            const auto pcm = m_world.ToneHeard(m_world.Now() - DeviceLatencyS - from);
            auto bursts = Bursts(pcm, Rate);
            // A beep cut at the window's end tells too little.
            std::erase_if(bursts, [&](const Burst& b) { return b.End == pcm.size(); });
            Perception p { true, false, 0.0 };
            for (const Burst& burst : bursts) {
                if (FrequencyHz(pcm.subspan(burst.Begin, burst.End - burst.Begin), Rate) > 1300.0)
                    p.NewBest = true; // the chirp
            }
            if (p.NewBest)
                return p;
            std::erase_if(bursts, [](const Burst& b) { return b.Begin < std::size_t(ReadingS * Rate); });
            if (bursts.empty())
                continue;
            const double hz = BurstFrequencyHz(pcm, Rate, bursts);
            if (hz < ToneGenerator::BeepFarHz - 50.0) {
                p.Below = 99.0; // the slow tick: no lock
                return p;
            }
            const double closeness
                = (hz - ToneGenerator::BeepFarHz) / (ToneGenerator::BeepBestHz - ToneGenerator::BeepFarHz);
            p.Below = (1.0 - std::clamp(closeness, 0.0, 1.0)) * ToneGenerator::SpanDb;
            return p;
        }
        return {};
    }

    // Waits for the next spoken value and compares it with the best heard.
    Perception PerceivePercent()
    {
        // A value begun less than a reading after the step may still tell
        // of where the dish was before it.
        const double since = m_world.Now() + ReadingS + 0.05;
        for (;;) {
            m_world.Advance(0.1);
            auto heard = m_world.HeardSince(since);
            std::erase_if(
                heard, [since](const World::Said& said) { return said.Time - ValueSpeechS < since; });
            if (heard.empty())
                continue;
            const int value = heard.back().Percent;
            Perception p { true, value > m_bestPercent, double(m_bestPercent - value) };
            if (value == 0)
                p.Below = 99.0;
            m_bestPercent = std::max(m_bestPercent, value);
            return p;
        }
    }

    // Listens for `seconds`: a new best said meanwhile, or the lock lost.
    Perception PerceiveEvents(double seconds)
    {
        const double since = m_world.Now();
        m_world.Advance(seconds);
        Perception p;
        for (const World::Said& said : m_world.HeardSince(since)) {
            p.Heard = true;
            p.NewBest = said.What.What == AlignmentEvent::Kind::NewBest;
            p.Below = said.What.What == AlignmentEvent::Kind::LockLost ? 99.0 : 0.0;
        }
        return p;
    }

    bool TimeIsUp() const { return m_world.Now() > GiveUpS; }

    // Climbs the current axis by ear: on while it gets hotter; when it gets
    // colder, or no hotter, back the other way with half the step; done once
    // the smallest step has found nothing hotter either way.
    bool Climb()
    {
        // Less than this is no change to the ear (and within the readings'
        // noise): a tenth of the tone's hotter/colder span, one percent.
        const double noticeable = m_listening == Listening::Tone ? 0.05 : 0.5;
        constexpr double SmallestStep = 0.02;
        double step = 0.16;
        int direction = 1;
        const Perception here = Perceive();
        double level = here.NewBest ? 0.0 : here.Heard ? here.Below : 1e9;
        int turnsAtSmallest = 0;
        for (int tries = 0; tries < 60 && !TimeIsUp(); ++tries) {
            Turn(direction * step);
            const Perception p = Perceive();
            if (!p.Heard)
                continue;
            if (p.NewBest || p.Below < level - noticeable) {
                level = p.NewBest ? 0.0 : p.Below;
                continue;
            }
            level = p.Below;
            direction = -direction;
            if (step <= SmallestStep && ++turnsAtSmallest >= 2)
                return true;
            step = std::max(SmallestStep, step * 0.5);
        }
        return !TimeIsUp();
    }

    // Only news of a new best: sweep at a steady pace, and once no new best
    // has come for a while, turn back to where the last one was heard (less
    // the steps it took to be said), then try small steps either way.
    bool AlignByEvents()
    {
        constexpr double Step = 0.1;
        constexpr int Patience = 4;
        int direction = 1;
        int sinceBest = 0;
        bool improved = false;
        bool reversed = false;
        while (!TimeIsUp()) {
            Turn(direction * Step);
            const Perception p = PerceiveEvents(1.0);
            if (p.NewBest) {
                improved = true;
                sinceBest = 0;
                continue;
            }
            if (++sinceBest < Patience && p.Below < 99.0)
                continue;
            if (improved || reversed)
                break;
            Turn(-direction * Step * sinceBest);
            direction = -direction;
            reversed = true;
            sinceBest = 0;
        }
        // Back to where the last best was heard, which was said a step or two
        // late; without any, back to the start.
        Turn(-direction * Step * (improved ? sinceBest + 1.5 : sinceBest));
        for (int side : { 1, -1 }) {
            bool better = true;
            while (better && !TimeIsUp()) {
                Turn(side * 0.04);
                const Perception p = PerceiveEvents(3.5);
                better = p.NewBest;
                if (!better)
                    Turn(-side * 0.04);
            }
        }
        return !TimeIsUp();
    }

    World& m_world;
    Dish& m_dish;
    Listening m_listening;
    std::mt19937& m_random;
    int m_bestPercent = 0;
    int m_axis = 0;
};

struct Outcome
{
    double BelowPeakDb = 0.0;
    double Seconds = 0.0;
    bool Finished = false;
    bool OnNeighbour = false;
};

Outcome AlignOne(std::uint64_t dishSeed, Listening listening, unsigned seed)
{
    Dish dish(dishSeed);
    World world(dish, listening);
    std::mt19937 random(seed);
    Person person(world, dish, listening, random);
    const bool finished = person.Align();
    return { dish.BelowPeakDb(), world.Now(), finished, dish.OnNeighbour() };
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bool each = argc > 1 && std::string_view(argv[1]) == "--each";
    std::printf(
        "Blind aligner: %d dishes in two axes (seeds 1 to %d: the peak up to 3 degrees from the start "
        "in azimuth and 1.5 in elevation, a weaker satellite beside it, noise on), steps of the hand "
        "+-20 %%\n",
        Dishes, Dishes);
    std::printf("%-8s %9s %14s %13s %14s %13s\n", "listens", "<=0.2 dB", "median below", "worst below",
        "median time", "worst time");
    const std::pair<const char*, Listening> ways[]
        = { { "tone", Listening::Tone }, { "percent", Listening::Percent }, { "events", Listening::Events } };
    for (const auto& [name, listening] : ways) {
        std::vector<double> below;
        std::vector<double> seconds;
        int within = 0;
        int unfinished = 0;
        int neighbour = 0;
        for (int i = 0; i < Dishes; ++i) {
            const Outcome outcome = AlignOne(std::uint64_t(i + 1), listening, unsigned(100 + i));
            if (each)
                std::printf("  %-8s dish %2d: %.2f dB below after %.1f s%s%s\n", name, i + 1,
                    outcome.BelowPeakDb, outcome.Seconds, outcome.Finished ? "" : " (gave up)",
                    outcome.OnNeighbour ? " (on the other satellite)" : "");
            below.push_back(outcome.BelowPeakDb);
            seconds.push_back(outcome.Seconds);
            within += outcome.BelowPeakDb <= 0.2 ? 1 : 0;
            unfinished += outcome.Finished ? 0 : 1;
            neighbour += outcome.OnNeighbour ? 1 : 0;
        }
        QString notes;
        if (unfinished)
            notes += QStringLiteral("  %1 gave up").arg(unfinished);
        if (neighbour)
            notes += QStringLiteral("  %1 on the other satellite").arg(neighbour);
        std::printf("%-8s %6d/%-2d %11.2f dB %10.2f dB %12.1f s %11.1f s%s\n", name, within, Dishes,
            Median(below), *std::max_element(below.begin(), below.end()), Median(seconds),
            *std::max_element(seconds.begin(), seconds.end()), qPrintable(notes));
    }
    return 0;
}
