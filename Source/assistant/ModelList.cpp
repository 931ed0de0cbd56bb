/*
 * Builds the request for a provider's model list, turns the response into sorted unique names, and
 * picks a default from such names. The request and the parsing are separate steps with the sending
 * left to the caller, and stripModelsPrefix gives names one form in both parsing and picking, so
 * that they compare equal.
 */
#include "assistant/ModelList.h"
#include "assistant/ChatReplies.h"
#include "services/JsonFields.h"

namespace assistant
{
HttpRequest buildModelsRequest (const ProviderInfo& provider, const juce::String& apiKey)
{
    HttpRequest request;
    request.method = "GET";
    request.url = provider.baseUrl + "/models";
    request.timeoutMs = 15000;
    for (int i = 0; i < provider.headers.size(); ++i)
        request.headers.set (provider.headers.getAllKeys()[i], provider.headers.getAllValues()[i]);
    // Anthropic's API takes the key in its own header and expects a version header, which is
    // therefore set even without a key; the others get a bearer token.
    if (provider.api == ProviderApi::anthropic)
    {
        if (apiKey.isNotEmpty())
            request.headers.set ("x-api-key", apiKey);
        request.headers.set ("anthropic-version", "2023-06-01");
    }
    else if (apiKey.isNotEmpty())
        request.headers.set ("Authorization", "Bearer " + apiKey);
    return request;
}

juce::StringArray parseModelList (const HttpResponse& response, ProviderError& error)
{
    error = parseProviderError (response);
    if (error.kind != ProviderErrorKind::none)
        return {};

    // After a failed parse the body is void, so both lookups below find no array and the error
    // becomes unreadable.
    juce::var body;
    if (parseJsonSafely (response.body, body).failed())
        body = juce::var();
    const juce::Array<juce::var>* entries = body.getProperty ("data", {}).getArray();
    if (entries == nullptr)
        entries = body.getProperty ("models", {}).getArray();
    // Only a missing array is an error; an empty one gives an empty list with the kind still none.
    if (entries == nullptr)
    {
        error.kind = ProviderErrorKind::unreadable;
        return {};
    }

    juce::StringArray names;
    for (const auto& entry : *entries)
    {
        auto name = entry.getProperty ("id", {}).toString();
        if (name.isEmpty())
            name = entry.getProperty ("name", {}).toString();
        // Stripped before the duplicate test, so "models/a" and "a" count as one. The test is
        // case-sensitive.
        name = stripModelsPrefix (name);
        if (name.isNotEmpty() && ! names.contains (name, false))
            names.add (name);
    }
    // Natural order compares digit runs as numbers, so "m-9" comes before "m-10".
    names.sortNatural();
    return names;
}

juce::String stripModelsPrefix (const juce::String& name)
{
    // Trimmed first, so leading spaces can't hide the prefix; 7 is the length of "models/".
    const auto trimmed = name.trim();
    return trimmed.startsWith ("models/") ? trimmed.substring (7) : trimmed;
}

juce::String pickDefaultModel (const juce::StringArray& models, const juce::StringArray& preferWords,
                               const juce::String& currentModel)
{
    if (preferWords.isEmpty())
        return {};
    // Matched as substrings of the lower-cased name, so entries must be lower case, and a short
    // one reaches far: "exp" also shuts out "expert".
    static const char* const excluded[] = { "lite",     "preview", "exp",        "image", "tts",      "audio",
                                            "embed",    "live",    "vision",     "search", "realtime", "transcribe",
                                            "guard",    "thinking", "nano",      "codex" };
    juce::StringArray candidates;
    for (const auto& model : models)
    {
        const auto name = stripModelsPrefix (model);
        const auto lower = name.toLowerCase();
        bool preferred = false;
        for (const auto& word : preferWords)
            preferred = preferred || lower.contains (word.toLowerCase());
        bool shut = false;
        for (const char* word : excluded)
            shut = shut || lower.contains (word);
        if (preferred && ! shut && ! candidates.contains (name, false))
            candidates.add (name);
    }
    candidates.sortNatural();
    const auto current = stripModelsPrefix (currentModel);
    // Walks down from the highest name: with "m-2" and "m-10" listed and "m-10" current, the
    // result is "m-2".
    for (int i = candidates.size(); --i >= 0;)
        if (candidates[i] != current)
            return candidates[i];
    return {};
}
} // namespace assistant
