// Replays the committed seeds of the preset-code fuzz target through its own entry point.
#include "../fuzz/PresetCode_fuzz.cpp"

#include <gtest/gtest.h>

TEST (PresetCodeCorpus, EverySeedPassesTheFuzzChecks)
{
    // the host the fuzzer's initialiser would make, owned here
    auto host = std::make_unique<mireltest::ParameterHost>();
    presetcodefuzz::host = host.get();
    const auto seeds = juce::File (MIREL_SOURCE_DIR "/tests/fuzz/seeds/presetcode").findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (seeds.size(), 10);
    for (const auto& seed : seeds)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes)) << seed.getFileName();
        SCOPED_TRACE (seed.getFileName().toStdString());
        EXPECT_EQ (LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), 0);
    }
    presetcodefuzz::host = nullptr;
}
