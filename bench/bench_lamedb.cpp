// Reading the receiver's channel list: time, and the most memory the parse
// holds at once beside the body it reads, for a large realistic list (both
// versions) and for 16 MiB of empty lines; then the installation check's
// transponder choice over the large list. The goal: the parse's peak within
// twice the body.
#include "measure/transponderchoice.h"
#include "receiver/lamedb.h"
#include "simlamedb.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>

// Every allocation counted, Qt's containers included (they call malloc, not
// operator new): glibc's own functions do the work, the program's definitions
// take precedence over the library's. Elsewhere (or under a sanitizer, which
// replaces malloc itself) the peak is not measured.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VANTORA_COUNT_MALLOC 1
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<long long> g_live { 0 };
std::atomic<long long> g_peak { 0 };

void Count(long long delta)
{
    const long long now = g_live.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
}

long long Size(void* pointer)
{
    return pointer ? static_cast<long long>(malloc_usable_size(pointer)) : 0;
}

void* Counted(void* pointer)
{
    Count(Size(pointer));
    return pointer;
}

} // namespace

extern "C" {
void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size));
}
void* realloc(void* pointer, std::size_t size)
{
    const long long before = Size(pointer);
    void* moved = __libc_realloc(pointer, size);
    if (moved || size == 0)
        Count(Size(moved) - before);
    return moved;
}
void free(void* pointer)
{
    Count(-Size(pointer));
    __libc_free(pointer);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return 12; // ENOMEM
    *result = Counted(pointer);
    return 0;
}
void* valloc(std::size_t size)
{
    return Counted(__libc_memalign(4096, size));
}
void* pvalloc(std::size_t size)
{
    return Counted(__libc_memalign(4096, (size + 4095) & ~std::size_t(4095)));
}
}
#endif

namespace {

// 6,000 transponders of 12 services each: the size of a list a motorised
// dish's scans leave behind, a few MiB.
constexpr int Transponders = 6000;
constexpr int ServicesPerTransponder = 12;

QByteArray Realistic(int version)
{
    const std::string file = receiversim::LargeLamedbFile(Transponders, ServicesPerTransponder, version);
    return QByteArray(file.data(), qsizetype(file.size()));
}

QByteArray EmptyLines()
{
    QByteArray text = "eDVB services /4/\n";
    text.append(QByteArray(16 << 20, '\n'));
    return text;
}

// The most the parse of `body` held at once beyond what was there before,
// the list it returns included; negative where not measured.
double PeakBytes(const QByteArray& body)
{
#ifdef VANTORA_COUNT_MALLOC
    g_peak.store(g_live.load());
    const long long before = g_live.load();
    {
        const std::optional<vantora::Lamedb> db = vantora::ParseLamedb(body);
        benchmark::DoNotOptimize(db);
    }
    return double(g_peak.load() - before);
#else
    (void)body;
    return -1;
#endif
}

void Parse(benchmark::State& state, const QByteArray& body)
{
    const double peak = PeakBytes(body);
    for (auto _ : state) {
        std::optional<vantora::Lamedb> db = vantora::ParseLamedb(body);
        benchmark::DoNotOptimize(db);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["body_MiB"] = double(body.size()) / (1 << 20);
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["peak_per_body"] = peak / double(body.size());
}

void BM_ParseRealisticVersion4(benchmark::State& state)
{
    Parse(state, Realistic(4));
}
BENCHMARK(BM_ParseRealisticVersion4)->Unit(benchmark::kMillisecond);

void BM_ParseRealisticVersion5(benchmark::State& state)
{
    Parse(state, Realistic(5));
}
BENCHMARK(BM_ParseRealisticVersion5)->Unit(benchmark::kMillisecond);

void BM_ParseEmptyLines(benchmark::State& state)
{
    Parse(state, EmptyLines());
}
BENCHMARK(BM_ParseEmptyLines)->Unit(benchmark::kMillisecond);

void BM_ChooseTransponders(benchmark::State& state)
{
    const std::optional<vantora::Lamedb> db = vantora::ParseLamedb(Realistic(4));
    for (auto _ : state) {
        vantora::TransponderChoice choice = vantora::ChooseTransponders(&*db, receiversim::WantedNamespace);
        benchmark::DoNotOptimize(choice);
    }
    state.counters["services"] = double(db->Services.size());
    state.counters["transponders"] = double(db->Transponders.size());
}
BENCHMARK(BM_ChooseTransponders)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
