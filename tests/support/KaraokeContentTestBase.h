/*
 * Joins the look-and-feel fixture and the content rig into one test base whose set-up order
 * matters: display check, look-and-feel, then content, taken down in reverse. The content is built
 * with a reference to lf and must be gone before lf is removed.
 */
#pragma once

#include "support/InstalledLookAndFeel.h"
#include "support/KaraokeContentRig.h"
#include "support/TempFolder.h"
#include "PrivateXServer.h"

namespace mireltest
{
// A test fixture: skipped without the test's display; the content is 1440 x 936 and saves into a
// folder of its own.
class KaraokeContentTestBase : public InstalledLookAndFeel, public KaraokeContentRig
{
public:
    KaraokeContentTestBase (PrivateXServer& server, const char* folderName) : display (server), folder (folderName) {}

    // A page state report as the bridge sends it.
    static juce::var pageReport (const juce::String& id, const juce::String& page = "p1", bool playing = true, bool ad = false,
                                 double t = 10.0, bool ended = false, const juce::String& path = "/watch")
    {
        // The returned var shares ownership of the object by reference count, so nothing has to
        // delete it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("page", page);
        o->setProperty ("path", path);
        o->setProperty ("videoId", id);
        o->setProperty ("title", "Title " + id);
        o->setProperty ("channel", "Channel " + id);
        o->setProperty ("t", t);
        o->setProperty ("dur", 200.0);
        o->setProperty ("playing", playing);
        o->setProperty ("ended", ended);
        o->setProperty ("ad", ad);
        o->setProperty ("tap", "running");
        o->setProperty ("tapMethod", "script");
        return juce::var (o);
    }

    void SetUp() override
    {
        // The skip returns from SetUp() here, yet GoogleTest still calls TearDown(), where
        // releaseContent() then resets empty pointers.
        if (! display.available())
            GTEST_SKIP() << display.problem();
        InstalledLookAndFeel::SetUp();
        makeContent (lf, folder.folder);
        content->setSize (1440, 936);
    }

    void TearDown() override
    {
        releaseContent();
        InstalledLookAndFeel::TearDown();
    }

    // Held by reference: the server must outlive the test.
    PrivateXServer& display;
    ScopedTempFolder folder;
};
} // namespace mireltest
