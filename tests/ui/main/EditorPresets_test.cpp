// The main window's preset cell and list: which preset it shows, what choosing one does, the
// cell's Save button and star, the described mode menus, and saving, renaming and deleting the
// user's own presets on the real store files of the test home.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "support/XServerWithWindowManager.h"
#include "SyntheticMouse.h"
#include "presets/PresetFavorites.h"
#include "presets/PresetReference.h"
#include "presets/StudioPresetCatalog.h"
#include "presets/StudioPresets.h"
#include "presets/UserPresets.h"
#include "quick/QuickActions.h"
#include "support/MenuWindows.h"
#include "ui/ConfirmDialog.h"
#include "I18n.h"
#include "ui/QuickDialogs.h"
#include "ui/TextMeasure.h"
#include "ui/StudioToast.h"
#include "ui/main/EffectChoices.h"
#include "support/ProcessorParameters.h"
#include "support/ProcessorHarness.h"
#include "support/NoFileWrites.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Editor = LarimonAudioProcessorEditor;

using mireltest::realParam;
using mireltest::setRealParam;

juce::String stateText (LarimonAudioProcessor& p, const char* name)
{
    return p.parameters.state.getProperty (name).toString();
}

UserPreset presetWith (const juce::String& name, double tune, double reverb)
{
    UserPreset p { name, {} };
    p.values.set (ParamIDs::AUTOTUNE_AMOUNT, tune);
    p.values.set (ParamIDs::REVERB_MIX, reverb);
    return p;
}

juce::StringArray namesIn (const UserPresetList& list)
{
    juce::StringArray names;
    for (const auto& p : list)
        names.add (p.name);
    return names;
}

juce::Array<int> menuIds (const juce::PopupMenu& menu)
{
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            ids.add (it.getItem().itemID);
    return ids;
}

// A catalogue with one online preset ("warm-night") and built-in row 3 hidden.
serverpresets::Catalog catalogueWithOnline (int rev)
{
    auto c = serverpresets::Catalog::fresh();
    c.rev = rev;
    c.builtins[3].hidden = true;
    serverpresets::OnlinePreset o;
    o.key = "warm-night";
    o.nameEn = "Warm Night";
    o.nameVi = juce::String::fromUTF8 ("\xc4\x90\xc3\xaam \xe1\xba\xa5m");
    o.descriptionEn = "Soft and close";
    o.values = c.builtins[0].values;
    o.values.reverbMix = 61.0f;
    o.values.echo = 7.0f;
    c.online.push_back (o);
    serverpresets::OnlinePreset gone = o;
    gone.key = "gone";
    gone.hidden = true;
    c.online.push_back (gone);
    return c;
}

struct EditorPresetsTest : ::testing::Test
{
    void SetUp() override
    {
        settingsFileLocation().deleteFile();
        userPresetsFile().deleteFile();
        presetFavoritesFile().deleteFile();
        i18n::setLanguage (true);
        processor = ProcessorHarness::make();
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (editor != nullptr)
            editor->getModal().close();
        if (window != nullptr)
            window->removeFromDesktop();
        editor.reset();
        window.reset();
        processor.reset();
        mireltest::runMessageLoopFor (20);
        userPresetsFile().getParentDirectory().setReadOnly (false);
    }

    Editor& open (int width = 1160)
    {
        editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
        editor->setResizeLimits (100, 100, 4000, 4000);
        editor->setSize (width, 800);
        window = std::make_unique<juce::Component>();
        window->setSize (width, 800);
        window->addAndMakeVisible (*editor);
        window->addToDesktop (0);
        window->setVisible (true);
        mireltest::runMessageLoopUntil ([this] { return editor->isShowing(); }, 3000);
        return *editor;
    }

    void pump() { mireltest::runMessageLoopFor (40); }

    juce::Component* content() { return editor->getModal().getContent(); }
    QuickDialogs::RenameBox* nameBox() { return dynamic_cast<QuickDialogs::RenameBox*> (content()); }
    ConfirmDialog* question() { return dynamic_cast<ConfirmDialog*> (content()); }
    bool modalShowing() { return editor->getModal().isVisible(); }

    // Types into the open name box and presses its Save button.
    void typeAndSave (const juce::String& text)
    {
        auto* box = nameBox();
        ASSERT_NE (box, nullptr);
        box->getEditor().setText (text, false);
        box->getSaveButton().triggerClick();
        pump();
    }
    void answer (bool confirm)
    {
        auto* q = question();
        ASSERT_NE (q, nullptr);
        const auto r = confirm ? q->getConfirmBounds() : q->getCancelBounds();
        q->mouseUp (mireltest::mouseEventAt (*q, r.getCentre().toFloat()));
        pump();
    }

    void writeUsers (const UserPresetList& list)
    {
        ASSERT_TRUE (saveUserPresets (list, userPresetsFile()));
        if (editor != nullptr)
            editor->refreshPresetSources (true);
    }
    UserPresetList storedUsers() { return loadUserPresets (userPresetsFile()); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<juce::Component> window;
};
} // namespace

// Which entry the combo shows for the processor's references, with the star and the actions
// menu that go with it.
TEST_F (EditorPresetsTest, SelectionFollowsTheProcessor)
{
    writeUsers ({ presetWith ("Evening", 40, 20), presetWith ("Bright", 70, 0) });
    auto& e = open();
    processor->studioPresets->publish (catalogueWithOnline (5));
    e.refreshPresetSources (false);

    struct Row
    {
        const char* name;
        std::function<void()> set;
        int id;
        juce::String text;
        bool star;
        juce::Array<int> actions;
    };
    auto reset = [this] {
        setUserPresetReference (*processor, {});
        setOnlinePresetReference (*processor, {}, {});
    };
    const Row rows[] = {
        { "built-in row 16", [&] { reset(); setRealParam (*processor, ParamIDs::STUDIO_PRESET, 16.0f); }, 17, {}, true, { 900 } },
        { "built-in row 0", [&] { reset(); setRealParam (*processor, ParamIDs::STUDIO_PRESET, 0.0f); }, 1, {}, true, { 900 } },
        { "user preset, any case", [&] { reset(); setUserPresetReference (*processor, "BRIGHT"); }, 1002, "Bright", true,
          { 900, 901, 902 } },
        { "user preset missing", [&] { reset(); setUserPresetReference (*processor, "Deleted elsewhere"); }, 0,
          "Deleted elsewhere", false, { 900 } },
        { "online preset", [&] { reset(); setOnlinePresetReference (*processor, "warm-night", "x"); }, 2001, "Warm Night",
          true, { 900 } },
        { "online preset no longer listed", [&] { reset(); setOnlinePresetReference (*processor, "gone", "Old Night"); },
          0, "Old Night", false, { 900 } },
        { "online preset without a name", [&] { reset(); setOnlinePresetReference (*processor, "gone", {}); }, 0, "gone",
          false, { 900 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.set();
        e.syncPresetSelection();
        auto& combo = e.getPresetCombo();
        EXPECT_EQ (combo.getSelectedId(), row.id);
        if (row.text.isNotEmpty())
        {
            EXPECT_EQ (combo.getText(), row.text);
        }
        EXPECT_EQ (e.getPresetStar().isVisible(), row.star);
        EXPECT_EQ (menuIds (e.buildPresetActionsMenu()), row.actions);
    }
}

// The combo lists every built-in row; the picker drops the row the catalogue hides unless it is
// the current one; the online names follow the language on the next refresh.
TEST_F (EditorPresetsTest, HiddenRowsAndLanguage)
{
    writeUsers ({ presetWith ("Evening", 40, 20) });
    auto& e = open();
    processor->studioPresets->publish (catalogueWithOnline (6));
    e.refreshPresetSources (false);
    auto ids = [&e] {
        juce::Array<int> list;
        for (const auto& entry : e.buildPresetEntries())
            list.add (entry.index);
        return list;
    };
    EXPECT_GE (e.getPresetCombo().indexOfItemId (4), 0);
    EXPECT_FALSE (ids().contains (4));
    EXPECT_TRUE (ids().contains (2001));
    EXPECT_FALSE (ids().contains (2002)) << "the hidden online preset";
    EXPECT_TRUE (ids().contains (1001));
    setRealParam (*processor, ParamIDs::STUDIO_PRESET, 3.0f);
    e.syncPresetSelection();
    EXPECT_TRUE (ids().contains (4));

    const int at = e.getPresetCombo().indexOfItemId (2001);
    ASSERT_GE (at, 0);
    EXPECT_EQ (e.getPresetCombo().getItemText (at), "Warm Night");
    i18n::setLanguage (false);
    e.refreshPresetSources (false);
    EXPECT_EQ (e.getPresetCombo().getItemText (e.getPresetCombo().indexOfItemId (2001)),
               juce::String::fromUTF8 ("\xc4\x90\xc3\xaam \xe1\xba\xa5m"));
    i18n::setLanguage (true);
}

// Choosing a built-in, a user and an online preset: the parameters, the references, Talk.
TEST_F (EditorPresetsTest, ChoosingAppliesThePreset)
{
    writeUsers ({ presetWith ("Evening", 33, 44) });
    auto& e = open();
    processor->studioPresets->publish (catalogueWithOnline (7));
    e.refreshPresetSources (false);
    auto& quick = *processor->quickActions;

    struct Row
    {
        const char* name;
        int id;
        std::function<void()> check;
    };
    const Row rows[] = {
        { "built-in", 6,
          [&] {
              const auto record = processor->getStudioPreset (5);
              EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::STUDIO_PRESET), 5.0f);
              EXPECT_NEAR (realParam (*processor, ParamIDs::REVERB_MIX), record.reverbMix, 0.01);
              EXPECT_EQ (stateText (*processor, "userPreset"), "");
              EXPECT_EQ (stateText (*processor, "onlinePreset"), "");
          } },
        { "user", 1001,
          [&] {
              EXPECT_NEAR (realParam (*processor, ParamIDs::AUTOTUNE_AMOUNT), 33.0, 0.01);
              EXPECT_NEAR (realParam (*processor, ParamIDs::REVERB_MIX), 44.0, 0.01);
              EXPECT_EQ (stateText (*processor, "userPreset"), "Evening");
          } },
        { "online", 2001,
          [&] {
              EXPECT_NEAR (realParam (*processor, ParamIDs::REVERB_MIX), 61.0, 0.01);
              EXPECT_NEAR (realParam (*processor, ParamIDs::ECHO_MIX), 7.0, 0.01);
              EXPECT_EQ (stateText (*processor, "onlinePreset"), "warm-night");
              EXPECT_EQ (stateText (*processor, "userPreset"), "");
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        quick.setTalking (true);
        ASSERT_TRUE (quick.isTalking());
        e.choosePreset (row.id);
        EXPECT_FALSE (quick.isTalking());
        row.check();
        EXPECT_EQ (e.getPresetCombo().getSelectedId(), row.id);
        EXPECT_FALSE (processor->hasChangedSincePreset());

        // Moving a preset parameter shows "Save"; choosing the same preset again takes it back.
        setRealParam (*processor, ParamIDs::REVERB_MIX, 3.0f);
        e.syncPresetSelection();
        EXPECT_FALSE (e.getLayout().saveButton.isEmpty());
        e.choosePreset (row.id);
        EXPECT_TRUE (e.getLayout().saveButton.isEmpty());
        EXPECT_GT (realParam (*processor, ParamIDs::REVERB_MIX), 3.5f);
    }

    // Ids outside the lists change nothing, Talk included.
    quick.setTalking (true);
    for (int id : { 0, 18, 1002, 2003, 5000 })
        e.choosePreset (id);
    EXPECT_TRUE (quick.isTalking());
    quick.setTalking (false);
}

// "Save" shows while the sound differs from the preset and goes when it comes back.
TEST_F (EditorPresetsTest, SaveButtonFollowsTheSound)
{
    auto& e = open();
    e.choosePreset (1);
    EXPECT_TRUE (e.getLayout().saveButton.isEmpty());
    const float before = realParam (*processor, ParamIDs::ECHO_MIX);
    setRealParam (*processor, ParamIDs::ECHO_MIX, before + 10.0f);
    e.runRefreshTick();
    EXPECT_FALSE (e.getLayout().saveButton.isEmpty());
    setRealParam (*processor, ParamIDs::ECHO_MIX, before);
    e.runRefreshTick();
    EXPECT_TRUE (e.getLayout().saveButton.isEmpty());
}

// The cell's inside as the window narrows: the full "Save" button while 116 px stay beside it,
// then the 28-px icon-only one; the star only while more than 139 px are left for it and the combo.
TEST_F (EditorPresetsTest, CellNarrowsStepByStep)
{
    auto& e = open();
    setRealParam (*processor, ParamIDs::ECHO_MIX, realParam (*processor, ParamIDs::ECHO_MIX) + 12.0f);
    const int c = textmeasure::width (TRANS ("Save"), juce::Font (10.5f, juce::Font::bold)) + 31;
    int fullSeen = 0, iconSeen = 0, starSeen = 0, starHidden = 0;
    for (int width = 1440; width >= 300; width -= 4)
    {
        SCOPED_TRACE (width);
        e.setSize (width, e.getHeight());
        e.syncPresetSelection();
        const auto& L = e.getLayout();
        if (L.presetCell.getWidth() <= 28)
            break;
        ASSERT_FALSE (L.saveButton.isEmpty());
        const int inner = L.presetCell.getWidth() - 28;
        const int d = L.saveButton.getWidth();
        EXPECT_EQ (d, inner - c >= 116 ? c : juce::jmin (inner, 28));
        (d == c ? fullSeen : iconSeen)++;
        const int rest = inner - d - juce::jmin (inner - d, 6);
        EXPECT_EQ (e.getPresetStar().isVisible(), rest > 139);
        (e.getPresetStar().isVisible() ? starSeen : starHidden)++;

        const auto combo = e.getPresetCombo().getBounds();
        EXPECT_EQ (L.saveButton.getRight(), L.presetCell.getRight() - 14);
        EXPECT_LE (combo.getRight(), L.saveButton.getX());
        if (e.getPresetStar().isVisible())
        {
            EXPECT_EQ (e.getPresetStar().getRight() + 4, combo.getX());
        }
    }
    EXPECT_GT (fullSeen, 0);
    EXPECT_GT (iconSeen, 0);
    EXPECT_GT (starSeen, 0);
    EXPECT_GT (starHidden, 0);
}

// A long name takes two lines in a taller combo; a short one stays 26 px high.
TEST_F (EditorPresetsTest, LongNameTakesTwoLines)
{
    writeUsers ({ presetWith ("Short", 10, 0), presetWith ("Nhung dem mua dong xa xo", 10, 0) });
    auto& e = open (760);
    for (const auto& [name, tall] : { std::pair<const char*, bool> { "Short", false }, { "Nhung dem mua dong xa xo", true } })
    {
        SCOPED_TRACE (name);
        setUserPresetReference (*processor, name);
        e.syncPresetSelection();
        const auto combo = e.getPresetCombo().getBounds();
        EXPECT_EQ (combo.getHeight() > 26, tall);
        EXPECT_TRUE (e.getLayout().keyRow.contains (combo));
    }
}

// The name the "Save preset" dialog proposes.
TEST_F (EditorPresetsTest, SaveDialogProposesAFreeName)
{
    auto& e = open();
    struct Row
    {
        const char* name;
        UserPresetList stored;
        juce::String inUse, expected;
    };
    const Row rows[] = {
        { "no presets", {}, {}, "My preset 1" },
        { "numbers taken in any case", { presetWith ("my preset 1", 0, 0), presetWith ("MY PRESET 2", 0, 0) }, {}, "My preset 3" },
        { "the preset in use", { presetWith ("Evening", 0, 0) }, "Evening", "Evening" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        writeUsers (row.stored);
        setUserPresetReference (*processor, row.inUse);
        e.showSavePresetDialog ({});
        ASSERT_NE (nameBox(), nullptr);
        EXPECT_EQ (nameBox()->getEditor().getText(), row.expected);
        EXPECT_EQ (e.getModal().getTitle(), "Save preset");
        e.getModal().close();
        pump();
    }
}

// Saving: a new name, blanks only, the name in use (replace or choose another), an unwritable folder.
TEST_F (EditorPresetsTest, SavingFlows)
{
    writeUsers ({ presetWith ("Evening", 20, 30) });
    auto& e = open();
    StudioToast::state().current = {};

    // Blanks and line breaks only: nothing happens, the dialog stays.
    e.showSavePresetDialog ({});
    typeAndSave ("  \n\t ");
    EXPECT_TRUE (modalShowing());
    EXPECT_NE (nameBox(), nullptr);
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "Evening" }));

    // A new name, cleaned: saved with the current values and taken as the reference.
    setRealParam (*processor, ParamIDs::REVERB_MIX, 12.0f);
    typeAndSave ("  Late \n  show ");
    EXPECT_FALSE (modalShowing());
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "Evening", "Late show" }));
    EXPECT_NEAR ((double) storedUsers()[1].values[ParamIDs::REVERB_MIX], 12.0, 0.01);
    EXPECT_EQ (stateText (*processor, "userPreset"), "Late show");
    EXPECT_EQ (e.getPresetCombo().getSelectedId(), 1002);
    EXPECT_EQ (StudioToast::state().current.title, "Preset saved");
    EXPECT_TRUE (e.getLayout().saveButton.isEmpty());

    // The name of another preset in another case: asked first.
    setRealParam (*processor, ParamIDs::REVERB_MIX, 50.0f);
    e.showSavePresetDialog ({});
    typeAndSave ("EVENING");
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (e.getModal().getTitle(), "Replace preset?");
    EXPECT_TRUE (question()->getOptions().title.contains ("\"Evening\""));
    // "Choose another name" opens the dialog again with the typed name.
    answer (false);
    ASSERT_NE (nameBox(), nullptr);
    EXPECT_EQ (nameBox()->getEditor().getText(), "EVENING");
    EXPECT_NEAR ((double) storedUsers()[0].values[ParamIDs::REVERB_MIX], 30.0, 0.01);
    // "Replace it" overwrites in place and takes the new reference.
    typeAndSave ("EVENING");
    answer (true);
    EXPECT_FALSE (modalShowing());
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "EVENING", "Late show" }));
    EXPECT_NEAR ((double) storedUsers()[0].values[ParamIDs::REVERB_MIX], 50.0, 0.01);
    EXPECT_EQ (stateText (*processor, "userPreset"), "EVENING");
    EXPECT_FALSE (processor->hasChangedSincePreset());

    // A folder that cannot be written: the failure toast, the lists and references as they were.
    // Root ignores the folder's mode, so there the file size limit makes every write fail.
    const auto folder = userPresetsFile().getParentDirectory();
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);
    {
        mireltest::NoFileWrites noWrites (::geteuid() == 0);
        e.showSavePresetDialog ({});
        typeAndSave ("Unwritten");
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (StudioToast::state().current.title, "Preset not saved");
    EXPECT_EQ (StudioToast::state().current.kind, (int) StudioToast::failure);
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "EVENING", "Late show" }));
    EXPECT_EQ (namesIn (e.presetSources().users), juce::StringArray ({ "EVENING", "Late show" }));
    EXPECT_EQ (stateText (*processor, "userPreset"), "EVENING");
}

// Renaming: another case of the same name, onto another preset (asked; in use or not), the stars.
TEST_F (EditorPresetsTest, RenamingFlows)
{
    writeUsers ({ presetWith ("Evening", 20, 30), presetWith ("Bright", 60, 0), presetWith ("Calm", 5, 5) });
    ASSERT_TRUE (toggleFavorite ("user:Evening", presetFavoritesFile()));
    ASSERT_TRUE (toggleFavorite ("user:Calm", presetFavoritesFile()));
    auto& e = open();
    e.refreshPresetSources (true);
    setUserPresetReference (*processor, "Evening");
    e.syncPresetSelection();

    // Same name in another case: no question, the rename runs and the reference follows.
    e.showRenamePresetDialog ({}, {});
    ASSERT_NE (nameBox(), nullptr);
    EXPECT_EQ (nameBox()->getEditor().getText(), "Evening");
    EXPECT_EQ (e.getModal().getTitle(), "Rename preset");
    typeAndSave ("EVENING");
    EXPECT_FALSE (modalShowing());
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "EVENING", "Bright", "Calm" }));
    EXPECT_EQ (stateText (*processor, "userPreset"), "EVENING");
    EXPECT_TRUE (loadFavorites (presetFavoritesFile()).contains ("user:EVENING"));

    // Onto a preset not in use: asked, then that one goes first; the star moves with the renamed one.
    e.showRenamePresetDialog ({}, "Bright");
    typeAndSave ("calm");
    ASSERT_NE (question(), nullptr);
    answer (true);
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "EVENING", "calm" }));
    EXPECT_NEAR ((double) storedUsers()[1].values[ParamIDs::AUTOTUNE_AMOUNT], 60.0, 0.01);
    EXPECT_EQ (indexOfIgnoringCase (loadFavorites (presetFavoritesFile()), "user:calm"), -1);
    EXPECT_EQ (stateText (*processor, "userPreset"), "EVENING");

    // Onto the preset in use: that one goes and the window stops showing it as in use.
    e.showRenamePresetDialog ({}, "calm");
    typeAndSave ("Evening");
    answer (true);
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "Evening" }));
    EXPECT_EQ (stateText (*processor, "userPreset"), "");
    EXPECT_GE (e.getPresetCombo().getSelectedId(), 1);
    EXPECT_LE (e.getPresetCombo().getSelectedId(), 17);

    // A built-in preset keeps its name: no dialog.
    e.showRenamePresetDialog ({}, {});
    EXPECT_FALSE (modalShowing());
}

// Deleting: the preset in use goes from the list, the sound stays, the built-in of STUDIO_PRESET shows.
TEST_F (EditorPresetsTest, DeletingThePresetInUse)
{
    writeUsers ({ presetWith ("Evening", 20, 30), presetWith ("Bright", 60, 0) });
    ASSERT_TRUE (toggleFavorite ("user:Evening", presetFavoritesFile()));
    auto& e = open();
    setRealParam (*processor, ParamIDs::STUDIO_PRESET, 4.0f);
    e.choosePreset (1001);
    const float tune = realParam (*processor, ParamIDs::AUTOTUNE_AMOUNT);

    e.confirmDeletePreset ({});
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (e.getModal().getTitle(), "Delete preset?");
    answer (false);
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "Evening", "Bright" }));

    e.confirmDeletePreset ({});
    answer (true);
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "Bright" }));
    EXPECT_FALSE (loadFavorites (presetFavoritesFile()).contains ("user:Evening"));
    EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::AUTOTUNE_AMOUNT), tune);
    EXPECT_EQ (stateText (*processor, "userPreset"), "");
    EXPECT_EQ (e.getPresetCombo().getSelectedId(), 5);

    // Nothing to delete for a built-in preset.
    e.confirmDeletePreset ({});
    EXPECT_FALSE (modalShowing());
}

// A broken store reads as empty and loses its group; the file is kept aside on the next write.
TEST_F (EditorPresetsTest, BrokenStoreReadsAsEmpty)
{
    ASSERT_TRUE (userPresetsFile().replaceWithText ("{\"version\":1,\"presets\":[{\"name\":\"Half"));
    auto& e = open();
    EXPECT_TRUE (e.presetSources().users.empty());
    for (int i = 0; i < e.getPresetCombo().getNumItems(); ++i)
        EXPECT_LT (e.getPresetCombo().getItemId (i), 1001);
    e.showSavePresetDialog ({});
    typeAndSave ("Fresh");
    EXPECT_EQ (namesIn (storedUsers()), juce::StringArray ({ "Fresh" }));
}

// Another process rewrites the stores whole: the combo and the star follow within the refresh's
// second, even for two rewrites of the same size within one millisecond.
TEST_F (EditorPresetsTest, OtherProcessRewritesShowWithinASecond)
{
    writeUsers ({ presetWith ("Aaaa", 10, 0) });
    auto& e = open();
    setUserPresetReference (*processor, "Aaaa");
    e.syncPresetSelection();
    ASSERT_EQ (e.getPresetCombo().getSelectedId(), 1001);
    EXPECT_FALSE (e.getPresetStar().favourite);

    // Two whole-file replacements through a rename, back to back, of the same size.
    const juce::String script =
        "import json,os,sys\n"
        "d=sys.argv[1]\n"
        "def put(name,obj):\n"
        "    tmp=os.path.join(d,'.'+name+'.tmp')\n"
        "    open(tmp,'w').write(json.dumps(obj))\n"
        "    os.replace(tmp,os.path.join(d,name))\n"
        "put('user_presets.json',{'version':1,'presets':[{'name':'Bbbb','values':{}}]})\n"
        "put('user_presets.json',{'version':1,'presets':[{'name':'Aaaa','values':{}},{'name':'Cccc','values':{}}]})\n"
        "put('preset_favorites.json',{'version':1,'favorites':['user:aaaa']})\n";
    const auto folder = userPresetsFile().getParentDirectory();
    auto run = [&] (const juce::String& text) {
        juce::ChildProcess python;
        ASSERT_TRUE (python.start (juce::StringArray { "python3", "-c", text, folder.getFullPathName() }));
        python.waitForProcessToFinish (10000);
        ASSERT_EQ (python.getExitCode(), 0u) << python.readAllProcessOutput();
    };
    e.runRefreshTick(); // the stamps as they are now
    run (script);
    ASSERT_EQ (loadFavorites (presetFavoritesFile()), juce::StringArray ({ "user:aaaa" }));

    bool seen = false;
    for (int tick = 0; tick < 31 && ! seen; ++tick)
    {
        e.runRefreshTick();
        seen = e.getPresetCombo().indexOfItemId (1002) >= 0 && e.getPresetStar().favourite;
    }
    EXPECT_TRUE (seen);
    EXPECT_EQ (e.getPresetCombo().getItemText (e.getPresetCombo().indexOfItemId (1002)), "Cccc");

    // Same size, same content length, replaced twice in a row: the second one still shows.
    const auto before = e.presetSources().reloads;
    run ("import json,os,sys\n"
         "d=sys.argv[1]\n"
         "for n in ['Dddd','Eeee']:\n"
         "    tmp=os.path.join(d,'.u.tmp')\n"
         "    open(tmp,'w').write(json.dumps({'version':1,'presets':[{'name':'Aaaa','values':{}},{'name':n,'values':{}}]}))\n"
         "    os.replace(tmp,os.path.join(d,'user_presets.json'))\n");
    e.refreshPresetSources (false);
    EXPECT_GT (e.presetSources().reloads, before);
    EXPECT_EQ (e.getPresetCombo().getItemText (e.getPresetCombo().indexOfItemId (1002)), "Eeee");
    // Nothing changed: nothing is read again.
    const auto settled = e.presetSources().reloads;
    e.refreshPresetSources (false);
    EXPECT_EQ (e.presetSources().reloads, settled);
}

// The four mode menus: every item with its description on a second line, the current one ticked,
// and a choice selects the item and runs the handler (De-Mud sets the EQ bands).
TEST_F (EditorPresetsTest, DescribedModeMenus)
{
    auto& e = open();
    const std::function<juce::String (int)> describe[] = { effectchoices::tuneModeDescription,
                                                           effectchoices::eqPresetDescription,
                                                           effectchoices::compModeDescription,
                                                           effectchoices::reverbTypeDescription };
    for (int which = 0; which < 4; ++which)
    {
        SCOPED_TRACE (which);
        auto& combo = e.getModeCombo (which);
        int index = 0;
        const auto menu = e.buildDescribedMenu (combo, describe[which]);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++index)
        {
            const auto& item = it.getItem();
            ASSERT_LT (index, combo.getNumItems());
            EXPECT_EQ (item.itemID, combo.getItemId (index));
            EXPECT_EQ (item.text, combo.getItemText (index) + " [" + describe[which] (index) + "]");
            EXPECT_EQ (item.isTicked, item.itemID == combo.getSelectedId());
        }
        EXPECT_EQ (index, combo.getNumItems());
    }

    // Choosing "De-Mud" through the open menu: the selection moves the parameter, the handler the bands.
    auto& eq = e.getModeCombo (1);
    eq.setSelectedId (1, juce::sendNotificationSync);
    eq.showPopup();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 3000));
    auto* menu = mireltest::openMenuWindow();
    for (int i = 0; i < 4; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return realParam (*processor, ParamIDs::EQ_PRESET) > 2.5f; }, 3000));
    std::array<float, 4> demud {};
    ASSERT_TRUE (effectchoices::eqPresetValues (4, demud));
    for (const auto& entry : voiceEqBandParameters (demud[0], demud[1], demud[2], demud[3]))
        EXPECT_NEAR (realParam (*processor, entry.id.toRawUTF8()), entry.value, 0.01) << entry.id;
}

// The window's own first-start reverb and echo levels are not a change the user made: a sound
// that matched its preset still matches after the window opens.
TEST_F (EditorPresetsTest, FirstOpeningShowsNoSave)
{
    ASSERT_FALSE (processor->hasChangedSincePreset());
    auto& e = open();
    e.runRefreshTick();
    EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::ECHO_MIX), 20.0f);
    EXPECT_FALSE (processor->hasChangedSincePreset());
    EXPECT_TRUE (e.getLayout().saveButton.isEmpty());
}
