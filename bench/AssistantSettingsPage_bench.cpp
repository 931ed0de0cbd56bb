// Repaint of the assistant's settings page with a saved key beside the same page without one, in
// one run, on a private keyring: the page reads the key at load and after key actions, never in
// paint, so the two cost the same (a keyring read in paint would add tens of milliseconds).

#include "ModernLookAndFeel.h"
#include "assistant/AssistantSettings.h"
#include "assistant/KeyStore.h"
#include "assistant/ui/AssistantSettingsPage.h"
#include "PrivateKeyring.h"
#include "ScopedEnvironmentVariable.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
// A private home and keyring for one run, without a display (no keyring prompt can show). Made
// after the run's JUCE initialiser and gone before it, so JUCE never shuts down at exit.
struct Keyring
{
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("mirel-bench-aiset-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    mireltest::ScopedEnvironmentVariable homeVariable { "HOME", home.getFullPathName() };
    mireltest::ScopedEnvironmentVariable configVariable { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName() };
    juce::String display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    mireltest::PrivateKeyring keyring;
    bool running = false;

    Keyring()
    {
        home.createDirectory();
        ::unsetenv ("DISPLAY");
        juce::String error;
        running = mireltest::PrivateKeyring::isInstalled() && keyring.start (error);
        if (! running)
            std::fprintf (stderr, "no private keyring: %s\n", error.toRawUTF8());
    }

    ~Keyring()
    {
        keyring.stop();
        if (display.isNotEmpty())
            ::setenv ("DISPLAY", display.toRawUTF8(), 1);
        home.deleteRecursively();
    }
};

void BM_AssistantSettingsRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Keyring fixture;
    if (! fixture.running)
    {
        state.SkipWithError ("no private keyring");
        return;
    }
    const bool withKey = state.range (0) != 0;
    assistant::saveSettings (assistant::Settings {});
    assistant::setKey ("gemini", withKey ? "AIzaSyD4-example-key-0123456789" : "");
    ModernLookAndFeel lf;
    assistant::ui::AssistantSettingsPage page (lf);
    page.setSize (900, page.getHeight());
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    if (page.keyLineText().startsWith ("No key") == withKey)
    {
        state.SkipWithError ("the key was not saved as asked");
        return;
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
    }
    state.SetLabel (withKey ? "saved key" : "no key");
}
} // namespace

BENCHMARK (BM_AssistantSettingsRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
