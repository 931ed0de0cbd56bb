/*
 * Checks, without any network access, how model names are cleaned, how a default model is chosen
 * and how the request for the model list is built. The first two tests are tables of input and
 * expected result. The last one switches a single provider description between two API dialects
 * and compares the headers.
 */
#include "assistant/ModelList.h"

#include <gtest/gtest.h>

using namespace assistant;

TEST (ModelList, StripModelsPrefix)
{
    // Whitespace is trimmed, then one lower-case prefix is removed. A second prefix stays, and a
    // name that is nothing but the prefix becomes empty.
    const std::pair<const char*, const char*> rows[] = {
        { "models/gemini-2.5-flash", "gemini-2.5-flash" }, { "  models/x ", "x" },  { "Models/x", "Models/x" },
        { "models/models/x", "models/x" },                  { "gpt-4.1", "gpt-4.1" }, { "models/", "" },
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ (stripModelsPrefix (in), juce::String (out)) << in;
}

TEST (ModelList, PickDefaultModelTakesTheHighestOtherCandidate)
{
    struct Row
    {
        juce::StringArray models, prefer;
        const char* current;
        const char* pick;
    };
    // The pick must contain a preferred word in any letter case and differ from the current model
    // once "models/" is stripped. Lite, preview, realtime and embed names are passed over, so the
    // first row falls back to 2.5. Versions compare as numbers: 10.0 beats 9.0, although it sorts
    // lower as text. No candidate, or no preferred words, gives an empty string.
    const Row rows[] = {
        { { "models/gemini-2.5-flash", "gemini-3.8-flash", "gemini-3.8-flash-lite", "gemini-3.8-flash-preview" },
          { "flash" }, "gemini-3.8-flash", "gemini-2.5-flash" },
        { { "gemini-2.5-flash", "gemini-10.0-flash", "gemini-9.0-flash" }, { "flash" }, "old", "gemini-10.0-flash" },
        { { "gpt-4.1-mini", "gpt-4.1-nano", "gpt-5-mini-realtime", "GPT-5-MINI" }, { "Mini" }, "gpt-4.1-mini", "GPT-5-MINI" },
        { { "gemini-3.8-flash" }, { "flash" }, "models/gemini-3.8-flash", "" },
        { { "a", "b" }, {}, "x", "" },
        { { "a", "b-embed" }, { "" }, "x", "a" }, // an empty word matches every name
        { {}, { "flash" }, "x", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (pickDefaultModel (row.models, row.prefer, row.current), juce::String (row.pick))
            << row.models.joinIntoString (",");
}

TEST (ModelList, RequestHeadersPerDialect)
{
    ProviderInfo info;
    info.baseUrl = "https://api.example/v1";
    info.headers.set ("HTTP-Referer", "https://mirel.studio/");
    auto openai = buildModelsRequest (info, "sk-1");
    EXPECT_EQ (openai.method, "GET");
    EXPECT_EQ (openai.url, "https://api.example/v1/models");
    EXPECT_EQ (openai.timeoutMs, 15000);
    EXPECT_TRUE (openai.body.isEmpty());
    // The comparison includes order: the provider's own headers come first, then the ones added
    // for the key.
    EXPECT_EQ (openai.headers.getAllKeys(), juce::StringArray ({ "HTTP-Referer", "Authorization" }));
    EXPECT_EQ (openai.headers["Authorization"], "Bearer sk-1");
    // Without a key the authorization header is left out, not sent empty.
    EXPECT_EQ (buildModelsRequest (info, "").headers.getAllKeys(), juce::StringArray ({ "HTTP-Referer" }));

    info.api = ProviderApi::anthropic;
    const auto anthropic = buildModelsRequest (info, "sk-2");
    EXPECT_EQ (anthropic.headers.getAllKeys(), juce::StringArray ({ "HTTP-Referer", "x-api-key", "anthropic-version" }));
    EXPECT_EQ (anthropic.headers["anthropic-version"], "2023-06-01");
    // The version header does not depend on the key, so it stays when the key is empty.
    EXPECT_EQ (buildModelsRequest (info, "").headers.getAllKeys(), juce::StringArray ({ "HTTP-Referer", "anthropic-version" }));
}
