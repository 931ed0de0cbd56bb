#pragma once

#include "TestEnv.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace mireltest
{
// A fresh folder under the test home for one test's store files.
inline juce::File freshStoreFolder (const juce::String& name)
{
    auto folder = testHome().getChildFile ("stores").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Files beside the store that hold a broken copy ("<name>.broken-...").
inline juce::Array<juce::File> brokenCopies (const juce::File& store)
{
    return store.getParentDirectory().findChildFiles (juce::File::findFiles, false, store.getFileName() + ".broken-*");
}

// Python's strict json module reads the file; also checks CR LF line ends and no BOM.
inline void expectStrictJsonWithCrLf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) << "byte-order mark";
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (b[i] == '\n')
        {
            EXPECT_TRUE (i > 0 && b[i - 1] == '\r') << "bare LF at " << i;
        }

    juce::ChildProcess python;
    const juce::StringArray args { "python3", "-c",
                                   "import json,sys\n"
                                   "def no_const(x): raise ValueError(x)\n"
                                   "json.loads(open(sys.argv[1],'rb').read().decode('utf-8'), parse_constant=no_const)\n",
                                   file.getFullPathName() };
    ASSERT_TRUE (python.start (args));
    const auto output = python.readAllProcessOutput();
    EXPECT_EQ (python.getExitCode(), 0u) << output;
}
} // namespace mireltest
