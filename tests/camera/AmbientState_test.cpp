/*
 * Drives an AmbientState with a hand-fed clock and checks what it keeps between frames and what
 * each frame hands to the renderer. Rig holds the state and the time: configure sets the effect
 * list, then simulate turns time, music, voice and band levels into a frame of particles and
 * packed constants. The first simulate only gives the state a time to measure from, so expected
 * fades and phases count from the second. Most checks read the fields of the running effects, the
 * particle list sorted by depth slot, or the constants copied out as plain floats.
 */
#include "camera/AmbientState.h"
#include "camera/SpectrumLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace mrcam;

namespace
{
// Positions are in frame heights, so particle x runs from 0 to about 1.78 and y from 0 to 1.
constexpr float landscapeAspect = 16.0f / 9.0f;

// The fixed 1234 ends up as the effect's seed, which the byte test finds again as 1234 * 0.731 in
// the effect's block. Changing it here breaks that test.
AmbientSettings effect (AmbientType type)
{
    return ambientEffectFromPreset (type, 1234);
}

// landscape has to agree with the aspect passed to simulate, because the spectrum's rectangle is
// worked out from the scene and not from the aspect.
SceneSettings sceneWith (std::vector<AmbientSettings> effects)
{
    SceneSettings scene;
    scene.landscape = 1;
    scene.ambient = std::move (effects);
    return scene;
}

// An ambient state at full quality whatever the machine, configured with the scene.
struct Rig
{
    AmbientState state;
    // In seconds. It moves only through step, so no result depends on how fast the test runs.
    double now = 1.0;

    explicit Rig (const SceneSettings& scene)
    {
        // A forced level outranks the tier, stage and adaptive levels, so particle counts can be
        // compared with fixed numbers.
        state.forcedLevel = 0;
        state.configure (scene);
    }

    // The clock moves before the frame is simulated. dt may be negative or too long, and null
    // bands mean that no spectrum is drawn.
    AmbientFrame step (double dt, float music = 0.0f, float voice = 0.0f, const float* bands = nullptr)
    {
        now += dt;
        return state.simulate (now, music, voice, bands, landscapeAspect);
    }

    // The first frame, then frames of dt for seconds.
    AmbientFrame run (double seconds, double dt = 0.05, const float* bands = nullptr)
    {
        // On a fresh state this frame has no earlier time to measure from and so advances nothing.
        // On a state already running it is a step of zero seconds.
        auto frame = state.simulate (now, 0.0f, 0.0f, bands, landscapeAspect);
        // Rounded, not truncated: 0.7 / 0.05 comes out just below 14 in floating point, and a
        // plain cast would run 13 steps.
        for (int i = 0; i < (int) std::lround (seconds / dt); ++i)
            frame = step (dt, 0.0f, 0.0f, bands);
        return frame;
    }

    // Effects that are fading out are included, so comparing this list also shows that a leaving
    // effect is really gone.
    std::vector<AmbientType> types() const
    {
        std::vector<AmbientType> t;
        for (const auto& e : state.effects)
            t.push_back (e.settings.type);
        return t;
    }
};

// Particles carry their depth slot as a float in d.x: 0 is behind the person, 1 over the person
// and 2 the second effect's slot over the person. It is used as an index, so it has to be 0, 1 or
// 2.
std::array<float, 3> slotCounts (const AmbientFrame& frame)
{
    std::array<float, 3> n {};
    for (const auto& p : frame.particles)
        n[(size_t) p.d.x] += 1.0f;
    return n;
}

// The byte offsets named in the tests divide by 4 to give indices here: 48 is 12, 160 is 40, 496
// is 124 and 560 is 140. The assertion stops the build when the block's size changes, and copying
// avoids reading the block through a pointer of another type.
std::array<float, 188> constantFloats (const AmbientFrame& frame)
{
    static_assert (sizeof (std::array<float, 188>) == AmbientFrame::constantBytes);
    std::array<float, 188> f;
    std::memcpy (f.data(), frame.constantData(), AmbientFrame::constantBytes);
    return f;
}

// A shift of 16 gives red, 8 green and 0 blue. For example 0xdb is 219, which becomes 219 / 255 =
// 0.859.
float channel (juce::uint32 argb, int shift)
{
    return (float) ((argb >> shift) & 0xff) / 255.0f;
}

// The values climb from -0.1 at j = 0 to 1.075 at j = 47. Neighbours differ, so a shifted or
// swapped band shows up, and both limits of the clamp are reached.
const std::array<float, 48> someBands = [] {
    std::array<float, 48> b {};
    for (int j = 0; j < 48; ++j)
        b[(size_t) j] = (float) j / 40.0f - 0.1f; // below 0 and above 1 at the ends
    return b;
}();
} // namespace

TEST (AmbientState, ConfigureRunsFadesAndPlacesTheScenesEffects)
{
    // Two entries that must not run for different reasons: this one has an id without a known
    // type, the next has a known type but is switched off.
    auto unknown = AmbientSettings {};
    unknown.type = AmbientType::none;
    unknown.typeId = "aurora";
    auto disabled = effect (AmbientType::hearts);
    disabled.enabled = false;

    struct Case
    {
        const char* name;
        // An ASSERT that fails inside a lambda leaves only that lambda, so the remaining cases
        // still run.
        std::function<void (Rig&)> check;
    };
    const std::vector<Case> cases {
        { "three enabled effects: the first two run",
          [] (Rig& rig) {
              rig.state.configure (sceneWith ({ effect (AmbientType::rain), effect (AmbientType::snow),
                                                effect (AmbientType::petals) }));
              EXPECT_EQ (rig.types(), (std::vector { AmbientType::rain, AmbientType::snow }));
          } },
        { "an unknown type never runs and stays in the scene with its id",
          [&] (Rig& rig) {
              auto scene = sceneWith ({ unknown, disabled, effect (AmbientType::glitter) });
              rig.state.configure (scene);
              // Glitter is third in the scene and still runs, so skipped entries do not use up the
              // two places.
              EXPECT_EQ (rig.types(), (std::vector { AmbientType::glitter }));
              EXPECT_EQ (activeAmbientEffects (scene).size(), 1u);
              EXPECT_EQ (scene.ambient[0].typeId, "aurora");
              EXPECT_EQ (scene.ambient[0].type, AmbientType::none);
          } },
        { "snow to snow carries on without a fade, with the new settings",
          [] (Rig& rig) {
              rig.state.configure (sceneWith ({ effect (AmbientType::snow) }));
              rig.run (1.0);
              // A copy, because the configure and the step below change the entry in the list.
              const auto before = rig.state.effects.at (0);
              ASSERT_FLOAT_EQ (before.fade, 1.0f);
              auto denser = effect (AmbientType::snow);
              denser.density = 0.9f;
              rig.state.configure (sceneWith ({ denser }));
              ASSERT_EQ (rig.state.effects.size(), 1u);
              const auto& after = rig.state.effects[0];
              EXPECT_FALSE (after.removing);
              EXPECT_EQ (after.fade, before.fade);
              EXPECT_EQ (after.phases, before.phases);
              EXPECT_EQ (after.settings.density, 0.9f);
              rig.step (0.05);
              // A restarted effect would begin again at phase 0 and be far behind its position
              // after one second. A larger phase shows that the flakes go on from where they were.
              EXPECT_GT (rig.state.effects[0].phases[0], before.phases[0]);
              EXPECT_FLOAT_EQ (rig.state.effects[0].fade, 1.0f);
          } },
        { "snow to rain cross-fades over 0.6 s",
          [] (Rig& rig) {
              rig.state.configure (sceneWith ({ effect (AmbientType::snow) }));
              rig.run (1.0);
              rig.state.configure (sceneWith ({ effect (AmbientType::rain) }));
              // Each step is 0.05 / 0.6 = 1/12 of the fade, so at i = 3 the snow is at 0.75 and
              // the rain at 0.25. Both stay in the list up to step 11.
              for (int i = 1; i <= 11; ++i)
              {
                  const auto frame = rig.step (0.05);
                  ASSERT_EQ (rig.state.effects.size(), 2u) << i;
                  EXPECT_EQ (frame.amInfo.x, 2.0f);
                  EXPECT_TRUE (rig.state.effects[0].removing);
                  EXPECT_NEAR (rig.state.effects[0].fade, 1.0f - i / 12.0f, 1e-5);
                  EXPECT_NEAR (rig.state.effects[1].fade, i / 12.0f, 1e-5);
              }
              // The twelfth step ends the fade. The thirteenth covers a tiny remainder that
              // rounding may leave.
              rig.step (0.05);
              rig.step (0.05);
              EXPECT_EQ (rig.types(), (std::vector { AmbientType::rain }));
              EXPECT_FLOAT_EQ (rig.state.effects[0].fade, 1.0f);
          } },
        { "at most four run: the oldest leaving ones go first",
          [] (Rig& rig) {
              rig.state.configure (sceneWith ({ effect (AmbientType::rain), effect (AmbientType::snow) }));
              // No frame is simulated between the configure calls, so nothing can finish its fade.
              // Rain and snow can only disappear through the limit of four.
              rig.state.configure (sceneWith ({ effect (AmbientType::petals), effect (AmbientType::leaves) }));
              EXPECT_EQ (rig.state.effects.size(), 4u);
              rig.state.configure (sceneWith ({ effect (AmbientType::bokeh), effect (AmbientType::glitter) }));
              EXPECT_EQ (rig.types(), (std::vector { AmbientType::petals, AmbientType::leaves, AmbientType::bokeh,
                                                     AmbientType::glitter }));
              EXPECT_TRUE (rig.state.effects[0].removing && rig.state.effects[1].removing);
              EXPECT_FALSE (rig.state.effects[2].removing || rig.state.effects[3].removing);
          } },
        { "a stage scene places every effect over everything",
          [] (Rig& rig) {
              auto behind = effect (AmbientType::snow);
              behind.depth = AmbientDepth::background;
              auto scene = sceneWith ({ effect (AmbientType::rain), behind });
              // Mode 1 is the stage. The two effects would otherwise put particles behind the
              // person, one by its preset and the other by its own setting.
              scene.mode = 1;
              rig.state.configure (scene);
              ASSERT_EQ (rig.state.effects.size(), 2u);
              for (const auto& e : rig.state.effects)
                  EXPECT_EQ (e.settings.depth, AmbientDepth::over);
              const auto frame = rig.run (0.2);
              EXPECT_EQ (slotCounts (frame)[0], 0.0f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig { SceneSettings {} };
        c.check (rig);
    }

    // The spectrum goes behind the person only for "background" in a scene with a cut-out, never on a stage.
    struct Placement
    {
        int mode, depth;
        bool chroma;
        int expected;
    };
    // Only the first row meets all three conditions and gets 2, behind the person. The others
    // break one condition each, in turn the cut-out, the depth twice and the mode, and fall back
    // to 1.
    for (const auto& p : { Placement { 0, 2, true, 2 }, Placement { 0, 2, false, 1 }, Placement { 0, 1, true, 1 },
                           Placement { 0, 0, true, 1 }, Placement { 1, 2, true, 1 } })
    {
        SCOPED_TRACE (testing::Message() << p.mode << " " << p.depth << " " << p.chroma);
        SceneSettings scene;
        scene.mode = p.mode;
        scene.spectrum.depth = p.depth;
        scene.camera.chromaEnabled = p.chroma;
        AmbientState state;
        state.configure (scene);
        EXPECT_EQ (state.spectrumPlacement, p.expected);
    }
}

TEST (AmbientState, SimulationStepsPhasesReactionsAndQuality)
{
    const auto snowPreset = ambientPresetForType ((int) AmbientType::snow);

    // A step of 0.3 s advances 0.1 s only.
    {
        Rig rig { sceneWith ({ effect (AmbientType::snow) }) };
        // Zero seconds still simulates one frame, which gives the step below a time to measure
        // from.
        rig.run (0.0);
        rig.step (0.3);
        const auto& e = rig.state.effects[0];
        EXPECT_NEAR (e.fade, 0.1f / 0.6f, 1e-6);
        // The value of the nearest layer, the one phases[0] belongs to. A phase counts cells, so
        // the rate is the layer's speed over its cell size: 0.8 times the fall speed over 0.7375
        // times the preset's cell.
        const double m = 0.25;
        const double rate = std::abs (snowPreset.fallSpeed * (0.6 + 0.8 * m)) / ((0.75 * m + 0.55) * snowPreset.cellSize);
        EXPECT_NEAR (e.phases[0], rate * 0.1, 1e-9);
        // The slow phase gains one unit a minute, so 0.1 s adds 0.1 / 60.
        EXPECT_NEAR (e.slowPhase, 0.1 / 60.0, 1e-12);
        // Time running backwards steps nothing.
        rig.step (-0.5);
        EXPECT_NEAR (rig.state.effects[0].phases[0], rate * 0.1, 1e-9);
    }

    // Hidden and quality level 2 fade the effects and the spectrum out, and back in again.
    for (const bool byLevel : { false, true })
    {
        SCOPED_TRACE (byLevel ? "level 2" : "hidden");
        // Snow makes particles, light leak only fills a block, and the spectrum has its own fade,
        // so all three ways of being drawn are covered.
        auto scene = sceneWith ({ effect (AmbientType::snow), effect (AmbientType::lightLeak) });
        scene.spectrum.enabled = true;
        Rig rig { scene };
        auto frame = rig.run (1.0, 0.05, someBands.data());
        ASSERT_EQ (frame.amInfo.x, 2.0f);
        ASSERT_EQ (frame.amInfo.y, 1.0f);
        ASSERT_FLOAT_EQ (rig.state.spectrumFade, 1.0f);
        if (byLevel)
            rig.state.forcedLevel = 2;
        else
            rig.state.hidden = true;
        // Level 2 fades everything out without counting as hidden; only the flag changes this
        // answer.
        EXPECT_EQ (rig.state.isHidden(), ! byLevel);
        // Three steps of 0.1 s, the longest step that counts in full, are half of the 0.6 s fade.
        for (int i = 0; i < 3; ++i)
            frame = rig.step (0.1, 0.0f, 0.0f, someBands.data());
        EXPECT_NEAR (rig.state.spectrumFade, 0.5f, 1e-5);
        EXPECT_NEAR (rig.state.effects[0].fade, 0.5f, 1e-5);
        // The spectrum's fade goes into the constants unsmoothed, multiplied by 0.9.
        EXPECT_NEAR (frame.amSpec[1].w, 0.9f * 0.5f, 1e-5);
        // Three steps would finish the fade. The fourth absorbs rounding, since the checks below
        // want exact zeros.
        for (int i = 0; i < 4; ++i)
            frame = rig.step (0.1, 0.0f, 0.0f, someBands.data());
        EXPECT_EQ (frame.amInfo.x, 0.0f);
        EXPECT_EQ (frame.amInfo.y, 0.0f);
        EXPECT_TRUE (frame.particles.empty());
        ASSERT_EQ (rig.state.effects.size(), 2u); // faded, not removed
        // Both inputs are reset whichever one the pass used. The level goes back to 0 and not to
        // -1, which would let the other level inputs decide.
        rig.state.forcedLevel = 0;
        rig.state.hidden = false;
        // One step lifts the fades to about 0.17, which is already enough for the blocks and the
        // spectrum to be counted again.
        frame = rig.step (0.1, 0.0f, 0.0f, someBands.data());
        EXPECT_EQ (frame.amInfo.x, 2.0f);
        EXPECT_EQ (frame.amInfo.y, 1.0f);
    }

    // Light leak fills its block but makes no particle and takes no depth slot.
    {
        auto rain = effect (AmbientType::rain);
        rain.depth = AmbientDepth::over;
        rain.cameraClear = 0.7f;
        auto leak = effect (AmbientType::lightLeak);
        leak.cameraClear = 0.9f;
        // The leak comes first on purpose. If it took a slot, the rain would land in slot 2 and
        // the larger clear of 0.9 would show up in amClear.
        Rig rig { sceneWith ({ leak, rain }) };
        auto frame = rig.run (0.7);
        EXPECT_EQ (frame.amInfo.x, 2.0f);
        // The first float of a block is the type's number: 7 for light leak and 0 for rain. Blocks
        // keep the scene's order even where an effect has no slot.
        EXPECT_EQ (frame.amFx[0].a.x, 7.0f);
        EXPECT_EQ (frame.amFx[1].a.x, 0.0f);
        const auto n = slotCounts (frame);
        EXPECT_EQ (n[0], 0.0f);
        EXPECT_GT (n[1], 0.0f);
        EXPECT_EQ (n[2], 0.0f);
        EXPECT_EQ (frame.amLayers.x, 0.0f);
        EXPECT_EQ (frame.amLayers.y, 1.0f);
        EXPECT_EQ (frame.amLayers.z, 0.0f);
        EXPECT_FLOAT_EQ (frame.amClear.x, 0.7f);
        EXPECT_EQ (frame.amClear.y, 0.0f);

        // With the leak alone its block is still counted, while the particles, layer flags and
        // clears stay empty.
        Rig alone { sceneWith ({ leak }) };
        frame = alone.run (0.7);
        EXPECT_EQ (frame.amInfo.x, 1.0f);
        EXPECT_TRUE (frame.particles.empty());
        EXPECT_EQ (frame.amLayers.x + frame.amLayers.y + frame.amLayers.z, 0.0f);
        EXPECT_EQ (frame.amClear.x + frame.amClear.y, 0.0f);
    }

    // "background" puts every particle behind the person, "over" none; depth3d splits them, and a
    // second effect takes slot 2. The list runs slot by slot.
    {
        auto behind = effect (AmbientType::snow);
        behind.depth = AmbientDepth::background;
        auto over = effect (AmbientType::petals);
        over.depth = AmbientDepth::over;
        // The rain is second in both passes, so only the depth of the first effect changes what is
        // expected.
        for (const auto& [first, expectBehind] : { std::pair { behind, true }, std::pair { over, false } })
        {
            Rig rig { sceneWith ({ first, effect (AmbientType::rain) }) };
            const auto frame = rig.run (0.7);
            const auto n = slotCounts (frame);
            int firstEffectParticles = 0;
            // a.w carries the type as a float, which tells the first effect's particles from the
            // rain's.
            for (const auto& p : frame.particles)
                if (p.a.w == (float) (int) first.type)
                {
                    ++firstEffectParticles;
                    EXPECT_EQ (p.d.x, expectBehind ? 0.0f : 1.0f);
                }
            // Without a minimum the loop above would also pass on a frame that has no such
            // particles.
            EXPECT_GT (firstEffectParticles, 20);
            // This holds in the "over" pass too, because the rain puts part of its particles
            // behind the person.
            EXPECT_GT (n[0], 0.0f);
            EXPECT_GT (n[2], 0.0f); // the depth3d rain: the second effect, slot 2
            // The order makes each slot one unbroken run in the list.
            for (size_t i = 1; i < frame.particles.size(); ++i)
                ASSERT_LE (frame.particles[i - 1].d.x, frame.particles[i].d.x) << i;
        }
    }

    // A beat reaction with the music at or below 0.02 relaxes with the 0.4 s time constant; above
    // it, it rises toward the beat with 0.12 s.
    {
        Rig rig { sceneWith ({ effect (AmbientType::bokeh) }) };
        rig.run (0.0);
        // Set by hand so that the decay starts from a known value. Music of exactly 0.02 still
        // counts as too quiet, and 0.05 s leaves exp (-0.125) = 0.88 of it.
        rig.state.effects[0].reaction = 1.0f;
        rig.step (0.05, 0.02f);
        EXPECT_NEAR (rig.state.effects[0].reaction, std::exp (-0.05 / 0.4), 1e-6);
        rig.state.effects[0].reaction = 0.0f;
        // now has not moved yet, so the coming frame is at now + 0.05 and the beat 0.1 ms before
        // it. The pulse is then almost at its peak of 1, the reaction climbs to about 0.34, and
        // the wider tolerance covers the small gap.
        rig.state.tracker.beatReference = rig.now + 0.05 - 1e-4; // a beat falls just before the next frame
        rig.step (0.05, 0.5f);
        EXPECT_NEAR (rig.state.effects[0].reaction, 1.0 - std::exp (-0.05 / 0.12), 1e-3);
    }

    // A voice reaction follows the voice level.
    {
        Rig rig { sceneWith ({ effect (AmbientType::fireflies) }) };
        rig.run (0.0);
        rig.step (0.1, 0.0f, 0.2f);
        // A voice of 0.2 gives a target of 0.16 / 0.45 = 0.356. After 0.1 s the reaction has
        // covered 57 % of the way and stands near 0.201.
        const double target = (0.2 - 0.04) / 0.45;
        EXPECT_NEAR (rig.state.effects[0].reaction, target * (1.0 - std::exp (-0.1 / 0.12)), 1e-5);
    }

    // The same settings and times give the same particles, bit for bit.
    {
        auto scene = sceneWith ({ effect (AmbientType::petals), effect (AmbientType::fireflies) });
        Rig a { scene }, b { scene };
        AmbientFrame fa, fb;
        // The two states are stepped in turn, so anything they shared would make them drift apart.
        for (int i = 0; i < 40; ++i)
        {
            fa = a.step (1.0 / 30.0, 0.3f, 0.4f);
            fb = b.step (1.0 / 30.0, 0.3f, 0.4f);
        }
        ASSERT_EQ (fa.particles.size(), fb.particles.size());
        ASSERT_GT (fa.particles.size(), 50u);
        // Bytes are compared instead of floats, so even a difference in the last bit fails.
        EXPECT_EQ (std::memcmp (fa.particles.data(), fb.particles.data(), fa.particles.size() * sizeof (AmbientParticle)), 0);
        EXPECT_EQ (std::memcmp (fa.constantData(), fb.constantData(), AmbientFrame::constantBytes), 0);
    }

    // Level 1 drops the front layer and scales the density by 0.6.
    {
        auto snow = effect (AmbientType::snow);
        snow.depth = AmbientDepth::over;
        snow.size = 0.5f;
        // The front layer is recognised by its b.z. A size of 0.5 makes the first factor 1, which
        // leaves 0.0042 * 0.9 + 0.0016 = 0.00538.
        const float frontCore = (1.2f * 0.5f + 0.4f) * (0.0042f * 0.9f + 0.0016f);
        std::array<AmbientFrame, 2> frames;
        for (int level : { 0, 1 })
        {
            Rig rig { sceneWith ({ snow }) };
            rig.state.forcedLevel = level;
            EXPECT_EQ (rig.state.qualityLevel(), level);
            frames[(size_t) level] = rig.run (0.7);
        }
        // a.z is the density after scaling: the setting of 0.5 times the preset's scale, and at
        // level 1 times 0.6 as well.
        EXPECT_FLOAT_EQ (frames[1].amFx[0].a.z, frames[0].amFx[0].a.z * 0.6f);
        EXPECT_FLOAT_EQ (frames[0].amFx[0].a.z, 0.5f * snowPreset.densityScale);
        const auto frontLayer = [&] (const AmbientFrame& f) {
            return std::count_if (f.particles.begin(), f.particles.end(),
                                  [&] (const AmbientParticle& p) { return std::abs (p.b.z - frontCore) < 1e-7f; });
        };
        EXPECT_GT (frontLayer (frames[0]), 10);
        EXPECT_EQ (frontLayer (frames[1]), 0);
        EXPECT_EQ (frames[1].amInfo.w, 1.0f);
        // Lower density alone would leave roughly 60 % of the particles. Losing the front layer as
        // well has to push the count below that.
        EXPECT_LT (frames[1].particles.size(), frames[0].particles.size() * 0.6);
    }
}

TEST (AmbientState, QualityLevelIsForcedOrTheLargestInput)
{
    // A bare state instead of a Rig, because a Rig forces the level. Here -1 means that nothing is
    // forced.
    AmbientState state;
    EXPECT_EQ (state.forcedLevel, -1);
    EXPECT_EQ (state.qualityLevel(), 0);
    state.stageLevel = 2;
    EXPECT_EQ (state.qualityLevel(), 1); // the stage's level counts as 1
    state.tierLevel = 2;
    EXPECT_EQ (state.qualityLevel(), 2);
    // Lowered again so that the 2 below can only come from the adaptive level.
    state.tierLevel = 0;
    state.adaptiveLevel = 2;
    EXPECT_EQ (state.qualityLevel(), 2);
    // A forced 0 wins although the adaptive level still asks for 2, so a forced level replaces the
    // others and does not join the maximum.
    state.forcedLevel = 0;
    EXPECT_EQ (state.qualityLevel(), 0);
}

TEST (AmbientState, FrameBytesSitAtTheirOffsets)
{
    // Several settings are out of range on purpose. The clear of 1.5 must arrive as 1, the density
    // of 1.4 as 1 and the wind of -2 as -1, while the seed of 20000 wraps to 20000 % 9973 = 54.
    auto rain = effect (AmbientType::rain);
    rain.cameraClear = 1.5f; // clamped
    rain.react = AmbientReact::voice;
    rain.reactAmount = 0.8f;
    auto snow = effect (AmbientType::snow);
    snow.depth = AmbientDepth::over;
    snow.autoColour = false;
    snow.colour = juce::Colour (0xff336680);
    snow.cameraClear = 0.3f;
    snow.density = 1.4f;
    snow.wind = -2.0f;
    snow.seed = 20000;
    auto scene = sceneWith ({ rain, snow });
    scene.spectrum.enabled = true;
    scene.spectrum.style = 2;
    scene.spectrum.mirror = true;
    scene.spectrum.bands = 24;
    scene.spectrum.autoColour = false;
    scene.spectrum.gradient = true;
    scene.spectrum.colour = juce::Colour (0xff102030);
    scene.spectrum.colourTo = juce::Colour (0xffa0b0c0);
    scene.spectrum.glow = 0.25f;

    Rig rig { scene };
    // Sets the starting time. The three steps after it add 0.15 s, a quarter of the 0.6 s fade.
    rig.state.simulate (rig.now, 0.0f, 0.0f, someBands.data(), landscapeAspect);
    AmbientFrame frame;
    for (int i = 0; i < 3; ++i)
        frame = rig.step (0.05, 0.0f, 0.5f, someBands.data());
    const auto& fx = rig.state.effects;
    ASSERT_EQ (fx.size(), 2u);
    // Effects carry an eased fade: (3 - 0.5) * 0.0625 = 0.15625 for a fade of 0.25. The spectrum
    // below uses the plain 0.25.
    const float fade = 0.25f, smooth = (3.0f - 2.0f * fade) * fade * fade;
    const auto f = constantFloats (frame);

    // Header: blocks, spectrum drawn, aspect, level; layer flags; camera clears of slots 1 and 2.
    const std::array<float, 12> header { 2.0f, 1.0f, landscapeAspect, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f };
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ (f[(size_t) i], header[(size_t) i]) << "header " << i;

    // Rain's block at 48.
    const auto rainPreset = ambientPresetForType (0);
    // Twelve header floats come first. Each effect block then takes 28 floats, seven groups of
    // four, written below as one group per row.
    const float* r = &f[12];
    const std::array<float, 28> rainExpected {
        0.0f, 0.0f, 0.55f * 0.95f, 0.7f,
        0.45f, 0.15f, 1.0f, 0.8f * fx[0].reaction,
        channel (0xffdbe7f5, 16), channel (0xffdbe7f5, 8), channel (0xffdbe7f5, 0), smooth,
        channel (0xffc7d7ea, 16), channel (0xffc7d7ea, 8), channel (0xffc7d7ea, 0), 1234 * 0.731f,
        channel (0xffeef4fb, 16), channel (0xffeef4fb, 8), channel (0xffeef4fb, 0), 0.0f,
        (float) fx[0].phases[0], (float) fx[0].phases[1], (float) fx[0].phases[2], (float) fx[0].slowPhase,
        rainPreset.cellSize, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR (r[i], rainExpected[(size_t) i], 1e-5) << "rain " << i;
    // With a reaction of 0 the product in the block would match whatever the amount was, so the
    // voice must have had an effect.
    EXPECT_GT (fx[0].reaction, 0.0f);

    // Snow's block at 160: its own colour with its lighter and darker shades.
    const float* s = &f[12 + 28];
    // The lighter shade goes a quarter of the way to white: 0x33 is 51, and 51 + 0.25 * 204 = 102,
    // or 0x66. The darker one loses a fifth: 51 * 0.8 = 40.8, rounded to 41, or 0x29.
    const std::array<float, 28> snowExpected {
        1.0f, 1.0f, 0.85f, 0.9f,
        0.5f, -1.0f, 0.3f, 0.0f,
        0x33 / 255.0f, 0x66 / 255.0f, 0x80 / 255.0f, smooth,
        0x66 / 255.0f, 0x8c / 255.0f, 0xa0 / 255.0f, (20000 % 9973) * 0.731f,
        0x29 / 255.0f, 0x52 / 255.0f, 0x66 / 255.0f, 0.0f,
        (float) fx[1].phases[0], (float) fx[1].phases[1], (float) fx[1].phases[2], (float) fx[1].slowPhase,
        0.09f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR (s[i], snowExpected[(size_t) i], 1e-5) << "snow " << i;
    // There is room for four blocks, 12 + 4 * 28 = 124 floats in all. The two unused ones must be
    // zero.
    for (int i = 12 + 56; i < 124; ++i)
        EXPECT_EQ (f[(size_t) i], 0.0f) << i;

    // Spectrum at 496: the ring of a landscape scene, drawn over, a quarter faded in.
    const auto ring = spectrumRect (scene);
    // The eighth value is the strength, 0.9 * 0.25 = 0.225, and the last one is the number of
    // bands that follow.
    const std::array<float, 16> specExpected {
        ring.getX(), ring.getY(), ring.getWidth(), ring.getHeight(),
        2.0f, 1.0f, 1.0f, 0.9f * fade,
        0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0.25f,
        0xa0 / 255.0f, 0xb0 / 255.0f, 0xc0 / 255.0f, 24.0f };
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (f[124 + (size_t) i], specExpected[(size_t) i], 1e-6) << "spectrum " << i;
    // The expected rectangle comes from the same function the state may use, so a fixed width is
    // needed to notice a changed layout.
    EXPECT_NEAR (ring.getWidth(), 0.3f, 1e-6);

    // Bands at 560: 24 means of clamped pairs, the rest 0.
    for (int j = 0; j < 24; ++j)
    {
        // Each of the 24 bars averages two neighbouring inputs: j = 10 takes bands 20 and 21, 0.4
        // and 0.425, and gives 0.4125.
        const float mean = (std::clamp (someBands[(size_t) 2 * j], 0.0f, 1.0f)
                            + std::clamp (someBands[(size_t) 2 * j + 1], 0.0f, 1.0f)) / 2.0f;
        EXPECT_FLOAT_EQ (f[140 + (size_t) j], mean) << j;
    }
    for (int j = 24; j < 48; ++j)
        EXPECT_EQ (f[140 + (size_t) j], 0.0f) << j;

    // 48 bands in order, automatic colours; no bands, no spectrum.
    scene.spectrum.bands = 48;
    scene.spectrum.autoColour = true;
    // The same running state is configured again, so the spectrum keeps the fade it has reached.
    rig.state.configure (scene);
    const auto g = constantFloats (rig.step (0.1, 0.0f, 0.0f, someBands.data()));
    // A channel is at most 1, so a sum of 3 means that all three are 1 and the first colour is
    // white.
    EXPECT_EQ (g[132] + g[133] + g[134], 3.0f);
    EXPECT_EQ (g[135], 0.25f);
    EXPECT_NEAR (g[136], 0x7d / 255.0f, 1e-6);
    EXPECT_NEAR (g[137], 0xd3 / 255.0f, 1e-6);
    EXPECT_NEAR (g[138], 0xfc / 255.0f, 1e-6);
    EXPECT_EQ (g[139], 48.0f);
    for (int j = 0; j < 48; ++j)
        EXPECT_FLOAT_EQ (g[140 + (size_t) j], std::clamp (someBands[(size_t) j], 0.0f, 1.0f)) << j;
    // This step passes no bands. The spectrum's constants and its drawn flag are zero in that very
    // frame, without a fade.
    const auto none = constantFloats (rig.step (0.1));
    EXPECT_EQ (none[1], 0.0f);
    for (int i = 124; i < 188; ++i)
        EXPECT_EQ (none[(size_t) i], 0.0f) << i;
}

// A positive amount covers that share of the way to white, a negative one to black: 0.25 * 255 =
// 63.75 rounds to 0x40, and 255 * 0.8 is 0xcc. The result is opaque even from a half-transparent
// colour, and an amount of 2 acts like 1.
TEST (AmbientState, ShadesMoveTowardWhiteOrBlack)
{
    EXPECT_EQ (shadeColour (juce::Colour (0xff000000), 0.25f).getARGB(), 0xff404040u);
    EXPECT_EQ (shadeColour (juce::Colour (0x80ffffff), -0.2f).getARGB(), 0xffccccccu);
    EXPECT_EQ (shadeColour (juce::Colour (0xff336699), 0.0f).getARGB(), 0xff336699u);
    EXPECT_EQ (shadeColour (juce::Colour (0xff336699), 1.0f).getARGB(), 0xffffffffu);
    EXPECT_EQ (shadeColour (juce::Colour (0xff336699), -1.0f).getARGB(), 0xff000000u);
    EXPECT_EQ (shadeColour (juce::Colour (0xff336699), 2.0f).getARGB(), 0xffffffffu);
}

TEST (AmbientState, ParticlesScrollWithTheirLayerAndFillTheFrame)
{
    // Rain in front, with wind: from one frame to the next every particle of the nearest layer
    // that stays in view moves by its layer's phase step along the wind's slant, keeping its look.
    auto rain = effect (AmbientType::rain);
    rain.depth = AmbientDepth::over;
    rain.density = 1.0f;
    rain.wind = 0.4f;
    Rig rig { sceneWith ({ rain }) };
    // After 0.7 s the 0.6 s fade is over. Strengths no longer change between the two frames, which
    // the exact comparisons of the look rely on.
    const auto before = rig.run (0.7, 0.05);
    const double phaseBefore = rig.state.effects[0].phases[0];
    const auto after = rig.step (1.0 / 30.0);
    double moved = rig.state.effects[0].phases[0] - phaseBefore;
    // The phase wraps at 256: going from 255.9 to 0.2 gives -255.7, which becomes a step of 0.3.
    if (moved < 0.0)
        moved += 256.0;
    const auto preset = ambientPresetForType (0);
    // The nearest layer's cell in frame heights, where 0.7375 is 0.75 * 0.25 + 0.55. The phase
    // step is in cells, so multiplying by this gives the distance fallen.
    const double c = 0.7375 * preset.cellSize;
    // The b.w shared by the particles of the nearest layer, about 0.0006, which picks them out of
    // the list.
    const float shape0 = (0.0007f * 0.25f + 0.0004f) * (0.45f + 0.6f);
    const auto layer0 = [&] (const AmbientParticle& p) { return std::abs (p.b.w - shape0) < 1e-8f; };

    int matched = 0, inner = 0;
    for (const auto& p : after.particles)
    {
        // Particles near an edge may have been outside the view one frame earlier and have no
        // partner to match, so a margin of 0.1 is left out.
        if (! layer0 (p) || p.a.y < 0.1f || p.a.y > 0.9f || p.a.x < 0.1f || p.a.x > landscapeAspect - 0.1f)
            continue;
        ++inner;
        // Goes back along the path: up by the distance fallen, and sideways by 0.4 of it because
        // of the wind.
        const double wantX = p.a.x - moved * c * 0.4, wantY = p.a.y - moved * c;
        // Position alone could match another drop that happens to be there, so the three values of
        // the look must be equal too.
        const bool found = std::any_of (before.particles.begin(), before.particles.end(), [&] (const AmbientParticle& q) {
            return layer0 (q) && std::abs (q.a.x - wantX) < 1e-4 && std::abs (q.a.y - wantY) < 1e-4
                   && q.b.z == p.b.z && q.c.x == p.c.x && q.c.w == p.c.w;
        });
        matched += found ? 1 : 0;
    }
    // Makes sure that the match below is not reached by zero out of zero.
    EXPECT_GT (inner, 100);
    EXPECT_EQ (matched, inner);

    // The particles of every layer reach all four edges of the frame, the slant of the wind included.
    float left = 1.0f, right = 0.0f, top = 1.0f, bottom = 0.0f;
    for (const auto& p : after.particles)
    {
        left = std::min (left, p.a.x);
        right = std::max (right, p.a.x);
        top = std::min (top, p.a.y);
        bottom = std::max (bottom, p.a.y);
        // The streaks lean along their path: atan2 (-0.4, 1) is about -0.38 radians, the same for
        // each particle.
        EXPECT_EQ (p.a.z, std::atan2 (-0.4f, 1.0f));
        EXPECT_LE (p.c.w, 0.7f * (0.45f * 0.9f + 0.25f) + 1e-6f);
    }
    EXPECT_LT (left, 0.03f);
    EXPECT_GT (right, landscapeAspect - 0.03f);
    EXPECT_LT (top, 0.03f);
    EXPECT_GT (bottom, 0.97f);
}
