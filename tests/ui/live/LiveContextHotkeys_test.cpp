// The live studio's global shortcuts on this process's X server (with openbox), keys sent through
// XTest, and the stage events and their log, with the program's engine on llvmpipe.

#include "ui/live/LiveContext.h"

#include "GlobalHotkeys.h"
#include "camera/AmbientPresets.h"
#include "camera/AmbientState.h"
#include "camera/StageLayout.h"
#include "support/ToastState.h"
#include "support/XServerWithWindowManager.h"
#include "ui/live/LiveContextTestRig.h"
#include "ui/live/model/SceneStore.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
constexpr int ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier,
              shift = juce::ModifierKeys::shiftModifier;
constexpr int giftModifiers = ctrl | alt | shift;
// The position in this array is the gift size the key sends: XK_w at 1 logs size 1, XK_e at 2 logs
// size 2. The order must stay in step with stageHotkeyFailed, which uses the same index.
const unsigned long giftKeys[] = { XK_q, XK_w, XK_e };

// Each test builds its scenes with makeWith(), then looks at the shortcuts from two sides: the
// flags and registrations of the context, and whether another client of the X server could still
// grab the key.
class LiveContextHotkeys : public mireltest::LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        // A fatal failure here makes gtest skip the test body, yet TearDown() still runs.
        if (! xserver.available())
            FAIL() << "no private X server: " << xserver.problem();
    }

    void TearDown() override
    {
        LiveContextRig::TearDown();
        // A grabber left running would keep its key and make registrations in later tests fail.
        xserver.stopGrabber();
    }

    static mrcam::SceneSettings plainScene (const juce::String& name)
    {
        mrcam::SceneSettings scene;
        scene.name = name;
        return scene;
    }

    static mrcam::SceneSettings stageScene (const juce::String& name)
    {
        auto scene = plainScene (name);
        scene.mode = 1;
        return scene;
    }

    static mrcam::SceneSettings rainScene (const juce::String& name)
    {
        auto scene = plainScene (name);
        auto rain = mrcam::ambientEffectFromPreset (mrcam::AmbientType::rain, 7);
        // Switched on explicitly, because the effects key is registered for enabled effects and
        // not for the mere presence of one in the list.
        rain.enabled = true;
        scene.ambient.push_back (rain);
        return scene;
    }

    // The scenes on disk (listed by name) and a context showing the one at active.
    mrlive::LiveContext& makeWith (const std::vector<mrcam::SceneSettings>& list, int active)
    {
        // The old context goes before its scene folder is emptied, and the new one is made after
        // the files are written, so that it loads exactly this list. Since scenes are listed by
        // name, callers start the names with A and B to make the index in the list match the index
        // in live.scenes.
        destroy();
        data.getChildFile ("Scenes").deleteRecursively();
        for (auto scene : list)
            EXPECT_TRUE (mrlive::saveSceneFile (scene, data).wasOk());
        auto& live = make();
        EXPECT_EQ (live.scenes.size(), list.size());
        live.switchScene (active);
        EXPECT_EQ (live.activeIndex, active);
        // Leaves no earlier toast for a test to mistake for its own.
        mireltest::clearToast();
        return live;
    }

    // X lets one client at a time grab a given key and modifier combination, so a refused grab
    // means that somebody holds it: the context, or a grabber the test started.
    static bool giftKeyFree (int i) { return xserver.canGrab (giftKeys[i], giftModifiers); }
    static bool effectsKeyFree() { return xserver.canGrab (XK_f, ctrl | alt); }

    // Presses a key and runs the message loop until done() holds.
    static bool pressUntil (unsigned long key, int modifiers, const std::function<bool()>& done)
    {
        // A key that could not be sent returns false at once, and the wait is bounded, so a lost
        // key press fails the test instead of hanging it.
        return xserver.tapKey (key, modifiers) && mireltest::runMessageLoopUntil (done, 20000);
    }
};

TEST_F (LiveContextHotkeys, GiftKeysFollowTheActiveSceneAndSurviveItsEdits)
{
    auto& live = makeWith ({ stageScene ("A stage"), plainScene ("B plain") }, 0);
    ASSERT_TRUE (live.stageHotkeysOn);
    EXPECT_EQ (live.stageHotkeyFailed, (std::array<bool, 3> { false, false, false }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (giftKeyFree (i)) << i;

    ASSERT_TRUE (pressUntil (XK_w, giftModifiers, [&] { return ! live.stageLog.empty(); }));
    // Gives a second delivery of the same press time to arrive; it would show as a second log
    // entry.
    mireltest::runMessageLoopFor (100);
    ASSERT_EQ (live.stageLog.size(), 1u);
    EXPECT_EQ (live.stageLog[0].size, 1);
    EXPECT_TRUE (live.stageLog[0].viewer.isEmpty());

    // An edit keeps the very same registrations.
    const auto* held = live.stageHotkeys.get();
    live.activeSceneRef().stage.occupancy = 0.4f;
    live.sceneEdited();
    // The address is compared because an edit that leaves the scene on the stage must not release
    // the keys, even briefly: another program could take them in between. After the switch below,
    // held no longer points to a live object and must not be used.
    EXPECT_EQ (live.stageHotkeys.get(), held);
    EXPECT_FALSE (giftKeyFree (0));

    // A standard scene without effects holds no key at all.
    live.switchScene (1);
    EXPECT_FALSE (live.stageHotkeysOn);
    EXPECT_EQ (live.stageHotkeys, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (giftKeyFree (i)) << i;
    EXPECT_TRUE (effectsKeyFree());

    // Back on the stage, each key is asked for again: one another program took meanwhile fails.
    ASSERT_TRUE (xserver.startGrabber (XK_e, giftModifiers));
    live.switchScene (0);
    EXPECT_TRUE (live.stageHotkeysOn);
    // Just the third entry fails, as XK_e is at index 2. Its key is not probed below, since the
    // grabber would make it look taken in any case.
    EXPECT_EQ (live.stageHotkeyFailed, (std::array<bool, 3> { false, false, true }));
    EXPECT_FALSE (giftKeyFree (0));
    EXPECT_FALSE (giftKeyFree (1));
    EXPECT_EQ (live.stageLog.size(), 1u) << "the log outlives scene switches";
}

TEST_F (LiveContextHotkeys, AGiftKeyAnotherProgramHoldsFailsAloneAndTheGiftStillWorks)
{
    // Taken before the context exists, so that its first attempt to register the key already
    // fails.
    ASSERT_TRUE (xserver.startGrabber (XK_q, giftModifiers));
    auto& live = makeWith ({ stageScene ("A stage") }, 0);
    EXPECT_EQ (live.stageHotkeyFailed, (std::array<bool, 3> { true, false, false }));

    ASSERT_TRUE (pressUntil (XK_e, giftModifiers, [&] { return ! live.stageLog.empty(); }));
    EXPECT_EQ (live.stageLog[0].size, 2);

    // Not retried by an edit; the gift buttons' path does not need the key.
    live.sceneEdited();
    // The failure flag stays set after an edit, as the attempt belongs to entering the stage
    // scene. Gifts sent through sendStageGift() are logged all the same, newest first.
    EXPECT_TRUE (live.stageHotkeyFailed[0]);
    live.sendStageGift (0, "Mai");
    ASSERT_EQ (live.stageLog.size(), 2u);
    EXPECT_EQ (live.stageLog[0].size, 0);
    EXPECT_EQ (live.stageLog[0].viewer, "Mai");
}

TEST_F (LiveContextHotkeys, TheEffectsKeyHidesAndShowsTheEffectsWithAToastEachTime)
{
    auto& live = makeWith ({ rainScene ("A rain") }, 0);
    ASSERT_TRUE (live.effectsHotkeyOn);
    EXPECT_FALSE (live.effectsHotkeyFailed);
    EXPECT_FALSE (live.stageHotkeysOn);
    EXPECT_FALSE (effectsKeyFree());
    auto& ambient = live.engine->ambient();
    ASSERT_FALSE (ambient.isHidden());

    ASSERT_TRUE (pressUntil (XK_f, ctrl | alt, [&] { return ambient.isHidden(); }));
    EXPECT_EQ (mireltest::toastText(), "Effects hidden | Press Ctrl+Alt+F to show them again.");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::notice);

    // The same key toggles, so the second press must undo the first and name the opposite action
    // in its toast.
    ASSERT_TRUE (pressUntil (XK_f, ctrl | alt, [&] { return ! ambient.isHidden(); }));
    EXPECT_EQ (mireltest::toastText(), "Effects shown | Press Ctrl+Alt+F to hide them.");

    // The key goes with the last effect, and comes with a spectrum alone.
    live.activeSceneRef().ambient[0].enabled = false;
    // Unlike the gift keys, the effects key depends on settings that an edit can change, so
    // sceneEdited() has to release or register it without a scene switch.
    live.sceneEdited();
    EXPECT_FALSE (live.effectsHotkeyOn);
    EXPECT_TRUE (effectsKeyFree());
    live.activeSceneRef().spectrum.enabled = true;
    live.sceneEdited();
    EXPECT_TRUE (live.effectsHotkeyOn);
    EXPECT_FALSE (effectsKeyFree());
}

TEST_F (LiveContextHotkeys, WithoutEffectsTheKeyReachesAnotherProgram)
{
    auto& live = makeWith ({ plainScene ("A plain"), stageScene ("B stage") }, 0);
    EXPECT_FALSE (live.effectsHotkeyOn);
    EXPECT_EQ (live.effectsHotkey, nullptr);
    // The grab succeeding is the real proof that the context left the key alone; the grabber then
    // keeps it for the next step.
    EXPECT_TRUE (xserver.startGrabber (XK_f, ctrl | alt));

    // A scene that wants it then finds it taken.
    live.scenes[1].ambient = rainScene ("x").ambient;
    live.switchScene (1);
    // The On flag says that the scene wants the key, not that it was obtained: both flags are true
    // when another program holds it. The gift keys are registered regardless of this failure.
    EXPECT_TRUE (live.effectsHotkeyOn);
    EXPECT_TRUE (live.effectsHotkeyFailed);
    EXPECT_TRUE (live.stageHotkeysOn);
}

TEST_F (LiveContextHotkeys, DeletingTheActiveSceneForAStageSceneRegistersItsGiftKeys)
{
    auto& live = makeWith ({ plainScene ("A plain"), stageScene ("B stage") }, 0);
    EXPECT_FALSE (live.stageHotkeysOn);
    // Deleting changes the active scene without a call to switchScene(), so this path has to bring
    // the shortcuts up to date as well.
    live.deleteScene (0);
    ASSERT_EQ (live.scenes[(size_t) live.activeIndex].mode, 1);
    EXPECT_TRUE (live.stageHotkeysOn);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (giftKeyFree (i)) << i;
}

TEST_F (LiveContextHotkeys, GiftsFollowTheScenesRulesAndTheLogKeepsTheNewestSix)
{
    auto scene = stageScene ("A stage");
    scene.stage.giftSmall = 0;  // cheer
    scene.stage.giftMedium = 1; // seat
    scene.stage.giftLarge = 3;  // confetti
    auto& live = makeWith ({ scene, plainScene ("B plain") }, 0);

    struct Case
    {
        int size;
        const char* viewer;
        const char* text;
    };
    // Sizes below 0 follow the small gift's rule and sizes above 2 the large one's: -3 cheers like
    // 0, and 7 throws confetti like 2. The log keeps the size as sent, but the viewer's name
    // trimmed.
    for (const Case c : { Case { -3, "", "The whole hall cheers" }, Case { 0, " Hoa", "The whole hall cheers" },
                          Case { 7, "  Lan  ", "Confetti over the stage" }, Case { 2, "", "Confetti over the stage" } })
    {
        SCOPED_TRACE (c.size);
        live.sendStageGift (c.size, c.viewer);
        const auto& entry = live.stageLog.front();
        EXPECT_EQ (entry.size, c.size);
        EXPECT_EQ (entry.viewer, juce::String (c.viewer).trim());
        EXPECT_EQ (entry.text, c.text);
        EXPECT_TRUE (entry.tookEffect);
    }

    live.stageLog.clear();
    for (int i = 0; i < 8; ++i)
        live.sendStageGift (0, juce::String (i));
    // Viewers "0" to "7" are sent in turn; the two oldest drop out, leaving "7" at the front down
    // to "2" at the back.
    ASSERT_EQ (live.stageLog.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (live.stageLog[i].viewer, juce::String (7 - (int) i));

    // Nothing outside a stage scene.
    live.switchScene (1);
    live.sendStageGift (2, "Lan");
    EXPECT_EQ (live.stageLog.size(), 6u);
}

TEST_F (LiveContextHotkeys, ASeatedGiftNamesTheSeatAndAFullHallCheersInstead)
{
    // Run for both orientations, because each has its own seat layout and so its own seat names.
    for (const int landscape : { 0, 1 })
    {
        SCOPED_TRACE (landscape);
        auto scene = stageScene ("A stage");
        scene.landscape = landscape;
        scene.stage.giftLarge = 2; // VIP
        scene.stage.giftMedium = 1;
        // A low fill leaves free seats for the two guests sent below.
        scene.stage.occupancy = 0.3f;
        auto& live = makeWith ({ scene }, 0);

        const auto& seats = mrcam::defaultStageLayout (landscape != 0).seats;
        live.sendStageGift (2, " Lan ");
        live.sendStageGift (1, "");
        int vipSeat = -1, plainSeat = -1;
        {
            // The audience belongs to the engine and is read under its stage lock; the scope
            // releases the lock before the next calls on live.
            const std::lock_guard lock (live.engine->stageLock());
            const auto& audience = live.engine->stage().audience;
            for (size_t i = 0; i < audience.seats.size(); ++i)
                if (audience.seats[i].guest)
                    (audience.seats[i].vip ? vipSeat : plainSeat) = (int) i;
            ASSERT_GE (vipSeat, 0);
            ASSERT_GE (plainSeat, 0);
            EXPECT_EQ (audience.seats[(size_t) vipSeat].guestName, "Lan");
        }
        ASSERT_EQ (live.stageLog.size(), 2u);
        // The VIP gift was sent first, so it is the older entry, at index 1.
        EXPECT_EQ (live.stageLog[1].text, "VIP in seat " + seats[(size_t) vipSeat].name);
        EXPECT_EQ (live.stageLog[0].text, "Took seat " + seats[(size_t) plainSeat].name);
        EXPECT_TRUE (live.stageLog[1].tookEffect && live.stageLog[0].tookEffect);
        EXPECT_TRUE (seats[(size_t) vipSeat].name.isNotEmpty());

        // Every seat taken, and a full hall cheers.
        live.activeSceneRef().stage.occupancy = 1.0f;
        live.activeSceneRef().stage.whenFull = 1;
        live.sceneEdited();
        live.sendStageGift (1, "Binh");
        EXPECT_EQ (live.stageLog[0].text, "No free seat: the hall cheers instead");
        // The cheer is a substitute, so the entry is marked as not having taken effect although
        // the hall reacts.
        EXPECT_FALSE (live.stageLog[0].tookEffect);
        EXPECT_EQ (live.stageLog[0].viewer, "Binh");
    }
}

TEST_F (LiveContextHotkeys, ResettingFreesTheGuestsDrawsTheCrowdAgainAndEmptiesTheLog)
{
    auto scene = stageScene ("B stage");
    scene.stage.occupancy = 0.5f;
    auto& live = makeWith ({ plainScene ("A plain"), scene }, 0);

    // No fill applied yet: the crowd is drawn at 0.7.
    live.resetStage();
    {
        const std::lock_guard lock (live.engine->stageLock());
        const auto& audience = live.engine->stage().audience;
        EXPECT_FLOAT_EQ (audience.lastOccupancy, 0.7f);
        EXPECT_FALSE (audience.seats.empty());
    }

    // Showing the stage scene applies its fill of 0.5, which the later reset must use in place of
    // 0.7.
    live.switchScene (1);
    live.sendStageGift (1, "Lan");
    live.sendStageGift (2, "Mai");
    {
        const std::lock_guard lock (live.engine->stageLock());
        auto& audience = live.engine->stage().audience;
        // A filler moved by hand shows whether the crowd is drawn anew.
        for (auto& seat : audience.seats)
            if (! seat.guest)
            {
                // One flipped seat puts the filler count off by one, and the phase of 99 marks the
                // seat itself, so a reset that merely removed the guests would be caught below.
                seat.occupied = ! seat.occupied;
                seat.phase = 99.0f;
                break;
            }
    }

    live.resetStage();
    EXPECT_TRUE (live.stageLog.empty());
    // Held to the end of the test, since audience refers to the engine's own data.
    const std::lock_guard lock (live.engine->stageLock());
    const auto& audience = live.engine->stage().audience;
    EXPECT_FLOAT_EQ (audience.lastOccupancy, 0.5f);
    int guests = 0, fillers = 0;
    for (const auto& seat : audience.seats)
    {
        guests += seat.guest ? 1 : 0;
        // Counts occupied seats of any kind; with no guests left, as asserted below, these are the
        // fillers alone.
        fillers += seat.occupied ? 1 : 0;
        EXPECT_TRUE (seat.guestName.isEmpty());
        EXPECT_NE (seat.phase, 99.0f);
        EXPECT_EQ (seat.nameTagSlot, -1);
    }
    EXPECT_EQ (guests, 0);

    // The same crowd as a fresh audience at that fill.
    mrcam::StageAudience fresh;
    // Uses the orientation of the engine's audience, so that both crowds fill the same layout.
    fresh.configure (audience.landscape, 0.5f);
    int freshFillers = 0;
    for (const auto& seat : fresh.seats)
        freshFillers += seat.occupied ? 1 : 0;
    EXPECT_EQ (fillers, freshFillers);
}
} // namespace
