// The singers menu: its entries by state, choices acting on the singer captured when it opened,
// the rename and remove dialogs on a real "voice_profiles.json", and the suggestion entry.
#include "ui/main/PluginEditor.h"

#include "MessagePump.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
// The modal needs a window manager's atoms.
#include "XServerWithWindowManager.h"
#include "ui/ConfirmDialog.h"
#include "I18n.h"
#include "ui/QuickDialogs.h"
#include "ui/StudioToast.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using Editor = LarimonAudioProcessorEditor;

namespace
{
// Anna (main, C4 – C6), Bảo and Chi.
void writeSingers (int count)
{
    // Three names, so `count` may be 0 to 3. The ids follow the position: "s1" is Anna, "s2" Bảo,
    // "s3" Chi.
    const char* names[] = { "Anna", "B\xe1\xba\xa3o", "Chi" };
    VoiceProfiles store;
    for (int i = 0; i < count; ++i)
        store.singers.push_back ({ "s" + juce::String (i + 1), juce::String::fromUTF8 (names[i]),
                                   { 60.0f + (float) i, 84.0f }, { 62.0f, 80.0f }, 0 });
    // An empty list has no main voice. With any singers, the first one is it.
    store.main = count > 0 ? "s1" : "";
    // A fatal failure leaves only this helper, and the calling test goes on.
    ASSERT_TRUE (store.save (voiceProfilesFile()));
}

// Reads the file anew on each call, so the tests check what was saved and not what the processor
// holds in memory.
juce::StringArray storedNames()
{
    juce::StringArray names;
    for (const auto& s : loadVoiceProfiles (voiceProfilesFile()).singers)
        names.add (s.name);
    return names;
}

// Sets or clears the immutable flag of a file: replacing it then fails, for root too.
bool setImmutable (const juce::File& file, bool on)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    int flags = 0;
    // The current flags are read first, so that the file's other flags survive the change. False
    // when the file cannot be opened or either call is refused, for instance by a file system
    // without such flags or for lack of the privilege.
    bool done = fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close (fd);
    return done;
}

juce::String toastTitle()
{
    auto& toast = StudioToast::state();
    // The title is copied while the lock is held, since the toast's state is guarded by it.
    const juce::ScopedLock sl (toast.lock);
    return toast.current.title;
}

// A release at the point, as the window's click handling takes it.
void clickAt (juce::Component& c, juce::Point<int> p)
{
    c.mouseUp (mireltest::mouseAt (c, p));
}

// Runs the singers menu without showing it: the strip's hook stores the entries and the callback,
// and the tests make choices by calling that callback with an entry's id.
struct SingersMenuTest : ::testing::Test
{
    void SetUp() override
    {
        i18n::setLanguage (true);
        // The file has to be in place before the processor is made, which takes its singers from
        // it. A test that rewrites it later must call reloadSingers().
        writeSingers (3);
        processor = ProcessorHarness::make();
        processor->stopTimer(); // the suggestion is set by hand here
        editor = std::make_unique<Editor> (*processor, Editor::Context { false, false });
        editor->setSize (1160, editor->getHeight());
        editor->keyStrip().showMenu = [this] (const ChoiceMenu& menu, std::function<void (int)> choose) {
            shown = menu;
            // Callbacks of earlier menus are kept too, so a test can choose from a menu after the
            // active singer has changed.
            callbacks.push_back (std::move (choose));
        };
    }
    void TearDown() override
    {
        editor->getModal().close();
        // The editor goes before the processor it refers to. The loop run afterwards lets leftover
        // messages finish before the next test.
        editor.reset();
        processor.reset();
        mireltest::runMessageLoopFor (20);
    }
    // Opens the menu and returns what choosing from it does.
    std::function<void (int)> openMenu()
    {
        // Comparing the counts tells whether a menu really came up. Without one the result is an
        // empty function, not the callback of an older menu; calling it would throw.
        const auto before = callbacks.size();
        editor->showSingersMenu ({});
        return callbacks.size() > before ? callbacks.back() : std::function<void (int)> {};
    }
    void suggest (int semitones, int source)
    {
        processor->keyFit.suggestion = { true, semitones };
        processor->keyFit.suggestionSource = source;
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& section : shown.sections)
            for (const auto& c : section.choices)
                out.push_back (c.id);
        return out;
    }
    // Points into `shown`, so it is valid until the next menu opens. Null when the entry is
    // absent, such as 102 while the main singer is active.
    const MenuChoice* entry (int id) const
    {
        for (const auto& section : shown.sections)
            for (const auto& c : section.choices)
                if (c.id == id)
                    return &c;
        return nullptr;
    }
    // Null when the modal holds no rename box, which the tests use to tell that the dialog has
    // closed.
    QuickDialogs::RenameBox* renameBox() const
    {
        return dynamic_cast<QuickDialogs::RenameBox*> (editor->getModal().getContent());
    }
    void typeAndSave (const juce::String& text)
    {
        auto* box = renameBox();
        ASSERT_NE (box, nullptr);
        box->getEditor().setText (text, false);
        // Saving may close the dialog and take the box with it, so `box` is not touched after this
        // call.
        box->getSaveButton().onClick();
        mireltest::runMessageLoopFor (10);
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    ChoiceMenu shown;
    std::vector<std::function<void (int)>> callbacks;
};
} // namespace

TEST_F (SingersMenuTest, EntriesFollowTheSuggestionAndWhoIsMainAndActive)
{
    const juce::String range = juce::String::fromUTF8 ("C4 – C6");
    struct Row
    {
        int source; // -1: no suggestion
        int activeEntry;
        std::vector<int> ids;
        const char* firstDetail;
    };
    // Entry 200 leads the list only when there is a suggestion. Entry 102, which makes a singer
    // the main voice, is missing while Anna, who already is, is active.
    const Row rows[] = {
        { -1, 1, { 1, 2, 3, 100, 101, 103, 104 }, "" },
        { 0, 1, { 200, 1, 2, 3, 100, 101, 103, 104 }, "From what Anna is singing over this song" },
        { 1, 2, { 200, 1, 2, 3, 100, 101, 102, 103, 104 }, "From this song's melody, learned when it was sung before" },
        { 2, 3, { 200, 1, 2, 3, 100, 101, 102, 103, 104 }, "From the song's key - it gets more precise as you sing" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.source);
        // The singer is picked before the suggestion is set, because picking another singer clears
        // it.
        if (row.activeEntry != 1)
            openMenu() (row.activeEntry);
        if (row.source >= 0)
            suggest (3, row.source);
        else
            processor->keyFit.suggestion = {};
        openMenu();
        EXPECT_EQ (shown.title, "Singer");
        EXPECT_EQ (ids(), row.ids);
        // Menu entries count from 1, the stored singers from 0.
        const auto& active = processor->singers.singers[(size_t) row.activeEntry - 1];
        if (row.source >= 0)
        {
            ASSERT_NE (entry (200), nullptr);
            // The label counts in whole tones: 3 semitones read as +1.5.
            EXPECT_EQ (entry (200)->label, "Suggested +1.5");
            EXPECT_EQ (entry (200)->detail, row.firstDetail);
            EXPECT_TRUE (entry (200)->enabled);
            EXPECT_EQ (entry (200)->icon, 1);
        }
        for (int id = 1; id <= 3; ++id)
        {
            EXPECT_EQ (entry (id)->ticked, id == row.activeEntry) << id;
            // The tick follows the active singer, the icon the main one. With Chi active, entry 3
            // is ticked while entry 1 keeps icon 49.
            EXPECT_EQ (entry (id)->icon, id == 1 ? 49 : 102) << id;
        }
        EXPECT_EQ (entry (1)->detail, "Main voice" + juce::String::fromUTF8 (" · ") + range);
        EXPECT_EQ (entry (1)->label, "Anna");
        EXPECT_EQ (entry (2)->label, juce::String::fromUTF8 ("Bảo"));
        EXPECT_EQ (entry (100)->label, "Measure " + active.name + "'s range again");
        EXPECT_EQ (entry (103)->label, "Rename " + active.name);
        EXPECT_EQ (entry (104)->label, "Remove " + active.name);
        if (row.activeEntry != 1)
        {
            EXPECT_EQ (entry (102)->label, "Make " + active.name + " the main voice");
        }
        openMenu() (1); // back to Anna
    }
}

TEST_F (SingersMenuTest, ChoicesActOnTheSingerActiveWhenTheMenuOpened)
{
    openMenu() (2); // Bảo is singing
    // Taken while Bảo is active and used once Anna is. Entries 102 to 104 name no singer
    // themselves, so each has to act on the one remembered from the opening.
    const auto forBao = openMenu();
    openMenu() (1); // Anna now
    ASSERT_EQ (processor->singerState.activeSingerId, "s1");

    forBao (102);
    // The main voice and the active singer are separate: the file now names Bảo as main, while
    // Anna goes on singing.
    EXPECT_EQ (loadVoiceProfiles (voiceProfilesFile()).main, "s2");
    EXPECT_EQ (processor->singerState.activeSingerId, "s1");

    forBao (103);
    ASSERT_NE (renameBox(), nullptr);
    EXPECT_EQ (renameBox()->getEditor().getText(), juce::String::fromUTF8 ("Bảo"));
    EXPECT_EQ (editor->getModal().getTitle(), "Rename singer");
    EXPECT_EQ (editor->getModal().getSubtitle(), "Up to 24 characters");
    editor->getModal().close();

    forBao (104);
    EXPECT_EQ (editor->getModal().getTitle(), juce::String::fromUTF8 ("Remove Bảo?"));
    auto* card = dynamic_cast<ConfirmDialog*> (editor->getModal().getContent());
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getOptions().title, juce::String::fromUTF8 ("Bảo's saved voice range will be deleted"));
    EXPECT_EQ (card->getOptions().confirmText, "Remove");
    EXPECT_EQ (card->getOptions().cancelText, "Keep it");
    EXPECT_EQ (card->getOptions().confirmIcon, 68);
    clickAt (*card, card->getCancelBounds().getCentre());
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (storedNames().size(), 3) << "Keep it removes nothing";

    forBao (104);
    // The first dialog was closed by its Cancel button, so the card has to be fetched again.
    card = dynamic_cast<ConfirmDialog*> (editor->getModal().getContent());
    ASSERT_NE (card, nullptr);
    clickAt (*card, card->getConfirmBounds().getCentre());
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Anna", "Chi" }));
    EXPECT_EQ (processor->singerState.activeSingerId, "s1") << "Anna stays the active singer";
    EXPECT_FALSE (editor->getModal().isVisible());
}

TEST_F (SingersMenuTest, RenamingCleansTheNameAndRefusesAnotherSingersName)
{
    struct Row
    {
        const char* typed;
        bool closes;
        const char* toast; // empty: none
        const char* stored; // Bảo's name afterwards
    };
    // The rows run in order on one file, so the last one starts from "Bảo Trần". Outer blanks are
    // dropped and inner runs become one space. Names are compared without regard to case, so
    // "anna" is refused, but a singer's own name never counts as taken: changing only its case is
    // accepted. A blank name is refused without a toast.
    const Row rows[] = {
        { "   \t ", false, "", "Bảo" },
        { "anna", false, "\"Anna\" already exists", "Bảo" },
        { " Chi ", false, "\"Chi\" already exists", "Bảo" },
        { "  B\xe1\xba\xa3o  ", true, "", "Bảo" },
        { "  Bảo   Trần\t", true, "", "Bảo Trần" },
        { "b\xe1\xba\xa3o tr\xe1\xba\xa7n", true, "", "bảo trần" },
    };
    openMenu() (2);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        // A marker toast: if its title is still there after saving, the attempt showed no toast of
        // its own.
        StudioToast::show (0, "none", {}, 1200, nullptr);
        openMenu() (103);
        typeAndSave (juce::String::fromUTF8 (row.typed));
        EXPECT_EQ (renameBox() == nullptr, row.closes);
        EXPECT_EQ (toastTitle(), *row.toast ? juce::String::fromUTF8 (row.toast) : juce::String ("none"));
        EXPECT_EQ (storedNames()[1], juce::String::fromUTF8 (row.stored));
        // A refused name leaves the dialog open, which would otherwise still be up when the next
        // row opens its own.
        editor->getModal().close();
    }

    openMenu() (103);
    auto& text = renameBox()->getEditor();
    text.setText ({}, false);
    // Inserted at the caret as typed text is, so the length limit applies: of these 30 characters,
    // 24 remain.
    text.insertTextAtCaret ("Abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ (text.getText().length(), 24);
}

TEST_F (SingersMenuTest, PickingSingersAndTheSuggestionEntry)
{
    suggest (-3, 0);
    openMenu() (1); // the active singer again
    EXPECT_TRUE (processor->keyFit.suggestion.on) << "nothing changes";
    EXPECT_EQ (processor->keyFit.suggestion.semitones, -3);

    openMenu() (200);
    // Taking the suggestion moves the music by its semitones, here three down.
    EXPECT_EQ (processor->parameters.getRawParameterValue (ParamIDs::MUSIC_TRANSPOSE)->load(), -3.0f);
    EXPECT_EQ (toastTitle(), "Beat moved to suit Anna");

    const int changes = processor->singerState.singersChangeCount;
    openMenu() (3);
    EXPECT_EQ (processor->singerState.activeSingerId, "s3");
    EXPECT_EQ (processor->getPublishedSingerId(), "s3");
    EXPECT_FALSE (processor->keyFit.suggestion.on);
    // Picking another singer drops the suggestion and sets its source back to 2, the one described
    // as coming from the song's key.
    EXPECT_EQ (processor->keyFit.suggestionSource, 2);
    EXPECT_GT (processor->singerState.singersChangeCount, changes);

    // A dismissed menu and ids past the list do nothing.
    openMenu() (0);
    openMenu() (42);
    EXPECT_EQ (processor->singerState.activeSingerId, "s3");
}

TEST_F (SingersMenuTest, RemovingTheLastSingerHidesTheStrip)
{
    // The file changes beneath a running processor, so reloading the singers and laying out the
    // strip are done by hand.
    writeSingers (1);
    processor->reloadSingers();
    editor->layoutKeyStrip();
    // A copy of the button's place, since removing the singer empties the one in the layout. Its
    // centre is used below to check that nothing there takes clicks any more.
    const auto button = editor->getLayout().singerButton;
    ASSERT_FALSE (button.isEmpty());

    openMenu() (104);
    auto* card = dynamic_cast<ConfirmDialog*> (editor->getModal().getContent());
    ASSERT_NE (card, nullptr);
    clickAt (*card, card->getConfirmBounds().getCentre());
    mireltest::runMessageLoopFor (20);

    EXPECT_TRUE (storedNames().isEmpty());
    EXPECT_TRUE (loadVoiceProfiles (voiceProfilesFile()).main.isEmpty());
    EXPECT_TRUE (processor->singerState.activeSingerId.isEmpty());
    EXPECT_TRUE (editor->getLayout().singerButton.isEmpty());
    EXPECT_TRUE (editor->musicKeyCaption().isEmpty());
    EXPECT_FALSE (editor->isClickableAt (button.getCentre()));
    EXPECT_FALSE (openMenu()) << "no menu without a singer";
}

TEST_F (SingersMenuTest, ARenameTheFileRefusesKeepsTheDialog)
{
    openMenu() (3);
    openMenu() (103);
    // Set only now, with the dialog already open, so that the save is the one step that meets a
    // file it cannot replace.
    if (! setImmutable (voiceProfilesFile(), true))
        GTEST_SKIP() << "the file system keeps no immutable flag";
    typeAndSave ("Chi Pu");
    // Cleared straight after the attempt, before the checks. A file left immutable could not be
    // rewritten by the next test's SetUp. A fatal failure in typeAndSave returns only from that
    // helper, so this line is still reached.
    setImmutable (voiceProfilesFile(), false);
    EXPECT_NE (renameBox(), nullptr);
    EXPECT_EQ (toastTitle(), "Singer not renamed");
    EXPECT_EQ (storedNames()[2], "Chi");
    EXPECT_EQ (processor->singers.findById ("s3")->name, "Chi") << "the window shows what the file holds";
}
