/*
 * Reads provider records from JSON, both from the embedded catalogue and from the user's saved
 * list, and merges the two. Both readers pass each entry through providerFromJson and then drop
 * those without an ID or base address and those whose ID is already listed. The custom reader also
 * overwrites the fields a user's provider may not set, which is why customProvidersToJson writes
 * just four of them. In allProviders the built-in list comes first and therefore wins when IDs
 * clash.
 */
#include "assistant/ProviderCatalog.h"

#include "assistant/BaseUrl.h"
#include "assistant/ChatJson.h"
#include "Resources.h"
#include "services/JsonFields.h"

namespace assistant
{
namespace
{
bool hasId (const std::vector<ProviderInfo>& list, const juce::String& id)
{
    for (const auto& provider : list)
        if (provider.id == id)
            return true;
    return false;
}
} // namespace

ProviderInfo providerFromJson (const juce::var& entry)
{
    ProviderInfo info;
    info.id = textOf (entry, "id").trim();
    info.name = textOf (entry, "name").trim();
    // Any value other than "anthropic", a missing one included, selects the OpenAI format. Read
    // before the address because cleanBaseUrl depends on it.
    info.api = textOf (entry, "api") == "anthropic" ? ProviderApi::anthropic : ProviderApi::openai;
    info.baseUrl = cleanBaseUrl (textOf (entry, "baseUrl"), info.api);
    info.defaultModel = textOf (entry, "defaultModel").trim();
    info.keyUrl = textOf (entry, "keyUrl").trim();
    info.needsKey = jsonBool (entry, "needsKey", true);

    // Gives a void value for an entry that is no object, so the checks below simply find no object
    // or array.
    const auto field = [&entry] (const char* name) {
        return isJsonObject (entry) ? entry.getProperty (name, {}) : juce::var();
    };
    if (const auto extra = field ("extraBody"); isJsonObject (extra))
        info.extraBody = extra;
    // The pointer stays valid after the temporary var is gone, because copies of an array var
    // share one array and entry still holds it.
    if (const auto* words = field ("modelPrefer").getArray())
        for (const auto& word : *words)
            info.modelPrefer.add (word.toString());
    if (const auto headers = field ("headers"); isJsonObject (headers))
        for (const auto& header : headers.getDynamicObject()->getProperties())
            info.headers.set (header.name.toString(), header.value.toString());

    // Comes after trimming, so a name of blanks also falls back to the ID.
    if (info.name.isEmpty())
        info.name = info.id;
    return info;
}

std::vector<ProviderInfo> parseProviderCatalog (const juce::String& catalogueJson)
{
    std::vector<ProviderInfo> list;
    juce::var catalogue;
    // Text that parses to something other than an object, such as a bare array, gives an empty
    // list as well.
    if (parseJsonSafely (catalogueJson, catalogue).failed() || ! isJsonObject (catalogue))
        return list;
    if (const auto* entries = catalogue.getProperty ("providers", {}).getArray())
        for (const auto& entry : *entries)
        {
            auto info = providerFromJson (entry);
            if (info.id.isNotEmpty() && info.baseUrl.isNotEmpty() && ! hasId (list, info.id))
                list.push_back (std::move (info));
        }
    return list;
}

const std::vector<ProviderInfo>& builtInProviders()
{
    // Initialisation of a function-local static runs once even when several threads arrive
    // together, and the returned reference stays valid until the program exits.
    static const std::vector<ProviderInfo> list = [] {
        int size = 0;
        const char* data = mirel::getNamedResource ("providers_json", size);
        // A negative size would become a huge count in the cast to size_t, so it is raised to 0
        // first.
        return parseProviderCatalog (textFromUtf8Bytes (data, (size_t) juce::jmax (0, size)));
    }();
    return list;
}

std::vector<ProviderInfo> customProvidersFromJson (const juce::var& array)
{
    std::vector<ProviderInfo> list;
    if (const auto* entries = array.getArray())
        for (const auto& entry : *entries)
        {
            auto info = providerFromJson (entry);
            // Overrides whatever the stored entry says, so saved settings cannot add headers or
            // extra body fields. With modelPrefer empty, ProviderClient does not replace a model
            // that was not found.
            info.api = ProviderApi::openai;
            info.needsKey = false;
            info.custom = true;
            info.keyUrl = {};
            info.headers.clear();
            info.extraBody = juce::var();
            info.modelPrefer.clear();
            if (info.id.startsWith ("custom-") && info.baseUrl.isNotEmpty() && ! hasId (list, info.id))
                list.push_back (std::move (info));
        }
    return list;
}

juce::var customProvidersToJson (const std::vector<ProviderInfo>& providers)
{
    juce::Array<juce::var> array;
    for (const auto& provider : providers)
    {
        auto entry = newObject();
        // Points into entry, which shares the same object, so the properties set through it are in
        // the var added to the array.
        auto* object = entry.getDynamicObject();
        object->setProperty ("id", provider.id);
        object->setProperty ("name", provider.name);
        object->setProperty ("baseUrl", provider.baseUrl);
        object->setProperty ("defaultModel", provider.defaultModel);
        array.add (entry);
    }
    return array;
}

ProviderInfo makeCustomProvider (const juce::String& name, const juce::String& baseUrl, const juce::String& model)
{
    ProviderInfo info;
    // Eight hexadecimal digits of a random UUID follow the prefix, which customProvidersFromJson
    // requires when the list is loaded again.
    info.id = "custom-" + juce::Uuid().toString().toLowerCase().substring (0, 8);
    info.baseUrl = cleanBaseUrl (baseUrl, ProviderApi::openai);
    info.name = name.trim();
    if (info.name.isEmpty())
    {
        // Takes the host out of the address: what follows the scheme's colon and slashes, up to
        // the next slash or colon. A rest of "studio:8080/v1" has its first stop at index 6 and
        // gives "studio".
        auto rest = info.baseUrl.fromFirstOccurrenceOf (":", false, false);
        while (rest.startsWithChar ('/'))
            rest = rest.substring (1);
        const int end = rest.indexOfAnyOf ("/:");
        info.name = end < 0 ? rest : rest.substring (0, end);
    }
    info.defaultModel = model.trim();
    info.api = ProviderApi::openai;
    info.needsKey = false;
    info.custom = true;
    return info;
}

std::vector<ProviderInfo> allProviders (const std::vector<ProviderInfo>& custom)
{
    // A copy, so the shared built-in list stays unchanged. The check runs against the growing
    // list, so a repeated custom ID is also added once.
    auto list = builtInProviders();
    for (const auto& provider : custom)
        if (! hasId (list, provider.id))
            list.push_back (provider);
    return list;
}
} // namespace assistant
