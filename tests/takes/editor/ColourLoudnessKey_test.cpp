// The coloured-loudness key: stable for the same load, document and files; new for any edit, a
// line file replaced within the same millisecond and size, and a new load.
#include "takes/editor/ColourLoudnessKey.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
void writeBytes (const juce::File& file, const char* text)
{
    ASSERT_TRUE (file.replaceWithText (text));
}
} // namespace

TEST (ColourLoudnessKey, ChangesWithTheEditTheFilesAndTheLoad)
{
    const mireltest::ScopedTempFolder temp ("colour-key");
    const auto folder = temp.folder;
    TakeFiles lines;
    lines.folder = folder;
    lines.vocal = folder.getChildFile ("Vocal (processed).wav");
    lines.backing = folder.getChildFile ("Backing.wav");
    writeBytes (lines.vocal, "vocal-1");
    writeBytes (lines.backing, "backing");
    TakeEdit edit;
    edit.master = juce::JSON::parse ("{\"preset\": \"warm\", \"amount\": 60}");

    const auto key = colourLoudnessKey (7, edit, lines);
    EXPECT_EQ (colourLoudnessKey (7, edit, lines), key) << "same load, document and files";
    EXPECT_TRUE (key.startsWith ("7|{")) << key;
    EXPECT_TRUE (key.contains ("|" + lines.vocal.getFullPathName() + ":")) << key;
    EXPECT_TRUE (key.contains ("|" + lines.backing.getFullPathName() + ":")) << key;
    EXPECT_FALSE (key.containsChar ('\n')) << "the document on one line";

    // A reload: only the load number differs, wherever the new audio object lies.
    EXPECT_NE (colourLoudnessKey (8, edit, lines), key);
    EXPECT_TRUE (colourLoudnessKey (26, edit, lines).startsWith ("1a|"));

    struct Edit
    {
        const char* name;
        std::function<void (TakeEdit&)> change;
    };
    const Edit edits[] = {
        { "amount", [] (TakeEdit& e) { e.master = juce::JSON::parse ("{\"preset\": \"warm\", \"amount\": 61}"); } },
        { "target", [] (TakeEdit& e) { e.targetLufs = -14.0f; } },
        { "line gain", [] (TakeEdit& e) { e.lineGainDb[1] = -3.0f; } },
        { "silence", [] (TakeEdit& e) { e.addSilence (0.5, 0.6); } },
    };
    for (const auto& c : edits)
    {
        auto changed = edit;
        c.change (changed);
        EXPECT_NE (colourLoudnessKey (7, changed, lines), key) << c.name;
    }

    // Replaced by a rename with the same size and modification time: the new inode still shows.
    const auto time = lines.vocal.getLastModificationTime();
    const auto render = folder.getChildFile ("render.tmp.wav");
    writeBytes (render, "vocal-2");
    ASSERT_TRUE (render.setLastModificationTime (time));
    ASSERT_TRUE (render.moveFileTo (lines.vocal));
    ASSERT_TRUE (lines.vocal.setLastModificationTime (time));
    EXPECT_EQ (lines.vocal.getSize(), (juce::int64) 7);
    EXPECT_EQ (lines.vocal.getLastModificationTime().toMilliseconds(), time.toMilliseconds());
    const auto replaced = colourLoudnessKey (7, edit, lines);
    EXPECT_NE (replaced, key);

    // Without lines the mix is the one line, when it is a file.
    ASSERT_TRUE (lines.backing.deleteFile());
    TakeFiles mix;
    mix.folder = folder;
    mix.mix = folder.getChildFile ("Mix.wav");
    EXPECT_EQ (colourLoudnessKey (1, edit, mix), "1|" + juce::JSON::toString (edit.toVar(), true));
    writeBytes (mix.mix, "mix");
    EXPECT_TRUE (colourLoudnessKey (1, edit, mix).contains ("|" + mix.mix.getFullPathName() + ":"));
    EXPECT_FALSE (colourLoudnessKey (1, edit, mix).endsWith (":0"));
}
