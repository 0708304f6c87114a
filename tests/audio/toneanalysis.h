#pragma once

// Measuring a tone in 16-bit mono PCM: where its beeps are, their pitch and
// their rate. Used on generated blocks and on recordings alike.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace vantora::toneanalysis {

struct Burst
{
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// Stretches where the signal exceeds the threshold, joined across the short
// dips near a sine's zero crossings.
inline std::vector<Burst> Bursts(std::span<const std::int16_t> pcm, int rate, int threshold = 300)
{
    const auto joinGap = std::size_t(rate * 0.008);
    std::vector<Burst> bursts;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        if (std::abs(int(pcm[i])) <= threshold) {
            continue;
        }
        if (!bursts.empty() && i - bursts.back().End <= joinGap) {
            bursts.back().End = i + 1;
        } else {
            bursts.push_back({ i, i + 1 });
        }
    }
    return bursts;
}

// From the rising zero crossings, interpolated between samples; 0 with fewer
// than two.
inline double FrequencyHz(std::span<const std::int16_t> pcm, int rate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < pcm.size(); ++i) {
        const double a = pcm[i - 1];
        const double b = pcm[i];
        if (a < 0.0 && b >= 0.0) {
            const double t = double(i - 1) + a / (a - b);
            if (first < 0.0) {
                first = t;
            }
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// The median of the bursts' pitches.
inline double BurstFrequencyHz(std::span<const std::int16_t> pcm, int rate, const std::vector<Burst>& bursts)
{
    std::vector<double> hz;
    for (const Burst& b : bursts) {
        const double f = FrequencyHz(pcm.subspan(b.Begin, b.End - b.Begin), rate);
        if (f > 0.0) {
            hz.push_back(f);
        }
    }
    if (hz.empty()) {
        return 0.0;
    }
    std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
    return hz[hz.size() / 2];
}

// Beep starts per second over the stretch from the first start to the last;
// 0 with fewer than two beeps.
inline double BeepsPerSecond(const std::vector<Burst>& bursts, int rate)
{
    if (bursts.size() < 2) {
        return 0.0;
    }
    return double(bursts.size() - 1) * rate / double(bursts.back().Begin - bursts.front().Begin);
}

// The longest time from one beep start to the next, in seconds.
inline double LongestIntervalS(const std::vector<Burst>& bursts, int rate)
{
    double longest = 0.0;
    for (std::size_t i = 1; i < bursts.size(); ++i) {
        longest = std::max(longest, double(bursts[i].Begin - bursts[i - 1].Begin) / rate);
    }
    return longest;
}

// Power at one frequency (Goertzel), relative to a full-scale sine.
inline double PowerAt(std::span<const std::int16_t> pcm, int rate, double hz)
{
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (const std::int16_t x : pcm) {
        const double s0 = x / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = double(pcm.size());
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n / 4.0);
}

// The end of the first 5 ms window from `from` on in which the new pitch is
// heard and clearly louder than the old one; pcm.size() when there is none.
inline std::size_t FirstHeard(
    std::span<const std::int16_t> pcm, int rate, std::size_t from, double newHz, double oldHz)
{
    const auto window = std::size_t(rate * 0.005);
    const auto step = std::size_t(rate * 0.001);
    for (std::size_t at = from; at + window <= pcm.size(); at += step) {
        const auto piece = pcm.subspan(at, window);
        const double heard = PowerAt(piece, rate, newHz);
        if (heard > 0.001 && heard > 4.0 * PowerAt(piece, rate, oldHz)) {
            return at + window;
        }
    }
    return pcm.size();
}

} // namespace vantora::toneanalysis
