/*
 * Checks the update dialog by driving an UpdateManager and reading what the dialog makes of it.
 * Tests feed the manager a small manifest or set its state, let the dialog lay itself out, then
 * send keys, clicks or wheel moves and compare sizes, texts and the saved state file. The parser
 * for release notes is tested without a display. Language, toast and state file are shared by the
 * whole process, so SetUp puts the language and the file back to a known start.
 */
#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "support/MessagePump.h"
#include "services/JsonFields.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "services/ui/UpdateModal.h"

#include <gtest/gtest.h>

using NL = UpdateModal::NoteLine;

namespace
{
// Builds a JSON object from name and value pairs. The returned var holds a counted reference to
// the new object, so nobody has to delete it.
juce::var manifest (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (auto& [name, value] : members)
        o->setProperty (name, value);
    return juce::var (o);
}

class UpdateModalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        i18n::applyTranslation (true);
        // A postponement saved by an earlier test would otherwise still be on disk when the new
        // manager starts.
        UpdateManager::stateFile().deleteFile();
        manager = std::make_unique<UpdateManager>();
        dialog = std::make_unique<UpdateModal> (*manager);
        dialog->isForeground = [] { return false; };
        // Reads the member each time it is called, so a test can assign another area and see it
        // used at the next layout.
        dialog->displayAreaOverride = [this] { return area; };
    }

    void TearDown() override
    {
        // The dialog was built on a reference to the manager, so it has to go first.
        dialog.reset();
        manager.reset();
    }

    // Forty bullet lines, more than the notes area can show at once, for the tests of height and
    // scrolling.
    static juce::String longNotes()
    {
        juce::String s;
        for (int i = 0; i < 40; ++i)
            s << "- Item number " << i << " of the release\n";
        return s;
    }

    juce::String toastTitle()
    {
        auto& st = StudioToast::state();
        // The toast state is shared, so it is read under its lock; the returned string is made
        // before the lock is released.
        const juce::ScopedLock sl (st.lock);
        return st.current.title;
    }
    juce::String toastMessage()
    {
        auto& st = StudioToast::state();
        const juce::ScopedLock sl (st.lock);
        return st.current.message;
    }

    // Declared before the dialog so that the look and feel is there first and is destroyed after
    // it.
    mireltest::ScopedLookAndFeel installed;
    juce::Rectangle<int> area { 0, 0, 1920, 1080 };
    std::unique_ptr<UpdateManager> manager;
    std::unique_ptr<UpdateModal> dialog;
};
} // namespace

TEST (UpdateModalNotes, ParseReleaseNotes)
{
    // The near misses set the limits: "12." starts a list item but the four digits of "2024." do
    // not, "1.5 kg" has no space after its dot, and "---" is dropped as a rule while "--" stays as
    // text.
    const struct
    {
        const char* line;
        int kind; // -1: dropped
        const char* text;
    } cases[] = {
        { "## Fixes", NL::Heading, "Fixes" },
        { "- Crash on start", NL::Bullet, "Crash on start" },
        { "1. Faster load", NL::Bullet, "Faster load" },
        { "---", -1, "" },
        { "**Big change**", NL::Heading, "Big change" },
        { "a line holding [FORCE_UPDATE]", -1, "" },
        { "See [details](x) ![img](y)", NL::Paragraph, "See details" },
        { "12. Item", NL::Bullet, "Item" },
        { "2024. Year", NL::Paragraph, "2024. Year" },
        { "1.5 kg", NL::Paragraph, "1.5 kg" },
        { "--", NL::Paragraph, "--" },
    };
    juce::String all, escaped;
    // Collects the lines that survive, so that the same table also checks the joined texts below,
    // where the dropped lines must leave no empty entries.
    std::vector<NL> expected;
    for (const auto& c : cases)
    {
        const auto one = UpdateModal::parseReleaseNotes (c.line);
        if (c.kind < 0)
        {
            EXPECT_TRUE (one.empty()) << c.line;
        }
        else
        {
            ASSERT_EQ (one.size(), 1u) << c.line;
            EXPECT_EQ (one[0].kind, c.kind) << c.line;
            EXPECT_EQ (one[0].text, c.text) << c.line;
            expected.push_back ({ c.kind, c.text });
        }
        all << c.line << "\r\n";
        // Adds a backslash and the letter n, two characters, not a line break.
        escaped << c.line << "\\n";
    }
    EXPECT_EQ (UpdateModal::parseReleaseNotes (all), expected);
    // Notes that arrive on one line with literal "\n" sequences split the same way.
    EXPECT_EQ (UpdateModal::parseReleaseNotes (escaped), expected);
    // An escaped "\r\n" pair makes one break without an empty line between, and an escaped tab
    // becomes a space.
    EXPECT_EQ (UpdateModal::parseReleaseNotes ("a\\r\\nb\\tc"), (std::vector<NL> { { NL::Paragraph, "a" }, { NL::Paragraph, "b c" } }));
    EXPECT_TRUE (UpdateModal::parseReleaseNotes ("mandatory: true").empty());
    // Markers are removed only where they are complete: the link without its closing bracket stays
    // as it was written.
    EXPECT_EQ (UpdateModal::cleanNoteMarkdown ("`code` __under__ [a](b"), "code under [a](b");
}

TEST_F (UpdateModalTest, SizesFollowStateNotesAndDisplay)
{
    dialog->updateBounds();
    EXPECT_EQ (dialog->getWidth(), 500);
    EXPECT_EQ (dialog->getHeight(), 282);
    dialog->dismiss();

    manager->applyManifest (manifest ({ { "latest_version", "99.0.0" }, { "release_notes", longNotes() } }), false);
    dialog->updateBounds();
    EXPECT_EQ (dialog->getHeight(), 472);
    // The state is set directly, without a real download. The height falls from 472 to 276
    // although the long notes are still there.
    manager->state = UpdateManager::Downloading;
    dialog->relayout();
    EXPECT_EQ (dialog->getHeight(), 276);
    dialog->dismiss();

    // A display narrower than the usual 500 pixels: the dialog shrinks to 400 - 20 = 380 and must
    // lie wholly inside the area.
    area = { 0, 0, 400, 900 };
    manager->state = UpdateManager::UpdateAvailable;
    dialog->updateBounds();
    EXPECT_EQ (dialog->getWidth(), 380);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 400, 900).contains (dialog->getBounds()));
    dialog->dismiss();
}

// The running version's notes are kept in English and shown in the language of the moment.
TEST_F (UpdateModalTest, RunningVersionNotesFollowTheLanguage)
{
    // The manager is made while the other language is active, yet the lines it holds must be the
    // English ones.
    i18n::applyTranslation (false);
    UpdateManager madeInVietnamese;
    const auto lines = madeInVietnamese.getReleaseInfo().noteLines;
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[2], "Your settings and presets are kept when you update.");
    UpdateModal shown (madeInVietnamese);
    // Switches there, back and there again, so a line translated once and then kept in that form
    // would be noticed.
    for (const bool english : { false, true, false })
    {
        i18n::applyTranslation (english);
        shown.relayout();
        ASSERT_EQ (shown.getNoteLines().size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (shown.getNoteLines()[(size_t) i].text, TRANS (lines[i])) << english;
        // The shown text equals the English one exactly when English is active, which also proves
        // that a translation exists for this line.
        EXPECT_EQ (shown.getNoteLines()[2].text == lines[2], english);
    }
    i18n::applyTranslation (true);
}

TEST_F (UpdateModalTest, SizeTexts)
{
    // 26214400 is 25 x 1048576, so a megabyte here is 1024 x 1024 bytes.
    EXPECT_EQ (UpdateModal::formatBytesText (26214400), "25.0 MB");
    EXPECT_EQ (UpdateModal::formatBytesText (0), "size unknown");
    i18n::applyTranslation (false);
    EXPECT_EQ (UpdateModal::formatBytesText (0), TRANS ("size unknown"));
    // Without this, the line above would also pass if the text had no translation.
    EXPECT_NE (TRANS ("size unknown"), "size unknown");
}

TEST_F (UpdateModalTest, RequiredUpdateCannotBeClosed)
{
    manager->applyManifest (manifest ({ { "latest_version", "99.0.0" }, { "is_mandatory", true } }), false);
    ASSERT_TRUE (manager->mandatory.load());
    int closed = 0;
    dialog->onClosed = [&] { ++closed; };
    dialog->updateBounds();
    // Empty bounds mean that there is no close button or second button to hit.
    EXPECT_TRUE (dialog->getCloseBounds().isEmpty());
    EXPECT_TRUE (dialog->getSecondBounds().isEmpty());
    // Escape is taken (true) but answered with a toast instead of closing.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (toastTitle(), "Update required");
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (closed, 0);
    // Shift+Escape is passed on.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST_F (UpdateModalTest, LaterPostponesByTheClampedHours)
{
    // The manifest's 0 arrives as 1 hour in the release information; 500 as the 168-hour limit.
    for (const auto& [given, hours] : { std::pair<int, int> { 0, 1 }, { 500, 168 }, { 5, 5 } })
    {
        SCOPED_TRACE (given);
        manager->applyManifest (manifest ({ { "latest_version", "99.0.0" }, { "skip_hours", given } }), false);
        // Counter and callback are made anew in each round, because the callback refers to a
        // variable of that round.
        int closed = 0;
        dialog->onClosed = [&] { ++closed; };
        dialog->updateBounds();
        // Taken before the click, so the stored time cannot be earlier than this plus the hours.
        const auto before = juce::Time::currentTimeMillis() / 1000;
        dialog->mouseDown (mireltest::mouseEventAt (*dialog, dialog->getSecondBounds().getCentre().toFloat()));
        EXPECT_EQ (closed, 1);
        EXPECT_FALSE (dialog->isVisible());

        juce::var state;
        ASSERT_TRUE (juce::JSON::parse (UpdateManager::stateFile().loadFileAsString(), state).wasOk());
        const auto until = jsonInt64 (state, "skipped_until_epoch", 0);
        // With 500 given, the time lies 168 x 3600 = 604800 seconds ahead. The five seconds above
        // that allow for a slow run.
        EXPECT_GE (until, before + hours * 3600);
        EXPECT_LE (until, before + hours * 3600 + 5);
        EXPECT_EQ (toastTitle(), "Hidden for " + juce::String (hours) + " hours");
        EXPECT_EQ (toastMessage(), "We'll remind you about v99.0.0 in " + juce::String (hours) + " hours.");
    }
}

TEST_F (UpdateModalTest, WheelScrollsTheNotesWithinBounds)
{
    manager->applyManifest (manifest ({ { "latest_version", "99.0.0" }, { "release_notes", longNotes() } }), false);
    dialog->updateBounds();
    const auto notes = dialog->getNotesArea();
    // The furthest scroll position: the height of the wrapped notes, measured 24 pixels narrower
    // than their area, plus 58, less the part that is visible.
    const int limit = dialog->notesHeight (notes.getWidth() - 24) + 58 - notes.getHeight();
    // One wheel step is 160 pixels, so the range must exceed two steps for the next checks not to
    // hit the end by accident.
    ASSERT_GT (limit, 320);
    const auto wheel = [&] (juce::Point<int> at, float dy) {
        dialog->mouseWheelMove (mireltest::mouseEventAt (*dialog, at.toFloat()), { 0.0f, dy, false, false, false });
    };
    wheel (notes.getCentre(), -1.0f);
    EXPECT_EQ (dialog->getScroll(), 160);
    wheel ({ notes.getCentreX(), notes.getY() - 10 }, -1.0f); // outside the notes: nothing
    EXPECT_EQ (dialog->getScroll(), 160);
    // A hundred steps would be 16000 pixels; the position must stop at the limit, and at 0 on the
    // way back.
    wheel (notes.getCentre(), -100.0f);
    EXPECT_EQ (dialog->getScroll(), limit);
    wheel (notes.getCentre(), 100.0f);
    EXPECT_EQ (dialog->getScroll(), 0);
    dialog->dismiss();
}
