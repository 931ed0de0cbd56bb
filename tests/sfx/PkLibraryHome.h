#pragma once

#include "MessagePump.h"
#include "ParsedJson.h"
#include "PrivateHome.h"
#include "sfx/PkLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace mireltest
{
// Each case gets a home (and current folder) of its own, so the library's folder starts empty.
class PkLibraryHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = makePrivateHome ("/tmp/mirel-pk-XXXXXX");
        ASSERT_NE (home, juce::File());
        previousFolder = juce::File::getCurrentWorkingDirectory();
        home.setAsCurrentWorkingDirectory();
        items().createDirectory();
    }

    void TearDown() override
    {
        previousFolder.setAsCurrentWorkingDirectory();
        home.deleteRecursively();
    }

    static juce::File folder() { return pkLibraryFolder(); }
    static juce::File items() { return pkLibraryFolder().getChildFile ("items"); }
    static juce::File stateXml() { return pkLibraryFolder().getChildFile ("state.xml"); }

    // "state.xml" of the given children, as a user's earlier run would have left it.
    static void writeState (const juce::String& children)
    {
        ASSERT_TRUE (stateXml().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PkLibrary>" + children
                                                 + "</PkLibrary>"));
    }

    // The built-in catalogue's version plus the step.
    static juce::String versionAfterBuiltIn (int step) { return juce::String (1792661305LL + step); }

    static juce::StringArray idsOf (const std::vector<const PkLibrary::Item*>& list)
    {
        juce::StringArray ids;
        for (const auto* item : list)
            ids.add (item->id);
        return ids;
    }

    // The names of this process's threads.
    static juce::StringArray threadNames()
    {
        juce::StringArray names;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            names.add (task.getChildFile ("comm").loadFileAsString().trimEnd());
        return names;
    }

    juce::File home, previousFolder;
};

struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (PkLibrary& l) : library (l) { library.addChangeListener (this); }
    ~ChangeCounter() override { library.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // Change messages that arrived since the last call.
    int take()
    {
        pumpFor (20);
        return std::exchange (count, 0);
    }

    PkLibrary& library;
    int count = 0;
};
} // namespace mireltest
