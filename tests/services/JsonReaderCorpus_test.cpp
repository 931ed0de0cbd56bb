// Replays the committed seeds of the differential JSON reader fuzz target (the reader against the
// library's own DOM parser) through its own entry point.
#include "../fuzz/JsonReader_fuzz.cpp"

#include <gtest/gtest.h>

TEST (JsonReaderCorpus, EverySeedPassesTheFuzzChecks)
{
    const juce::File root (MIREL_SOURCE_DIR "/tests/fuzz/seeds");
    int count = 0;
    for (const auto* folder : { "jsonreader", "presetcode" })
        for (const auto& seed : root.getChildFile (folder).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (seed.loadFileAsData (bytes)) << seed.getFileName();
            SCOPED_TRACE (seed.getFileName().toStdString());
            EXPECT_EQ (LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), 0);
            ++count;
        }
    EXPECT_GE (count, 30);
}
