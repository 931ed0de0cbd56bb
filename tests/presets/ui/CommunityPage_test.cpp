/*
 * Drives a community page on a real processor and a temporary library folder, and reads the
 * outcome back from the page's layout and status text, the processor's parameters and the library.
 * A test opens the page on a tab, then calls its actions or hands it mouse events directly. Import
 * tests first put a code on the X clipboard through another process, then preview it and answer
 * the dialog by key, since an imported preset is applied only after that answer. Test and page
 * work on the same preset list, so an edit on one side shows on the other.
 */
#include "presets/ui/CommunityPage.h"

#include "PluginProcessor.h"
#include "presets/CommunityPresets.h"
#include "presets/PresetShareCodes.h"
#include "ui/ConfirmDialog.h"
#include "I18n.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/OutsideClipboard.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

double plain (LarimonAudioProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

void setPlain (LarimonAudioProcessor& p, const juce::String& id, double value)
{
    auto* parameter = p.parameters.getParameter (id);
    // The setter takes a normalised value, so the plain one is converted first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
}

// A legal value of the parameter away from the given one.
double otherValue (LarimonAudioProcessor& p, const juce::String& id, double from)
{
    auto* parameter = p.parameters.getParameter (id);
    const auto& range = parameter->getNormalisableRange();
    const auto norm = range.convertTo0to1 ((float) from);
    // Jumps to the far side of the range, so the result clearly differs: in a linear 0..100 range
    // 30 has norm 0.3 and gives 90, while 50 has norm 0.5 and gives 10. Calling it twice need not
    // return the first value: 30 goes to 90, then to 10.
    return range.snapToLegalValue (range.convertFrom0to1 (norm < 0.5f ? 0.9f : 0.1f));
}

using mireltest::clipboardFromOutside;

// Puts the text on the X clipboard from another program, as a friend's pasted code arrives.
void setClipboardFromOutside (const juce::String& text)
{
    auto file = juce::File::createTempFile ("clip");
    // Written as UTF-8 without a header and with line ends untouched, because the loop below waits
    // for exactly this text.
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    juce::ChildProcess xclip;
    ASSERT_TRUE (xclip.start (juce::StringArray { "xclip", "-selection", "clipboard", "-i", file.getFullPathName() }));
    xclip.waitForProcessToFinish (5000);
    // The forked server takes the selection a moment later.
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    // Gives up after 5 seconds without a failure of its own; the caller's next expectation then
    // meets the old clipboard.
    while (clipboardFromOutside() != text && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (10);
    file.deleteFile();
}

class CommunityPageTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        // Picks a name not yet taken, so a folder left by an aborted run cannot bring its stored
        // presets into a test.
        folder = mireltest::testHome().getChildFile ("community").getNonexistentChildFile ("lib", "");
        folder.createDirectory();
        library = std::make_unique<CommunityLibrary> (folder);
    }

    void TearDown() override
    {
        // The page goes before the library it works on, and the message loop runs before the
        // folder and the base class's set-up are taken away.
        page.reset();
        mireltest::pumpUntil ([] { return true; }, 50);
        folder.deleteRecursively();
        InstalledLookAndFeel::TearDown();
    }

    CommunityPage& open (int tab)
    {
        page = std::make_unique<CommunityPage> (processor, &lf, *library, tab);
        page->onSettingsChanged = [this] { ++settingsChanged; };
        return *page;
    }

    // Adds the presets in memory only. Each goes in at index 0, so the last one made ends up first
    // and older entries move back by n. Two calls with the same genre would repeat the ids.
    void addUserPresets (int n, const juce::String& genre = "Live Stream")
    {
        for (int i = 0; i < n; ++i)
        {
            PresetMeta p;
            p.id = "user_" + juce::String (i) + genre.removeCharacters (" /");
            p.name = "Mine " + juce::String (i);
            p.genre = genre;
            library->presets.insert (library->presets.begin(), p);
        }
    }

    // A friend's code that changes the listed sound parameters and carries the sharer's levels.
    juce::String codeChanging (const juce::StringArray& ids, const juce::String& name = "Friend Chain")
    {
        // Starting from the processor's present values makes the listed ids the only sound
        // differences. A code is therefore tied to the moment it is made: once other parameters
        // have moved, importing it would change those too.
        auto preset = captureSharedPreset (processor.parameters, name, "Lan", "Warm and close");
        for (const auto& id : ids)
            preset.sound.set (id, otherValue (processor, id, plain (processor, id)));
        // The input level goes into the device part, which the import shows but does not apply. It
        // is changed here so that even a code with no listed ids differs from the processor.
        preset.device.set ("INPUT_TRIM_DB", otherValue (processor, "INPUT_TRIM_DB", plain (processor, "INPUT_TRIM_DB")));
        return exportPresetCode (preset, processor.parameters);
    }

    // Needs an open page. Gives null when no dialog is up or the overlay holds other content.
    // Fetch the pointer again after each preview, as it ends with its dialog.
    ConfirmDialog* dialog() const
    {
        auto* overlay = page->getImportDialog();
        return overlay != nullptr ? dynamic_cast<ConfirmDialog*> (overlay->getContent()) : nullptr;
    }

    // Escape keeps the settings and Return applies the preset. The message loop runs until the
    // overlay is gone, so the caller can then look at parameters and status.
    void press (juce::KeyPress key)
    {
        auto* d = dialog();
        ASSERT_NE (d, nullptr);
        d->keyPressed (key);
        mireltest::pumpUntil ([this] { return page->getImportDialog() == nullptr; });
    }

    // Order matters: members are destroyed from the last to the first, so the page goes before the
    // library and the processor.
    LarimonAudioProcessor processor;
    juce::File folder;
    std::unique_ptr<CommunityLibrary> library;
    std::unique_ptr<CommunityPage> page;
    int settingsChanged = 0;
};

// The number of ids matters: the import dialog test expects eight change lines and one line for
// the remaining two.
juce::StringArray tenSoundIds()
{
    return { "TUNE_ON", "REVERB_ON", "ECHO_ON", "HARMONY_ON", "HARMONY_MIX", "ECHO_MIX", "REVERB_SHORT_MIX",
             "VOICE_FX_MODE", "HARMONY_VOICE", "AUTOTUNE_AMOUNT" };
}
} // namespace

TEST_F (CommunityPageTest, LayoutAt860By540)
{
    auto& p = open (0);
    ASSERT_EQ (p.getWidth(), 860);
    ASSERT_EQ (p.getHeight(), 540);
    const auto& l = p.getLayout();
    // Cards are 424 wide with a 12 px gap, so the second column starts at 436. Rows are 155 apart,
    // which puts card 5 in the third row at 84 + 2 * 155 = 394. The two panels are 423 wide with
    // 14 px between them and end at 860.
    const std::pair<Rect, Rect> cases[] = {
        { l.cards[0], { 0, 84, 424, 145 } },           { l.cards[1], { 436, 84, 424, 145 } },
        { l.cards[5], { 436, 394, 424, 145 } },        { l.applyButtons[0], { 326, 195, 86, 26 } },
        { l.stars[0][2], { 48, 199, 17, 20 } },        { l.left, { 0, 50, 423, 490 } },
        { l.right, { 437, 50, 423, 490 } },            { l.codeBox, { 16, 218, 391, 136 } },
        { l.shareArea, { 16, 368, 391, 76 } },         { l.copyJson, { 277, 368, 130, 34 } },
        { l.copyCode, { 16, 368, 253, 34 } },          { l.paste, { 16, 410, 391, 34 } },
        { l.publish, { 453, 492, 391, 36 } },          { l.genreRight, { 810, 301, 28, 28 } },
        { l.previousArrow, { 792, 48, 30, 26 } },      { l.nextArrow, { 828, 48, 30, 26 } },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (cases[i].first, cases[i].second) << i;
    // The undo button has no area until a preset has been imported.
    EXPECT_TRUE (l.undo.isEmpty());

    // Chips: at least 64 px, else 24 px wider than the label; 6 px apart.
    const auto labels = CommunityPage::communityGenreChips();
    const juce::Font bold (11.5f, juce::Font::bold);
    for (int i = 0; i < 7; ++i)
    {
        const int text = (int) std::ceil (bold.getStringWidthFloat (labels[i]));
        // Both rules meet at 40 px, where 40 + 24 is the 64 px minimum; a 50 px label gives a 74
        // px chip.
        EXPECT_EQ (l.chips[(size_t) i].getWidth(), text <= 40 ? 64 : text + 24) << labels[i];
        if (i > 0)
        {
            EXPECT_EQ (l.chips[(size_t) i].getX(), l.chips[(size_t) i - 1].getRight() + 6);
        }
    }
    // The order counts: selectGenre takes a position in this list, such as 2 for Ballad.
    EXPECT_EQ (labels, (juce::StringArray { "All", "Live Stream", "Ballad", "Bolero", "V-Pop", "Rap / Trap", "Acoustic" }));
}

TEST_F (CommunityPageTest, TabsShowTheFieldsAndClearTheStatus)
{
    auto& p = open (1);
    EXPECT_EQ (p.getTab(), CommunityPage::Tab::quickShare);
    EXPECT_TRUE (p.getNameField().isVisible() && p.getAuthorField().isVisible() && p.getDescriptionField().isVisible());
    EXPECT_EQ (p.getNameField().getText(), "My Live Vocal Chain");
    EXPECT_EQ (p.getAuthorField().getText(), "Studio User");
    EXPECT_EQ (p.getDescriptionField().getText(), "");
    EXPECT_EQ (p.getNameField().getBounds(), Rect (453, 142, 391, 30));

    p.copyPresetJson();
    EXPECT_EQ (p.getStatusText(), "JSON copied");
    // A click on the first tab.
    const auto at = p.getLayout().tabs[0].getCentre();
    p.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 0.0f, 0.0f, 0.0f,
                                   0.0f, 0.0f, &p, &p, juce::Time::getCurrentTime(), at.toFloat(),
                                   juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (p.getTab(), CommunityPage::Tab::communityPresets);
    EXPECT_FALSE (p.getNameField().isVisible());
    EXPECT_TRUE (p.getStatusText().isEmpty());
}

TEST_F (CommunityPageTest, GenreChipsAndPaging)
{
    library->presets.erase (std::remove_if (library->presets.begin(), library->presets.end(),
                                            [] (const PresetMeta& m) { return m.genre == "Ballad"; }),
                            library->presets.end());
    // Has to come before addUserPresets, which puts its own presets at the front.
    library->presets.front().genre = "bolero"; // written in lower case
    addUserPresets (9); // 4 built-ins left + 9 = 13
    auto& p = open (0);
    // The paging steps rest on 13 entries: pages start at 0, 6 and 12, and the last one holds a
    // single card.
    ASSERT_EQ (p.getFiltered().size(), 13u);

    // Paging: 0 -> 6 -> 12 and no further; back to 6.
    EXPECT_TRUE (p.canPageForward());
    for (int expected : { 6, 12, 12 })
    {
        p.pageForward();
        EXPECT_EQ (p.getPageOffset(), expected);
    }
    EXPECT_EQ (p.shownCardCount(), 1);
    p.pageBack();
    EXPECT_EQ (p.getPageOffset(), 6);

    p.selectGenre (2); // Ballad: none left
    EXPECT_EQ (p.getPageOffset(), 0);
    EXPECT_EQ (p.shownCardCount(), 0);
    EXPECT_FALSE (p.canPageForward());

    p.selectGenre (3); // Bolero, whatever the case
    bool lowerCaseShown = false;
    // The filtered list holds positions in the library's vector, not copies of presets.
    for (int index : p.getFiltered())
        lowerCaseShown |= library->presets[(size_t) index].genre == "bolero";
    EXPECT_TRUE (lowerCaseShown);

    p.selectGenre (0);
    EXPECT_EQ (p.getFiltered().size(), 13u);
}

TEST_F (CommunityPageTest, StarsRatingAndApplying)
{
    auto& lib = library->presets;
    lib.front().ratingAvg = 4.5f;
    lib.front().ratingCount = 1;
    lib.front().userRating = 0;
    auto& p = open (0);

    EXPECT_EQ (p.filledStars (0), 5); // 4.5 rounds up
    const auto star2 = p.getLayout().stars[0][2].getCentre();
    p.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), star2.toFloat(), {}, 0.0f, 0.0f,
                                   0.0f, 0.0f, 0.0f, &p, &p, juce::Time::getCurrentTime(), star2.toFloat(),
                                   juce::Time::getCurrentTime(), 0, false));
    EXPECT_EQ (p.filledStars (0), 3);
    EXPECT_EQ (p.getHover().starSlot, 0);

    lib.front().ratingAvg = 4.8f;
    p.rateCardPreset (0, 3);
    EXPECT_EQ (lib.front().ratingCount, 2);
    // The new vote joins the average: (4.8 * 1 + 3) / 2 = 3.9.
    EXPECT_NEAR (lib.front().ratingAvg, 3.9f, 1e-5f);
    EXPECT_EQ (lib.front().userRating, 3);
    p.rateCardPreset (0, 5);
    EXPECT_EQ (lib.front().ratingCount, 2);
    // A second vote by the same user replaces the first, so the count stays at 2: (3.9 * 2 - 3 +
    // 5) / 2 = 4.9.
    EXPECT_NEAR (lib.front().ratingAvg, 4.9f, 1e-5f);
    EXPECT_FALSE (p.isStatusError());
    EXPECT_TRUE (p.getStatusText().contains ("5 stars"));
    p.mouseExit ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &p, &p,
                   juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false });
    EXPECT_EQ (p.filledStars (0), 5); // own rating

    // The stored file keeps the rating.
    CommunityLibrary reread (folder);
    EXPECT_EQ (reread.presets.front().userRating, 5);

    const auto downloads = lib[1].downloads;
    p.applyCardPreset (1);
    p.applyCardPreset (1);
    EXPECT_EQ (lib[1].downloads, downloads + 2);
    EXPECT_EQ (p.getAppliedPresetId(), lib[1].id);
    EXPECT_EQ (settingsChanged, 2);
    EXPECT_NEAR (plain (processor, "AUTOTUNE_AMOUNT"), lib[1].tuneAmount, 0.5);
    EXPECT_EQ (p.getStatusText(), "Applied preset: " + lib[1].name);
    // Card slots run from 0 to 5; slot 6 must not reach into the next page.
    p.applyCardPreset (5 + 1); // outside the page: nothing
    EXPECT_EQ (settingsChanged, 2);
}

TEST_F (CommunityPageTest, PasteAndPreviewFromTheXClipboard)
{
    auto& p = open (1);

    setClipboardFromOutside ("hello, not a preset");
    p.pasteAndPreview();
    EXPECT_EQ (p.getStatusText(), "No preset imported");
    EXPECT_TRUE (p.isStatusError());
    EXPECT_EQ (dialog(), nullptr);

    // With no ids listed only the input level differs, and that is not applied, so there is
    // nothing to confirm and no error either.
    setClipboardFromOutside (codeChanging ({}, "Same Chain"));
    p.pasteAndPreview();
    EXPECT_EQ (p.getStatusText(), "Nothing to change");
    EXPECT_FALSE (p.isStatusError());
    EXPECT_EQ (dialog(), nullptr);

    setClipboardFromOutside ("Try this: " + codeChanging (tenSoundIds()) + " !");
    p.pasteAndPreview();
    auto* d = dialog();
    ASSERT_NE (d, nullptr) << p.getStatusText();
    const auto& o = d->getOptions();
    EXPECT_EQ (o.title, "Apply the preset \"Friend Chain\"?");
    EXPECT_TRUE (o.message.startsWith ("Shared by **Lan**. Warm and close\n10 voice settings change."));
    EXPECT_FALSE (o.message.contains ("MR1"));
    // The ten lines are not the ten changes: eight changes, one line for the other two, and one
    // for the sharer's levels.
    ASSERT_EQ (o.bullets.size(), 10);
    EXPECT_TRUE (o.bullets[0].startsWith ("Tune amount: ")) << o.bullets[0];
    EXPECT_TRUE (o.bullets[0].contains (" %" + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")))) << o.bullets[0];
    // Equal first and last positions mean no line holds the sign between old and new value twice.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (o.bullets[i].indexOf (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")), o.bullets[i].lastIndexOf (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")))
            << o.bullets[i];
    EXPECT_TRUE (o.bullets.joinIntoString ("|").contains ("Tune switch: On " + juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92")) + " Off"));
    EXPECT_EQ (o.bullets[8], "and 2 more changes");
    EXPECT_TRUE (o.bullets[9].startsWith ("The sharer's levels, for reference only (not applied): Input gain "));
    EXPECT_EQ (o.confirmText, "Apply preset");
    EXPECT_EQ (o.cancelText, "Keep my settings");

    // Keep my settings: nothing applied.
    const auto before = plain (processor, "ECHO_MIX");
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (plain (processor, "ECHO_MIX"), before);
    EXPECT_TRUE (p.getImportUndo().isEmpty());

    // An old community code: only part of the sound, with its note.
    PresetMeta old;
    old.name = "Old One";
    old.tuneAmount = 91.0f;
    const auto json = juce::JSON::toString (communityPresetToJson (old), true);
    // An old code is the prefix and the JSON in Base64. The length is given in UTF-8 bytes, not in
    // characters, which could be fewer.
    setClipboardFromOutside ("MR1:" + juce::Base64::toBase64 (json.toRawUTF8(), json.getNumBytesAsUTF8()));
    p.pasteAndPreview();
    ASSERT_NE (dialog(), nullptr);
    EXPECT_TRUE (dialog()->getOptions().message.endsWith ("\nOld code (MR1): only Tune, EQ, De-Esser, Compressor and Reverb are set."));
    press (juce::KeyPress (juce::KeyPress::escapeKey));
}

TEST_F (CommunityPageTest, ImportUndoRestoresOnlyWhatTheImportChanged)
{
    auto& p = open (1);
    const auto original = plain (processor, "ECHO_MIX");
    const auto originalTune = plain (processor, "AUTOTUNE_AMOUNT");

    setClipboardFromOutside (codeChanging ({ "ECHO_MIX", "AUTOTUNE_AMOUNT" }, "First"));
    p.pasteAndPreview();
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (p.getImportedPresetName(), "First");
    EXPECT_EQ (p.getImportUndo().size(), 2);
    EXPECT_EQ (p.getStatusText(), "Preset applied");
    EXPECT_EQ (settingsChanged, 1);
    // The undo button takes its room from the paste button, which shrinks from 391 to 253: 16 +
    // 253 + 8 = 277, and 277 + 130 ends at the same 407 as before.
    EXPECT_EQ (p.getLayout().undo, Rect (277, 410, 130, 34));
    EXPECT_EQ (p.getLayout().paste, Rect (16, 410, 253, 34));

    // "Keep my settings" on a second preview keeps the undo set.
    setClipboardFromOutside (codeChanging ({ "HARMONY_MIX" }, "Ignored"));
    p.pasteAndPreview();
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (p.getImportUndo().size(), 2);

    // A card applied in between: its own changes stay after the undo.
    p.setTab (0);
    // The card sets the tune amount as well, so the undo below has to bring back the value from
    // before the import, not the card's.
    p.applyCardPreset (0);
    const auto cardDeEss = plain (processor, "DEESS_AMOUNT");
    p.setTab (1);
    p.undoImport();
    EXPECT_EQ (plain (processor, "ECHO_MIX"), original);
    EXPECT_EQ (plain (processor, "AUTOTUNE_AMOUNT"), originalTune);
    EXPECT_EQ (plain (processor, "DEESS_AMOUNT"), cardDeEss);
    EXPECT_TRUE (p.getImportUndo().isEmpty());
    EXPECT_TRUE (p.getLayout().undo.isEmpty());
    EXPECT_EQ (p.getStatusText(), "Undone");

    // Two imports: undo goes back to before the second only.
    setClipboardFromOutside (codeChanging ({ "ECHO_MIX" }, "One"));
    p.pasteAndPreview();
    press (juce::KeyPress (juce::KeyPress::returnKey));
    const auto afterFirst = plain (processor, "ECHO_MIX");
    const auto harmonyBefore = plain (processor, "HARMONY_MIX");
    setClipboardFromOutside (codeChanging ({ "ECHO_MIX", "HARMONY_MIX" }, "Two"));
    p.pasteAndPreview();
    press (juce::KeyPress (juce::KeyPress::returnKey));
    // Makes sure the second import took effect; otherwise the checks after the undo could pass
    // with nothing done.
    EXPECT_NE (plain (processor, "ECHO_MIX"), afterFirst);
    p.undoImport();
    EXPECT_EQ (plain (processor, "ECHO_MIX"), afterFirst);
    EXPECT_EQ (plain (processor, "HARMONY_MIX"), harmonyBefore);
    // Undo is one import deep: the first import cannot be undone any more.
    EXPECT_TRUE (p.getLayout().undo.isEmpty());
    p.undoImport(); // nothing left to undo
    EXPECT_EQ (plain (processor, "ECHO_MIX"), afterFirst);
}

TEST_F (CommunityPageTest, DialogButtonAfterThePageClosedDoesNothing)
{
    auto& p = open (1);
    setClipboardFromOutside (codeChanging ({ "ECHO_MIX" }));
    p.pasteAndPreview();
    ASSERT_NE (dialog(), nullptr);
    // Becomes null by itself when the page is deleted, which lets a late answer find out that its
    // page is gone.
    juce::Component::SafePointer<CommunityPage> weak (&p);
    SharedPreset preset;
    juce::String error;
    ASSERT_TRUE (importPresetCode (codeChanging ({ "ECHO_MIX" }), processor.parameters, preset, error));
    const auto before = plain (processor, "ECHO_MIX");
    page.reset();
    mireltest::pumpUntil ([] { return true; }, 50);
    CommunityPage::closeImportDialog (weak, true, preset);
    EXPECT_EQ (plain (processor, "ECHO_MIX"), before);
}

TEST_F (CommunityPageTest, PastedTextsCannotChangeTheDialogFormatting)
{
    auto& p = open (1);
    auto preset = captureSharedPreset (processor.parameters, "Bold**Name", "**Evil** author", "a ** b");
    preset.sound.set ("ECHO_MIX", otherValue (processor, "ECHO_MIX", plain (processor, "ECHO_MIX")));
    setClipboardFromOutside (exportPresetCode (preset, processor.parameters));
    p.pasteAndPreview();
    ASSERT_NE (dialog(), nullptr);
    const auto message = dialog()->getOptions().message;
    // The page's own markers around the author are the only ones left.
    EXPECT_TRUE (message.startsWith ("Shared by ***Evil* author**. a * b\n")) << message;
    // "Shared by " is 10 characters long, so the first marker is the page's own.
    EXPECT_EQ (message.indexOf ("**"), 10);
    // After that marker comes "*Evil* author", 13 characters, and then the closing marker. The
    // doubled asterisks of the pasted fields have become single ones.
    EXPECT_EQ (message.fromFirstOccurrenceOf ("**", false, false).indexOf ("**"), 13);
    EXPECT_EQ (message.fromFirstOccurrenceOf ("**", false, false).fromFirstOccurrenceOf ("**", false, false).indexOf ("**"), -1);
    press (juce::KeyPress (juce::KeyPress::escapeKey));
}

TEST_F (CommunityPageTest, CopiedCodeIsTheShownCodeAndJsonImportsBack)
{
    auto& p = open (1);
    p.getNameField().setText ("", false);
    juce::Image image (juce::Image::ARGB, 860, 540, true);
    {
        // The shown code is brought up to date by painting, so a paint comes before it is read.
        juce::Graphics g (image);
        p.paintEntireComponent (g, false);
    }
    const auto shown = p.getShownCode();
    ASSERT_TRUE (shown.startsWith ("MR2:"));
    p.copyPresetCode();
    EXPECT_EQ (p.getStatusText(), "Code copied");
    EXPECT_EQ (clipboardFromOutside(), shown);

    SharedPreset preset;
    juce::String error;
    ASSERT_TRUE (importPresetCode (shown, processor.parameters, preset, error)) << error;
    EXPECT_EQ (preset.name, "My vocal chain");
    EXPECT_EQ (preset.author, "Studio User");

    // A changed field gives a new code at the next paint.
    p.getDescriptionField().setText ("Close mic", false);
    {
        juce::Graphics g (image);
        p.paintEntireComponent (g, false);
    }
    EXPECT_NE (p.getShownCode(), shown);

    // No paint follows this change, so the JSON has to take the value at the time of copying.
    setPlain (processor, "ECHO_MIX", otherValue (processor, "ECHO_MIX", plain (processor, "ECHO_MIX")));
    const auto echo = plain (processor, "ECHO_MIX");
    p.copyPresetJson();
    const auto json = clipboardFromOutside();
    EXPECT_TRUE (json.contains ("\n"));
    // Moves the parameter away before the import, so a match can only come from the JSON.
    setPlain (processor, "ECHO_MIX", otherValue (processor, "ECHO_MIX", echo));
    ASSERT_TRUE (importPresetCode (json, processor.parameters, preset, error)) << error;
    EXPECT_NEAR ((double) preset.sound["ECHO_MIX"], echo, 1e-3);
    EXPECT_EQ (preset.desc, "Close mic");
}

TEST_F (CommunityPageTest, PublishStoresTheDefaultsFirstAndReportsAFailedSave)
{
    auto& p = open (1);
    p.getNameField().setText ("", false);
    p.getAuthorField().setText ("", false);
    // Six genres can be published, the chips without "All", so one step back from 0 wraps to 5,
    // Acoustic.
    p.stepPublishGenre (-1); // from the first to the last
    EXPECT_EQ (p.getPublishGenre(), 5);
    p.stepPublishVoiceType (1);
    p.publishPreset();
    // Publishing puts the preset at the front. The reference points into the vector, so it holds
    // only while no preset is added or removed.
    const auto& first = library->presets.front();
    EXPECT_EQ (first.name, "Custom Vocal Chain");
    EXPECT_EQ (first.author, "Mirel Studio User");
    EXPECT_EQ (first.genre, "Acoustic");
    EXPECT_EQ (first.voiceType, "Male Warm");
    EXPECT_EQ (p.getAppliedPresetId(), first.id);
    EXPECT_EQ (p.getTab(), CommunityPage::Tab::communityPresets);
    EXPECT_EQ (p.getFiltered().front(), 0);
    EXPECT_EQ (p.getStatusText(), "Published preset to Community Library: Custom Vocal Chain");
    EXPECT_FALSE (p.isStatusError());
    EXPECT_EQ (CommunityLibrary (folder).presets.front().id, first.id);

    // A folder that cannot be written (tests run as root: a file stands where the folder should be).
    auto blocked = folder.getChildFile ("blocked");
    // Permissions would not stop root, but no user can make a folder below a plain file.
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    CommunityLibrary unwritable (blocked.getChildFile ("inner"));
    CommunityPage q (processor, &lf, unwritable, 1);
    q.getNameField().setText ("Lost Later", false);
    q.publishPreset();
    EXPECT_TRUE (q.isStatusError());
    EXPECT_TRUE (q.getStatusText().startsWith ("Couldn't save the community library"));
    // The failed save does not take the preset back; it stays in memory.
    EXPECT_EQ (unwritable.presets.front().name, "Lost Later");
    EXPECT_EQ (q.getAppliedPresetId(), unwritable.presets.front().id);
    // Rating saves as well, so the error is reported while the new rating stays in memory.
    q.rateCardPreset (0, 2);
    EXPECT_TRUE (q.isStatusError());
    EXPECT_EQ (unwritable.presets.front().userRating, 2);
}
