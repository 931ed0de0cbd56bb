// The Library tab against the local HTTPS server: the catalogue fetched when the panel is made, a
// group downloaded from its button, its sounds previewed from their tiles, and a failing pack.

#include "SoundEffectsPanelFixture.h"

#include "../PkTestZips.h"
#include "MessagePump.h"
#include "TestWebServer.h"
#include "services/HttpClient.h"
#include "services/Sha256.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace
{
using mireltest::TestWebServer;

// The address given to the library and the reply registered on the server both use this path; if
// they differed, the fetch at start would find no catalogue.
const std::string catalogPath = "/api/v1/public/pk-library";

// Adds a local HTTPS server and a small catalogue to the panel fixture. Each case starts with the
// server's replies in place, waits until the fetched catalogue is in the library, and only then
// opens the Library tab and lays it out, because the groups and tiles come from that catalogue.
// Downloads finish through the message loop, so the cases pump messages before they look at
// results.
class SoundEffectsPanelDownload : public SoundEffectsPanelTest
{
protected:
    void SetUp() override
    {
        // The certificate authority, the address and the replies must be set before the base
        // SetUp, which makes the processor and panel and so starts the catalogue fetch. The server
        // and the temporary folder are members, so both already exist here.
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        PkLibrary::setCatalogAddressForTest (server.baseUrl() + catalogPath);
        makeCatalogue();
        SoundEffectsPanelTest::SetUp();
    }

    void TearDown() override
    {
        // The panel and processor go first, while the server still runs. The address and authority
        // are static settings that outlive the case, so they are then pointed away from this
        // server, which is destroyed with the fixture.
        SoundEffectsPanelTest::TearDown();
        PkLibrary::setCatalogAddressForTest ("http://127.0.0.1:9/api/v1/public/pk-library");
        HttpClient::setTestCertificateAuthority ({});
    }

    // A one-second Ogg Vorbis tone, its bytes and digest.
    std::pair<juce::File, juce::String> oggTone (const juce::String& id)
    {
        const auto file = files.folder.getChildFile (id + ".ogg");
        {
            juce::OggVorbisAudioFormat ogg;
            // The writer takes over the released stream and closes it when the inner block ends.
            // Without that block the file could be read back below before its last Ogg pages were
            // written, giving a wrong digest.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                ogg.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 5));
            // 44100 frames at 44100 Hz make exactly the one second that the catalogue states for
            // each sound.
            juce::AudioBuffer<float> tone (2, 44100);
            // The comma keeps both channels in the one loop statement: the left sample is set
            // first, then copied to the right.
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (0, i, 0.3f * std::sin (0.04f * (float) i)), tone.setSample (1, i, tone.getSample (0, i));
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        }
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return { file, sha256Hex (data.getData(), data.getSize()) };
    }

    // Group "g" with sounds a and b in a served pack, group "h" with sound c whose pack is missing.
    void makeCatalogue()
    {
        const auto a = oggTone ("a"), b = oggTone ("b");
        // Each entry gives the name inside the zip and the path of the file to pack under it. The
        // entry names are the sound ids plus ".ogg".
        const auto zip = mireltest::makeZip (files.folder.getChildFile ("g.zip"),
                                             "[{\"name\":\"a.ogg\",\"path\":\"" + a.first.getFullPathName()
                                                 + "\"},{\"name\":\"b.ogg\",\"path\":\"" + b.first.getFullPathName() + "\"}]");
        juce::MemoryBlock data;
        zip.loadFileAsData (data);
        // This digest covers the zip as served, while those of a and b cover the single sounds;
        // the catalogue carries both kinds.
        const auto zipDigest = sha256Hex (data.getData(), data.getSize());
        gZip = std::string (static_cast<const char*> (data.getData()), data.getSize());
        server.reply ("/media/g.zip", { 200, gZip, "application/zip" });
        // The catalogue lists this pack like the other, so the failure comes only when its
        // download is tried.
        server.reply ("/media/h.zip", { 404, "gone", "text/plain" });
        // Builds one entry of the items list, its name being the id in capitals: "a" is shown as
        // "A".
        const auto item = [] (const char* id, const char* group, const char* pack, const juce::String& digest) {
            return juce::String ("{\"id\":\"") + id + "\",\"name\":\"" + juce::String (id).toUpperCase() + "\",\"group\":\"" + group
                   + "\",\"pack\":\"" + pack + "\",\"sha256\":\"" + digest + "\",\"seconds\":1}";
        };
        // A pack's address is baseUrl followed by its key, so "/media/" and "g.zip" must together
        // give the path registered above. The embedded group has no pack, and its sound "vo-tay"
        // has an empty pack and digest.
        const auto catalogue =
            "{\"version\":1792661320,\"baseUrl\":\"" + server.baseUrl() + "/media/\",\"groups\":["
            "{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true},{\"id\":\"g\",\"name\":\"G\"},{\"id\":\"h\",\"name\":\"H\"}],"
            "\"packs\":[{\"id\":\"pg\",\"group\":\"g\",\"key\":\"g.zip\",\"sha256\":\"" + zipDigest + "\",\"bytes\":"
            + juce::String ((juce::int64) data.getSize()) + ",\"items\":[\"a\",\"b\"]},"
            "{\"id\":\"ph\",\"group\":\"h\",\"key\":\"h.zip\",\"sha256\":\"00\",\"bytes\":10,\"items\":[\"c\"]}],"
            "\"items\":[" + item ("vo-tay", "sfx", "", {}) + "," + item ("a", "g", "pg", a.second) + "," + item ("b", "g", "pg", b.second)
            + "," + item ("c", "h", "ph", "00") + "]}";
        server.reply (catalogPath, { 200, catalogue.toStdString() });
    }

    // Position of a group in the panel's present layout, or -1 if it is not shown. Callers cast
    // the result to an unsigned index, so -1 must be ruled out first.
    int groupIndex (const juce::String& id) const
    {
        const auto& groups = panel->getLibraryGroups();
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].groupId == id)
                return (int) i;
        return -1;
    }

    // Index shared by the row ids and the row rectangles. The id must be listed: for a missing one
    // the result is the number of rows, one past the last rectangle.
    int tileOf (const juce::String& id) const
    {
        const auto& ids = panel->getLibraryRowIds();
        return (int) (std::find (ids.begin(), ids.end(), id) - ids.begin());
    }

    // Made with the fixture, so its base URL is known before SetUp runs, and it outlives the panel
    // that TearDown destroys.
    TestWebServer server { TestWebServer::Kind::https };
    std::string gZip; // the pack of group "g"
};
} // namespace

TEST_F (SoundEffectsPanelDownload, AGroupDownloadsFromItsButtonAndItsSoundsPreview)
{
    auto& library = quick().getLibrary();
    // Sound "a" arrives with the served catalogue, so finding it means the fetch is done and group
    // "g" can be laid out.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.findItem ("a") != nullptr; }, 20000)); // fetched at start
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640, 600);
    const int g = groupIndex ("g");
    ASSERT_GE (g, 0);
    EXPECT_TRUE (panel->libraryButtonText ("g").startsWith ("Download - "));
    EXPECT_FALSE (library.isAvailable ("a"));

    // Button rectangles are in content coordinates; onScreen adds the content area's origin and
    // takes off the scroll.
    const auto button = onScreen (panel->getLibraryGroups()[(size_t) g].downloadButton.getCentre());
    clickAt (button.x, button.y);
    // No message is handled between the click and this check, so the click itself must start the
    // download.
    ASSERT_TRUE (library.isDownloading ("g"));
    EXPECT_TRUE (panel->libraryButtonText ("g").startsWith ("Cancel ")) << panel->libraryButtonText ("g");
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("g"); }, 20000));
    mireltest::pumpFor (50); // the change reaches the panel
    EXPECT_TRUE (library.downloadError ("g").isEmpty()) << library.downloadError ("g");
    for (const char* id : { "a", "b" })
    {
        EXPECT_TRUE (library.isAvailable (id)) << id;
        EXPECT_TRUE (library.isNew (id)) << id;
    }
    // With both sounds present there is nothing left to fetch, so the button loses its text and
    // its rectangle.
    EXPECT_TRUE (panel->libraryButtonText ("g").isEmpty());
    EXPECT_TRUE (panel->getLibraryGroups()[(size_t) groupIndex ("g")].downloadButton.isEmpty());

    // A tile click previews the downloaded sound in a preview slot; a second one stops it.
    processor->sfxEngine.prepare (48000.0);
    // Gives the engine slot whose preview holds the sound, or -1 if none does. Entry 0 of
    // previewIds belongs to firstPreviewSlot, entry 1 to the slot after it.
    const auto slotOf = [&] (const juce::String& id) {
        for (int i = 0; i < QuickActions::numPreviewSlots; ++i)
            if (quick().previewIds[(size_t) i] == id)
                return QuickActions::firstPreviewSlot + i;
        return -1;
    };
    const auto tile = onScreen (panel->getLibraryRowRects()[(size_t) tileOf ("a")].getCentre());
    clickAt (tile.x, tile.y);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return slotOf ("a") >= 0; }, 10000));
    EXPECT_EQ (slotOf ("a"), QuickActions::firstPreviewSlot);
    // Six blocks of 256 frames at 48000 Hz are 32 ms, so the one-second sound is still playing at
    // the next check.
    runEngine();
    EXPECT_GE (processor->sfxEngine.getSlotProgress (slotOf ("a")), 0.0f);
    clickAt (tile.x, tile.y);
    runEngine();
    // Only about 64 ms have been rendered in all, so the negative progress comes from the second
    // click and not from the sound reaching its end.
    EXPECT_LT (processor->sfxEngine.getSlotProgress (slotOf ("a")), 0.0f);
}

TEST_F (SoundEffectsPanelDownload, AFailingPackShowsItsTextUnderTheHeader)
{
    auto& library = quick().getLibrary();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.findItem ("c") != nullptr; }, 20000));
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640, 600);
    const int h = groupIndex ("h");
    ASSERT_GE (h, 0);
    // 30 px is a header without an error. The failed download makes it 44, the 14 more holding the
    // error text.
    EXPECT_EQ (panel->getLibraryGroups()[(size_t) h].header.getHeight(), 30);
    // A click on a sound not downloaded starts its group's download.
    const auto tile = onScreen (panel->getLibraryRowRects()[(size_t) tileOf ("c")].getCentre());
    clickAt (tile.x, tile.y);
    ASSERT_TRUE (library.isDownloading ("h"));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("h"); }, 20000));
    mireltest::pumpFor (50);
    EXPECT_TRUE (library.downloadError ("h").isNotEmpty());
    EXPECT_FALSE (library.isAvailable ("c"));
    EXPECT_EQ (panel->getLibraryGroups()[(size_t) groupIndex ("h")].header.getHeight(), 44);
}

TEST_F (SoundEffectsPanelDownload, RemovingDownloadedSoundsKeepsThePadsThatPlayThem)
{
    auto& library = quick().getLibrary();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.findItem ("a") != nullptr; }, 20000));
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640, 600);
    // Looks up choice 2, which removes the downloaded sounds. An empty result means the menu lacks
    // the choice, so the comparisons below tell a missing choice from a disabled one.
    const auto removeChoice = [&] {
        const auto menu = panel->groupMenu (groupIndex ("g"));
        for (const auto& section : menu.sections)
            for (const auto& choice : section.choices)
                if (choice.id == 2)
                    return std::optional<bool> (choice.enabled);
        return std::optional<bool>();
    };
    EXPECT_EQ (removeChoice(), std::optional<bool> (false)); // nothing downloaded yet
    library.downloadGroup ("g");
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("g"); }, 20000));
    mireltest::pumpFor (50);
    ASSERT_TRUE (library.isAvailable ("a")) << library.downloadError ("g");
    const auto fileOfA = pkSoundFile ("a");
    ASSERT_TRUE (fileOfA.existsAsFile());
    const int pad = quick().addLibraryPad ("a");
    ASSERT_GE (pad, 0);
    panel->updateLayout();
    EXPECT_EQ (removeChoice(), std::optional<bool> (true));

    panel->handleGroupMenu ("g", 2);
    EXPECT_FALSE (fileOfA.exists());
    EXPECT_FALSE (library.isAvailable ("a"));
    EXPECT_FALSE (library.isAvailable ("b"));
    // Checked with ASSERT because the next line indexes the pads and would read past the end if
    // the pad had gone.
    ASSERT_GT ((int) quick().pads.size(), pad);
    EXPECT_EQ (quick().pads[(size_t) pad].source, "lib:a"); // played again once downloaded again
    EXPECT_EQ (quick().findPadByLibraryId ("a"), pad);
    EXPECT_EQ (removeChoice(), std::optional<bool> (false));
    // The text begins with "Download" and not "Get ... new" because no sound of the group is
    // playable any more.
    EXPECT_TRUE (panel->libraryButtonText ("g").startsWith ("Download - ")) << panel->libraryButtonText ("g");
    EXPECT_TRUE (library.isAvailable ("vo-tay")); // the built-in group is untouched
}

// While a download runs (and nothing plays) the timer repaints the group's button alone, and only
// when its shown percent moves: not 30 times a second.
TEST_F (SoundEffectsPanelDownload, ADownloadRepaintsOnlyItsButtonWhenItsPercentMoves)
{
    auto& library = quick().getLibrary();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.findItem ("a") != nullptr; }, 20000));
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640, 600);
    TestWebServer::Reply drip { 200, gZip, "application/zip" };
    drip.dripIntervalMs = 60;
    // Adding 1 after the division keeps the step above zero and the number of steps at 25 or
    // fewer: 10000 bytes give steps of 401, so 25 steps, and at 60 ms each about 1.5 s.
    drip.dripBytes = gZip.size() / 25 + 1; // 4 % at a time, about 1.5 s in all
    server.reply ("/media/g.zip", drip);
    library.downloadGroup ("g");
    mireltest::pumpFor (50); // the start reaches the panel, which lays out again
    ASSERT_TRUE (library.isDownloading ("g"));
    const auto& group = panel->getLibraryGroups()[(size_t) groupIndex ("g")];
    // The same shift as onScreen, applied to the whole rectangle, since repaint areas are recorded
    // in panel coordinates.
    const auto button = group.downloadButton.translated (panel->getContentArea().getX(),
                                                         panel->getContentArea().getY() - panel->getScrollY());
    auto& counter = mireltest::watchRepaints (*panel);
    // Repaints from the layout and the start of the download are dropped, so only those caused by
    // the ticks below are counted.
    counter.areas.clear();
    counter.wholeRequests = 0;
    // No message is handled here, so the end of the download cannot lay the panel out meanwhile.
    juce::StringArray texts;
    int ticks = 0;
    // The tick limit ends the loop if the download stalls; with 2 ms of sleep each, 4000 ticks
    // last at least 8 s.
    while (library.downloadProgress ("g") < 0.99f && ticks < 4000)
    {
        panel->tick();
        texts.addIfNotAlreadyThere (panel->libraryButtonText ("g"));
        ++ticks;
        juce::Thread::sleep (2);
    }
    for (int i = 0; i < 30; ++i)
        panel->tick(); // the last percent, then still
    texts.addIfNotAlreadyThere (panel->libraryButtonText ("g"));
    // Shows that there were many more ticks than percent steps, without which the repaint limit
    // below would prove little.
    EXPECT_GT (ticks, 50);
    EXPECT_EQ (counter.wholeRequests, 0);
    EXPECT_GE ((int) counter.areas.size(), 3);
    // About one repaint per distinct text. The extra one covers a tick that paints a percent which
    // moves on before the text is read, so that it is missing from the list.
    EXPECT_LE ((int) counter.areas.size(), texts.size() + 1) << texts.joinIntoString (", ");
    for (const auto& area : counter.areas)
        EXPECT_EQ (area, button);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("g"); }, 20000));
    EXPECT_TRUE (library.isAvailable ("a")) << library.downloadError ("g");
}

// Sounds a download cannot bring (an id that names no file) leave the button: a group of only
// such sounds has none; another counts only its fetchable sounds, its small pack in kB.
TEST_F (SoundEffectsPanelDownload, TheButtonCountsOnlySoundsADownloadCanBring)
{
    auto& library = quick().getLibrary();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.findItem ("a") != nullptr; }, 20000));
    // Parsed by hand once the fetched catalogue is in, so that fetch cannot land in the middle of
    // the checks. The ids "../x" and "a/b" contain path separators and so name no file; "m1" is
    // the one fetchable sound.
    ASSERT_TRUE (library.parseCatalog (juce::JSON::parse (
        "{\"version\":1792661390,\"baseUrl\":\"" + server.baseUrl() + "/media/\",\"groups\":["
        "{\"id\":\"bad\",\"name\":\"Bad\"},{\"id\":\"mixed\",\"name\":\"Mixed\"}],"
        "\"packs\":[{\"id\":\"pb\",\"group\":\"bad\",\"key\":\"b.zip\",\"sha256\":\"00\",\"bytes\":900000,\"items\":[\"../x\"]},"
        "{\"id\":\"pm\",\"group\":\"mixed\",\"key\":\"m.zip\",\"sha256\":\"00\",\"bytes\":45000,\"items\":[\"m1\",\"a/b\"]}],"
        "\"items\":[{\"id\":\"../x\",\"name\":\"X\",\"group\":\"bad\",\"pack\":\"pb\",\"sha256\":\"00\"},"
        "{\"id\":\"m1\",\"name\":\"M1\",\"group\":\"mixed\",\"pack\":\"pm\",\"sha256\":\"00\"},"
        "{\"id\":\"a/b\",\"name\":\"AB\",\"group\":\"mixed\",\"pack\":\"pm\",\"sha256\":\"00\"}]}")));
    panel->setTab (SoundEffectsPanel::libraryTab);
    layOut (640, 600);
    EXPECT_EQ (panel->libraryButtonText ("bad"), "");
    EXPECT_TRUE (panel->getLibraryGroups()[(size_t) groupIndex ("bad")].downloadButton.isEmpty());
    // The size is that of the whole pack, 45000 bytes counted in thousands, even though only one
    // of its two sounds can be fetched.
    EXPECT_EQ (panel->libraryButtonText ("mixed"), "Download - 45 kB");
}
