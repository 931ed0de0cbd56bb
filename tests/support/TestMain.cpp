#include "TestEnv.h"
#include "PrivateHome.h"
#include "ChannelChildModes.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

namespace mireltest
{
static juce::File& homeStore()
{
    static juce::File home;
    return home;
}

juce::File testHome() { return homeStore(); }
juce::File sourceDir() { return juce::File (MIREL_SOURCE_DIR); }
} // namespace mireltest

// Every test process gets a home of its own, so no test sees the user's settings.
static void setUpTestHome()
{
    const auto home = mireltest::makePrivateHome ("/tmp/mirel-test-XXXXXX");
    if (home == juce::File())
        std::abort();
    // The web service of every test is on this computer: a closed port unless a test starts its own.
    ::setenv ("MIREL_API_BASE_URL", "http://127.0.0.1:9", 1);
    mireltest::homeStore() = home;
}

// The program's own X error handler (JUCE installs it in a standalone program only) reports and
// goes on; Xlib's default one ends the process, so a window that the window manager or a test
// destroyed while JUCE still asked about it would end a test as a crash.
static int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d of request %d ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}

int main (int argc, char** argv)
{
    // Started again by a relaunch test: leave the arguments where the test looks, and stop.
    if (const char* marker = std::getenv ("MIREL_TEST_RELAUNCH_MARKER"); marker != nullptr && *marker != 0)
    {
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (argv[i]);
        juce::File (marker).replaceWithText (args.joinIntoString ("\n"));
        return 0;
    }

    if (const char* mode = std::getenv ("MIREL_TEST_CHANNEL_CHILD"); mode != nullptr && *mode != 0)
        return mireltest::runChannelChild (mode);

    setUpTestHome();
    XSetErrorHandler (reportXError);
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    const char* keep = std::getenv ("MIREL_KEEP_TEST_HOME");
    if (keep == nullptr || *keep == 0)
        mireltest::testHome().deleteRecursively();
    return result;
}
