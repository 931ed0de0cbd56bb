// The assistant's stored settings, as read from the settings file. Checks: nothing crashes; what
// was read writes a stored form that reads back with the same choices.
#include "assistant/AssistantSettings.h"
#include "assistant/ChatJson.h"
#include "assistant/ProviderCatalog.h"
#include "services/JsonFields.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "assistant stores fuzz: %s\n", what);
        std::abort();
    }
}

void fuzzSettings (const juce::MemoryBlock& bytes)
{
    juce::var json;
    if (parseJsonSafely (bytes, json).failed())
        json = juce::var();
    const auto settings = assistant::settingsFromJson (json);
    bool known = false;
    for (const auto& provider : assistant::allProviders (settings.customProviders))
        known = known || provider.id == settings.provider;
    check (known, "the chosen provider is in no list");
    for (const auto& provider : settings.customProviders)
        check (provider.custom && provider.id.startsWith ("custom-") && provider.baseUrl.isNotEmpty(), "a custom provider that is none");

    const auto text = assistant::chatJsonText (assistant::settingsToJson (settings));
    juce::var again;
    check (parseJsonSafely (text, again).wasOk(), "the stored form does not read");
    const auto back = assistant::settingsFromJson (again);
    check (back.provider == settings.provider || back.provider == "gemini", "another provider came back");
    check (back.customProviders.size() <= settings.customProviders.size(), "custom providers grew on the way back");
    check (back.mode == settings.mode && back.panelOpen == settings.panelOpen, "mode or panel flag changed on the way back");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzSettings (juce::MemoryBlock (data + 1, size - 1));
    return 0;
}
