/*
 * Keeps the running ambient effects and the spectrum between frames and turns them into one
 * AmbientFrame per call. configure() matches a scene's effects to the running ones; simulate()
 * then moves fades, phases and reactions on by the time passed, fills the constant blocks and
 * calls emitParticles() for each effect that has particles. Both hold the mutex, so a scene change
 * falls between two frames. Effects leave only by fading out or when there are too many.
 */
#include "camera/AmbientState.h"

#include "camera/SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
namespace
{
constexpr float autoSpectrumA = 1.0f; // white
constexpr juce::uint32 autoSpectrumB = 0xff7dd3fc;
constexpr std::array<double, 3> layerDepths { 0.25, 0.55, 0.9 };

float clamp01 (float v)
{
    return std::clamp (v, 0.0f, 1.0f);
}

// fmod keeps the sign of v, so negative results are lifted into range: -0.25 with a limit of 1
// gives 0.75.
double wrapped (double v, double limit)
{
    const double r = std::fmod (v, limit);
    return r < 0.0 ? r + limit : r;
}

Float4 rgb (juce::Colour c, float w)
{
    return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), w };
}

int slotOf (const AmbientParticle& p)
{
    return std::clamp ((int) p.d.x, 0, 2);
}
} // namespace

// Takes the first two usable effects in scene order. Disabled ones and those of type none don't
// use up a place.
std::vector<AmbientSettings> activeAmbientEffects (const SceneSettings& scene)
{
    std::vector<AmbientSettings> active;
    for (const auto& effect : scene.ambient)
    {
        if (active.size() == 2)
            break;
        if (effect.enabled && effect.type != AmbientType::none)
            active.push_back (effect);
    }
    return active;
}

juce::Colour shadeColour (juce::Colour colour, float amount)
{
    const auto shade = [amount] (juce::uint8 channel) {
        const float v = (float) channel / 255.0f;
        // Positive amounts mix towards white, negative ones towards black: a channel of 100
        // becomes 139 at 0.25 and 80 at -0.2.
        const float r = amount >= 0.0f ? (1.0f - v) * amount + v : (amount + 1.0f) * v;
        return (juce::uint8) std::clamp ((int) std::lround (r * 255.0f), 0, 255);
    };
    return juce::Colour (shade (colour.getRed()), shade (colour.getGreen()), shade (colour.getBlue()), (juce::uint8) 0xff);
}

void AmbientState::configure (const SceneSettings& scene)
{
    std::lock_guard lock (mutex);
    const bool stage = scene.mode == 1;
    auto active = activeAmbientEffects (scene);
    if (stage)
        for (auto& effect : active)
            effect.depth = AmbientDepth::over;

    // Every running effect is marked first, and those the scene still has are unmarked below. What
    // stays marked fades out in simulate().
    for (auto& running : effects)
        running.removing = true;
    for (auto& effect : active)
    {
        const auto same = std::find_if (effects.begin(), effects.end(), [&effect] (const Effect& e) {
            // Matching only marked effects means two scene effects of one type can't claim the
            // same running one. A match keeps its fade and phases, so changed settings don't
            // restart it.
            return e.removing && e.settings.type == effect.type;
        });
        if (same != effects.end())
        {
            same->settings = std::move (effect);
            same->removing = false;
        }
        else
        {
            Effect added;
            added.settings = std::move (effect);
            effects.push_back (std::move (added));
        }
    }
    while (effects.size() > (size_t) maxEffects)
    {
        // Over the limit, an effect that is already leaving goes first, at once and without the
        // rest of its fade; failing that, the oldest goes.
        const auto marked = std::find_if (effects.begin(), effects.end(), [] (const Effect& e) { return e.removing; });
        effects.erase (marked != effects.end() ? marked : effects.begin());
    }

    spectrum = scene.spectrum;
    spectrumRectangle = spectrumRect (scene);
    // Behind the person only works with a cutout and outside stage mode; otherwise the spectrum is
    // drawn over the picture.
    spectrumPlacement = ! stage && scene.spectrum.depth == 2 && scene.hasCutout() ? 2 : 1;
}

bool AmbientState::isHidden() const
{
    std::lock_guard lock (mutex);
    return hidden;
}

int AmbientState::qualityLevel() const
{
    std::lock_guard lock (mutex);
    return qualityLevelLocked();
}

// Call with the mutex held, as qualityLevel() and simulate() do. A forced level wins outright;
// otherwise the highest, meaning the most reduced, of the three applies.
int AmbientState::qualityLevelLocked() const
{
    if (forcedLevel >= 0)
        return forcedLevel;
    return std::max ({ adaptiveLevel, stageLevel > 0 ? 1 : 0, tierLevel });
}

AmbientFrame AmbientState::simulate (double time, float musicLevel, float voiceLevel, const float* bands, float aspect)
{
    std::lock_guard lock (mutex);
    AmbientFrame frame;

    double dt = 0.0;
    // The first call and a clock that runs backwards give no step. After a long pause the step is
    // capped at 0.1 s, so nothing leaps ahead.
    if (previousTime >= 0.0 && time >= previousTime)
        dt = std::min (time - previousTime, 0.1);
    previousTime = time;

    tracker.addLevel (time, musicLevel);
    const int q = qualityLevelLocked();
    const float step = (float) dt / fadeSeconds;

    int blocks = 0, counted = 0;
    for (auto& e : effects)
    {
        const auto& s = e.settings;
        const bool fadingOut = e.removing || hidden || q > 1;
        e.fade = clamp01 (e.fade + (fadingOut ? -step : step));

        const auto& preset = ambientPresetForType ((int) s.type);
        for (size_t i = 0; i < 3; ++i)
        {
            const double m = layerDepths[i];
            // Cells per second, as the phase counts cells: rain at speed 1 moves its back layer
            // 1.6 * 0.8 / 0.0516, about 24.8 cells. Adding this up, instead of multiplying by the
            // time, keeps particles in place when the speed changes.
            const double rate = std::abs (preset.fallSpeed * s.speed * (0.6 + 0.8 * m)) / ((0.75 * m + 0.55) * preset.cellSize);
            e.phases[i] = wrapped (e.phases[i] + rate * dt, 256.0);
        }
        e.slowPhase = wrapped (e.slowPhase + s.speed * dt / 60.0, 1.0);

        float target = 0.0f;
        if (s.react == AmbientReact::voice)
        {
            // Voice levels from 0.04 to 0.49 map to 0 to 1.
            target = clamp01 ((voiceLevel - 0.04f) / 0.45f);
        }
        else if (s.react == AmbientReact::beat && musicLevel > 0.02f)
        {
            const double beats = (time - tracker.beatReference) * tracker.tempo() / 60.0;
            // Despite its name this is 1 on the beat and runs down to 0 just before the next.
            // Cubed, it is down to 0.125 halfway.
            const double sinceBeat = 1.0 - (beats - std::floor (beats));
            target = (float) (sinceBeat * sinceBeat * sinceBeat);
        }
        if (dt > 0.0)
        {
            // Rises quickly and falls slowly. The exponential makes the speed independent of the
            // frame rate.
            const double tau = target > e.reaction ? 0.12 : 0.4;
            e.reaction += (target - e.reaction) * (float) (1.0 - std::exp (-dt / tau));
        }

        // An effect that isn't drawn has still had its phases and reaction moved on above.
        if (e.fade <= 0.0f || blocks >= maxEffects)
            continue;

        auto& block = frame.amFx[(size_t) blocks++];
        const float clear = clamp01 (s.cameraClear);
        block.a = { (float) (int) s.type, (float) (int) s.depth,
                    clamp01 (s.density) * preset.densityScale * (q == 0 ? 1.0f : 0.6f), clamp01 (s.opacity) };
        block.b = { clamp01 (s.size), preset.windApplies ? std::clamp (s.wind, -1.0f, 1.0f) : 0.0f, clear,
                    clamp01 (s.reactAmount * e.reaction) };
        const auto colourA = s.autoColour ? preset.automaticTints[0] : s.colour;
        const auto colourB = s.autoColour ? preset.automaticTints[1] : shadeColour (s.colour, 0.25f);
        const auto colourC = s.autoColour ? preset.automaticTints[2] : shadeColour (s.colour, -0.2f);
        block.c0 = rgb (colourA, (3.0f - 2.0f * e.fade) * e.fade * e.fade);
        // The remainder keeps the value below 7290, where a float still holds fractions well
        // enough for the cell hashes.
        block.c1 = rgb (colourB, (float) (s.seed % 9973u) * 0.731f);
        block.c2 = rgb (colourC, (float) q);
        block.ph = { (float) e.phases[0], (float) e.phases[1], (float) e.phases[2], (float) e.slowPhase };
        block.g = { preset.cellSize, (float) preset.glowMode, 0.0f, 0.0f };

        if (s.type == AmbientType::lightLeak)
            continue;
        // The first effect with particles gets slot 1 and the second slot 2. The light leak has
        // left the loop by now and takes none.
        const int slot = counted++ % 2 + 1;
        auto& slotClear = slot == 1 ? frame.amClear.x : frame.amClear.y;
        slotClear = std::max (slotClear, clear);
        emitParticles (s.type, block, preset, aspect, slot, q, frame.particles);
    }

    effects.erase (std::remove_if (effects.begin(), effects.end(),
                                   [] (const Effect& e) { return e.removing && e.fade <= 0.0f; }),
                   effects.end());

    auto& particles = frame.particles;
    std::array<size_t, 3> inSlot {};
    for (const auto& p : particles)
        ++inSlot[(size_t) slotOf (p)];
    // The renderer needs particles ordered by slot. Sorting is skipped when one slot holds them
    // all, and being stable it keeps the order of emission within a slot.
    if (inSlot[0] != particles.size() && inSlot[1] != particles.size() && inSlot[2] != particles.size())
        std::stable_sort (particles.begin(), particles.end(),
                          [] (const AmbientParticle& x, const AmbientParticle& y) { return slotOf (x) < slotOf (y); });
    frame.amLayers = { inSlot[0] > 0 ? 1.0f : 0.0f, inSlot[1] > 0 ? 1.0f : 0.0f, inSlot[2] > 0 ? 1.0f : 0.0f, 0.0f };

    const bool spectrumShown = spectrum.enabled && ! hidden && q < 2 && bands != nullptr;
    spectrumFade = clamp01 (spectrumFade + (spectrumShown ? step : -step));
    // While fading out, the spectrum is still drawn if there are bands; without them only the fade
    // goes on.
    if (spectrumFade > 0.0f && bands != nullptr)
    {
        fillSpectrum (frame, bands);
        frame.amInfo.y = 1.0f;
    }

    frame.amInfo.x = (float) blocks;
    frame.amInfo.z = aspect;
    frame.amInfo.w = (float) q;
    return frame;
}

void AmbientState::fillSpectrum (AmbientFrame& frame, const float* bands) const
{
    const auto& r = spectrumRectangle;
    const int bandCount = spectrum.bands <= 24 ? 24 : 48;
    frame.amSpec[0] = { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
    frame.amSpec[1] = { (float) spectrum.style, spectrum.mirror ? 1.0f : 0.0f, spectrumPlacement == 2 ? 0.0f : 1.0f,
                        spectrum.opacity * spectrumFade };
    if (spectrum.autoColour)
    {
        frame.amSpec[2] = { autoSpectrumA, autoSpectrumA, autoSpectrumA, spectrum.glow };
        frame.amSpec[3] = rgb (juce::Colour (autoSpectrumB), (float) bandCount);
    }
    else
    {
        frame.amSpec[2] = rgb (spectrum.colour, spectrum.glow);
        frame.amSpec[3] = rgb (spectrum.gradient ? spectrum.colourTo : spectrum.colour, (float) bandCount);
    }

    const auto setLevel = [&frame] (int j, float v) {
        // Band 6, for example, goes to the z of vector 1.
        auto& four = frame.amBands[(size_t) j / 4];
        (j % 4 == 0 ? four.x : j % 4 == 1 ? four.y : j % 4 == 2 ? four.z : four.w) = v;
    };
    // The caller must pass 48 levels in either case, as 24 bars are averages of neighbouring
    // pairs.
    if (bandCount == 48)
        for (int j = 0; j < 48; ++j)
            setLevel (j, clamp01 (bands[j]));
    else
        for (int j = 0; j < 24; ++j)
            setLevel (j, (clamp01 (bands[2 * j]) + clamp01 (bands[2 * j + 1])) * 0.5f);
}
} // namespace mrcam
