/*
 * Runs the music through the equaliser in place and crossfades it with a copy of the input while
 * the switch is changing over. process() checks the block and cuts it into slices; a slice is left
 * alone when the stage is off, equalised directly when fully on, and mixed sample by sample in
 * between. prepare() ties the length of that fade to the sample rate.
 */
#include "dsp/MusicEqStage.h"
#include "dsp/NonFinite.h"

#include "dsp/MusicEqProfiles.h"

#include <algorithm>
#include <cstring>

MusicEqStage::MusicEqStage()
    : dryLeft ((size_t) maxBlock), dryRight ((size_t) maxBlock)
{
    for (int i = 0; i < numBands; ++i)
        musicBands[(size_t) i] = defaultMusicEqBand (i);
}

void MusicEqStage::prepare (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    dryLeft.assign ((size_t) maxBlock, 0.0f);
    dryRight.assign ((size_t) maxBlock, 0.0f);
    // At 48 kHz this is 1/960 per sample, so a first 512-sample block brings a fade-in from 0 to
    // about 0.53.
    rampStep = (float) (1.0 / (0.02 * sampleRate));
    eq.prepare (sampleRate);
    reset();
}

void MusicEqStage::reset() noexcept
{
    // eq.prepare() loads the default voice bands, so the music bands are put back before
    // eq.reset() jumps to its targets.
    eq.bands = musicBands;
    eq.reset();
    fade = enabled ? 1.0f : 0.0f;
}

void MusicEqStage::setBands (const std::array<EqBand, numBands>& bands) noexcept
{
    musicBands = bands;
    eq.bands = bands;
}

void MusicEqStage::setBand (int index, const EqBand& band) noexcept
{
    if (index < 0 || index >= numBands)
        return;
    musicBands[(size_t) index] = band;
    eq.bands[(size_t) index] = band;
}

void MusicEqStage::process (float* left, float* right, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return;
    if (left == nullptr)
        return;
    for (int pos = 0; pos < numSamples; pos += maxBlock)
        processSlice (left + pos, right != nullptr ? right + pos : nullptr, std::min (maxBlock, numSamples - pos));
}

void MusicEqStage::processSlice (float* left, float* right, int n) noexcept
{
    if (! enabled && fade <= 0.0f)
        return;

    if (enabled && fade >= 1.0f)
    {
        eq.process (left, right, n);
        return;
    }

    // eq.process() overwrites its input, so the dry signal is saved first; n never exceeds
    // maxBlock, the size of these buffers.
    std::memcpy (dryLeft.data(), left, sizeof (float) * (size_t) n);
    if (right != nullptr)
        std::memcpy (dryRight.data(), right, sizeof (float) * (size_t) n);

    eq.process (left, right, n);

    const float goal = enabled ? 1.0f : 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The clamp lands exactly on 1 or 0, which the tests for the direct and the skipped path
        // rely on.
        fade = goal > fade ? std::min (goal, fade + rampStep) : std::max (goal, fade - rampStep);
        left[i] = dryLeft[(size_t) i] + (left[i] - dryLeft[(size_t) i]) * fade;
        if (right != nullptr)
            right[i] = dryRight[(size_t) i] + (right[i] - dryRight[(size_t) i]) * fade;
    }

    if (! enabled && fade <= 0.0f)
        eq.reset();
}
