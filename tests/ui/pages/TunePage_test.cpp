// The Tune page driven through its component interface: layout, modes and knobs, key, scale and
// A4, the readout and the pitch view, and the singer row's voice-range measurement.
#include "AnalysisTick.h"
#include "dsp/ParamIDs.h"
#include "SungVoice.h"
#include "services/ServiceAddress.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/TestEnv.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "I18n.h"
#include "ui/main/MainWindowFunctions.h"
#include "ui/pages/TunePage.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>

using mireltest::realParam;
using mireltest::setRealParam;

namespace
{
// Gives each test a processor and a page without saved singers, and a clock that moves only when
// the test changes it.
class TunePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        // Deleted before the processor and the page exist, so neither can find singers saved by an
        // earlier test.
        voiceProfilesFile().deleteFile();
        processor = std::make_unique<LarimonAudioProcessor>();
        i18n::applyTranslation (true); // after the processor, which applies the saved language
        // The page reads its time from clockMs, so a test lets a five-second message expire by
        // adding to that number instead of waiting.
        page = std::make_unique<TunePage> (*processor, installed.lf, [this] { return clockMs; });
    }
    void TearDown() override
    {
        // The page goes first because it uses the processor even while closing: its destructor may
        // have to stop a measurement there.
        page.reset();
        processor.reset();
        voiceProfilesFile().deleteFile();
    }

    // Sends only the press, which is what the page's buttons act on. The area is taken by value
    // because the press can lay the row out anew while layout() returns a reference.
    void press (juce::Rectangle<int> area) { page->mouseDown (mireltest::mouseEventAt (*page, area.getCentreX(), area.getCentreY())); }
    float param (const char* id) const { return realParam (*processor, id); }
    void set (const char* id, float v) { setRealParam (*processor, id, v); }
    const TunePage::Layout& layout() const { return page->getLayout(); }

    // Goes through the file and a reload, so the processor sees the singers the way it sees saved
    // ones. The second argument is the id of the main singer.
    void saveSingers (std::vector<SingerProfile> list, const char* main)
    {
        VoiceProfiles store;
        store.singers = std::move (list);
        store.main = main;
        ASSERT_TRUE (store.save (voiceProfilesFile()));
        processor->reloadSingers();
    }
    // A histogram of `seconds` spread evenly over low..high.
    void sing (float seconds, float low, float high)
    {
        auto& h = processor->keyFit.rangeMeasureHistogram;
        // A thousand equal slices, each placed at its middle: for 13 s over 52..66 the first is 13
        // ms at 52.007. With low equal to high, all the time lands on one note.
        for (int i = 0; i < 1000; ++i)
            h.add (low + (high - low) * ((float) i + 0.5f) / 1000.0f, seconds / 1000.0f);
    }
    // Brings the page to the naming state without audio: 13 s is more than the 12 s needed, 52..66
    // is wide enough, and one tick picks up the result.
    void measureAndFinish (const juce::String& singerId)
    {
        page->startMeasuring (singerId);
        sing (13.0f, 52.0f, 66.0f);
        page->tick();
        ASSERT_EQ (page->getSingerState(), TunePage::SingerState::naming);
    }

    double clockMs = 100000.0;
    // Declared before the processor and the page, so it is destroyed after both.
    mireltest::ScopedLookAndFeel installed;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<TunePage> page;
};

// Blocks writes into a folder, for root too (the immutable flag), and lifts the block again.
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder (const juce::File& f) : folder (f) { apply (true); }
    ~ReadOnlyFolder() { apply (false); }

    void apply (bool on)
    {
        // An ordinary user is stopped by the permission bits and may not set the immutable flag.
        // Root ignores the bits, so only the flag stops it.
        if (::geteuid() != 0)
        {
            ::chmod (folder.getFullPathName().toRawUTF8(), on ? 0555 : 0755);
            return;
        }
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        // The present flags are read first and only one bit is changed, so the folder's other
        // attributes survive both the block and its removal.
        int flags = 0;
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close (fd);
    }

    juce::File folder;
};
} // namespace

TEST_F (TunePageTest, LaysOutTheDesignSize)
{
    EXPECT_EQ (page->getWidth(), 860);
    EXPECT_EQ (page->getHeight(), 642);
    const auto& l = layout();
    EXPECT_EQ (l.modeButtons[0], juce::Rectangle<int> (0, 6, 90, 32));
    // Five buttons of 90 px with gaps of 4 px: the last starts at 4 * 94 = 376.
    EXPECT_EQ (l.modeButtons[4], juce::Rectangle<int> (376, 6, 90, 32));
    EXPECT_EQ (l.nowPanel, juce::Rectangle<int> (540, 0, 320, 46));
    EXPECT_EQ (l.pitchView, juce::Rectangle<int> (0, 58, 860, 216));
    EXPECT_EQ (l.singerRow, juce::Rectangle<int> (0, 284, 860, 52));
    EXPECT_EQ (l.keyDown, juce::Rectangle<int> (228, 370, 28, 28));
    EXPECT_EQ (l.scaleNext, juce::Rectangle<int> (266, 414, 28, 28));
    EXPECT_EQ (l.tuningBox, juce::Rectangle<int> (310, 366, 104, 80)); // max (860 - 756, 96)
    // The button ends at 410, 4 px inside the tuning box, whose right edge is at 310 + 104 = 414.
    EXPECT_EQ (l.tuningUp, juce::Rectangle<int> (386, 394, 24, 24));
    EXPECT_EQ (l.keyboard, juce::Rectangle<int> (426, 362, 434, 86));

    // White keys: 426 + 62 j + 1.5, halves to even; black keys 35 x 49.
    const int whiteX[7] = { 428, 490, 552, 614, 676, 738, 800 };
    // l.keys is indexed by semitone from C, not by position, so this maps the j-th white key to
    // its entry. The exact left edges are 427.5, 489.5 and so on: an odd number and a half, which
    // rounds up each time.
    const int whites[7] = { 0, 2, 4, 5, 7, 9, 11 };
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ (l.keys[(size_t) whites[j]], juce::Rectangle<int> (whiteX[j], 362, 59, 86)) << j;
    // Neighbours are 62 px apart, except for the step of 124 from 533 to 657, where E and F have
    // no black key between them.
    const int blackX[5] = { 471, 533, 657, 719, 781 };
    const int blacks[5] = { 1, 3, 6, 8, 10 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (l.keys[(size_t) blacks[i]], juce::Rectangle<int> (blackX[i], 362, 35, 49)) << i;

    for (int i = 0; i < 5; ++i)
    {
        // Five cells of 172 px fill the 860, and a 76 px knob is centred in its cell: (172 - 76) /
        // 2 = 48.
        EXPECT_EQ (l.knobCells[(size_t) i], juce::Rectangle<int> (172 * i, 466, 172, 136));
        EXPECT_EQ (page->getKnob (i).getBounds(), juce::Rectangle<int> (172 * i + 48, 470, 76, 76));
    }
    EXPECT_EQ (page->getFooter().getBounds(), juce::Rectangle<int> (0, 606, 860, 36));

    // At this width 852 - 756 is exactly 96, the least the tuning box may have, and it must still
    // end before the keyboard.
    page->setSize (852, 642);
    EXPECT_EQ (layout().tuningBox.getWidth(), 96);
    EXPECT_LT (layout().tuningBox.getRight(), layout().keyboard.getX());
}

TEST_F (TunePageTest, SingerRowButtonsInEachState)
{
    // Button widths follow the text, and text widths depend on the installed fonts, so the
    // expected values are measured here with this font instead of being written down.
    const juce::Font font (12.5f, juce::Font::bold);
    auto widthOf = [&] (const char* key, int least) {
        return juce::jmax ((int) std::ceil (font.getStringWidthFloat (TRANS (key))) + 32, least);
    };
    // The buttons are placed from here leftwards: 848 is the row's right edge less a 12 px margin.
    const int right = 12 + 836;
    auto& l = layout();

    // idle, no singer: "Measure" alone at the right.
    EXPECT_EQ (page->primaryLabel(), "Measure");
    EXPECT_EQ (l.singerPrimary, juce::Rectangle<int> (right - widthOf ("Measure", 96), 294, widthOf ("Measure", 96), 32));
    // A button that the state does not offer has an empty rectangle.
    EXPECT_TRUE (l.singerSecondary.isEmpty());
    EXPECT_TRUE (l.singerMenu.isEmpty());

    // An empty id means that the measurement is for a new singer. The primary button then turns
    // into Cancel.
    page->startMeasuring ({});
    EXPECT_EQ (page->primaryLabel(), "Cancel");
    EXPECT_EQ (l.singerPrimary.getWidth(), widthOf ("Cancel", 96));
    EXPECT_FALSE (page->getNameEditor().isVisible());

    sing (13.0f, 52.0f, 66.0f);
    page->tick();
    ASSERT_EQ (page->getSingerState(), TunePage::SingerState::naming);
    // From right to left: Save voice, an 8 px gap, Measure again, another 8, the 32 px menu
    // button, then 6 px and the 170 px name editor. A longer translation of either label pushes
    // everything left of it.
    const int pw = widthOf ("Save voice", 96), sw = widthOf ("Measure again", 90);
    EXPECT_EQ (l.singerPrimary, juce::Rectangle<int> (right - pw, 294, pw, 32));
    EXPECT_EQ (l.singerSecondary, juce::Rectangle<int> (right - pw - 8 - sw, 294, sw, 32));
    EXPECT_EQ (l.singerMenu, juce::Rectangle<int> (right - pw - 8 - sw - 8 - 32, 294, 32, 32));
    EXPECT_EQ (l.nameEditor, juce::Rectangle<int> (l.singerMenu.getX() - 6 - 170, 294, 170, 32));
    EXPECT_TRUE (page->getNameEditor().isVisible());
    EXPECT_TRUE (page->getNameEditor().isEnabled());
    // With no singer saved yet, this is the name suggested for the first one.
    EXPECT_EQ (page->getNameEditor().getText(), "Main voice");

    // The menu button, pressed without a move first, is the menu target.
    page->mouseMove (mireltest::mouseEventAt (*page, 1, 600));
    // This point lies on no target, so the hover found next can only come from the move onto the
    // menu button.
    ASSERT_EQ (page->getHoverTarget(), TunePage::HoverTarget::none);
    page->mouseMove (mireltest::mouseEventAt (*page, l.singerMenu.getCentreX(), l.singerMenu.getCentreY()));
    EXPECT_EQ (page->getHoverTarget(), TunePage::HoverTarget::singerMenu);
}

TEST_F (TunePageTest, ModeButtonsSetTheModeAndItsKnobs)
{
    mireltest::HostNotifications host;
    processor->addListener (&host);
    // The button's position and the stored mode differ: Off is the first button but mode 3, and
    // Classic, Natural and Hard Tune are modes 0, 1 and 2. Only Custom is 4 in both.
    struct Case { int button, mode; float retune, humanize, flex, vibrato; };
    set (ParamIDs::RETUNE_SPEED, 77.0f);
    set (ParamIDs::HUMANIZE, 33.0f);
    set (ParamIDs::FLEX_TUNE, 44.0f);
    set (ParamIDs::VIBRATO, 55.0f);
    // Custom and Off leave the knobs alone, so they come first, while the four values set above
    // are still there. The three presets overwrite them.
    for (const auto c : { Case { 4, 4, 77.0f, 33.0f, 44.0f, 55.0f }, Case { 0, 3, 77.0f, 33.0f, 44.0f, 55.0f },
                          Case { 3, 2, 0.0f, 0.0f, 0.0f, 0.0f }, Case { 2, 1, 110.0f, 60.0f, 50.0f, 100.0f },
                          Case { 1, 0, 40.0f, 20.0f, 0.0f, 80.0f } })
    {
        const int begins = host.begins;
        press (layout().modeButtons[(size_t) c.button]); // no move before the press
        EXPECT_EQ ((int) param (ParamIDs::AUTOTUNE_MODE), c.mode) << c.button;
        // A preset also writes the four knobs, yet the host must see only the mode change as a
        // gesture.
        EXPECT_EQ (host.begins, begins + 1) << "one gesture for the mode";
        EXPECT_NEAR (param (ParamIDs::RETUNE_SPEED), c.retune, 0.06f) << c.button;
        EXPECT_NEAR (param (ParamIDs::HUMANIZE), c.humanize, 0.01f);
        EXPECT_NEAR (param (ParamIDs::FLEX_TUNE), c.flex, 0.01f);
        EXPECT_NEAR (param (ParamIDs::VIBRATO), c.vibrato, 0.01f);
        EXPECT_EQ (page->getHoverTarget(), TunePage::HoverTarget::modeButton);
        EXPECT_EQ (page->getHoverIndex(), c.button);
        // The knobs follow through their attachments.
        EXPECT_NEAR (page->getKnob (2).getValue(), c.humanize, 0.01);
    }
    // The listener is a local object and the processor lives until TearDown, so it has to be taken
    // off before it goes out of scope.
    processor->removeListener (&host);
    EXPECT_EQ (tuneModeLabels(), juce::StringArray ({ "Off", "Classic", "Natural", "Hard Tune", "Custom" }));
}

TEST_F (TunePageTest, KnobGesturesSwitchToCustomOnlyFromThePresetModes)
{
    page->setVisible (true);
    // Press and release without any movement: touching a knob is enough to count as a gesture,
    // even though its value stays the same.
    auto pressKnob = [&] (int k, juce::ModifierKeys mods = {}) {
        auto& knob = page->getKnob (k);
        const auto c = knob.getLocalBounds().getCentre();
        knob.mouseDown (mireltest::mouseEventIn (knob, c, mods));
        knob.mouseUp (mireltest::mouseEventIn (knob, c, mods));
    };

    press (layout().modeButtons[2]); // Natural
    pressKnob (2);
    // The page goes to Custom, but with Natural's values still in the knobs, so the sound does not
    // jump when the user starts to adjust it.
    EXPECT_EQ ((int) param (ParamIDs::AUTOTUNE_MODE), 4);
    EXPECT_NEAR (param (ParamIDs::RETUNE_SPEED), 110.0f, 0.06f);
    EXPECT_NEAR (param (ParamIDs::HUMANIZE), 60.0f, 0.01f);
    EXPECT_NEAR (param (ParamIDs::FLEX_TUNE), 50.0f, 0.01f);
    EXPECT_NEAR (param (ParamIDs::VIBRATO), 100.0f, 0.01f);

    press (layout().modeButtons[0]); // Off
    pressKnob (2);
    // Off is not a preset, so touching a knob there must not switch tuning on.
    EXPECT_EQ ((int) param (ParamIDs::AUTOTUNE_MODE), 3);

    press (layout().modeButtons[1]); // Classic
    pressKnob (0);                   // Amount never switches
    EXPECT_EQ ((int) param (ParamIDs::AUTOTUNE_MODE), 0);

    // Alt+click and double-click give the double-click values.
    press (layout().modeButtons[3]); // Hard Tune: Vibrato 0
    // Vibrato goes from Hard Tune's 0 to 100, and since this too is a gesture on a preset's knob,
    // the mode becomes Custom.
    pressKnob (4, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (param (ParamIDs::VIBRATO), 100.0f, 0.01f);
    EXPECT_EQ ((int) param (ParamIDs::AUTOTUNE_MODE), 4);
    set (ParamIDs::RETUNE_SPEED, 300.0f);
    auto& retune = page->getKnob (1);
    // The last argument is the click count, which makes this event a double click.
    retune.mouseDoubleClick (mireltest::mouseEventIn (retune, retune.getLocalBounds().getCentre(), {}, 2));
    EXPECT_NEAR (param (ParamIDs::RETUNE_SPEED), 40.0f, 0.06f);
}

TEST (TunePageTexts, KnobValueTexts)
{
    // There is no fixture here, so the test chooses the language itself.
    i18n::applyTranslation (true);
    struct Case { const char* id; double value; const char* text; };
    // Halves round to the even number: 2.5 gives 2 and 20.5 gives 20, but 49.5 gives 50. The word
    // Instant is chosen from the value before rounding, since 0.3 gets it and 0.5 already reads 0
    // ms.
    for (const auto c : { Case { ParamIDs::RETUNE_SPEED, 0.3, "Instant" }, Case { ParamIDs::RETUNE_SPEED, 0.5, "0 ms" },
                          Case { ParamIDs::RETUNE_SPEED, 2.5, "2 ms" }, Case { ParamIDs::RETUNE_SPEED, 40.0, "40 ms" },
                          Case { ParamIDs::AUTOTUNE_AMOUNT, 49.5, "50%" }, Case { ParamIDs::HUMANIZE, 20.5, "20%" } })
        EXPECT_EQ (knobValueText (c.id, c.value), c.text) << c.value;
}

TEST_F (TunePageTest, KeyAndScaleSteps)
{
    set (ParamIDs::KEY, 11.0f);
    set (ParamIDs::SCALE, 0.0f);
    press (layout().keyUp);
    // Keys run from 0 to 11, so a step up from 11 wraps round to 0.
    EXPECT_EQ ((int) param (ParamIDs::KEY), 0);

    // A custom scale moves with the key.
    processor->setCustomScale ((1 << 0) | (1 << 4) | (1 << 7));
    press (layout().keyUp);
    EXPECT_EQ ((int) param (ParamIDs::KEY), 1);
    // Bit n of the mask stands for pitch class n counted from C, not from the key. So C, E and G
    // (0, 4, 7) have to become 1, 5, 8 when the key goes up by one.
    EXPECT_EQ (processor->getAllowedNoteMask(), (1 << 1) | (1 << 5) | (1 << 8));
    press (layout().keyDown);
    EXPECT_EQ (processor->getAllowedNoteMask(), (1 << 0) | (1 << 4) | (1 << 7));

    // Minor Pentatonic -> Custom with its notes -> Harmonic Minor -> Major, and back.
    set (ParamIDs::KEY, 9.0f);
    set (ParamIDs::SCALE, 4.0f);
    // Kept for comparison: stepping on to Custom must take over these notes, so that the step
    // alone blocks or allows nothing new.
    const int pentatonic = processor->getAllowedNoteMask();
    press (layout().scaleNext);
    EXPECT_EQ ((int) param (ParamIDs::SCALE), 5);
    EXPECT_EQ (processor->getAllowedNoteMask(), pentatonic);
    press (layout().scaleNext);
    EXPECT_EQ ((int) param (ParamIDs::SCALE), 6);
    press (layout().scaleNext);
    // Scale 6 is the last, so the step wraps to 0, and a step back from 0 returns to 6.
    EXPECT_EQ ((int) param (ParamIDs::SCALE), 0);
    press (layout().scalePrevious);
    EXPECT_EQ ((int) param (ParamIDs::SCALE), 6);

    // F# on C Major: Custom with eight notes; the last note cannot be blocked.
    set (ParamIDs::KEY, 0.0f);
    set (ParamIDs::SCALE, 0.0f);
    press (layout().keys[6]);
    EXPECT_EQ ((int) param (ParamIDs::SCALE), 5);
    // C major is 0b101010110101; adding bit 6 for F# gives this mask. The key press turns the
    // scale into Custom because no fixed scale has just these notes.
    EXPECT_EQ (processor->getAllowedNoteMask(), 0b101011110101);
    processor->setCustomScale (1 << 4);
    press (layout().keys[4]);
    EXPECT_EQ (processor->getAllowedNoteMask(), 1 << 4);
}

TEST_F (TunePageTest, TuningBox)
{
    set (ParamIDs::TUNING_OFFSET, 10.4f);
    press (layout().tuningUp);
    // A step ends on whole cents: from 10.4 it goes to 11, not to 11.4.
    EXPECT_EQ (param (ParamIDs::TUNING_OFFSET), 11.0f);
    set (ParamIDs::TUNING_OFFSET, 50.0f);
    press (layout().tuningUp);
    // 50 cents is the upper limit, so a further step changes nothing.
    EXPECT_EQ (param (ParamIDs::TUNING_OFFSET), 50.0f);

    struct Case { float offset; const char* value; const char* reference; };
    // Ten cents are a factor of 2^(10/1200): 440 becomes 442.55, shown as 442.5, and downwards
    // 437.47, shown as 437.5. The sign here is a plain hyphen, unlike in the cents readout.
    for (const auto c : { Case { 0.0f, "0 ct", "A4 = 440.0 Hz" }, Case { 10.0f, "+10 ct", "A4 = 442.5 Hz" },
                          Case { -10.0f, "-10 ct", "A4 = 437.5 Hz" } })
    {
        set (ParamIDs::TUNING_OFFSET, c.offset);
        EXPECT_EQ (page->tuningValueText(), c.value);
        EXPECT_EQ (page->tuningReferenceText(), c.reference);
    }
    EXPECT_EQ (page->tuningTitle(), "Tuning");
    set (ParamIDs::AI_KEY, 1.0f);
    EXPECT_EQ (page->tuningTitle(), "Tuning (AI)");
}

TEST (TunePageTexts, NowReadout)
{
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    ThemePalette p;
    makeDarkFactoryPalette (p);

    // The frame holds the voice, the corrected output and the target as fractional note numbers.
    // Against note 69, the voice at 69.3 is 30 cents sharp and the output at 69.02 is 2 cents
    // sharp.
    auto r = computeNowReadout ({ 69.3f, 69.02f, 69.0f }, 0.0f);
    EXPECT_EQ (midiNoteName ((float) r.note), "A4");
    EXPECT_EQ (signedCentsText (r.voiceCents), "+30");
    EXPECT_EQ (voiceCentsColour (p, r.voiceCents), p.accentRed);
    EXPECT_EQ (signedCentsText (r.outCents), "+2");
    EXPECT_TRUE (r.hasTarget);
    // The meter spans 50 cents to each side of its middle, so +30 lands at 0.8.
    EXPECT_NEAR (nowMeterFraction (r.voiceCents) - 0.5f, 0.3f, 1e-4f);

    // The tuning offset is subtracted first: 69.5 less 20 cents is 69.3, hence note 69 and +30.
    // Without that, the voice would read 50 cents off.
    r = computeNowReadout ({ 69.5f, 69.5f, 0.0f }, 20.0f);
    EXPECT_EQ (r.note, 69);
    EXPECT_EQ (signedCentsText (r.voiceCents), "+30");

    // A target of 0 means that there is none, so the note is the one nearest to the voice: 62.4
    // gives D4 and +40.
    r = computeNowReadout ({ 62.4f, 62.4f, 0.0f }, 0.0f);
    EXPECT_EQ (midiNoteName ((float) r.note), "D4");
    EXPECT_EQ (signedCentsText (r.voiceCents), "+40");
    EXPECT_FALSE (r.hasTarget);
    // The colour depends on the distance, not the direction: 8 cents is green, 20 either amber or,
    // as above at 30, already red.
    EXPECT_EQ (voiceCentsColour (p, 8.0f), p.accentGreen);
    EXPECT_EQ (voiceCentsColour (p, -20.0f), p.accentAmber);

    // Beyond 50 cents the meter stays at its end: 80 would be 1.3 and is held at 1.
    EXPECT_EQ (nowMeterFraction (80.0f), 1.0f);
    EXPECT_EQ (nowMeterFraction (-75.0f), 0.0f);
    // The sign is taken before rounding, so a slightly flat voice reads minus zero. Halves go to
    // the even number, so -12.5 reads 12 with a minus.
    EXPECT_EQ (signedCentsText (-0.3f), minus + "0");
    EXPECT_EQ (signedCentsText (-12.5f), minus + "12");
    // A voice of 0 means silence, and the target of 60 alone does not make the readout voiced.
    EXPECT_FALSE (computeNowReadout ({ 0.0f, 0.0f, 60.0f }, 0.0f).voiced);

    EXPECT_EQ (pitchClassOf (61.5f, 0.0f), 2); // half away from zero
    // The 10 cents are taken off first, which leaves 61.4 and so note 61, class 1.
    EXPECT_EQ (pitchClassOf (61.5f, 10.0f), 1);
    EXPECT_EQ (pitchClassOf (0.0f, 0.0f), -1);
}

TEST (TunePageTexts, PitchGridAndTraces)
{
    const juce::Rectangle<float> plot (52.0f, 66.0f, 802.0f, 200.0f);
    const int cMajor = 0b101010110101;
    // Centre 60: notes 53 and 67 lie on the plot's edges and are not labelled.
    for (const auto& line : pitchGridLines (60.0f, 0.0f, cMajor, plot))
    {
        // A label needs more than 4 px of room to both edges of the plot.
        const bool inside = line.y > plot.getY() + 4.0f && line.y < plot.getBottom() - 4.0f;
        // The second modulo keeps the pitch class in 0..11 for negative note numbers too.
        const int pc = ((line.note % 12) + 12) % 12;
        // C is labelled even where the scale does not allow it, so the view keeps an octave mark
        // in any scale.
        EXPECT_EQ (line.labelled, inside && (line.allowed || pc == 0)) << line.note;
        if (line.note == 61 || line.note == 66)
        {
            EXPECT_FALSE (line.labelled);
        }
        if (line.note == 60 || line.note == 62)
        {
            EXPECT_TRUE (line.labelled);
        }
    }
    // A line 3 px inside the plot is not labelled, 5 px inside is.
    const float pxPerNote = plot.getHeight() / 14.0f;
    // All twelve notes are allowed here, so only the distance to the edge can decide on the label.
    // A note that is not found comes back as a default line.
    auto lineOf = [&] (float centre, int note) {
        for (const auto& l : pitchGridLines (centre, 0.0f, 0xFFF, plot))
            if (l.note == note)
                return l;
        return PitchGridLine {};
    };
    // The plot shows 14 semitones in 200 px, about 14.3 px each. Lowering the centre by 3 px worth
    // of notes lifts the line of note 53 from the bottom edge by 3 px, which is still under the 4
    // px limit.
    EXPECT_FALSE (lineOf (60.0f - 3.0f / pxPerNote, 53).labelled);
    EXPECT_TRUE (lineOf (60.0f - 5.0f / pxPerNote, 53).labelled);

    std::vector<PitchFrame> frames (1024);
    frames[500].voice = 60.0f;
    // One voiced frame between silent ones has no neighbour to connect to, so nothing is drawn.
    // The member pointer selects which of the three traces is built.
    EXPECT_TRUE (pitchTracePath (frames, &PitchFrame::voice, plot, 53.0f, 67.0f).isEmpty());
    frames[501].voice = 60.5f;
    frames[700].voice = 61.0f;
    frames[701].voice = 61.0f;
    frames[702].voice = 62.0f;
    const auto path = pitchTracePath (frames, &PitchFrame::voice, plot, 53.0f, 67.0f);
    EXPECT_FALSE (path.isEmpty());
    const auto bounds = path.getBounds();
    // 1024 frames have 1023 steps between them, so the first frame sits on the left edge and the
    // last on the right. The path starts at frame 500 and ends at 702, with silence between its
    // two runs.
    EXPECT_NEAR (bounds.getX(), plot.getX() + 500.0f * plot.getWidth() / 1023.0f, 0.01f);
    EXPECT_NEAR (bounds.getRight(), plot.getX() + 702.0f * plot.getWidth() / 1023.0f, 0.01f);
    EXPECT_TRUE (pitchTracePath (frames, &PitchFrame::target, plot, 53.0f, 67.0f).isEmpty());
}

TEST_F (TunePageTest, FreshPageAndTheViewFollowingTheVoice)
{
    page->tick();
    EXPECT_EQ (page->getViewCentre(), 57.0f);
    EXPECT_FALSE (computeNowReadout (page->getCurrentFrame(), 0.0f).voiced);

    auto& h = processor->pitchHistory;
    // Fills the whole ring with A4, so that wherever the write index points, the page finds a
    // voiced frame.
    for (int i = 0; i < 1024; ++i)
        h.detected[i].store (69.0f);
    h.writeIndex.store (300);
    for (int t = 0; t < 30; ++t)
        page->tick();
    const float covered = (page->getViewCentre() - 57.0f) / 12.0f;
    // Each tick leaves 92 % of the remaining distance. After 30 ticks about 8 % is left, so the
    // centre has gone from 57 to about 68 on its way to 69.
    EXPECT_NEAR (covered, 1.0f - std::pow (0.92f, 30.0f), 1e-3f);
    EXPECT_GT (covered, 0.91f);
    EXPECT_EQ (page->getCurrentFrame().voice, 69.0f);

    // The picture paints without the singer or with one.
    juce::Image image (juce::Image::ARGB, 860, 642, true);
    juce::Graphics g (image);
    page->paintEntireComponent (g, false);
}

TEST_F (TunePageTest, MeasurementFromHistograms)
{
    VoiceRangeHistogram h;
    // Spread 5: low10 55, high90 60.
    h.add (55.0f, 1.5f);
    h.add (57.5f, 9.0f);
    h.add (60.0f, 1.5f);
    // Of the 12 s, the first tenth (1.2 s) lies within the 1.5 s at 55, and nine tenths (10.8 s)
    // is only reached at 60, after 10.5 s below it. Notes come back 0.125 above the value added.
    auto m = measureVoiceRange (h);
    ASSERT_TRUE (m.ready);
    EXPECT_NEAR (m.low10, 55.125f, 1e-4f);
    EXPECT_NEAR (m.high90, 60.125f, 1e-4f);
    // A spread of 5 is less than the 7 semitones a comfort zone has at least, so the zone becomes
    // 3.5 to each side of the middle, 57.625.
    EXPECT_NEAR (m.comfort.low, 57.625f - 3.5f, 1e-4f);
    EXPECT_NEAR (m.comfort.high, 57.625f + 3.5f, 1e-4f);
    // The full range reaches at least 3 semitones past the comfort zone: 54.125 - 3 = 51.125,
    // which is lower than the 2 % note here and therefore wins.
    EXPECT_NEAR (m.range.low, juce::jmin (m.comfort.low - 3.0f, h.noteAtFraction (0.02f)), 1e-4f);
    EXPECT_NEAR (m.range.high, juce::jmax (m.comfort.high + 3.0f, h.noteAtFraction (0.98f)), 1e-4f);

    // Spread 9: comfort is low10..high90; a wide reach beyond comfort ± 3 is kept.
    h.clear();
    h.add (40.0f, 0.5f);
    h.add (52.0f, 2.0f);
    h.add (56.0f, 10.0f);
    h.add (61.0f, 2.0f);
    m = measureVoiceRange (h);
    ASSERT_TRUE (m.ready);
    EXPECT_NEAR (m.high90 - m.low10, 9.0f, 1e-4f);
    EXPECT_NEAR (m.comfort.low, m.low10, 1e-4f);
    EXPECT_NEAR (m.comfort.high, m.high90, 1e-4f);
    // The half second at 40 is more than 2 % of the 14.5 s, so the low end is taken from there and
    // not from 52.125 - 3. At the top nothing lies beyond comfort plus 3, so that margin applies.
    EXPECT_NEAR (m.range.low, 40.125f, 1e-4f);
    EXPECT_NEAR (m.range.high, m.comfort.high + 3.0f, 1e-4f);

    // Time: 11.9 s no result, 12 s a result; too narrow from 6 s.
    struct Case { float seconds, low, high; bool ready, tooNarrow; };
    for (const auto c : { Case { 11.9f, 50.0f, 60.0f, false, false }, Case { 12.0f, 50.0f, 60.0f, true, false },
                          Case { 5.9f, 57.0f, 59.0f, false, false }, Case { 6.0f, 57.0f, 59.0f, false, true },
                          Case { 30.0f, 57.0f, 59.0f, false, true }, Case { 0.9f, 50.0f, 60.0f, false, false } })
    {
        h.clear();
        // Four evenly spaced notes with a quarter of the time each. 12 s becomes four times 3 s,
        // which adds up to exactly 12, so the limit itself is tested and not a rounding error.
        for (int i = 0; i < 4; ++i) // weights exact in binary
            h.add (c.low + (c.high - c.low) * (float) i / 3.0f, c.seconds / 4.0f);
        m = measureVoiceRange (h);
        EXPECT_EQ (m.ready, c.ready) << c.seconds;
        EXPECT_EQ (m.tooNarrow, c.tooNarrow) << c.seconds;
    }
}

TEST_F (TunePageTest, MeasuringOnThePage)
{
    page->startMeasuring ({});
    EXPECT_TRUE (processor->keyFit.rangeMeasureOn);
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::measuring);
    EXPECT_EQ (page->singerRowTexts().subtitle, "Pauses are fine: only the notes you sing count");

    sing (11.9f, 50.0f, 60.0f);
    page->tick();
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::measuring);
    // Progress is the time heard out of the 12 s needed: 11.9 / 12 is about 0.99.
    EXPECT_NEAR (page->measureProgress(), 0.99f, 0.002f);
    EXPECT_TRUE (page->singerRowTexts().subtitle.startsWith ("Heard so far: "));
    juce::String label;
    EXPECT_LT (page->rangeZone (&label).low, page->rangeZone().high);
    EXPECT_EQ (label, "Sung so far");

    processor->controls.micMuted.store (true);
    const auto muted = page->singerRowTexts();
    // The mute warning takes the place of the text about what was heard so far, since nothing sung
    // can arrive.
    EXPECT_EQ (muted.subtitle, "Your mic is muted: turn it on to be heard");
    EXPECT_EQ (muted.subtitleColour, installed.lf.palette.accentAmber);
    EXPECT_TRUE (muted.subtitleBold);
    processor->controls.micMuted.store (false);

    // Brings the total to 12.1 s. The note lies in the middle of what was sung, so it adds time
    // without narrowing the range too much.
    sing (0.2f, 55.0f, 55.0f);
    page->tick();
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::naming);
    EXPECT_FALSE (processor->keyFit.rangeMeasureOn);
    EXPECT_EQ (page->getNameEditor().getText(), "Main voice");
    EXPECT_TRUE (page->singerRowTexts().title.startsWith ("Your range: "));

    // A narrow song says so.
    page->startMeasuring ({});
    // Starting again must empty the histogram. With the earlier 12.1 s over 50..60 still in it,
    // this would end in a result and not in the hint.
    sing (7.0f, 57.0f, 59.0f);
    page->tick();
    EXPECT_EQ (page->singerRowTexts().subtitle, "Sing a melody that goes up and down, not one held note");
}

TEST_F (TunePageTest, NamingSavingAndOverwriting)
{
    saveSingers ({ { "a1", "Linh", { 50, 72 }, { 55, 67 }, 1 }, { "b2", "Minh", { 45, 67 }, { 50, 62 }, 1 } }, "a1");

    // Two singers: a new one is offered "Singer 3". Typing B's name asks first.
    measureAndFinish ({});
    EXPECT_EQ (page->getNameEditor().getText(), "Singer 3");
    // Names are compared without regard to case, so minh meets Minh. The question then shows the
    // stored spelling.
    page->getNameEditor().setText ("minh");
    press (layout().singerPrimary);
    ASSERT_EQ (page->getSingerState(), TunePage::SingerState::confirmOverwrite);
    EXPECT_EQ (page->getOverwriteSingerId(), "b2");
    EXPECT_EQ (page->singerRowTexts().title, "\"Minh\" already exists");
    // Locked while the question is open, so the name cannot change between asking and overwriting.
    EXPECT_FALSE (page->getNameEditor().isEnabled());
    EXPECT_EQ (page->secondaryLabel(), "Use another name");

    press (layout().singerSecondary); // Use another name
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::naming);
    // Going back offers the suggested name again, not the one that clashed.
    EXPECT_EQ (page->getNameEditor().getText(), "Singer 3");

    page->getNameEditor().setText ("Minh");
    page->submitName();
    press (layout().singerPrimary); // Overwrite
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::idle);
    // Reloaded from the file, so the checks that follow see what was really written.
    processor->reloadSingers();
    ASSERT_EQ (processor->singers.singers.size(), 2u);
    EXPECT_NEAR (processor->singers.findById ("b2")->range.low, page->getMeasurement().range.low, 0.01f);
    // The singer just saved becomes the active one, although a1 was the main singer in the file.
    EXPECT_EQ (mainwindow::getActiveSingerId (*processor), "b2");
    auto texts = page->singerRowTexts();
    EXPECT_EQ (texts.subtitle, "Saved for Minh. The Transpose box now suggests a key for them.");
    EXPECT_EQ (texts.subtitleColour, installed.lf.palette.accentGreen);
    EXPECT_TRUE (texts.title.startsWith ("Voice range"));
    // The saved message lasts five seconds and then gives way to the comfortable range, in the
    // normal text colour.
    clockMs += 5000.0;
    texts = page->singerRowTexts();
    EXPECT_TRUE (texts.subtitle.startsWith ("Comfortable ")) << texts.subtitle;
    EXPECT_EQ (texts.subtitleColour, installed.lf.palette.textSecondary);

    // Measuring for A and typing A's own name in other case: saved for A, as typed.
    measureAndFinish ("a1");
    EXPECT_EQ (page->getNameEditor().getText(), "Linh");
    page->getNameEditor().setText ("LINH");
    page->submitName();
    // A clash with the singer being measured is no clash, so no question is asked and only the
    // spelling changes.
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::idle);
    processor->reloadSingers();
    EXPECT_EQ (processor->singers.findById ("a1")->name, "LINH");
    EXPECT_EQ (processor->singers.singers.size(), 2u);

    // A blank name only keeps the editor.
    measureAndFinish ("a1");
    page->getNameEditor().setText ("   ");
    page->submitName();
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::naming);

    // The menu: a singer, then "New singer" resets the name.
    page->singerMenuChosen (2);
    // Menu ids count the singers from 1, so 2 is the second in the list. 1000 stands for a new
    // singer, and an id beyond the list, such as 9, leaves the selection as it was.
    EXPECT_EQ (page->getSelectedSingerId(), "b2");
    EXPECT_EQ (page->getNameEditor().getText(), "Minh");
    page->singerMenuChosen (1000);
    EXPECT_TRUE (page->getSelectedSingerId().isEmpty());
    EXPECT_EQ (page->getNameEditor().getText(), "Singer 3");
    page->singerMenuChosen (9); // beyond the list
    EXPECT_TRUE (page->getSelectedSingerId().isEmpty());
}

TEST_F (TunePageTest, AFailedSaveKeepsTheResult)
{
    measureAndFinish ({});
    const auto result = page->getMeasurement().range;
    page->getNameEditor().setText ("Hoa");
    {
        const auto folder = voiceProfilesFile().getParentDirectory();
        // The folder has to exist before it can be blocked.
        folder.createDirectory();
        ReadOnlyFolder readOnly (folder);
        // The inner scope ends right after this call, which lifts the block before the second
        // attempt to save.
        page->submitName();
    }
    // The page stays in naming and keeps the measurement, so the singer can try again without
    // singing. Only the typed name falls back to the suggestion.
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::naming);
    EXPECT_EQ (page->singerRowTexts().subtitle, "Voice range not saved");
    EXPECT_EQ (page->getNameEditor().getText(), "Main voice");
    clockMs += 5001.0;
    EXPECT_TRUE (page->singerRowTexts().subtitle.startsWith ("Comfortable "));

    page->getNameEditor().setText ("Hoa");
    page->submitName();
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::idle);
    processor->reloadSingers();
    ASSERT_EQ (processor->singers.singers.size(), 1u);
    // The second attempt stores the range measured before the failure.
    EXPECT_NEAR (processor->singers.singers[0].range.low, result.low, 0.01f);
}

TEST_F (TunePageTest, CancelAndClosingStopOnlyTheirOwnMeasurement)
{
    page->startMeasuring ({});
    press (layout().singerPrimary); // Cancel
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::idle);
    EXPECT_FALSE (processor->keyFit.rangeMeasureOn);

    page->startMeasuring ({});
    TunePage second (*processor, installed.lf);
    // Takes the shared measurement over from the first page, which still shows its Cancel button.
    second.startMeasuring ({});
    press (layout().singerPrimary); // the first page's Cancel leaves the second one's running
    EXPECT_TRUE (processor->keyFit.rangeMeasureOn);
    page.reset();
    // Closing a page must not clear a flag that another page now owns.
    EXPECT_TRUE (processor->keyFit.rangeMeasureOn);

    auto third = std::make_unique<TunePage> (*processor, installed.lf);
    third->startMeasuring ({});
    third.reset();
    // This time the closing page was the last to start, so the measurement stops although the
    // second page is still open.
    EXPECT_FALSE (processor->keyFit.rangeMeasureOn);
}

TEST_F (TunePageTest, ASungGlideFillsTheHistogramWhileThePageMeasures)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    processor->setInputChannelMode (1);
    processor->prepareToPlay (rate, block);
    page->startMeasuring ({});

    // A glide up and down between A2 and A3 and back, 14 seconds.
    const int n = (int) (14.0 * rate);
    // The exponent swings between 0 and 1, so the pitch moves from 110 to 220 Hz, notes 45 to 57.
    // One swing takes about 7 s, so the 14 s hold two.
    const auto voice = mireltest::renderVoice (
        [] (double t) { return 110.0 * std::pow (2.0, (1.0 - std::cos (t * 0.9)) / 2.0); }, n, rate);
    // A quarter of a second is 12000 samples, which is exactly 25 blocks of 480.
    const int perTick = (int) (rate / 4);
    for (int pos = 0; pos + perTick <= n && page->getSingerState() == TunePage::SingerState::measuring; pos += perTick)
    {
        juce::MidiBuffer midi;
        for (int done = 0; done < perTick; done += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            buffer.copyFrom (0, 0, voice.data() + pos + done, block);
            buffer.copyFrom (1, 0, voice.data() + pos + done, block);
            processor->processBlock (buffer, midi);
        }
        // The analysis runs before the page's tick, so the tick can use what the last 25 blocks
        // brought.
        mireltest::analysisTick (*processor);
        page->tick();
    }
    const auto& m = page->getMeasurement();
    EXPECT_GT (m.seconds, 8.0f);
    EXPECT_EQ (page->getSingerState(), TunePage::SingerState::naming) << m.seconds << " s heard";
    // A cosine lingers at its turning points, so the 10 % and 90 % notes lie close to the ends of
    // the glide, 45 and 57.
    EXPECT_NEAR (m.low10, 46.0f, 2.0f);
    EXPECT_NEAR (m.high90, 56.0f, 2.0f);
    processor->releaseResources();
}

// Sung notes that fade out with breath in them, through the processor at small device blocks: the
// traces keep to the notes sung (no spike at a note's end where a frame reads a harmonic) and the
// readout names no note further than a semitone from one sung.
TEST_F (TunePageTest, NoteEndsLeaveNoSpikesInTheTraces)
{
    constexpr double rate = 48000.0;
    const double notesHz[] = { 329.63, 392.0, 329.63, 164.81 }; // E4, G4, E4, E3
    for (const int block : { 128, 256, 441 })
    {
        SCOPED_TRACE (block);
        // A new processor and page for each block size, so no history from the former size gets
        // into the traces.
        auto sung = std::make_unique<LarimonAudioProcessor>();
        TunePage view (*sung, installed.lf, [this] { return clockMs; });
        sung->setInputChannelMode (1);
        sung->prepareToPlay (rate, block);
        std::vector<float> x;
        for (const double f : notesHz)
        {
            mireltest::SungVoice voice;
            voice.f0 = f;
            voice.vibratoCents = 30.0;
            voice.breathDb = -25.0;
            const int n = (int) (0.9 * rate), fade = (int) (0.1 * rate);
            auto note = voice.render (n, rate);
            // Runs backwards from the last sample, which gets factor 0, up to almost full level
            // 0.1 s before the end.
            for (int i = 0; i < fade; ++i)
                note[(size_t) (n - 1 - i)] *= (float) i / (float) fade;
            x.insert (x.end(), note.begin(), note.end());
            x.insert (x.end(), (size_t) (0.3 * rate), 0.0f);
        }
        std::set<int> named;
        juce::MidiBuffer midi;
        for (size_t pos = 0, b = 0; pos + (size_t) block <= x.size(); pos += (size_t) block, ++b)
        {
            juce::AudioBuffer<float> buffer (2, block);
            buffer.copyFrom (0, 0, x.data() + pos, block);
            buffer.copyFrom (1, 0, x.data() + pos, block);
            sung->processBlock (buffer, midi);
            // One tick for each block, so the readout is checked at every step of a fade and not
            // only now and then.
            view.tick();
            if (const auto r = computeNowReadout (view.getCurrentFrame(), 0.0f); r.voiced)
                named.insert (r.note);
        }
        // A set counts each note at most once, so 3 means that E3, E4 and G4 were all named; E4 is
        // sung twice and still counts once.
        EXPECT_EQ (named.count (52) + named.count (64) + named.count (67), 3u);
        for (const int note : named)
            EXPECT_TRUE (std::abs (note - 52) <= 1 || std::abs (note - 64) <= 1 || std::abs (note - 67) <= 1)
                << midiNoteName ((float) note);

        // The history holds the last 1024 blocks: at these sizes the E3 note's end and more.
        const auto& frames = view.getFrames();
        // Neighbouring frames are compared only when both are voiced, which leaves out the
        // silences between notes. Within a note, a frame that reads a harmonic would jump by an
        // octave or more, far over the 2 semitones allowed.
        for (const auto field : { &PitchFrame::voice, &PitchFrame::corrected, &PitchFrame::target })
            for (size_t j = 1; j < frames.size(); ++j)
                if (frames[j].*field > 0.0f && frames[j - 1].*field > 0.0f)
                {
                    EXPECT_LE (std::abs (frames[j].*field - frames[j - 1].*field), 2.0f) << "frame " << j;
                }
        sung->releaseResources();
    }
}

TEST_F (TunePageTest, FooterLinksOpenTheirGuidePages)
{
    // A stand-in xdg-open first on PATH that writes down its arguments.
    const auto bin = mireltest::testHome().getChildFile ("tune-stub-bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = mireltest::testHome().getChildFile ("tune-opened.txt");
    const auto stub = bin.getChildFile ("xdg-open");
    // Renaming the finished file makes it appear in one step, so the wait below cannot see it half
    // written.
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\n{ for a in \"$@\"; do echo \"$a\"; done; } > \"" + record.getFullPathName()
                                           + ".part\"\nmv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    auto& footer = page->getFooter();
    juce::Image image (juce::Image::ARGB, footer.getWidth(), footer.getHeight(), true);
    {
        juce::Graphics g (image);
        // The link areas are known only once the footer has been painted, so it is drawn into an
        // image before they are asked for.
        footer.paint (g);
    }
    ASSERT_EQ (footer.getLinkAreas().size(), 2u);
    const auto link = footer.getLinkAreas()[1];
    ASSERT_FALSE (link.isEmpty());
    footer.mouseDown (mireltest::mouseEventAt (footer, link.getCentreX(), link.getCentreY()));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return record.existsAsFile(); }, 5000));
    // The script prints each argument on a line of its own, so the text matches only if the
    // address was the single argument.
    EXPECT_EQ (record.loadFileAsString().trim(), guideUrl ("tune/key-and-voice-range").toString (false));
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
}
