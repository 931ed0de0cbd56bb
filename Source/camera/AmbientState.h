#pragma once

#include "camera/AmbientFrame.h"
#include "camera/AmbientPresets.h"
#include "camera/TempoTracker.h"
#include "ui/live/model/SceneSettings.h"

#include <array>
#include <mutex>
#include <vector>

namespace mrcam
{
// The scene's effects that run: enabled, of a known type, in scene order, at most two.
std::vector<AmbientSettings> activeAmbientEffects (const SceneSettings& scene);

// A colour moved toward white (amount > 0) or black (amount < 0) by the amount; opaque.
juce::Colour shadeColour (juce::Colour colour, float amount);

// The engine's ambient effects and spectrum: which effects run, their fades and phases, and the
// per-frame record for the renderer. Every call takes the mutex; writers of `hidden` and the
// quality inputs take it too.
struct AmbientState
{
    static constexpr int maxEffects = 4;
    static constexpr float fadeSeconds = 0.6f;

    struct Effect
    {
        AmbientSettings settings;
        float fade = 0.0f; // 0..1
        bool removing = false;
        std::array<double, 3> phases {}; // layer scroll phases, 0..256
        double slowPhase = 0.0;          // 0..1
        float reaction = 0.0f;           // 0..1
    };

    mutable std::mutex mutex;
    std::vector<Effect> effects;
    SpectrumSettings spectrum;
    juce::Rectangle<float> spectrumRectangle { 0.06f, 0.56f, 0.88f, 0.08f };
    int spectrumPlacement = 1; // 1 over everything, 2 behind the person
    float spectrumFade = 0.0f;
    bool hidden = false;
    TempoTracker tracker;
    int forcedLevel = -1; // quality inputs: forced (-1: not), adaptive, the stage's level, the tier's
    int adaptiveLevel = 0;
    int stageLevel = 0;
    int tierLevel = 0;
    double previousTime = -1.0;

    // On every scene apply.
    void configure (const SceneSettings& scene);
    // Once per drawn frame: seconds since the engine started, the music and voice levels 0..1,
    // the 48 reaction levels (null without sound) and the output's width over height.
    AmbientFrame simulate (double time, float musicLevel, float voiceLevel, const float* bands, float aspect);
    bool isHidden() const;
    int qualityLevel() const;

    // One effect's particles from its filled block, appended to out. Light leak and unknown types
    // make none.
    static void emitParticles (AmbientType type, const AmbientEffectBlock& block, const AmbientPreset& preset,
                               float aspect, int slot, int quality, std::vector<AmbientParticle>& out);

private:
    int qualityLevelLocked() const;
    void fillSpectrum (AmbientFrame& frame, const float* bands) const;
};
} // namespace mrcam
