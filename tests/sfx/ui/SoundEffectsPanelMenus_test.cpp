// The sound pads panel's ways of adding sounds (drops, the open dialog's results, rename), the
// Library tab's layout and texts, and the pad, sound, group and shortcut menus with their choices.

#include "SoundEffectsPanelFixture.h"

#include "GlobalHotkeys.h"
#include "MessagePump.h"
#include "ParsedJson.h"
#include "ui/ShortcutCapture.h"
#include "ui/TextPanel.h"

#include <sys/stat.h>

namespace
{
const MenuChoice* findChoice (const ChoiceMenu& menu, int id)
{
    for (const auto& section : menu.sections)
        for (const auto& c : section.choices)
            if (c.id == id)
                return &c;
    return nullptr;
}

juce::StringArray sourcesOf (const QuickActions& quick)
{
    juce::StringArray sources;
    for (const auto& pad : quick.pads)
        sources.add (pad.source);
    return sources;
}

// A catalogue after the built-in one: group "g" (not built in) with the built-in "vo-tay" and
// three sounds of a 1.2 MB pack, and the built-in sound effects group; packs come from nowhere.
juce::var catalogueWithGroupG()
{
    return mireltest::parsedJson (
        "{\"version\":1792661400,\"baseUrl\":\"http://127.0.0.1:9/m/\",\"groups\":["
        "{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true},{\"id\":\"g\",\"name\":\"G\"}],"
        "\"packs\":[{\"id\":\"p\",\"group\":\"g\",\"key\":\"k.zip\",\"bytes\":1200000,\"items\":[\"a\",\"b\",\"c\"]}],"
        "\"items\":[{\"id\":\"cuoi-2\",\"name\":\"C2\",\"group\":\"sfx\",\"seconds\":2},"
        "{\"id\":\"vo-tay\",\"name\":\"V\",\"group\":\"g\",\"seconds\":2},"
        "{\"id\":\"a\",\"name\":\"A\",\"group\":\"g\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":1},"
        "{\"id\":\"b\",\"name\":\"B\",\"group\":\"g\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":1},"
        "{\"id\":\"c\",\"name\":\"C\",\"group\":\"g\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":1}]}");
}
} // namespace

TEST_F (SoundEffectsPanelTest, DropsAddOrReplaceAndStopAtTheFirstFailure)
{
    setPadCount (2);
    layOut (640, 200);
    const auto a = writeWav ("one.wav"), b = writeWav ("two.wav"), c = writeWav ("three.wav");
    const auto text = files.folder.getChildFile ("notes.txt");
    text.replaceWithText ("no sound");
    const auto broken = files.folder.getChildFile ("broken.wav");
    broken.replaceWithText ("not a sound at all");
    const auto fifo = files.folder.getChildFile ("x.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto paths = [] (std::initializer_list<juce::File> list) {
        juce::StringArray result;
        for (const auto& f : list)
            result.add (f.getFullPathName());
        return result;
    };
    const auto empty = panel->getContentArea().getBottomRight() - juce::Point<int> (5, 5);

    EXPECT_TRUE (panel->isInterestedInFileDrag (paths ({ text, a })));
    EXPECT_FALSE (panel->isInterestedInFileDrag (paths ({ text })));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ "/x/Y.AIFF" }));

    // Three on empty space: three pads, scrolled to the end.
    panel->filesDropped (paths ({ a, b, c }), empty.x, empty.y);
    EXPECT_EQ (quick().pads.size(), 5u);
    EXPECT_EQ (panel->getScrollY(), juce::jmax (0, panel->getContentHeight() - panel->getContentArea().getHeight()));
    EXPECT_GT (panel->getScrollY(), 0);
    EXPECT_EQ (panel->getDropTarget(), -2);

    // On the Library tab the drop switches to My sounds first.
    panel->setTab (SoundEffectsPanel::libraryTab);
    panel->filesDropped (paths ({ text, a }), 10, 100);
    EXPECT_EQ (quick().pads.size(), 6u); // the text file is skipped
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::mySoundsTab);

    // A FIFO named like a sound is skipped at once (the decoder would wait for a writer).
    panel->filesDropped (paths ({ fifo }), empty.x, empty.y);
    EXPECT_EQ (quick().pads.size(), 6u);

    // Two files on a pad: the first replaces its sound, the second is ignored.
    panel->setTab (SoundEffectsPanel::padsTab);
    panel->updateLayout();
    const auto tile = onScreen (panel->getTileRects()[0].getCentre());
    panel->fileDragMove (paths ({ b }), tile.x, tile.y);
    EXPECT_EQ (panel->getDropTarget(), 0);
    panel->fileDragMove (paths ({ b }), empty.x, empty.y);
    EXPECT_EQ (panel->getDropTarget(), -1);
    panel->fileDragExit (paths ({ b }));
    EXPECT_EQ (panel->getDropTarget(), -2);
    const auto before = sourcesOf (quick());
    panel->filesDropped (paths ({ c, a }), tile.x, tile.y);
    ASSERT_EQ (quick().pads.size(), 6u);
    EXPECT_NE (quick().pads[0].source, before[0]);
    EXPECT_TRUE (quick().pads[0].source.contains ("three")) << quick().pads[0].source;

    // The second of three fails: the first pad stays, the error names the file, the third is not tried.
    panel->filesDropped (paths ({ a, broken, b }), empty.x, empty.y);
    EXPECT_EQ (quick().pads.size(), 7u);
    EXPECT_EQ (modal->getTitle(), "Could not load the sound");
    const auto* error = dynamic_cast<TextPanel*> (modal->getContent());
    ASSERT_NE (error, nullptr);
    const auto message = error->getText().getText();
    EXPECT_TRUE (message.startsWith ("broken.wav\n")) << message;
    EXPECT_FALSE (message.contains (files.folder.getFullPathName())) << message;
    modal->close();
}

TEST_F (SoundEffectsPanelTest, ChosenFilesAndLaterCalls)
{
    setPadCount (1);
    layOut (640);
    const auto wav = writeWav ("chosen.wav");
    const auto gone = writeWav ("gone.wav");
    gone.deleteFile();
    const struct
    {
        const char* name;
        juce::File file;
        size_t pads;
    } cases[] = { { "a file", wav, 2 }, { "a folder", files.folder, 2 }, { "nothing", {}, 2 }, { "a deleted file", gone, 2 } };
    for (const auto& c : cases)
    {
        panel->onSoundFileChosen (-1, c.file);
        EXPECT_EQ (quick().pads.size(), c.pads) << c.name;
    }
    // Replacing pad 0's sound from the Library tab leaves the tab; a new pad goes to My sounds.
    panel->setTab (SoundEffectsPanel::libraryTab);
    panel->onSoundFileChosen (0, wav);
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::libraryTab);
    EXPECT_FALSE (quick().pads[0].source.startsWith ("lib:"));
    panel->onSoundFileChosen (-1, wav);
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::mySoundsTab);

    // An open dialog goes with the panel; its answer never reaches it.
    panel->chooseSoundFile (-1);
    mireltest::pumpFor (100);

    // The dialog's answer is taken while the panel lives, and dropped when it arrives after the
    // panel went (kept here as the dialog would keep it).
    const auto pads = quick().pads.size();
    panel->soundFileReceiver (-1) (wav);
    EXPECT_EQ (quick().pads.size(), pads + 1);
    auto lateAnswer = panel->soundFileReceiver (-1);

    // Posted work runs while the panel lives, and never after it went.
    int ran = 0;
    panel->runLater ([&ran] (SoundEffectsPanel&) { ++ran; });
    mireltest::pumpFor (50);
    EXPECT_EQ (ran, 1);
    panel->runLater ([&ran] (SoundEffectsPanel&) { ++ran; });
    panel.reset();
    mireltest::pumpFor (50);
    EXPECT_EQ (ran, 1);
    lateAnswer (wav);
    EXPECT_EQ (quick().pads.size(), pads + 1);
}

TEST_F (SoundEffectsPanelTest, RenameTrimsAndCuts)
{
    setPadCount (2);
    const auto vietnamese = juce::String::fromUTF8 ("Tiếng vỗ tay thật to của khán giả"); // 33 characters
    const struct
    {
        juce::String text, name;
    } cases[] = { { "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWX" },
                  { "  Boom  ", "Boom" },
                  { vietnamese, vietnamese.substring (0, 24) },
                  { "     ", "" } };
    for (const auto& c : cases)
    {
        panel->renamePad (1, c.text);
        EXPECT_EQ (quick().pads[1].name, c.name) << c.text;
    }
    EXPECT_EQ (vietnamese.substring (0, 24).length(), 24);
    EXPECT_EQ (quick().getPadDisplayName (1), quick().getLibrary().findItem ("vo-tay")->name);
    panel->renamePad (7, "stale"); // no such pad
    EXPECT_TRUE (QuickActions::quickControlsFile().existsAsFile());
}

TEST_F (SoundEffectsPanelTest, LibraryLayoutAndButtons)
{
    auto& library = quick().getLibrary();
    panel->setTab (SoundEffectsPanel::libraryTab);
    for (const auto& [width, single, tileHeight] : { std::tuple { 243, true, 42 }, { 244, false, 74 } })
    {
        layOut (width, 400);
        SCOPED_TRACE (width);
        EXPECT_EQ (panel->isSingleColumn(), single);
        const auto& groups = panel->getLibraryGroups();
        ASSERT_EQ (groups.size(), 3u); // sound effects, PK music, memes
        // Built in with nothing hidden and nothing to fetch: neither button.
        EXPECT_EQ (groups[0].header, Rect (0, 0, width, 30));
        EXPECT_TRUE (groups[0].downloadButton.isEmpty());
        EXPECT_TRUE (groups[0].menuButton.isEmpty());
        // Nothing of PK music downloaded: its "..." and a download button beside it.
        EXPECT_EQ (groups[1].menuButton, Rect (width - 26, groups[1].header.getY() + 6, 24, 18));
        EXPECT_EQ (groups[1].downloadButton.getRight(), width - 26 - 6);
        EXPECT_LE (groups[1].downloadButton.getWidth(), width / 2);
        EXPECT_EQ (panel->getLibraryRowIds().size(), 63u);
        EXPECT_EQ (panel->getLibraryRowRects()[0], Rect (0, 36, single ? width : (width - 8) / 2, tileHeight));
        const int rows = single ? 21 : 11;
        EXPECT_EQ (groups[1].header.getY(), 36 + rows * tileHeight + (rows - 1) * 8 + 14);
    }
    juce::int64 musicBytes = 0;
    for (const auto* pack : library.packsToDownload ("music"))
        musicBytes += pack->bytes;
    EXPECT_EQ (panel->libraryButtonText ("music"), "Download - " + formatMegabytes (musicBytes));
    EXPECT_TRUE (panel->libraryButtonText ("sfx").isEmpty());

    // Every sound of a group hidden: its header and "..." only, and 14 px below.
    for (const auto* item : library.listItems ("sfx", false))
        library.hide (item->id);
    panel->updateLayout();
    const auto& groups = panel->getLibraryGroups();
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_FALSE (groups[0].menuButton.isEmpty());
    EXPECT_EQ (groups[1].header.getY(), 30 + 6 + 14);
    EXPECT_EQ (panel->getLibraryRowIds().size(), 42u);
    const auto menu = panel->groupMenu (0);
    ASSERT_NE (findChoice (menu, 1), nullptr);
    EXPECT_EQ (findChoice (menu, 1)->detail, "21");
    EXPECT_TRUE (findChoice (menu, 1)->enabled);
    EXPECT_EQ (findChoice (menu, 2), nullptr); // built in: nothing to remove
    panel->handleGroupMenu ("sfx", 1);
    EXPECT_EQ (panel->getLibraryRowIds().size(), 63u);
    EXPECT_EQ (findChoice (panel->groupMenu (0), 1)->detail, "None");
    EXPECT_FALSE (findChoice (panel->groupMenu (0), 1)->enabled);
    const auto music = panel->groupMenu (1);
    ASSERT_NE (findChoice (music, 2), nullptr);
    EXPECT_FALSE (findChoice (music, 2)->enabled); // nothing downloaded yet
    EXPECT_TRUE (panel->groupMenu (9).sections.empty());

    // No group at all: nothing, and no height.
    library.parseCatalog (mireltest::parsedJson ("{\"version\":1792661500,\"groups\":[],\"items\":[],\"packs\":[]}"));
    panel->updateLayout();
    EXPECT_TRUE (panel->getLibraryGroups().empty());
    EXPECT_EQ (panel->getContentHeight(), 0);
}

TEST_F (SoundEffectsPanelTest, DownloadButtonTextsAndAStoredError)
{
    auto& library = quick().getLibrary();
    ASSERT_TRUE (library.parseCatalog (catalogueWithGroupG()));
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640);
    // One sound playable, three to fetch in a 1.2 MB pack.
    EXPECT_EQ (panel->libraryButtonText ("g"), "Get 3 new - 1.2 MB");
    EXPECT_TRUE (panel->libraryButtonText ("sfx").isEmpty());

    library.downloadGroup ("g"); // nothing answers on the loopback port
    ASSERT_TRUE (library.isDownloading ("g"));
    EXPECT_TRUE (panel->libraryButtonText ("g").startsWith ("Cancel "));
    EXPECT_TRUE (panel->libraryButtonText ("g").endsWith ("%"));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("g"); }, 20000));
    ASSERT_TRUE (library.downloadError ("g").isNotEmpty());
    panel->updateLayout();
    const auto& groups = panel->getLibraryGroups();
    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (groups[1].groupId, "g");
    EXPECT_EQ (groups[1].header.getHeight(), 44);

    // The tile click of a sound not downloaded starts its group's download.
    const auto tile = onScreen (panel->getLibraryRowRects().back().getCentre());
    ASSERT_EQ (panel->targetAt (tile.x, tile.y).kind, 10);
    clickAt (tile.x, tile.y);
    EXPECT_TRUE (library.isDownloading ("g"));
    const auto button = onScreen (groups[1].downloadButton.getCentre());
    ASSERT_EQ (panel->targetAt (button.x, button.y), (SoundEffectsPanel::Target { 12, 1 }));
    clickAt (button.x, button.y); // a click while it runs cancels it
    EXPECT_FALSE (library.isDownloading ("g"));
}

TEST_F (SoundEffectsPanelTest, SoundMenuByState)
{
    setPadCount (1); // "vo-tay" on pad 0
    quick().setPadShortcut (0, {});
    const struct
    {
        const char* name;
        const char* id;
        int pads;
        std::vector<int> padChoices;
    } cases[] = {
        { "not downloaded", "auxima", 1, { 6 } },
        { "on a pad without a key", "vo-tay", 1, { 3, 4 } },
        { "not on a pad, 15 pads", "tat", 15, { 1, 2 } },
        { "not on a pad, 16 pads", "tat", 16, { 1, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        while ((int) quick().pads.size() < c.pads)
            quick().addLibraryPad ("vo-tay");
        const auto menu = panel->soundMenu (c.id);
        ASSERT_EQ (menu.sections.size(), 2u);
        std::vector<int> ids;
        for (const auto& choice : menu.sections[0].choices)
            ids.push_back (choice.id);
        EXPECT_EQ (ids, c.padChoices);
        if (c.pads == 16)
        {
            EXPECT_FALSE (findChoice (menu, 1)->enabled);
            EXPECT_FALSE (findChoice (menu, 2)->enabled);
            EXPECT_EQ (findChoice (menu, 1)->detail, "All 16 pads are in use - remove one first");
        }
        else if (findChoice (menu, 1) != nullptr)
        {
            EXPECT_TRUE (findChoice (menu, 1)->enabled);
            EXPECT_TRUE (findChoice (menu, 1)->detail.isEmpty());
        }
        if (const auto* key = findChoice (menu, 3))
        {
            EXPECT_EQ (key->detail, "None");
        }
        EXPECT_EQ (findChoice (menu, 13)->label, "Pin to the top");
    }
    quick().setPadShortcut (0, juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (findChoice (panel->soundMenu ("vo-tay"), 3)->detail, hotkeyDisplayText (quick().pads[0].key));
    EXPECT_TRUE (panel->soundMenu ("no-such-sound").sections.empty());
}

TEST_F (SoundEffectsPanelTest, SoundMenuChoices)
{
    auto& library = quick().getLibrary();
    setPadCount (1);
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640);
    const auto sfx = [&] {
        juce::StringArray ids;
        for (const auto* item : library.listItems ("sfx", false))
            ids.add (item->id);
        return ids;
    };
    const auto order = sfx();

    panel->handleSoundMenu ("tat", -1, false, "sfx", 1); // add to pads
    EXPECT_EQ (quick().findPadByLibraryId ("tat"), 1);
    panel->handleSoundMenu ("wow", -1, false, "sfx", 2); // with a shortcut: the capture opens later
    EXPECT_EQ (quick().findPadByLibraryId ("wow"), 2);
    EXPECT_EQ (modal->getContent(), nullptr);
    mireltest::pumpFor (50);
    EXPECT_EQ (modal->getTitle(), "Set shortcut");
    EXPECT_EQ (modal->getSubtitle(), quick().getPadDisplayName (2));
    modal->close();
    panel->handleSoundMenu ("tat", 1, false, "sfx", 4); // remove from pads, no question asked
    EXPECT_EQ (quick().findPadByLibraryId ("tat"), -1);
    EXPECT_NE (library.findItem ("tat"), nullptr);

    // Moves step over a hidden neighbour and stay among their own pinned state.
    const auto second = order[1], third = order[2], fourth = order[3];
    library.hide (third);
    panel->handleSoundMenu (fourth, -1, false, "sfx", 10);
    EXPECT_EQ (sfx().indexOf (fourth), 1);
    EXPECT_EQ (sfx().indexOf (second), 2);
    library.pin (order[5]);
    panel->handleSoundMenu (order[0], -1, false, "sfx", 11); // not past the pinned one
    EXPECT_EQ (sfx()[0], order[5]);
    EXPECT_EQ (sfx()[2], order[0]);
    panel->handleSoundMenu (order[5], -1, true, "sfx", 10); // the first pinned: nowhere to go
    EXPECT_EQ (sfx()[0], order[5]);

    panel->handleSoundMenu (order[6], -1, false, "sfx", 12); // hide
    EXPECT_TRUE (library.isHidden (order[6]));
    // Pin to the top, then a stale "Pin to the top" after it was pinned elsewhere does nothing.
    panel->handleSoundMenu (order[7], -1, false, "sfx", 13);
    EXPECT_TRUE (library.isPinned (order[7]));
    EXPECT_EQ (sfx()[0], order[7]);
    library.unpin (order[8]);
    library.pin (order[8]);
    const auto pinnedBefore = sfx();
    panel->handleSoundMenu (order[8], -1, false, "sfx", 13); // shown unpinned, pinned meanwhile
    EXPECT_TRUE (library.isPinned (order[8]));
    EXPECT_EQ (sfx(), pinnedBefore);
    panel->handleSoundMenu (order[7], -1, true, "sfx", 13); // unpin keeps its stored place
    EXPECT_FALSE (library.isPinned (order[7]));
    panel->handleSoundMenu (order[10], -1, false, "sfx", 14); // to the start of the unpinned ones
    EXPECT_EQ (sfx().indexOf (order[10]), 2);
}

TEST_F (SoundEffectsPanelTest, SoundMenuShortcutAndDownloadChoices)
{
    auto& library = quick().getLibrary();
    setPadCount (1);                 // "vo-tay" on pad 0
    quick().addLibraryPad ("wow");   // pad 1
    layOut (640);

    // Set shortcut: the capture opens after the menu closed, and its key goes to the pad that
    // plays the sound when the key comes, though the pads moved meanwhile.
    panel->handleSoundMenu ("wow", 1, false, "sfx", 3);
    EXPECT_FALSE (modal->isVisible());
    quick().removePad (0);
    mireltest::pumpFor (50);
    ASSERT_TRUE (modal->isVisible());
    EXPECT_EQ (modal->getTitle(), "Set shortcut");
    EXPECT_EQ (modal->getSubtitle(), quick().getPadDisplayName (0));
    auto* capture = dynamic_cast<QuickDialogs::ShortcutCapture*> (modal->getContent());
    ASSERT_NE (capture, nullptr);
    const juce::KeyPress f7 (juce::KeyPress::F7Key);
    capture->keyPressed (f7);
    ASSERT_EQ (quick().pads.size(), 1u);
    EXPECT_EQ (quick().pads[0].key, f7);
    EXPECT_FALSE (modal->isVisible());
    mireltest::pumpFor (50);

    // A stale choice: the sound left its pad (or was never on one): no capture.
    for (const auto& [id, pad] : { std::pair { "wow", 3 }, { "tat", -1 } })
    {
        if (pad >= 0)
            quick().removePad (0);
        panel->handleSoundMenu (id, pad, false, "sfx", 3);
        mireltest::pumpFor (50);
        EXPECT_FALSE (modal->isVisible()) << id;
    }

    // "Download this group first" starts the sound's group's download.
    ASSERT_TRUE (library.parseCatalog (catalogueWithGroupG()));
    panel->setTab (SoundEffectsPanel::libraryTab);
    panel->updateLayout();
    ASSERT_NE (findChoice (panel->soundMenu ("a"), 6), nullptr);
    EXPECT_FALSE (library.isDownloading ("g"));
    panel->handleSoundMenu ("a", -1, false, "g", 6);
    EXPECT_TRUE (library.isDownloading ("g"));
    EXPECT_TRUE (panel->libraryButtonText ("g").startsWith ("Cancel "));
    EXPECT_FALSE (library.isDownloading ("sfx"));
    library.cancelDownload ("g");
}

TEST_F (SoundEffectsPanelTest, PadMenuTicksTheNearestVolume)
{
    setPadCount (1);
    addFilePad ("own.wav");
    const struct
    {
        float gain;
        int ticked;
    } cases[] = { { 0.5f, 30 }, { 0.6f, 30 }, { 0.625f, 30 }, { 0.7f, 31 }, { 0.9f, 32 }, { 1.25f, 32 }, { 1.3f, 33 }, { 2.0f, 33 } };
    for (const auto& c : cases)
    {
        quick().pads[0].gain = c.gain;
        const auto menu = panel->padMenu (0);
        for (int id = 30; id <= 33; ++id)
            EXPECT_EQ (findChoice (menu, id)->ticked, id == c.ticked) << c.gain << " " << id;
    }
    const auto labels = panel->padMenu (0);
    EXPECT_EQ (findChoice (labels, 30)->label, "50%");
    EXPECT_EQ (findChoice (labels, 33)->label, "150%");
    panel->handlePadMenu (0, 33);
    EXPECT_FLOAT_EQ (quick().pads[0].gain, 1.5f);
    EXPECT_TRUE (QuickActions::quickControlsFile().loadFileAsString().contains ("1.5"));

    EXPECT_EQ (findChoice (panel->padMenu (0), 6)->detail, quick().getPadDisplayName (0));
    EXPECT_TRUE (findChoice (panel->padMenu (1), 6)->detail.isEmpty()); // a file pad
    quick().setPadShortcut (1, {});
    EXPECT_EQ (findChoice (panel->padMenu (1), 3)->detail, "None");
    EXPECT_FALSE (findChoice (panel->padMenu (1), 4)->enabled);
    quick().setPadShortcut (1, juce::KeyPress ('m', juce::ModifierKeys::altModifier, 0));
    EXPECT_TRUE (findChoice (panel->padMenu (1), 4)->enabled);
    panel->handlePadMenu (1, 4);
    EXPECT_FALSE (quick().pads[1].key.isValid());

    // A stale pad index does nothing.
    EXPECT_TRUE (panel->padMenu (5).sections.empty());
    panel->handlePadMenu (5, 33);
    panel->handleRemovePad (5, 1);
    EXPECT_EQ (quick().pads.size(), 2u);
    panel->handleRemovePad (1, 2); // Cancel
    EXPECT_EQ (quick().pads.size(), 2u);
    panel->handleRemovePad (1, 1);
    EXPECT_EQ (quick().pads.size(), 1u);
}

TEST_F (SoundEffectsPanelTest, LibraryChooserListsPlayableSoundsOnly)
{
    auto& library = quick().getLibrary();
    setPadCount (1);
    library.hide ("tat");
    std::vector<juce::String> ids;
    const auto menu = panel->libraryChooser ("Add sound", "wow", ids);
    ASSERT_EQ (menu.sections.size(), 1u); // only the built-in group is playable
    EXPECT_EQ (ids.size(), 21u);
    EXPECT_NE (std::find (ids.begin(), ids.end(), "tat"), ids.end()); // hidden ones too
    for (const auto& id : ids)
        EXPECT_TRUE (library.isAvailable (id)) << id;
    const auto index = (int) (std::find (ids.begin(), ids.end(), "vo-tay") - ids.begin());
    EXPECT_EQ (findChoice (menu, 1000 + index)->detail, "Already on a pad");
    const auto wow = (int) (std::find (ids.begin(), ids.end(), "wow") - ids.begin());
    EXPECT_TRUE (findChoice (menu, 1000 + wow)->ticked);
    EXPECT_EQ (findChoice (menu, 1000 + wow)->detail, formatSeconds (library.findItem ("wow")->seconds));

    // Nothing playable: no choices.
    ASSERT_TRUE (library.parseCatalog (mireltest::parsedJson (
        "{\"version\":1792661450,\"baseUrl\":\"http://127.0.0.1:9/m/\",\"groups\":[{\"id\":\"g\",\"name\":\"G\"}],"
        "\"packs\":[{\"id\":\"p\",\"group\":\"g\",\"key\":\"k.zip\",\"bytes\":10,\"items\":[\"a\"]}],"
        "\"items\":[{\"id\":\"a\",\"name\":\"A\",\"group\":\"g\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":1}]}")));
    std::vector<juce::String> none;
    EXPECT_TRUE (panel->libraryChooser ("Add sound", {}, none).sections.empty());
    EXPECT_TRUE (none.empty());
}

TEST_F (SoundEffectsPanelTest, RestoreDefaultsAndShortcutOptions)
{
    setPadCount (3);
    const int own = addFilePad ("mine.wav");
    const auto copy = juce::File (quick().pads[(size_t) own].source);
    ASSERT_TRUE (copy.existsAsFile());
    const auto outside = writeWav ("elsewhere.wav");
    quick().pads[0].source = outside.getFullPathName(); // a file of the user's, outside the Sounds folder
    panel->setTab (SoundEffectsPanel::manageTab);
    panel->handleRestoreDefaults (2); // Cancel
    EXPECT_EQ (quick().pads.size(), 4u);
    panel->handleRestoreDefaults (1);
    ASSERT_EQ (quick().pads.size(), 8u);
    const char* ids[] = { "vo-tay", "cuoi-2", "cuoi-ha-he", "wow", "ban-sung", "tat", "win-pk-1", "qua-keu" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (quick().pads[(size_t) i].source, juce::String ("lib:") + ids[i]);
        EXPECT_EQ (quick().pads[(size_t) i].key,
                   juce::KeyPress ('1' + i, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0));
    }
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::padsTab);
    EXPECT_FALSE (copy.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());

    const auto file = QuickActions::quickControlsFile();
    const bool global = quick().globalHotkeys;
    EXPECT_EQ (findChoice (panel->shortcutOptionsMenu(), 2)->ticked, global);
    for (int flip = 0; flip < 2; ++flip)
    {
        file.deleteFile();
        panel->handleShortcutOptions (2);
        EXPECT_TRUE (file.existsAsFile()) << flip;
        EXPECT_EQ (quick().globalHotkeys, flip == 0 ? ! global : global);
        EXPECT_TRUE (file.loadFileAsString().contains (juce::String ("globalHotkeys=\"")
                                                       + (quick().globalHotkeys ? "1" : "0")))
            << file.loadFileAsString();
    }
    quick().setStopAllShortcut ({});
    EXPECT_EQ (findChoice (panel->shortcutOptionsMenu(), 3)->detail, "None");
    panel->handleShortcutOptions (3);
    EXPECT_EQ (modal->getSubtitle(), "Stop all sounds");
    modal->close();
}

TEST_F (SoundEffectsPanelTest, RightClicksOpenTheirMenus)
{
    setPadCount (3);
    layOut (640);
    juce::StringArray titles;
    panel->onMenuShown = [&titles] (const ChoiceMenu& menu) { titles.add (menu.title); };
    const auto tile = onScreen (panel->getTileRects()[1].getCentre());
    clickAt (tile.x, tile.y, true);
    const auto gap = onScreen ({ panel->getTileRects()[0].getRight() + 3, 10 });
    clickAt (gap.x, gap.y, true);
    clickAt (gap.x, gap.y); // a left click on nothing does nothing
    const auto add = onScreen (panel->getTileRects()[3].getCentre());
    clickAt (add.x, add.y);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (titles, juce::StringArray (quick().getPadDisplayName (1), "Shortcut options", "Add sound"));
}
