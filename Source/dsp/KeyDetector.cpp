/*
 * Estimates the musical key from sung pitches and blocks of music, and holds it steady against
 * short-lived changes. addVoicePitch() and analyseMusicBlock() fill two pitch histograms that span
 * an octave. update() lets them decay, follows the music's tuning, and has estimate() fold them
 * into twelve pitch classes and score the twelve key signatures. The resulting candidate replaces
 * the held key only after leading for long enough, so update() has to be called regularly with the
 * time passed since the last call.
 */
#include "dsp/KeyDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
// Krumhansl-Kessler probe-tone profiles, tonic first.
constexpr float majorProfile[12] = { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr float minorProfile[12] = { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

constexpr double twoPi = 6.283185307179586;

// Pearson correlation of the chroma with the profile rotated to start at the tonic.
float correlation (const std::array<float, 12>& chroma, const float* profile, int tonic) noexcept
{
    double mx = 0, my = 0;
    for (int p = 0; p < 12; ++p)
    {
        mx += chroma[(size_t) p];
        // The profile index is the interval above the tonic: for tonic 9 and p = 0 it is 3, the
        // minor third.
        my += profile[pitchClassOf (p - tonic)];
    }
    mx /= 12;
    my /= 12;
    double sxy = 0, sxx = 0, syy = 0;
    for (int p = 0; p < 12; ++p)
    {
        const double x = chroma[(size_t) p] - mx, y = profile[pitchClassOf (p - tonic)] - my;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    if (sxx <= 0 || syy <= 0)
        return 0.0f;
    return (float) (sxy / std::sqrt (sxx * syy));
}

KeyEstimate key (int tonic, int scale)
{
    KeyEstimate k;
    k.tonic = tonic;
    k.scale = scale;
    return k;
}

int keySignatureMask (const KeyEstimate& k) noexcept
{
    // Harmonic minor counts as its natural minor, so the raised seventh does not change the
    // signature.
    const bool minor = k.scale == ScaleIndex::minor || k.scale == ScaleIndex::harmonicMinor;
    return scalePitchClassMask (k.tonic, minor ? ScaleIndex::minor : ScaleIndex::major, 0);
}

int countBits (int v) noexcept
{
    int n = 0;
    for (; v != 0; v &= v - 1)
        ++n;
    return n;
}
} // namespace

KeyDetector::KeyDetector() : fftBuffer ((size_t) blockSize * 2), window ((size_t) blockSize)
{
    for (int k = 0; k < blockSize; ++k)
        window[(size_t) k] = (float) (0.5 - 0.5 * std::cos (twoPi * k / (blockSize - 1)));
    peaks.reserve (256);
    reset();
}

void KeyDetector::reset()
{
    voiceHistogram.fill (0.0f);
    musicHistogram.fill (0.0f);
    musicChroma.fill (0.0f);
    voiceChroma.fill (0.0f);
    keyScores.fill (0.0f);
    held = KeyEstimate {};
    candidate = KeyEstimate {};
    voiceWeight = musicWeight = 0.0f;
    pendingSeconds = heldSeconds = 0.0f;
    smoothedConfidence = 0.0f;
    slowSin = slowCos = slowWeight = slowEnergy = 0.0;
    fastSin = fastCos = fastWeight = 0.0;
    secondsUnconfirmed = 0.0f;
    tuningKnown = false;
    tuningCents = 0.0f;
    pendingTonic = pendingScale = -1;
    harmonicTonic = -1;
    harmonicLatched = false;
}

void KeyDetector::addToHistogram (std::array<float, histogramBins>& histogram, float pitch, float weight) noexcept
{
    const float p = std::fmod (std::fmod (pitch * (float) binsPerSemitone, (float) histogramBins) + histogramBins,
                               (float) histogramBins);
    const int b = std::clamp ((int) p, 0, histogramBins - 1);
    // The weight is split between two neighbouring bins: position 3.25 puts 0.75 of it in bin 3
    // and 0.25 in bin 4. The neighbour of the last bin is bin 0.
    const float f = p - (float) b;
    histogram[(size_t) b] += (1.0f - f) * weight;
    histogram[(size_t) ((b + 1) % histogramBins)] += f * weight;
}

void KeyDetector::addVoicePitch (float pitch, float weight)
{
    if (! std::isfinite (pitch) || ! std::isfinite (weight))
        return;
    addToHistogram (voiceHistogram, pitch, weight);
}

void KeyDetector::analyseMusicBlock (const float* samples, double sampleRate, float seconds)
{
    if (samples == nullptr || ! (sampleRate >= 4000.0) || ! (seconds > 0.0f))
        return;

    double squares = 0.0;
    for (int k = 0; k < blockSize; ++k)
    {
        squares += (double) samples[k] * samples[k];
        fftBuffer[(size_t) k] = samples[k] * window[(size_t) k];
    }
    std::fill (fftBuffer.begin() + blockSize, fftBuffer.end(), 0.0f);
    // Blocks with a mean square below 1e-8, or -80 dB, add nothing, not even time, so silence does
    // not count as music. The negated comparison also turns NaN away.
    if (! (squares / blockSize >= 1e-8))
        return;

    fft.performFrequencyOnlyForwardTransform (fftBuffer.data(), true);
    const float* m = fftBuffer.data();
    const double h = sampleRate / blockSize;
    const int lo = std::max (2, (int) (95.0 / h));
    const int hi = std::min ((int) (2100.0 / h), blockSize / 2 - 2);
    if (hi <= lo + 4)
        return;

    double mean = 0.0;
    for (int i = lo; i <= hi; ++i)
        mean += m[i];
    mean /= (hi - lo + 1);

    peaks.clear();
    double total = 0.0, blockSin = 0.0, blockCos = 0.0;
    for (int i = lo; i <= hi; ++i)
    {
        // Strict on the left side only, so two equal neighbouring bins give one peak, not two or
        // none.
        if (! (m[i] > m[i - 1] && m[i] >= m[i + 1] && m[i] >= 4.0 * mean))
            continue;
        const double a = std::log (m[i - 1] + 1e-12), b = std::log (m[i] + 1e-12), c = std::log (m[i + 1] + 1e-12);
        // A parabola through the three log magnitudes places the peak between the bins, at most
        // half a bin away.
        const double d = a - 2.0 * b + c;
        const double offset = d < -1e-9 ? std::clamp (0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
        const double f = (i + offset) * h;
        const double pitch = 12.0 * std::log2 (f / 440.0) + 69.0;
        const double amplitude = std::sqrt ((double) m[i]);
        peaks.push_back ({ (float) pitch, (float) amplitude });
        total += amplitude;

        // Tuning uses only peaks where one bin spans less than 25 cents, as lower ones are placed
        // too roughly. With bins 2 Hz apart that begins near 138 Hz.
        if (1200.0 * std::log2 (h / std::max (f, 1.0) + 1.0) < 25.0)
        {
            // The distance from the nearest semitone becomes an angle, so 50 cents sharp and 50
            // cents flat point the same way and averages do not break at that border.
            const double angle = twoPi * (pitch - std::round (pitch));
            blockSin += std::sin (angle) * amplitude;
            blockCos += std::cos (angle) * amplitude;
        }
    }
    if (! (total > 0.0))
        return;

    // The shares of a block add up to `seconds`, so loud and quiet blocks weigh the same.
    for (const auto& peak : peaks)
        addToHistogram (musicHistogram, peak.pitch, (float) (seconds * peak.amplitude / total));
    musicWeight += seconds;
    const double s = blockSin / total, c = blockCos / total;
    slowSin += s * seconds;
    fastSin += s * seconds;
    slowCos += c * seconds;
    fastCos += c * seconds;
    slowWeight += seconds;
    fastWeight += seconds;
    slowEnergy += (s * s + c * c) * seconds * seconds;
}

void KeyDetector::updateTuning (float dt)
{
    const double R = std::sqrt (slowSin * slowSin + slowCos * slowCos);
    const double consistency = slowWeight > 0.0 ? R / slowWeight : 0.0;
    // consistency nears 1 when the blocks agree on one deviation, and strength grows with the
    // number that agree: leaving decay aside, 25 equal blocks give 25 / sqrt(25) = 5, the limit
    // used below.
    const double strength = slowEnergy > 0.0 ? R / std::sqrt (slowEnergy) : 0.0;
    const double slow = std::atan2 (slowSin, slowCos) * 100.0 / twoPi;
    const double fast = std::atan2 (fastSin, fastCos) * 100.0 / twoPi;
    // Differences wrap at a semitone: 48 and -49 cents are 3 apart, not 97.
    const double gap = std::remainder (slow - fast, 100.0);

    if (slowWeight >= 6.0 && fastWeight >= 3.0 && consistency >= 0.15 && strength >= 5.0 && std::abs (gap) <= 8.0)
    {
        // Follows the tuning across the semitone border: from 45, a slow value of -48 reads as 52
        // and is held at 50. Past 75 the slow value is taken as it stands, which moves the notes
        // to the neighbouring semitone.
        const double followed = tuningCents + std::remainder (slow - tuningCents, 100.0);
        if (tuningKnown && std::abs (followed) <= 75.0)
            tuningCents = (float) std::clamp (followed, -50.0, 50.0);
        else
            tuningCents = (float) slow;
        tuningKnown = true;
        secondsUnconfirmed = 0.0f;
    }
    else if (tuningKnown)
    {
        secondsUnconfirmed += dt;
        if (secondsUnconfirmed > 60.0f)
        {
            tuningKnown = false;
            tuningCents = 0.0f;
        }
    }
}

void KeyDetector::foldChroma (const std::array<float, histogramBins>& histogram, std::array<float, 12>& chroma) const noexcept
{
    chroma.fill (0.0f);
    const float shift = tuningKnown ? tuningCents / 100.0f : 0.0f;
    for (int i = 0; i < histogramBins; ++i)
    {
        const float v = histogram[(size_t) i];
        if (! (v > 0.0f))
            continue;
        const float x = (float) i / (float) binsPerSemitone - shift;
        const float n = std::round (x);
        // Up to 0.3 semitone off, everything goes to the nearest class; beyond that the
        // neighbour's share grows, to 0.25 at 0.4 and to one half at 0.5.
        const float e = std::clamp ((std::abs (x - n) - 0.3f) / 0.4f, 0.0f, 0.5f);
        const int q = pitchClassOf ((int) n);
        chroma[(size_t) q] += (1.0f - e) * v;
        chroma[(size_t) pitchClassOf (x > n ? q + 1 : q - 1)] += e * v;
    }
}

KeyEstimate KeyDetector::estimate()
{
    KeyEstimate result;
    const float wv = 0.75f * std::min (voiceWeight / 6.0f, 1.0f);
    const float wm = std::min (musicWeight * 0.5f, 1.0f);
    // With music alone, a musicWeight of 1.2 is full evidence. The required in-scale share falls
    // from 0.8 towards 0.72 as the music's part grows.
    result.evidence = std::min ((wv + wm) / 0.6f, 1.0f);
    result.minInScale = wv + wm > 0.0f ? 0.8f - 0.08f * wm / (wv + wm) : 0.8f;
    if (! (wv + wm > 0.0f))
    {
        keyScores.fill (0.0f);
        return result;
    }

    foldChroma (musicHistogram, musicChroma);
    foldChroma (voiceHistogram, voiceChroma);
    float musicSum = 0.0f, voiceSum = 0.0f;
    for (int q = 0; q < 12; ++q)
    {
        musicSum += musicChroma[(size_t) q];
        voiceSum += voiceChroma[(size_t) q];
    }
    std::array<float, 12> chroma {};
    for (int q = 0; q < 12; ++q)
        chroma[(size_t) q] = (musicSum > 0.0f ? musicChroma[(size_t) q] * wm / musicSum : 0.0f)
                             + (voiceSum > 0.0f ? voiceChroma[(size_t) q] * wv / voiceSum : 0.0f);
    // Takes off the level that all twelve classes share, which would blur the in-scale share. A
    // flat chroma becomes all zeros, hence the checks on chromaSum.
    const float lowest = *std::min_element (chroma.begin(), chroma.end());
    float chromaSum = 0.0f;
    for (auto& c : chroma)
    {
        c -= lowest;
        chromaSum += c;
    }

    std::array<float, 12> majorCorr {}, minorCorr {}, inScale {};
    for (int t = 0; t < 12; ++t)
    {
        majorCorr[(size_t) t] = correlation (chroma, majorProfile, t);
        minorCorr[(size_t) t] = correlation (chroma, minorProfile, t);
    }
    int best = 0;
    for (int t = 0; t < 12; ++t)
    {
        // Entry t stands for a whole signature: the major key on t and its relative minor on t +
        // 9, such as C major and A minor for t = 0.
        const int mask = scalePitchClassMask (t, ScaleIndex::major, 0);
        float share = 0.0f;
        for (int q = 0; q < 12; ++q)
            if ((mask >> q) & 1)
                share += chroma[(size_t) q];
        inScale[(size_t) t] = chromaSum > 0.0f ? share / chromaSum : 0.0f;
        keyScores[(size_t) t] = inScale[(size_t) t]
                                + 0.25f * std::max (minorCorr[(size_t) pitchClassOf (t + 9)], majorCorr[(size_t) t]);
        if (keyScores[(size_t) t] > keyScores[(size_t) best])
            best = t;
    }
    float runnerUp = -1.0f;
    for (int t = 0; t < 12; ++t)
        if (t != best)
            runnerUp = std::max (runnerUp, keyScores[(size_t) t]);

    const int relativeMinor = pitchClassOf (best + 9);
    const bool minor = minorCorr[(size_t) relativeMinor] > majorCorr[(size_t) best];
    result.tonic = minor ? relativeMinor : best;
    result.scale = minor ? ScaleIndex::minor : ScaleIndex::major;
    result.inScale = inScale[(size_t) best];
    result.correlation = minor ? minorCorr[(size_t) relativeMinor] : majorCorr[(size_t) best];

    if (minor)
    {
        // lead is the raised seventh and sub the natural one. Harmonic minor needs lead to hold 62
        // % of their sum to switch on but 45 % to stay, so the scale does not flicker; a new minor
        // tonic starts over.
        const float lead = chroma[(size_t) pitchClassOf (result.tonic + 11)];
        const float sub = chroma[(size_t) pitchClassOf (result.tonic + 10)];
        const float ratio = lead + sub > 0.0f ? lead / (lead + sub) : 0.0f;
        if (result.tonic != harmonicTonic)
        {
            harmonicTonic = result.tonic;
            harmonicLatched = false;
        }
        if (chromaSum > 0.0f && lead >= 0.03f * chromaSum && ratio >= (harmonicLatched ? 0.45f : 0.62f))
        {
            harmonicLatched = true;
            result.scale = ScaleIndex::harmonicMinor;
        }
        else
        {
            harmonicLatched = false;
        }
    }
    // A lead of 0.08 over the next best signature is full confidence; 0.02 gives 0.25.
    result.confidence = std::clamp ((keyScores[(size_t) best] - runnerUp) / 0.08f, 0.0f, 1.0f);
    return result;
}

void KeyDetector::clearPending() noexcept
{
    pendingTonic = pendingScale = -1;
    pendingSeconds = 0.0f;
}

void KeyDetector::hold (const KeyEstimate& k)
{
    heldSeconds = 0.0f;
    smoothedConfidence = k.confidence;
    held = k;
    held.valid = true;
    clearPending();
}

KeyEstimate KeyDetector::update (float dt)
{
    dt = std::isfinite (dt) ? std::max (dt, 0.0f) : 0.0f;

    // Decay follows the time passed, not the number of calls. Histograms and weights shrink by the
    // same factor, so old material loses its say in both.
    const float decay = std::exp (-dt / 15.0f);
    for (auto& v : voiceHistogram)
        v *= decay;
    for (auto& v : musicHistogram)
        v *= decay;
    voiceWeight *= decay;
    musicWeight *= decay;
    const double slowDecay = std::exp (-dt / 40.0), fastDecay = std::exp (-dt / 10.0);
    slowSin *= slowDecay;
    slowCos *= slowDecay;
    slowWeight *= slowDecay;
    slowEnergy *= slowDecay;
    fastSin *= fastDecay;
    fastCos *= fastDecay;
    fastWeight *= fastDecay;

    updateTuning (dt);
    candidate = estimate();

    const auto& c = candidate;
    const bool signatureFits = c.evidence >= 1.0f && c.inScale >= c.minInScale && c.correlation >= 0.5f;
    const bool acceptable = signatureFits && c.confidence >= 0.3f;
    const bool pendingMatches = pendingTonic >= 0 && sameKeySignature (key (pendingTonic, pendingScale), c);

    // The candidate keeps the pending key's time running, or becomes the pending key.
    auto followPending = [&]
    {
        if (pendingMatches)
            pendingSeconds += dt;
        else
        {
            pendingTonic = c.tonic;
            pendingScale = c.scale;
            pendingSeconds = dt;
        }
    };

    if (! held.valid)
    {
        // The first key has to stay acceptable for 0.5 s without a break; one miss clears the
        // count.
        if (acceptable)
        {
            followPending();
            if (pendingSeconds >= 0.5f)
                hold (c);
        }
        else
        {
            clearPending();
        }
    }
    else if (sameKeySignature (held, c))
    {
        const int tonic = held.tonic, scale = held.scale;
        // Within one signature, a move to the relative key needs an acceptable candidate.
        // Otherwise tonic and scale stay and only the measurements are refreshed; with the same
        // tonic, natural and harmonic minor may change places freely.
        const bool takeKey = c.tonic == tonic || acceptable;
        held = c;
        held.valid = true;
        if (! takeKey)
        {
            held.tonic = tonic;
            held.scale = scale;
        }
        pendingSeconds = std::max (pendingSeconds - dt, 0.0f);
        if (c.confidence >= 0.3f)
            heldSeconds += dt;
    }
    else
    {
        const float lead = keyScores[(size_t) relativeMajorPitchClass (c)] - keyScores[(size_t) relativeMajorPitchClass (held)];
        // Neighbouring signatures such as C and G differ in two bits (F and F sharp), C and D in
        // four. Once a key has been held for 20 s, a neighbour needs a lead of 0.08 for 12 s.
        // Otherwise 0.04 is enough, for 3 s, or 1.5 s if the key was held for less than 5 s.
        const bool near = countBits (keySignatureMask (c) ^ keySignatureMask (held)) <= 3 && heldSeconds >= 20.0f;
        const bool contends = signatureFits && lead >= (near ? 0.08f : 0.04f);
        if (contends)
        {
            followPending();
            const float needed = near ? 12.0f : (heldSeconds >= 5.0f ? 3.0f : 1.5f);
            if (pendingSeconds >= needed)
                hold (c);
        }
        else
        {
            pendingSeconds = std::max (pendingSeconds - dt, 0.0f);
        }
    }

    if (held.valid)
    {
        // The reported confidence is the held signature's own lead, which is 0 while another one
        // scores higher, smoothed with a time constant of 2 s.
        const int k = relativeMajorPitchClass (held);
        float other = -1.0f;
        for (int t = 0; t < 12; ++t)
            if (t != k)
                other = std::max (other, keyScores[(size_t) t]);
        const float margin = std::clamp ((keyScores[(size_t) k] - other) / 0.08f, 0.0f, 1.0f);
        smoothedConfidence += (1.0f - std::exp (-0.5f * dt)) * (margin - smoothedConfidence);
        held.confidence = smoothedConfidence;
    }
    return held;
}

void KeyDetector::adoptKey (const KeyEstimate& k)
{
    // Time held carries on within the same signature. A different one starts at 0, so a contender
    // can replace it after 1.5 s.
    if (! (held.valid && sameKeySignature (held, k)))
        heldSeconds = 0.0f;
    smoothedConfidence = k.confidence;
    held = k;
    held.valid = true;
    clearPending();
}
