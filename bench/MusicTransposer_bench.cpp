// Key change of stereo music, side by side with Rubber Band (real-time, R2 and R3 engines) and
// SoundTouch: CPU per second of audio, evenness of the per-block cost, latency and the frequency
// error of shifted partials. The other libraries are loaded at run time, so nothing of them is
// linked into our code; an engine whose library is missing is skipped.
#include "dsp/MusicTransposer.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
// The largest block a shifter is fed, 10.67 ms at 48 kHz. MirelShifter sizes its scratch buffers
// by it and Rubber Band is told it as the maximum, so a larger block must not be passed to
// process.
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
    // Reads the left channel only, so both channels must be kept at the same length.
    int size() const { return (int) left.size(); }
};

// Ten seconds of synthetic stereo music: changing chords of harmonic tones, a kick, hats and a bass.
const Stereo& music()
{
    // Built once, on the first call, and shared from then on. With the fixed seed the engines get
    // the same input within a run, and shiftMusic makes the first call before its timed loop.
    static const Stereo m = [] {
        const int n = (int) (rate * 10.0);
        Stereo s { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
        std::mt19937 gen (11);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        const double chords[4][3] = { { 261.63, 329.63, 392.0 }, { 220.0, 261.63, 329.63 },
                                      { 174.61, 220.0, 261.63 }, { 196.0, 246.94, 293.66 } };
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // The chord changes every half second and the four repeat: t = 1.7 gives 3.4, so chord
            // 3, and t = 2.1 gives 4.2, so 4 % 4 = chord 0.
            const int bar = (int) (t / 0.5) % 4;
            const double inBar = std::fmod (t, 0.5);
            double l = 0.0, r = 0.0;
            for (int v = 0; v < 3; ++v)
                for (int h = 1; h <= 8; ++h)
                {
                    // Higher harmonics are weaker, and the chord fades to about 37 % (exp (-1))
                    // before the next one starts.
                    const double a = 0.05 / h * std::exp (-inBar * 2.0);
                    const double x = a * std::sin (2 * pi * chords[bar][v] * h * t + v + h);
                    // Note 0 leans left, note 2 leans right and note 1 is equal in both, so the
                    // channels differ and an engine has a real stereo image to process.
                    l += x * (v == 0 ? 1.0 : 0.6);
                    r += x * (v == 2 ? 1.0 : 0.6);
                }
            const double beat = std::fmod (t, 0.25);
            // The factor on beat falls from 130 towards 50, which gives the drop in pitch of a
            // drum hit, four times a second.
            const double kick = 0.4 * std::exp (-beat * 30.0) * std::sin (2 * pi * (50.0 + 80.0 * std::exp (-beat * 40.0)) * beat);
            // The 0.125 s offset puts the hat halfway between two kicks: at t = 0.125 the
            // remainder is 0 and the hat is at its loudest.
            const double hat = 0.05 * std::exp (-std::fmod (t + 0.125, 0.25) * 80.0) * white (gen);
            // A quarter of the chord's first note is two octaves down: 261.63 Hz gives 65.4 Hz.
            const double bass = 0.12 * std::sin (2 * pi * chords[bar][0] * 0.25 * t);
            s.left[(size_t) i] = (float) (l + kick + hat + bass);
            s.right[(size_t) i] = (float) (r + kick + 0.8 * hat + bass);
        }
        return s;
    }();
    return m;
}

//==============================================================================
// A pitch shifter that is fed blocks and appends whatever output it has.
struct Shifter
{
    // Shifters are deleted through unique_ptr<Shifter>, so the destructor must be virtual for the
    // library handles to be released.
    virtual ~Shifter() = default;
    // Appends to out and never clears it. The amount added may differ from n, even be nothing, so
    // callers must look at out.size().
    virtual void process (const float* left, const float* right, int n, Stereo& out) = 0;
    // In samples; shiftMusic turns it into milliseconds.
    virtual double reportedLatency() const = 0;
};

struct MirelShifter : Shifter
{
    explicit MirelShifter (int semitones)
    {
        transposer.targetSemitones = semitones;
        transposer.prepare (rate);
        scratch.left.resize (blockSize);
        scratch.right.resize (blockSize);
    }
    void process (const float* left, const float* right, int n, Stereo& out) override
    {
        // The transposer overwrites its buffers and the input is const, so it works on a copy.
        std::copy (left, left + n, scratch.left.begin());
        std::copy (right, right + n, scratch.right.begin());
        transposer.process (scratch.left.data(), scratch.right.data(), n);
        // As many samples come out as went in, so this engine never falls behind in count. Its
        // delay shows only as a shift inside the audio.
        out.left.insert (out.left.end(), scratch.left.begin(), scratch.left.begin() + n);
        out.right.insert (out.right.end(), scratch.right.begin(), scratch.right.begin() + n);
    }
    double reportedLatency() const override { return transposer.getEngineLatency(); }

    MusicTransposer transposer;
    Stereo scratch;
};

void* openLibrary (const char* name)
{
    // RTLD_NOW resolves the library's functions at load, so an unresolved one fails here and not
    // in the middle of a measurement. RTLD_LOCAL keeps its symbols from serving other libraries.
    // The handle is not closed, as the function pointers taken from it stay in use.
    return dlopen (name, RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn symbol (void* lib, const char* name)
{
    // A null handle must not reach dlsym, which could take it as a request to search the whole
    // program. A missing library or name gives null, which ok() then detects.
    return lib != nullptr ? reinterpret_cast<Fn> (dlsym (lib, name)) : nullptr;
}

// Rubber Band through its C interface.
struct RubberBandApi
{
    using New = void* (*) (unsigned, unsigned, int, double, double);
    using Delete = void (*) (void*);
    using SetMax = void (*) (void*, unsigned);
    using Process = void (*) (void*, const float* const*, unsigned, int);
    using Available = int (*) (const void*);
    using Retrieve = unsigned (*) (const void*, float* const*, unsigned);
    using Delay = unsigned (*) (const void*);

    RubberBandApi()
    {
        // The pointer types above are written by hand and the casts check nothing, so they must
        // match the C interface of the library version named here.
        void* lib = openLibrary ("librubberband.so.2");
        create = symbol<New> (lib, "rubberband_new");
        destroy = symbol<Delete> (lib, "rubberband_delete");
        setMax = symbol<SetMax> (lib, "rubberband_set_max_process_size");
        process = symbol<Process> (lib, "rubberband_process");
        available = symbol<Available> (lib, "rubberband_available");
        retrieve = symbol<Retrieve> (lib, "rubberband_retrieve");
        startDelay = symbol<Delay> (lib, "rubberband_get_start_delay");
    }
    // A single missing function makes the engine unavailable, since RubberBandShifter calls the
    // pointers without checking them.
    bool ok() const { return create && destroy && setMax && process && available && retrieve && startDelay; }

    New create = nullptr;
    Delete destroy = nullptr;
    SetMax setMax = nullptr;
    Process process = nullptr;
    Available available = nullptr;
    Retrieve retrieve = nullptr;
    Delay startDelay = nullptr;

    static const RubberBandApi& get()
    {
        // Loaded on the first request and kept, whether or not that worked; a run that uses only
        // the other engines never opens the library.
        static const RubberBandApi api;
        return api;
    }
};

struct RubberBandShifter : Shifter
{
    // Separate option bits, combined with OR. The constructor adds finer for R3 and leaves it out
    // for R2.
    static constexpr int realTime = 0x00000001, channelsTogether = 0x10000000, finer = 0x20000000;

    RubberBandShifter (int semitones, bool r3) : api (RubberBandApi::get())
    {
        // The time ratio of 1.0 keeps the duration, and the pitch ratio is 2^(semitones / 12): 3
        // gives 1.189 and -5 gives 0.749.
        state = api.create ((unsigned) rate, 2, realTime | channelsTogether | (r3 ? finer : 0), 1.0,
                            std::pow (2.0, semitones / 12.0));
        api.setMax (state, blockSize);
        pull.left.resize (8192);
        pull.right.resize (8192);
    }
    // The shifter owns state. A copy would destroy it a second time, so instances are held through
    // the unique_ptr from make.
    ~RubberBandShifter() override { api.destroy (state); }

    void process (const float* left, const float* right, int n, Stereo& out) override
    {
        const float* in[] = { left, right };
        // The final 0 says that more input follows. The stream is never flushed, so the engine's
        // tail stays inside and out can end shorter than the input.
        api.process (state, in, (unsigned) n, 0);
        // Drains the engine in pieces that fit pull: 10000 waiting samples are fetched as 8192 and
        // then 1808. Zero or a negative count ends the loop.
        for (int avail; (avail = api.available (state)) > 0;)
        {
            float* o[] = { pull.left.data(), pull.right.data() };
            const unsigned got = api.retrieve (state, o, (unsigned) std::min (avail, 8192));
            out.left.insert (out.left.end(), pull.left.begin(), pull.left.begin() + got);
            out.right.insert (out.right.end(), pull.right.begin(), pull.right.begin() + got);
        }
    }
    double reportedLatency() const override { return api.startDelay (state); }

    const RubberBandApi& api;
    void* state = nullptr;
    Stereo pull;
};

// SoundTouch through its C wrapper library.
struct SoundTouchApi
{
    using Create = void* (*) ();
    using Destroy = void (*) (void*);
    using SetFloat = void (*) (void*, float);
    using SetUint = void (*) (void*, unsigned);
    using Put = void (*) (void*, const float*, unsigned);
    using Receive = unsigned (*) (void*, float*, unsigned);
    using GetSetting = int (*) (void*, int);

    SoundTouchApi()
    {
        void* lib = openLibrary ("libSoundTouchDll.so.1");
        create = symbol<Create> (lib, "soundtouch_createInstance");
        destroy = symbol<Destroy> (lib, "soundtouch_destroyInstance");
        setPitchSemiTones = symbol<SetFloat> (lib, "soundtouch_setPitchSemiTones");
        setChannels = symbol<SetUint> (lib, "soundtouch_setChannels");
        setSampleRate = symbol<SetUint> (lib, "soundtouch_setSampleRate");
        put = symbol<Put> (lib, "soundtouch_putSamples");
        receive = symbol<Receive> (lib, "soundtouch_receiveSamples");
        getSetting = symbol<GetSetting> (lib, "soundtouch_getSetting");
    }
    // As with Rubber Band, the shifter calls these unchecked, so the whole set must be there.
    bool ok() const { return create && destroy && setPitchSemiTones && setChannels && setSampleRate && put && receive && getSetting; }

    Create create = nullptr;
    Destroy destroy = nullptr;
    SetFloat setPitchSemiTones = nullptr;
    SetUint setChannels = nullptr, setSampleRate = nullptr;
    Put put = nullptr;
    Receive receive = nullptr;
    GetSetting getSetting = nullptr;

    static const SoundTouchApi& get()
    {
        static const SoundTouchApi api;
        return api;
    }
};

struct SoundTouchShifter : Shifter
{
    static constexpr int initialLatencySetting = 8;

    explicit SoundTouchShifter (int semitones) : api (SoundTouchApi::get())
    {
        handle = api.create();
        api.setSampleRate (handle, (unsigned) rate);
        api.setChannels (handle, 2);
        api.setPitchSemiTones (handle, (float) semitones);
        // Room for 8192 stereo frames. The counts passed to put and receive are frames, not
        // floats.
        interleaved.resize (2 * 8192);
    }
    ~SoundTouchShifter() override { api.destroy (handle); }

    void process (const float* left, const float* right, int n, Stereo& out) override
    {
        for (int i = 0; i < n; ++i)
        {
            interleaved[(size_t) (2 * i)] = left[i];
            interleaved[(size_t) (2 * i + 1)] = right[i];
        }
        // The same buffer takes the output below, which relies on put having finished with the
        // input when it returns.
        api.put (handle, interleaved.data(), (unsigned) n);
        // Repeats until nothing is ready. A result of 100 frames fills 200 floats, left at even
        // and right at odd positions.
        for (unsigned got; (got = api.receive (handle, interleaved.data(), 8192)) > 0;)
            for (unsigned i = 0; i < got; ++i)
            {
                out.left.push_back (interleaved[2 * i]);
                out.right.push_back (interleaved[2 * i + 1]);
            }
    }
    double reportedLatency() const override { return api.getSetting (handle, initialLatencySetting); }

    const SoundTouchApi& api;
    void* handle = nullptr;
    std::vector<float> interleaved;
};

enum class Engine
{
    mirel,
    rubberBandR2,
    rubberBandR3,
    soundTouch
};

// The first question about a library engine also loads its library.
bool available (Engine e)
{
    switch (e)
    {
        case Engine::mirel: return true;
        case Engine::rubberBandR2:
        case Engine::rubberBandR3: return RubberBandApi::get().ok();
        case Engine::soundTouch: return SoundTouchApi::get().ok();
    }
    return false;
}

// Call it only for an engine that available accepts; the library shifters use their function
// pointers at once.
std::unique_ptr<Shifter> make (Engine e, int semitones)
{
    switch (e)
    {
        case Engine::mirel: return std::make_unique<MirelShifter> (semitones);
        case Engine::rubberBandR2: return std::make_unique<RubberBandShifter> (semitones, false);
        case Engine::rubberBandR3: return std::make_unique<RubberBandShifter> (semitones, true);
        case Engine::soundTouch: return std::make_unique<SoundTouchShifter> (semitones);
    }
    return nullptr;
}

// Nothing is flushed at the end, so the result may be shorter than the input by what the engine
// still holds.
Stereo runAll (Shifter& s, const Stereo& in)
{
    Stereo out;
    out.left.reserve ((size_t) in.size() + 65536);
    out.right.reserve ((size_t) in.size() + 65536);
    for (int start = 0; start < in.size(); start += blockSize)
    {
        // The last block may be short: 144000 samples make 281 full blocks and one of 128.
        const int n = std::min (blockSize, in.size() - start);
        s.process (in.left.data() + start, in.right.data() + start, n, out);
    }
    return out;
}

double threadCpuSeconds()
{
    // Counts CPU time of the calling thread only: waiting is left out, and so is work done on any
    // other thread.
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

//==============================================================================
// Latency in a live stream: the lag between the loudness envelope of the input and that of the
// output. A pitch shift keeps the envelope, so this works the same for every engine.
std::vector<double> envelope (const std::vector<float>& x, int hop)
{
    // One RMS value per hop. An incomplete hop at the end is dropped: 100 samples at hop 32 give 3
    // values.
    std::vector<double> e ((size_t) (x.size() / (size_t) hop));
    for (size_t k = 0; k < e.size(); ++k)
    {
        double sum = 0.0;
        for (int i = 0; i < hop; ++i)
            sum += (double) x[k * (size_t) hop + (size_t) i] * x[k * (size_t) hop + (size_t) i];
        e[k] = std::sqrt (sum / hop);
    }
    return e;
}

// Returns samples. The result joins two delays: the silence needed so that output never runs dry,
// and the shift inside the audio, found as the envelope lag with the highest correlation.
double measuredLatency (Engine e, int semitones)
{
    // Noise-like tone cluster under a random, slowly varying loudness.
    const int n = (int) (rate * 6.0);
    Stereo in { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    std::mt19937 gen (3);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    double level = 0.5, targetLevel = 0.5;
    for (int i = 0; i < n; ++i)
    {
        // A new random target every 50 ms, approached with a time constant of about 500 samples
        // (10 ms). Loudness that does not repeat lets one lag stand out; a regular pulse would
        // match at several.
        if (i % 2400 == 0)
            targetLevel = u (gen);
        level += (targetLevel - level) * 0.002;
        const double t = i / rate;
        const double x = std::sin (2 * pi * 300 * t) + 0.7 * std::sin (2 * pi * 770 * t + 1) + 0.5 * std::sin (2 * pi * 1900 * t + 2);
        in.left[(size_t) i] = in.right[(size_t) i] = (float) (0.25 * level * x);
    }
    // A live stream must hand out a block for every block in. The delay that never runs dry is
    // the most the engine lagged behind at the end of any block.
    auto shifter = make (e, semitones);
    Stereo out;
    int startDelay = 0;
    for (int start = 0; start < in.size(); start += blockSize)
    {
        const int count = std::min (blockSize, in.size() - start);
        shifter->process (in.left.data() + start, in.right.data() + start, count, out);
        // With 1536 samples in and 1100 out the engine is 436 behind. The maximum is kept, so a
        // later catch-up does not lower it.
        startDelay = std::max (startDelay, start + count - out.size());
    }
    // Only the left channel is padded, as only that one is compared below.
    out.left.insert (out.left.begin(), (size_t) startDelay, 0.0f);

    const int hop = 32;
    const auto a = envelope (in.left, hop);
    const auto b = envelope (out.left, hop);
    const int maxLag = (int) (0.6 * rate) / hop;
    // Hops 1500 to 7500, which skips the start-up second. The padding makes the output at least as
    // long as the input, 9000 hops, so the largest index, 7499 + 899, stays inside b.
    const size_t from = (size_t) (rate * 1.0) / hop, to = (size_t) (rate * 5.0) / hop;
    double best = -1e300;
    int bestLag = 0;
    for (int lag = 0; lag < maxLag; ++lag)
    {
        double ma = 0.0, mb = 0.0;
        for (size_t k = from; k < to; ++k)
            ma += a[k], mb += b[k + (size_t) lag];
        ma /= (double) (to - from);
        mb /= (double) (to - from);
        double c = 0.0, va = 0.0, vb = 0.0;
        for (size_t k = from; k < to && k + (size_t) lag < b.size(); ++k)
        {
            c += (a[k] - ma) * (b[k + (size_t) lag] - mb);
            va += (a[k] - ma) * (a[k] - ma);
            vb += (b[k + (size_t) lag] - mb) * (b[k + (size_t) lag] - mb);
        }
        // Removing the means and dividing by the spreads makes the score independent of an
        // engine's output gain. The tiny term avoids a division by zero on silence, which then
        // scores 0.
        const double r = c / std::sqrt (va * vb + 1e-30);
        if (r > best)
            best = r, bestLag = lag;
    }
    // The resolution is one hop, 32 samples or 0.67 ms: lag 50 gives 1600 samples.
    return bestLag * hop;
}

// Frequency error of shifted partials (all below the tonal limit), in cents: mean and worst.
double magnitudeAt (const std::vector<float>& x, size_t start, int length, double hz)
{
    // Correlates the signal with one complex tone, so hz need not fall on an FFT bin. The caller
    // must ensure that start + length samples exist.
    std::complex<double> acc = 0.0, rot = 1.0;
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * hz / rate);
    for (int i = 0; i < length; ++i)
    {
        // The Hann window fades both ends to zero, which keeps the other partials from leaking
        // into this frequency.
        acc += rot * (double) x[start + (size_t) i] * (0.5 - 0.5 * std::cos (2.0 * pi * i / (length - 1)));
        // Turning the phasor by a fixed step saves a sine and cosine per sample.
        rot *= step;
    }
    return std::abs (acc);
}

std::pair<double, double> partialErrorCents (Engine e, int semitones)
{
    const double partials[] = { 220.0, 440.0, 880.0, 1250.0, 2500.0, 4100.0 };
    const int n = (int) (rate * 3.0);
    Stereo in { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
    for (int i = 0; i < n; ++i)
        for (size_t p = 0; p < std::size (partials); ++p)
            in.left[(size_t) i] += 0.08f * (float) std::sin (2 * pi * partials[p] * i / rate + (double) p);
    in.right = in.left;
    auto shifter = make (e, semitones);
    const auto out = runAll (*shifter, in);

    const double ratio = std::pow (2.0, semitones / 12.0);
    const int length = 32768;
    // Skips the engine's start-up. The analysis ends at sample 80768 of 144000, so the output may
    // be up to 63232 samples short.
    const size_t start = (size_t) (rate * 1.0);
    double sum = 0.0, worst = 0.0;
    for (double f : partials)
    {
        const double expected = f * ratio;
        double best = expected, bestMag = -1.0;
        // Coarse scan over 3 % either way, about 50 cents, in steps of 0.87 cent. A larger error
        // cannot show up in the result.
        for (double g = expected * 0.97; g <= expected * 1.03; g += expected * 0.0005)
            if (const double m = magnitudeAt (out.left, start, length, g); m > bestMag)
                bestMag = m, best = g;
        // Fine scan around the coarse peak in steps of about 0.035 cent. bestMag carries over, so
        // only a stronger match replaces the coarse one.
        for (double g = best - expected * 0.0005; g <= best + expected * 0.0005; g += expected * 0.00002)
            if (const double m = magnitudeAt (out.left, start, length, g); m > bestMag)
                bestMag = m, best = g;
        // Absolute, so sharp and flat partials do not cancel in the mean. Finding 440.254 Hz for
        // 440 Hz is 1 cent.
        const double cents = std::abs (1200.0 * std::log2 (best / expected));
        sum += cents;
        worst = std::max (worst, cents);
    }
    return { sum / (double) std::size (partials), worst };
}

//==============================================================================
void shiftMusic (benchmark::State& state, Engine engine)
{
    // Must come before make, and the return is needed because SkipWithError does not leave the
    // function.
    if (! available (engine))
    {
        state.SkipWithError ("library not available");
        return;
    }
    const int semitones = (int) state.range (0);
    const auto& in = music();
    const double seconds = in.size() / rate;

    double cpu = 0.0;
    std::vector<double> blockTimes;
    // Reserved for the whole run, 938 blocks per iteration, so push_back does not reallocate
    // between timed blocks.
    blockTimes.reserve ((size_t) (state.max_iterations * (in.size() / blockSize + 1)));
    for (auto _ : state)
    {
        // A new engine per iteration, so none starts with old audio inside. With manual timing its
        // construction stays out of the reported time.
        auto shifter = make (engine, semitones);
        Stereo out;
        out.left.reserve ((size_t) in.size() + 65536);
        out.right.reserve ((size_t) in.size() + 65536);

        const double cpuStart = threadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        for (int start = 0; start < in.size(); start += blockSize)
        {
            const int n = std::min (blockSize, in.size() - start);
            const auto t0 = std::chrono::steady_clock::now();
            shifter->process (in.left.data() + start, in.right.data() + start, n, out);
            const double dt = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            // The first block kept starts at sample 48128.
            if (start >= (int) rate) // past the start-up second
                blockTimes.push_back (dt);
        }
        // Summed over the iterations and divided by their number below: 0.6 s for 3 runs of 10 s
        // of music is 2 % of real time.
        cpu += threadCpuSeconds() - cpuStart;
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count());
        benchmark::DoNotOptimize (out.left.data());
    }

    // The loop's shifters are gone by now, so a fresh one is asked for its latency.
    const auto probe = make (engine, semitones);
    const auto [meanCents, worstCents] = partialErrorCents (engine, semitones);
    state.counters["cpu_pct_of_realtime"] = 100.0 * cpu / ((double) state.iterations() * seconds);
    // Evenness of the per-block cost: the worst and the 99th-percentile block against the mean.
    if (! blockTimes.empty())
    {
        double mean = 0.0;
        for (double t : blockTimes)
            mean += t / (double) blockTimes.size();
        std::sort (blockTimes.begin(), blockTimes.end());
        state.counters["block_max_over_mean"] = blockTimes.back() / mean;
        // Needs the sorted times. The index rounds down and stays below the size: 2532 blocks give
        // 2506.
        state.counters["block_p99_over_mean"] = blockTimes[blockTimes.size() * 99 / 100] / mean;
    }
    state.counters["latency_ms"] = 1000.0 * measuredLatency (engine, semitones) / rate;
    state.counters["reported_latency_ms"] = 1000.0 * probe->reportedLatency() / rate;
    state.counters["partial_err_cents"] = meanCents;
    state.counters["partial_worst_cents"] = worstCents;
}
} // namespace

// The arguments are semitones, up 3 and down 5. UseManualTime makes the SetIterationTime values
// count.
BENCHMARK_CAPTURE (shiftMusic, Mirel, Engine::mirel)->Arg (3)->Arg (-5)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (shiftMusic, RubberBandR2, Engine::rubberBandR2)->Arg (3)->Arg (-5)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (shiftMusic, RubberBandR3, Engine::rubberBandR3)->Arg (3)->Arg (-5)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
// Registered even where the library is absent; the check in shiftMusic then reports it as skipped.
BENCHMARK_CAPTURE (shiftMusic, SoundTouch, Engine::soundTouch)->Arg (3)->Arg (-5)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
