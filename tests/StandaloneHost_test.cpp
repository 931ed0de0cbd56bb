// Where the state file chooser starts: a real file name in a folder that exists, never a standard
// folder's own path (which the chooser would take as the file to write).
#include "StandaloneHost.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

TEST (SuggestedStateFile, IsAFileInAFolderThatExists)
{
    const auto home = mireltest::testHome().getChildFile ("SuggestedStateFile");
    const auto documents = home.getChildFile ("Documents");
    const auto missingDocuments = home.getChildFile ("NoDocuments");
    ASSERT_TRUE (documents.createDirectory());
    const auto saved = home.getChildFile ("my sound.state");
    ASSERT_TRUE (saved.replaceWithText ("x"));
    const auto named = documents.getChildFile ("Mirel Studio state");

    const struct { const char* name; juce::File last, docs, expected; } cases[] = {
        { "no last file", {}, documents, named },
        { "last is the Documents folder", documents, documents, named },
        { "without Documents", missingDocuments, missingDocuments, home.getChildFile ("Mirel Studio state") },
        { "last file kept", saved, documents, saved },
        { "last file not yet written", home.getChildFile ("next.state"), documents, home.getChildFile ("next.state") },
        { "last file's folder gone", home.getChildFile ("gone/old.state"), documents, named },
    };
    for (const auto& c : cases)
    {
        const auto got = suggestedStateFile (c.last, c.docs, home);
        EXPECT_EQ (got, c.expected) << c.name;
        EXPECT_FALSE (got.isDirectory()) << c.name;
        EXPECT_TRUE (got.getParentDirectory().isDirectory()) << c.name;
    }

    // Without a holder (and without Documents in the test home): a file in the home folder.
    const auto start = standaloneLastStateFile();
    EXPECT_FALSE (start.isDirectory());
    EXPECT_TRUE (start.getParentDirectory().isDirectory()) << start.getFullPathName();
}
