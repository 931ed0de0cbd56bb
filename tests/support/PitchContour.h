#pragma once

// Frame-by-frame pitch of a signal, by the project's detector or by aubio's "yin", and the
// comparison of a shifted signal's contour with its input's: the error against input pitch
// times the ratio at the same (latency-compensated) time, and the lag that fits best.

#include "dsp/PitchDetector.h"

#include <aubio/aubio.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace mireltest
{
struct PitchPoint
{
    double time; // input sample at the centre of the part of the frame the pitch describes
    double hz;   // 0 when unvoiced
};
using PitchContour = std::vector<PitchPoint>;

// aubio's "yin" compares the oldest half of a frame with the samples one period later.
inline double frameCentre (double frameEnd, double hz, double rate, int frame = 2048)
{
    return frameEnd - frame + 0.5 * (0.5 * frame + (hz > 0.0 ? rate / hz : 0.0));
}

// The project's detector reads its pitch on the newest half of its 2048-sample frame against the
// samples one period earlier (at rates up to 60 kHz).
inline double detectorFrameCentre (double frameEnd, double hz, double rate)
{
    return frameEnd - 0.5 * (0.5 * PitchDetector::ringSize + (hz > 0.0 ? rate / hz : 0.0));
}

inline PitchContour detectorContour (const std::vector<float>& x, double rate)
{
    PitchDetector detector;
    detector.prepare (rate);
    const int hop = detector.getHopInputSamples();
    PitchContour c;
    for (size_t s = 0; s + (size_t) hop <= x.size(); s += (size_t) hop)
    {
        detector.analyse (x.data() + s, hop);
        const double hz = detector.voiced() ? detector.pitchHz() : 0.0;
        c.push_back ({ detectorFrameCentre ((double) (s + (size_t) hop), hz, rate), hz });
    }
    return c;
}

// A shorter window follows fast changes more closely (1024 reaches down to about 95 Hz).
inline PitchContour aubioYinContour (const std::vector<float>& x, double rate, unsigned window = 2048,
                                     unsigned hop = 256)
{
    auto* pitch = new_aubio_pitch ("yin", window, hop, (uint_t) rate);
    aubio_pitch_set_unit (pitch, "Hz");
    auto* in = new_fvec (hop);
    auto* out = new_fvec (1);
    PitchContour c;
    for (size_t s = 0; s + hop <= x.size(); s += hop)
    {
        std::copy (x.begin() + (long) s, x.begin() + (long) (s + hop), in->data);
        aubio_pitch_do (pitch, in, out);
        const double hz = out->data[0];
        const bool voiced = aubio_pitch_get_confidence (pitch) >= 0.8f && hz >= 70.0 && hz <= 1000.0;
        c.push_back ({ frameCentre ((double) (s + hop), voiced ? hz : 0.0, rate, (int) window), voiced ? hz : 0.0 });
    }
    del_fvec (out);
    del_fvec (in);
    del_aubio_pitch (pitch);
    return c;
}

// log2 of the contour's pitch at a time, linearly between two voiced neighbours; false where
// either is unvoiced or the time lies outside.
inline bool log2PitchAt (const PitchContour& c, double t, double& value)
{
    auto after = std::lower_bound (c.begin(), c.end(), t, [] (const PitchPoint& p, double v) { return p.time < v; });
    if (after == c.begin() || after == c.end())
        return false;
    const auto before = after - 1;
    if (before->hz <= 0.0 || after->hz <= 0.0)
        return false;
    const double w = (t - before->time) / std::max (1e-9, after->time - before->time);
    value = std::log2 (before->hz) * (1.0 - w) + std::log2 (after->hz) * w;
    return true;
}

struct ContourMatch
{
    double medianCents = 1e9; // median |error| at the latency-compensated time
    double lagMs = 0.0;       // best-fit delay of the output contour behind its audio
    double lagCents = 1e9;    // rms error at that delay
    double lagMedianCents = 1e9; // median |error| at that delay
    double robustLagMs = 0.0;     // the delay at which the median |error| is least (a few octave
    double robustCents = 1e9;     // slips do not move it), and that median
    int frames = 0;
};

// The output contour against the input's times the ratio; output times are moved back by the
// latency. Frames before `from` (input samples) are skipped. The lag is searched over +-searchSeconds.
inline ContourMatch compareContours (const PitchContour& in, const PitchContour& out, double ratio,
                                     double latency, double from, double rate, double searchSeconds = 0.06)
{
    const double shift = std::log2 (ratio);
    auto errors = [&] (double delay, std::vector<double>& e) {
        e.clear();
        for (const auto& p : out)
        {
            const double t = p.time - latency - delay;
            double reference = 0.0;
            if (t < from || p.hz <= 0.0 || ! log2PitchAt (in, t, reference))
                continue;
            e.push_back (1200.0 * (std::log2 (p.hz) - reference - shift));
        }
    };

    ContourMatch m;
    std::vector<double> e;
    errors (0.0, e);
    m.frames = (int) e.size();
    if (e.empty())
        return m;
    for (auto& v : e)
        v = std::abs (v);
    std::nth_element (e.begin(), e.begin() + (long) e.size() / 2, e.end());
    m.medianCents = e[e.size() / 2];

    // The delay at which the two contours agree best, a constant offset aside.
    const double step = 0.00025 * rate;
    for (double delay = -searchSeconds * rate; delay <= searchSeconds * rate; delay += step)
    {
        errors (delay, e);
        if (e.size() < (size_t) m.frames / 2)
            continue;
        double mean = 0.0, square = 0.0;
        for (double v : e)
            mean += v;
        mean /= (double) e.size();
        for (double v : e)
            square += (v - mean) * (v - mean);
        const double rmsCents = std::sqrt (square / (double) e.size());
        for (auto& v : e)
            v = std::abs (v);
        std::nth_element (e.begin(), e.begin() + (long) e.size() / 2, e.end());
        if (e[e.size() / 2] < m.robustCents)
        {
            m.robustCents = e[e.size() / 2];
            m.robustLagMs = delay * 1000.0 / rate;
        }
        if (rmsCents < m.lagCents)
        {
            m.lagCents = rmsCents;
            m.lagMs = delay * 1000.0 / rate;
            m.lagMedianCents = e[e.size() / 2];
        }
    }
    return m;
}
} // namespace mireltest
