/*
 * Shifts the key of the music through a stretcher and hides each change between dry and shifted
 * sound behind a fade to silence. The dry and shifted signals are never mixed: a slice carries one
 * or the other, chosen by `active`, which flips only when a fade-out has reached zero. prepare()
 * sizes the buffers and must come before process(), which until then leaves finite audio
 * unchanged.
 */
#include "dsp/MusicTransposer.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cstring>

MusicTransposer::MusicTransposer() : engine (std::make_unique<Engine>()) {}

MusicTransposer::~MusicTransposer() = default;

int MusicTransposer::getEngineLatency() const
{
    return engine->stretcher.inputLatency() + engine->stretcher.outputLatency();
}

void MusicTransposer::prepare (double sampleRate)
{
    engine->sampleRate = sampleRate > 8000.0 ? sampleRate : 48000.0;
    maxBlock = 4096;

    const float rate = (float) engine->sampleRate;
    engine->stretcher.configure (2, (int) (rate * 0.12f), (int) (rate * 0.03f), true);

    for (auto* buffer : { &engine->inLeft, &engine->inRight, &engine->outLeft, &engine->outRight })
        buffer->assign ((size_t) maxBlock, 0.0f);

    fadeStep = (float) (1.0 / (engine->sampleRate * 0.02));
    engine->stretcher.reset();

    // A key already set at this point is taken over at once, without a fade or a muted start.
    appliedSemitones = targetSemitones;
    active = appliedSemitones != 0 ? 1 : 0;
    if (appliedSemitones != 0)
        engine->stretcher.setTransposeSemitones (appliedSemitones, engine->sampleRate);

    fadeGain = 1.0f;
    fadingOut = false;
    muteSamples = 0;
}

void MusicTransposer::reset() noexcept
{
    engine->stretcher.reset();
}

void MusicTransposer::process (float* left, float* right, int numSamples)
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right != left ? right : nullptr, numSamples);
    if (guard.skip)
        return;
    if (left == nullptr || numSamples < 1 || maxBlock < 1)
        return;
    // With both pointers on one buffer the gain would be applied twice, 0.5 acting as 0.25, so
    // this is treated as one channel.
    if (right == left)
        right = nullptr;

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int count = std::min (maxBlock, numSamples - start);
        processSlice (left + start, right != nullptr ? right + start : nullptr, count);
    }
}

void MusicTransposer::processSlice (float* left, float* right, int count)
{
    // Only a change between zero and non-zero fades: 0 to 3 does, 3 to 5 does not. As this is
    // worked out again for each slice, a request taken back in mid-fade turns the gain upward from
    // where it stands.
    fadingOut = (targetSemitones != 0) != (active != 0);

    if (active != 0)
    {
        auto& e = *engine;
        // A target of 0 is left out so that the old interval keeps sounding until the fade-out
        // ends.
        if (targetSemitones != 0 && targetSemitones != appliedSemitones)
        {
            e.stretcher.setTransposeSemitones (targetSemitones, e.sampleRate);
            appliedSemitones = targetSemitones;
        }

        const size_t bytes = sizeof (float) * (size_t) count;
        std::memcpy (e.inLeft.data(), left, bytes);
        std::memcpy (e.inRight.data(), right != nullptr ? right : left, bytes);
        const float* ins[] = { e.inLeft.data(), e.inRight.data() };
        float* outs[] = { e.outLeft.data(), e.outRight.data() };
        e.stretcher.process (ins, count, outs, count);
        std::memcpy (left, e.outLeft.data(), bytes);
        if (right != nullptr)
            std::memcpy (right, e.outRight.data(), bytes);
    }

    if (! (fadingOut || fadeGain < 1.0f || muteSamples > 0))
        return;

    bool finished = false;
    for (int i = 0; i < count; ++i)
    {
        float gain;
        // The new path starts with the next slice, so the rest of this one stays silent.
        if (finished)
            gain = 0.0f;
        else if (muteSamples >= 1 && ! fadingOut)
        {
            // The gain waits at 0 while the restarted engine fills up. Switching off during this
            // wait skips the branch and finishes on the first sample, since fadeGain is already 0.
            --muteSamples;
            gain = 0.0f;
        }
        else
        {
            if (fadingOut)
            {
                fadeGain -= fadeStep;
                if (fadeGain <= 0.0f)
                {
                    fadeGain = 0.0f;
                    finished = true;
                }
            }
            else
                fadeGain = std::min (1.0f, fadeGain + fadeStep);
            gain = fadeGain;
        }

        if (gain == 0.0f)
        {
            left[i] = 0.0f;
            if (right != nullptr)
                right[i] = 0.0f;
        }
        else
        {
            left[i] *= gain;
            if (right != nullptr)
                right[i] *= gain;
        }
    }

    if (finished)
    {
        // fadeGain stays at 0 here, so the following slices fade the new path in: at once for dry
        // music, after the engine's latency for shifted music.
        active = targetSemitones != 0 ? 1 : 0;
        fadingOut = false;
        muteSamples = 0;
        if (targetSemitones != 0)
        {
            engine->stretcher.reset();
            engine->stretcher.setTransposeSemitones (targetSemitones, engine->sampleRate);
            appliedSemitones = targetSemitones;
            muteSamples = getEngineLatency();
        }
    }
}
