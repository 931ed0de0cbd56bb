// The assistant's stored settings and its key file, the first byte picking the entry. The key
// file's protection is injected: the blob as it is, or sealed under a fixed key (no keyring).
// Checks: nothing crashes; settings that were read write a stored form that reads back with the
// same choices; a key set read from a file writes a file that reads back the same; no forged
// blob opens.
#include "assistant/AssistantSettings.h"
#include "assistant/ChatJson.h"
#include "assistant/KeyStore.h"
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
const juce::MemoryBlock& fixedKey()
{
    static const juce::MemoryBlock key ("fuzz-master-key-of-32-bytes-long", 32);
    return key;
}

void fuzzKeyFile (const juce::MemoryBlock& bytes, bool sealed)
{
    // the file as the framework reads it: UTF-8, or UTF-16 after a byte-order mark
    juce::MemoryInputStream in (bytes, false);
    const auto text = in.readEntireStreamAsString();
    const auto asItIs = [] (const juce::MemoryBlock& blob) { return blob; };
    const auto open = [] (const juce::MemoryBlock& blob) { return assistant::openSealedBytes (blob, fixedKey()); };
    bool read = false;
    const auto keys = sealed ? assistant::decodeKeyFileText (text, open, &read) : assistant::decodeKeyFileText (text, asItIs, &read);
    check (isJsonObject (keys), "a key set that is no object");
    check (read || keys.getDynamicObject()->getProperties().isEmpty(), "keys from a file that did not read");

    // what was read is written and read again
    const auto plain = assistant::chatJsonText (keys);
    const juce::MemoryBlock plainBytes (plain.toRawUTF8(), plain.getNumBytesAsUTF8());
    const auto file = assistant::encodeKeyFileText (sealed ? assistant::sealBytes (plainBytes, fixedKey()) : plainBytes);
    bool readAgain = false;
    const auto again = sealed ? assistant::decodeKeyFileText (file, open, &readAgain) : assistant::decodeKeyFileText (file, asItIs, &readAgain);
    check (readAgain && assistant::chatJsonText (again) == plain, "a written key file does not read back");
}

void fuzzSealedBlob (const juce::MemoryBlock& bytes)
{
    check (assistant::openSealedBytes (bytes, fixedKey()).isEmpty(), "a blob nobody sealed opened");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    switch (data[0] % 4)
    {
        case 0: fuzzSettings (bytes); break;
        case 1: fuzzKeyFile (bytes, false); break;
        case 2: fuzzKeyFile (bytes, true); break;
        default: fuzzSealedBlob (bytes); break;
    }
    return 0;
}
