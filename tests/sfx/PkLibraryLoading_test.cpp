/*
 * Checks which copy of a sound is played, how it is decoded and when the result arrives. Each case
 * first lays out "catalog.json", "state.xml" and sound files in the private home, then builds a
 * library over them, because the constructor reads that folder. Results are compared by frame
 * count, through the direct call and through the background one. The background callbacks arrive
 * by the message loop, so those cases pump it before they look at the captured variables.
 */
#include "sfx/PkLibrary.h"

#include "PkLibraryHome.h"
#include "Resources.h"
#include "services/Sha256.h"

#include <gtest/gtest.h>

namespace
{
class PkLibraryLoading : public mireltest::PkLibraryHome
{
};

// EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions that return void.
juce::MemoryBlock resourceBytes (const char* name)
{
    int size = 0;
    const char* data = mirel::getNamedResource (name, size);
    EXPECT_NE (data, nullptr) << name;
    return { data, (size_t) size };
}

// The -1 keeps a failed load apart from a sample of any real length, even an empty one.
int framesOf (const SfxEngine::SamplePtr& sample) { return sample != nullptr ? sample->buffer.getNumSamples() : -1; }

int framesOfResource (const char* name)
{
    // The stream reads these bytes without copying them (the false below), so the block has to
    // live until the decode has returned.
    const auto bytes = resourceBytes (name);
    juce::String error;
    return framesOf (SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (bytes, false), error, 600.0));
}

// A catalogue newer than the built-in one whose "vo-tay" has the given digest.
void writeNewerCatalog (const juce::String& voTayDigest)
{
    // The version is one above the built-in 1792661305, since an equal one would not be taken.
    ASSERT_TRUE (pkLibraryFolder().getChildFile ("catalog.json").replaceWithText (
        "{\"version\":1792661306,\"groups\":[{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true}],"
        "\"packs\":[{\"id\":\"sfx-2\",\"group\":\"sfx\",\"key\":\"k.zip\",\"items\":[\"vo-tay\"]}],"
        "\"items\":[{\"id\":\"vo-tay\",\"name\":\"VO TAY\",\"group\":\"sfx\",\"pack\":\"sfx-2\",\"sha256\":\"" + voTayDigest
        + "\"},{\"id\":\"auxima\",\"group\":\"sfx\",\"pack\":\"sfx-2\"}]}"));
}
} // namespace

// Which copy of a built-in sound plays: the built-in one unless the catalogue's other version is
// the one downloaded.
TEST_F (PkLibraryLoading, BuiltInOrDownloadedCopy)
{
    // Another built-in sound plays the part of the downloaded "vo-tay". The two differ in length,
    // which the ASSERT_NE below secures, so the frame count tells which copy was loaded.
    const auto wow = resourceBytes ("wow_ogg");
    const auto wowDigest = sha256Hex (wow.getData(), wow.getSize());
    const int voTayFrames = framesOfResource ("votay_ogg"), wowFrames = framesOfResource ("wow_ogg");
    ASSERT_NE (voTayFrames, wowFrames);
    // The temporary library is gone after this statement, so the digest is copied out of its item
    // here.
    const juce::String builtIn = PkLibrary().findItem ("vo-tay")->sha256;
    ASSERT_EQ (builtIn.length(), 64);

    struct Case
    {
        const char* what;
        juce::String catalogDigest; // empty: the built-in catalogue only
        juce::String installedDigest; // empty: nothing downloaded
        bool embedded, upToDate;
    };
    // The built-in copy gives way only in the third case, where the catalogue's digest and the
    // installed one agree and differ from the built-in one. In the last case the download stays
    // unused, because the catalogue asks for the built-in digest.
    const Case cases[] = {
        { "built-in catalogue", {}, {}, true, true },
        { "newer digest, not downloaded", wowDigest, {}, true, false },
        { "newer digest, downloaded", wowDigest, wowDigest, false, true },
        { "downloaded copy of another digest", wowDigest, juce::String::repeatedString ("0", 64), true, false },
        { "downloaded, catalogue lists the built-in digest", builtIn, wowDigest, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();
        items().createDirectory();
        if (c.catalogDigest.isNotEmpty())
            writeNewerCatalog (c.catalogDigest);
        if (c.installedDigest.isNotEmpty())
        {
            // The file holds the same bytes in each case, so in the fourth case it is the digest
            // recorded in the state that decides, not the file's content.
            ASSERT_TRUE (items().getChildFile ("vo-tay.ogg").replaceWithData (wow.getData(), wow.getSize()));
            writeState ("<Installed id=\"vo-tay\" name=\"VO TAY\" group=\"sfx\" sha256=\"" + c.installedDigest + "\" seconds=\"0.9\"/>");
        }
        PkLibrary library;
        EXPECT_TRUE (library.isAvailable ("vo-tay"));
        EXPECT_EQ (library.useEmbedded ("vo-tay"), c.embedded);
        EXPECT_EQ (library.isUpToDate (*library.findItem ("vo-tay")), c.upToDate);
        juce::String error;
        EXPECT_EQ (framesOf (library.loadSample ("vo-tay", error)), c.embedded ? voTayFrames : wowFrames) << error;
        SfxEngine::SamplePtr later;
        library.loadSampleAsync ("vo-tay", [&] (SfxEngine::SamplePtr s) { later = s; });
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return later != nullptr; }));
        EXPECT_EQ (framesOf (later), c.embedded ? voTayFrames : wowFrames);
        // Playing the built-in copy must not write it to the items folder.
        if (c.installedDigest.isEmpty())
        {
            EXPECT_FALSE (items().getChildFile ("vo-tay.ogg").exists());
        }

        // Removing the group takes the download away; the built-in copy plays again.
        library.removeGroup ("sfx");
        EXPECT_TRUE (library.useEmbedded ("vo-tay"));
        EXPECT_FALSE (items().getChildFile ("vo-tay.ogg").exists());
        // This holds too where the catalogue still lists the other digest.
        EXPECT_EQ (framesOf (library.loadSample ("vo-tay", error)), voTayFrames);
    }
}

TEST_F (PkLibraryLoading, SoundsThatAreNotHere)
{
    PkLibrary library;
    ASSERT_NE (library.findItem ("auxima"), nullptr);
    EXPECT_FALSE (library.isAvailable ("auxima"));
    juce::String error;
    EXPECT_EQ (library.loadSample ("auxima", error), nullptr);
    EXPECT_EQ (error, TRANS ("This sound is not downloaded yet"));

    // A file in the items folder that is not audio gives the decoder's text.
    ASSERT_TRUE (items().getChildFile ("auxima.ogg").replaceWithText ("not audio"));
    // The file was added after the library was built, so the folder is looked at on each call.
    // Being available says nothing yet about whether the file decodes.
    EXPECT_TRUE (library.isAvailable ("auxima"));
    EXPECT_EQ (library.loadSample ("auxima", error), nullptr);
    EXPECT_NE (error, TRANS ("This sound is not downloaded yet"));
    EXPECT_TRUE (error.isNotEmpty());
    // A folder in its place is not a sound.
    ASSERT_TRUE (items().getChildFile ("auxima.ogg").deleteFile());
    ASSERT_TRUE (items().getChildFile ("auxima.ogg").createDirectory());
    EXPECT_FALSE (library.isAvailable ("auxima"));

    // In the background the missing sound arrives as an empty sample.
    int calls = 0;
    // Starts as a real sample, so that the null at the end must have come from a callback.
    SfxEngine::SamplePtr sample = std::make_shared<SfxEngine::Sample>();
    library.loadSampleAsync ("meme-missing", [&] (SfxEngine::SamplePtr s) { ++calls, sample = s; });
    library.loadSampleAsync ("ba-noi", [&] (SfxEngine::SamplePtr s) { ++calls, sample = s; });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return calls == 2; }));
    EXPECT_EQ (sample, nullptr);
}

TEST_F (PkLibraryLoading, NoCallbackAfterTheLibraryIsGone)
{
    // The callbacks refer to this counter, so it is declared outside the library's scope.
    int calls = 0;
    {
        PkLibrary library;
        for (int i = 0; i < 8; ++i)
            library.loadSampleAsync ("qua-keu", [&] (SfxEngine::SamplePtr) { ++calls; });
        library.loadFileAsync (items().getChildFile ("none.wav"), 1.0, [&] (SfxEngine::SamplePtr) { ++calls; });
    }
    // A message still queued for the destroyed library would be delivered during this wait and
    // raise the count.
    mireltest::pumpFor (300);
    EXPECT_EQ (calls, 0);
}

TEST_F (PkLibraryLoading, DecodesOnItsNamedThread)
{
    // Makes sure that no earlier library's thread is left, or the next check would prove nothing.
    EXPECT_FALSE (threadNames().contains ("PK sounds"));
    auto library = std::make_unique<PkLibrary>();
    EXPECT_TRUE (threadNames().contains ("PK sounds"));
    library.reset();
    // No waiting in between: the destructor has to end the thread before it returns.
    EXPECT_FALSE (threadNames().contains ("PK sounds"));
}
