// Replays the committed seeds of the JSON stores fuzz target through its own entry point.
#include "../fuzz/JsonStores_fuzz.cpp"

#include <gtest/gtest.h>

TEST (JsonStoresCorpus, EverySeedPassesTheFuzzChecks)
{
    const auto seeds = juce::File (MIREL_SOURCE_DIR "/tests/fuzz/seeds/jsonstores").findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (seeds.size(), 20);
    for (const auto& seed : seeds)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes)) << seed.getFileName();
        SCOPED_TRACE (seed.getFileName().toStdString());
        EXPECT_EQ (LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), 0);
    }
    jsonstoresfuzz::folder().deleteRecursively();
}
