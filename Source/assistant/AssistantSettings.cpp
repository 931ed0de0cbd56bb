/*
 * Converts the assistant's choices between the Settings struct and a JSON text kept under one
 * settings key, and picks the model to use for a provider. Loading goes from text to var to
 * Settings and saving takes the reverse path, so a property added to one converter needs its
 * counterpart in the other. Reading is lenient: absent or unknown values fall back to defaults.
 */
#include "assistant/AssistantSettings.h"

#include "AppSettings.h"
#include "assistant/ChatJson.h"
#include "assistant/ProviderCatalog.h"
#include "services/JsonFields.h"

namespace assistant
{
namespace
{
// Inverse of parseApplyMode. confirm leaves the switch for the shared return, so a value outside
// the enum is written as "confirm" too.
const char* modeText (ApplyMode mode)
{
    switch (mode)
    {
        case ApplyMode::suggest: return "suggest";
        case ApplyMode::automatic: return "auto";
        case ApplyMode::confirm: break;
    }
    return "confirm";
}
} // namespace

ApplyMode parseApplyMode (const juce::String& text)
{
    if (text == "suggest")
        return ApplyMode::suggest;
    if (text == "auto")
        return ApplyMode::automatic;
    return ApplyMode::confirm;
}

juce::var settingsToJson (const Settings& settings)
{
    auto models = newObject();
    // Blank models are not stored, so modelFor gives the provider's default for them after a
    // reload.
    for (const auto& [id, model] : settings.models)
        if (model.trim().isNotEmpty() && id.isNotEmpty())
            models.getDynamicObject()->setProperty (id, model.trim());

    auto json = newObject();
    auto* object = json.getDynamicObject();
    object->setProperty ("provider", settings.provider);
    object->setProperty ("models", models);
    object->setProperty ("mode", modeText (settings.mode));
    object->setProperty ("panelOpen", settings.panelOpen);
    object->setProperty ("customProviders", customProvidersToJson (settings.customProviders));
    return json;
}

Settings settingsFromJson (const juce::var& json)
{
    Settings settings;
    auto* object = json.getDynamicObject();
    if (object == nullptr)
        return settings;

    // Must come before the provider check: allProviders needs the custom entries, or a stored
    // custom choice would be replaced by the default.
    settings.customProviders = customProvidersFromJson (object->getProperty ("customProviders"));

    const auto provider = textOf (json, "provider");
    for (const auto& known : allProviders (settings.customProviders))
        if (known.id == provider)
            settings.provider = provider;

    if (auto* models = object->getProperty ("models").getDynamicObject())
        for (const auto& entry : models->getProperties())
            settings.models[entry.name.toString()] = entry.value.toString();

    settings.mode = parseApplyMode (jsonString (json, "mode", "confirm"));
    settings.panelOpen = jsonBool (json, "panelOpen", false);
    return settings;
}

Settings loadSettings()
{
    juce::var json;
    // Without a file or with unparsable text, json is void, and settingsFromJson answers void with
    // defaults.
    if (auto file = openSettingsFile())
        if (parseJsonSafely (file->getValue ("assistant"), json).failed())
            json = juce::var();
    return settingsFromJson (json);
}

void saveSettings (const Settings& settings)
{
    setSettingsValue ("assistant", chatJsonText (settingsToJson (settings)));
}

juce::String modelFor (const Settings& settings, const ProviderInfo& provider)
{
    const auto found = settings.models.find (provider.id);
    if (found != settings.models.end() && found->second.trim().isNotEmpty())
        return found->second.trim();
    return provider.defaultModel;
}
} // namespace assistant
