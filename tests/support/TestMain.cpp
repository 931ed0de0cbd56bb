#include "BuildPaths.h"
#include "TestEnv.h"
#include "AppSettings.h"
#include "I18n.h"
#include "PrivateHome.h"
#include "ChannelChildModes.h"
#include "sfx/PkLibrary.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <X11/Xlib.h>
#include <unistd.h>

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
    // Fixed outside addresses (the update check's) go to a closed local proxy, so no test waits on a
    // name lookup or reaches the internet; this computer is reached directly.
    for (auto name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        ::setenv (name, "http://127.0.0.1:9", 1);
    for (auto name : { "no_proxy", "NO_PROXY" })
        ::setenv (name, "127.0.0.1,localhost,::1", 1);
    // The PK catalogue has an address of its own; a sound pads panel fetches it when made.
    PkLibrary::setCatalogAddressForTest ("http://127.0.0.1:9/api/v1/public/pk-library");
    mireltest::homeStore() = home;
    // GStreamer's plugin registry (WebKit's media and web audio) is shared by the tests: made anew
    // in each fresh home it keeps a web page's first media element waiting seconds, on a busy
    // machine past the tests' waits.
    ::setenv ("GST_REGISTRY_1_0", juce::File (MIREL_BINARY_DIR).getChildFile ("tests/gstreamer-registry.bin").getFullPathName().toRawUTF8(), 0);
    // GStreamer's LV2 plugin depends on HOME/.lv2: each new home makes it load every LV2 bundle on
    // the computer again (seconds of a web page's start). The tests use none.
    ::setenv ("LV2_PATH", juce::File (MIREL_BINARY_DIR).getChildFile ("tests/no-lv2-plugins").getFullPathName().toRawUTF8(), 0);
    // The software renderer's compiled shaders, kept for every web page of every test (a new home
    // has none, and mesa makes no parent folder for its own).
    const juce::File shaders (juce::File (MIREL_BINARY_DIR).getChildFile ("tests/mesa-shader-cache"));
    shaders.createDirectory();
    ::setenv ("MESA_SHADER_CACHE_DIR", shaders.getFullPathName().toRawUTF8(), 0);
}

// The program's own X error handler (JUCE installs it in a standalone program only) reports and
// goes on; Xlib's default one ends the process, so a window that the window manager or a test
// destroyed while JUCE still asked about it would end a test as a crash.
static int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d of request %d ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}

// Every test starts from the state a new process has: the interface language not loaded yet and no
// translation installed, and the environment and the settings file as the test before found them. A
// test that loads the language (a processor does, and stores it), picks one or changes a variable
// would otherwise leave it to the tests after it in the same process. What a test suite sets up
// before its first test stays.
class StartingState : public ::testing::EmptyTestEventListener
{
    using Variables = std::map<std::string, std::string>;

    static Variables currentVariables()
    {
        Variables variables;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            const auto equals = text.find ('=');
            if (equals != std::string::npos)
                variables.emplace (text.substr (0, equals), text.substr (equals + 1));
        }
        return variables;
    }

    void OnTestStart (const ::testing::TestInfo&) override
    {
        variables = currentVariables();
        settingsFile = settingsFileLocation();
        hadSettings = settingsFile.existsAsFile();
        settings.reset();
        if (hadSettings)
            settingsFile.loadFileAsData (settings);
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        if (! hadSettings)
            settingsFile.deleteFile();
        else if (juce::MemoryBlock now; ! settingsFile.loadFileAsData (now) || now != settings)
            settingsFile.replaceWithData (settings.getData(), settings.getSize());

        auto& state = i18n::instance();
        i18n::applyTranslation (true);
        state.english = false;
        state.loaded = false;

        const auto now = currentVariables();
        for (const auto& [name, value] : now)
            if (variables.count (name) == 0)
                ::unsetenv (name.c_str());
        for (const auto& [name, value] : variables)
            if (auto found = now.find (name); found == now.end() || found->second != value)
                ::setenv (name.c_str(), value.c_str(), 1);
    }

    Variables variables;
    juce::File settingsFile;
    bool hadSettings = false;
    juce::MemoryBlock settings;
};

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
    ::testing::UnitTest::GetInstance()->listeners().Append (new StartingState());   // gtest owns it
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
