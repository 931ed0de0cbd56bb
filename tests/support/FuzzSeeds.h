#pragma once

#include "BuildPaths.h"
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace mireltest
{
// Feeds every committed seed in the given folders of tests/fuzz/seeds to a fuzz target's entry
// point, as the GCC build replays them; returns how many there were.
inline int replayFuzzSeeds (std::initializer_list<const char*> folders, int (*entry) (const uint8_t*, size_t))
{
    int count = 0;
    for (const auto* folder : folders)
        for (const auto& seed : juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/fuzz/seeds").getChildFile (folder).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (seed.loadFileAsData (bytes)) << seed.getFileName();
            SCOPED_TRACE (seed.getFileName().toStdString());
            EXPECT_EQ (entry (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), 0);
            ++count;
        }
    return count;
}
} // namespace mireltest
