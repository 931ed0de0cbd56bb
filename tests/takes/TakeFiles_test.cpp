// A take folder's playable files: which stem or edited render stands for each line, the render
// key, the fast path of the resolver and the shared reader of take audio.
#include "TempFolder.h"
#include "services/JsonFields.h"
#include "takes/TakeFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// A 16-bit PCM WAV of silence whose header may claim more frames than it holds.
juce::MemoryBlock wavBytes (int channels, int rate, int frames, int claimedFrames = -1)
{
    // Each 16-bit sample takes 2 bytes, so a frame of nine channels is 18 bytes long.
    const int blockAlign = channels * 2;
    const auto dataBytes = (juce::uint32) (frames * blockAlign);
    // A negative claimedFrames keeps the header honest. With frames 100 and claimedFrames 1000000
    // in mono, the header announces 2000000 data bytes while only 200 follow.
    const auto claimedBytes = claimedFrames < 0 ? dataBytes : (juce::uint32) (claimedFrames * blockAlign);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 4 bytes for WAVE, 24 for the fmt chunk
    // and 8 for the data header make 36. One second of mono at 8000 Hz gives 16036.
    out.writeInt ((int) (36 + claimedBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) claimedBytes);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}

// Creates the parent first, so that a name with a subfolder, such as analysis/Vocal (edited).wav,
// can be written into a new take. A failed ASSERT leaves only this helper; the calling test is
// marked as failed but runs on.
void writeWav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    const auto bytes = wavBytes (1, 8000, 8000); // one second
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
}

// Shifts note 3 by the given cents. Two calls with different cents give edits with different
// render keys, which is how the tests below make a render current or stale.
TakeEdit withNoteEdit (float cents)
{
    TakeEdit d;
    d.setNoteEdit ({ 3, cents });
    return d;
}

// Runs the call on a thread of its own; false when it has not returned within the time (a call
// that waits on a FIFO would never return).
bool returnsSoon (std::function<void()> call)
{
    // Shared between caller and thread, because the thread may outlive this function after a
    // timeout and must still have a promise to fulfil.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // Detached, since joining a thread that is stuck in the call would block the test as well.
    std::thread ([done, call] { call(); done->set_value(); }).detach();
    // A future taken from a promise does not wait in its destructor, unlike one from std::async,
    // so a timeout really returns after ten seconds.
    return finished.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
}
} // namespace

TEST (TakeFiles, ResolverTable)
{
    // What the test writes to analysis/render.json. currentKey and staleKey write the same text,
    // the key for 50 cents; whether it fits depends on the edit that the row saves in the take.
    enum Render { noRenderJson, currentKey, staleKey, brokenJson, keyOfOther };
    struct Row
    {
        const char* what;
        std::vector<const char*> wavs; // relative to the take folder
        bool mixIsFolder;
        const char* takeJsonEdit;      // "edit" (cents 50), "changed" (cents 60) or none
        Render render;
        // In these rows 2 means that vocal and backing are both there, 1 that only the mix can be
        // played, and 0 neither. A vocal stem next to a mix still gives 1.
        int kind;
        const char* vocal; // relative name, or "" for the empty file
        bool vocalEdited;
    };
    const char* stems[] = { "Mix.wav", "Vocal (processed).wav", "Backing.wav" };
    const std::vector<const char*> lines (std::begin (stems), std::end (stems));
    // Takes the vector by value, so the caller's list stays as it was and the longer copy is
    // returned.
    auto plus = [] (std::vector<const char*> v, const char* more) { v.push_back (more); return v; };
    const auto edited = plus (lines, "analysis/Vocal (edited).wav");
    // The edited vocal is expected only when its file exists, render.json parses and its key
    // equals the key of the saved edits. In the "changed" row the take holds 60 cents but
    // render.json holds the key for 50, so the processed stem is used. Without a processed stem
    // the edited file does not count either, and the take falls back to its mix.
    const Row rows[] = {
        { "only a mix", { "Mix.wav" }, false, nullptr, noRenderJson, 1, "", false },
        { "a vocal stem and a mix, no backing", { "Mix.wav", "Vocal (processed).wav" }, false, nullptr, noRenderJson, 1,
          "Vocal (processed).wav", false },
        { "a vocal stem alone", { "Vocal (processed).wav" }, false, nullptr, noRenderJson, 0, "Vocal (processed).wav", false },
        { "a folder named Mix.wav", {}, true, nullptr, noRenderJson, 0, "", false },
        { "lines", lines, false, nullptr, noRenderJson, 2, "Vocal (processed).wav", false },
        { "edited vocal current", edited, false, "edit", currentKey, 2, "analysis/Vocal (edited).wav", true },
        { "edited vocal stale after a note change", edited, false, "changed", currentKey, 2, "Vocal (processed).wav", false },
        { "render.json missing", edited, false, "edit", noRenderJson, 2, "Vocal (processed).wav", false },
        { "render.json unparsable", edited, false, "edit", brokenJson, 2, "Vocal (processed).wav", false },
        { "render.json of another key", edited, false, "edit", keyOfOther, 2, "Vocal (processed).wav", false },
        { "no Vocal (edited).wav", lines, false, "edit", currentKey, 2, "Vocal (processed).wav", false },
        { "no render edits, a stale edited file", edited, false, nullptr, staleKey, 2, "Vocal (processed).wav", false },
        { "edited render without the processed stem", { "Mix.wav", "Backing.wav", "analysis/Vocal (edited).wav" }, false, "edit",
          currentKey, 1, "", false },
    };

    mireltest::ScopedTempFolder temp ("take-files-resolve");
    int n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each row gets a folder of its own, Take 0, Take 1 and so on, so files of an earlier row
        // cannot influence a later one.
        const auto take = temp.folder.getChildFile ("Take " + juce::String (n++));
        ASSERT_TRUE (take.createDirectory());
        for (const auto* name : row.wavs)
            writeWav (take.getChildFile (name));
        if (row.mixIsFolder)
        {
            // The path exists but is no file, so a resolver that only asked whether it exists
            // would wrongly report a mix.
            ASSERT_TRUE (take.getChildFile ("Mix.wav").createDirectory());
        }
        if (row.takeJsonEdit != nullptr)
        {
            ASSERT_TRUE (withNoteEdit (juce::String (row.takeJsonEdit) == "edit" ? 50.0f : 60.0f).save (take));
        }
        const auto renderJson = take.getChildFile ("analysis/render.json");
        // Made for every row, because rows without an edited vocal have no analysis folder yet and
        // writing render.json needs one.
        renderJson.getParentDirectory().createDirectory();
        // The key is itself JSON text full of quotation marks. JSON::toString quotes and escapes
        // it; pasted in raw, it would break the surrounding object.
        const auto keyText = [] (const juce::String& key) { return "{\"key\": " + juce::JSON::toString (key) + "}"; };
        switch (row.render)
        {
            case noRenderJson: break;
            case currentKey:
            case staleKey: ASSERT_TRUE (renderJson.replaceWithText (keyText (makeRenderKey (withNoteEdit (50.0f))))); break;
            // The text ends right after the colon, so parsing fails and no key can be read.
            case brokenJson: ASSERT_TRUE (renderJson.replaceWithText ("{\"key\": ")); break;
            case keyOfOther: ASSERT_TRUE (renderJson.replaceWithText (keyText ("something else"))); break;
        }

        const auto files = resolveTakeFiles (take);
        // The first call works out by itself whether it needs the edits, while this one is handed
        // them. Both must reach the same files, which the comparisons with again check field by
        // field.
        const auto again = resolveTakeFilesWithEdits (take, loadTakeEdit (take));
        EXPECT_EQ (files.folder, take);
        EXPECT_EQ (files.kind(), row.kind);
        EXPECT_EQ (files.hasLines(), row.kind == 2);
        // The empty name is tested first, because getChildFile on an empty string would not give
        // the empty file that is expected here.
        EXPECT_EQ (files.vocal, *row.vocal ? take.getChildFile (row.vocal) : juce::File());
        EXPECT_EQ (files.vocalEdited, row.vocalEdited);
        EXPECT_FALSE (files.backingEdited);
        // Looks at the first name only, so a row with a mix must list Mix.wav first. The
        // juce::String makes this a comparison of text rather than of pointers.
        EXPECT_EQ (files.mix, row.mixIsFolder || row.wavs.empty() || juce::String (row.wavs[0]) != "Mix.wav"
                                  ? juce::File() : take.getChildFile ("Mix.wav"));
        EXPECT_EQ (files.mix, again.mix);
        EXPECT_EQ (files.vocal, again.vocal);
        EXPECT_EQ (files.backing, again.backing);
        EXPECT_EQ (files.vocalEdited, again.vocalEdited);
        EXPECT_EQ (files.backingEdited, again.backingEdited);

        // Lines: vocal and backing with lines; the mix alone without; nothing past them.
        EXPECT_EQ (files.lineFile (0), files.hasLines() ? files.vocal : files.mix);
        EXPECT_EQ (files.lineFile (1), files.hasLines() ? files.backing : juce::File());
        EXPECT_EQ (files.lineFile (2), juce::File());
        EXPECT_EQ (files.lineFile (-1), juce::File());
        // The stale edited file is never deleted.
        if (std::find (row.wavs.begin(), row.wavs.end(), edited.back()) != row.wavs.end())
        {
            EXPECT_TRUE (take.getChildFile (edited.back()).existsAsFile());
        }
    }

    // An empty or missing folder is an ordinary input: it gives a result with nothing to play.
    EXPECT_EQ (resolveTakeFiles (juce::File()).kind(), 0);
    EXPECT_EQ (resolveTakeFiles (temp.folder.getChildFile ("no such take")).kind(), 0);
    EXPECT_EQ (existingTakeFile (juce::File(), "Mix.wav"), juce::File());
}

// take.json is a FIFO here. Opening one for reading blocks until a writer appears, so a resolver
// that opened it in the ordinary way would hang and returnsSoon would give false.
TEST (TakeFiles, FastPathNeverOpensTakeJson)
{
    mireltest::ScopedTempFolder temp ("take-files-fast");
    const auto take = temp.folder;
    writeWav (take.getChildFile ("Mix.wav"));
    const auto takeJson = take.getChildFile ("take.json");
    ASSERT_EQ (::mkfifo (takeJson.getFullPathName().toRawUTF8(), 0600), 0);

    TakeFiles files;
    EXPECT_TRUE (returnsSoon ([&] { files = resolveTakeFiles (take); })) << "without render.json";
    EXPECT_EQ (files.kind(), 1);

    ASSERT_TRUE (take.getChildFile ("analysis").createDirectory());
    // The mere presence of render.json could lead the resolver to load the edits for a comparison.
    // There is no edited vocal in this take, and the call must still come back.
    ASSERT_TRUE (take.getChildFile ("analysis/render.json").replaceWithText ("{\"key\": \"x\"}"));
    TakeEdit loaded;
    // A marker value: the 0.0 checked below shows that loadTakeEdit returned and that its result
    // replaced this object.
    loaded.in = 9.0;
    EXPECT_TRUE (returnsSoon ([&] { files = resolveTakeFiles (take); loaded = loadTakeEdit (take); })) << "with render.json";
    EXPECT_EQ (loaded.in, 0.0);
    EXPECT_EQ (files.kind(), 1);

    // Release a reader that waits after all, so that the process can end.
    const int fd = ::open (takeJson.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when nobody has the FIFO open for reading. That is the
    // normal outcome, so a negative descriptor is not reported.
    if (fd >= 0)
        ::close (fd);
}

TEST (TakeFiles, RenderKeyCoversWhatShapesTheEditedVocal)
{
    TakeEdit base = withNoteEdit (50.0f);
    // The three values are start, end and voice gain. The region has no reverb or echo send, and
    // so leaves no trace in the key below.
    base.setRegion ({ 1.0, 2.0, 3.0f });
    const auto baseKey = makeRenderKey (base);
    // Compares the whole text, so the order of the fields, the spacing and the way numbers are
    // written (50, not 50.0) are fixed as well as the values.
    EXPECT_EQ (baseKey, R"({"render": 1, "analysis": 1, "noteEdits": [{"id": 3, "pitchShiftCents": 50}], "noteSplits": [], "noteMerges": []})");

    juce::var object;
    // One parsed object serves several rows. As master or music it leaves the key alone, as chain
    // or cleanup it changes it.
    ASSERT_TRUE (parseJsonSafely (R"({"preset": "warm"})", object).wasOk());
    struct Row
    {
        const char* what;
        std::function<void (TakeEdit&)> change;
        bool changesKey;
    };
    // Gains, fades, mutes and silences leave the key as it is; what alters the vocal's notes,
    // processing, comps or sends changes it. A region lists start, end, voice gain, music gain,
    // reverb send and echo send, so { 1.0, 2.0, 3.0f, 0.0f, 10.0f } differs from the base only in
    // its reverb. An array as chain counts as no chain.
    const Row rows[] = {
        { "in", [] (TakeEdit& d) { d.in = 2.0; }, false },
        { "out", [] (TakeEdit& d) { d.out = 20.0; }, false },
        { "fades", [] (TakeEdit& d) { d.fadeIn = 1.0; d.fadeOut = 2.0; }, false },
        { "line gains", [] (TakeEdit& d) { d.lineGainDb = { -3.0f, 2.0f }; }, false },
        { "mutes", [] (TakeEdit& d) { d.lineMuted = { true, true }; }, false },
        { "normalisation", [] (TakeEdit& d) { d.normalize = false; d.targetLufs = -16.0f; }, false },
        { "silences", [] (TakeEdit& d) { d.addSilence (4.0, 5.0); }, false },
        { "a region's voiceDb", [] (TakeEdit& d) { d.setRegion ({ 1.0, 2.0, -6.0f }); }, false },
        { "a region's musicDb", [] (TakeEdit& d) { d.setRegion ({ 1.0, 2.0, 3.0f, -6.0f }); }, false },
        { "master", [&] (TakeEdit& d) { d.master = object; }, false },
        { "music", [&] (TakeEdit& d) { d.music = object; }, false },
        { "an array as chain", [] (TakeEdit& d) { d.chain = juce::Array<juce::var> { 1 }; }, false },
        { "a note edit", [] (TakeEdit& d) { d.setNoteEdit ({ 3, 51.0f }); }, true },
        { "another note edit", [] (TakeEdit& d) { d.setNoteEdit ({ 4, 1.0f }); }, true },
        { "a split", [] (TakeEdit& d) { d.noteSplits = { 1.0 }; }, true },
        { "a merge", [] (TakeEdit& d) { d.noteMerges = { 1.0 }; }, true },
        { "chain", [&] (TakeEdit& d) { d.chain = object; }, true },
        { "cleanup", [&] (TakeEdit& d) { d.cleanup = object; }, true },
        { "a note time", [] (TakeEdit& d) { d.setNoteTime ({ 3, 20.0f }); }, true },
        { "a comp", [] (TakeEdit& d) { d.addComp ({ "comp/punch-1.wav", 0, 1.0, 2.0, 20.0f, "", false }); }, true },
        { "reverbSend 0 to 10", [] (TakeEdit& d) { d.setRegion ({ 1.0, 2.0, 3.0f, 0.0f, 10.0f }); }, true },
        { "echoSend 0 to 10", [] (TakeEdit& d) { d.setRegion ({ 1.0, 2.0, 3.0f, 0.0f, 0.0f, 10.0f }); }, true },
    };
    for (const auto& row : rows)
    {
        // Starts from a fresh copy, so a difference in the key comes from this row's change alone.
        auto d = base;
        row.change (d);
        EXPECT_EQ (makeRenderKey (d) != baseKey, row.changesKey) << row.what << ": " << makeRenderKey (d);
    }

    // Sends alone make a key, with the regions that have them.
    TakeEdit sends;
    // A region with nothing but a gain needs no render, hence the empty key.
    sends.setRegion ({ 0.0, 1.5, 2.0f });
    EXPECT_EQ (makeRenderKey (sends), "");
    sends.setRegion ({ 2.0, 2.5, 0.0f, 0.0f, 12.5f });
    sends.setRegion ({ 3.0, 4.0, 0.0f, 0.0f, 0.0f, 0.1f });
    // The first region, 0 to 1.5, is left out because it has no send. The echo of 0.1f is stored
    // as a float, and widened to double it prints as 0.100000001490116.
    EXPECT_EQ (makeRenderKey (sends), R"({"render": 1, "analysis": 1, "noteEdits": [], "noteSplits": [], "noteMerges": [],)"
                                      R"( "regionSends": [[2, 2.5, 12.5, 0], [3, 4, 0, 0.100000001490116]]})");
    EXPECT_EQ (makeRenderKey (TakeEdit()), "");
}

TEST (TakeFiles, TakeAudioFormatsFirstUsedFromEightThreadsAtOnce)
{
    mireltest::ScopedTempFolder temp ("take-files-threads");
    const auto file = temp.folder.getChildFile ("Mix.wav");
    writeWav (file);
    // Holds the threads back until all eight exist, so that their calls overlap as much as
    // possible instead of running one after another.
    std::atomic<bool> go { false };
    std::atomic<int> opened { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&] {
            while (! go.load())
                std::this_thread::yield();
            auto reader = takeAudioFormats (file);
            // The figures are those that writeWav wrote: one channel, 8000 Hz, 8000 frames. The
            // threads only count successes, and the check itself waits for the main thread.
            if (reader != nullptr && reader->numChannels == 1 && reader->sampleRate == 8000.0 && reader->lengthInSamples == 8000)
                ++opened;
        });
    go = true;
    // Joining comes before the count is read, and keeps the locals that the threads use by
    // reference alive until they are done.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (opened.load(), 8);
}

TEST (TakeFiles, TakeAudioFormatsRefusesWhatTheCheckedReaderRefuses)
{
    mireltest::ScopedTempFolder temp ("take-files-headers");
    struct Row
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 frames; // 0: no reader
    };
    // An unusable channel count or sample rate means no reader at all, whereas an exaggerated
    // length is cut to what is there: 200 data bytes at 2 bytes a frame make 100 frames, not
    // 1000000. The last row has the outer RIFF header but no chunks.
    const Row rows[] = {
        { "one second", wavBytes (2, 48000, 48000), 48000 },
        { "nine channels", wavBytes (9, 48000, 100), 0 },
        { "1 Hz", wavBytes (1, 1, 100), 0 },
        { "a header claiming more than the file holds", wavBytes (1, 8000, 100, 1000000), 100 },
        { "no sound file", juce::MemoryBlock ("RIFF0000WAVE", 12), 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto file = temp.folder.getChildFile ("take.wav");
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        // Lives for one pass of the loop, so the reader is gone before the next row overwrites the
        // same file.
        const auto reader = takeAudioFormats (file);
        EXPECT_EQ (reader != nullptr, row.frames > 0);
        if (reader != nullptr)
        {
            EXPECT_EQ (reader->lengthInSamples, row.frames);
        }
    }
    EXPECT_EQ (takeAudioFormats (temp.folder.getChildFile ("missing.wav")), nullptr);
    EXPECT_EQ (takeAudioFormats (temp.folder), nullptr);
    EXPECT_EQ (takeAudioFormats (juce::File()), nullptr);
    const auto fifo = temp.folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Starts as false, so it can only turn true if the call came back with no reader.
    bool none = false;
    EXPECT_TRUE (returnsSoon ([&] { none = takeAudioFormats (fifo) == nullptr; })) << "a FIFO is not waited on";
    EXPECT_TRUE (none);
    // Opening the write end frees a thread still blocked in its own open for reading; O_NONBLOCK
    // keeps this call from waiting in turn.
    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close (fd);
}
