/*
 * Checks how provider entries are built from four sources: the embedded catalogue, catalogue text,
 * the JSON list of custom providers, and a typed name, address and model. Each test feeds one
 * source and compares the resulting ProviderInfo values field by field, using the ids in list
 * order to show which entries were kept or dropped. Custom entries are also written to JSON and
 * read back, since the two directions have to agree. The last test joins both kinds into one list
 * and relies on the built-in entries coming first.
 */
#include "assistant/BaseUrl.h"
#include "assistant/ChatJson.h"
#include "assistant/ProviderCatalog.h"

#include "services/JsonFields.h"
#include "services/ServiceAddress.h"

#include "ParsedJson.h"

#include <gtest/gtest.h>

#include <thread>

using namespace assistant;

namespace
{
juce::var parse (const juce::String& text) { return mireltest::parsedJson (text); }

// Reduces a list to its ids in order, so a single comparison covers the count, the order and which
// entries were dropped.
juce::StringArray idsOf (const std::vector<ProviderInfo>& list)
{
    juce::StringArray ids;
    for (const auto& p : list)
        ids.add (p.id);
    return ids;
}
} // namespace

TEST (ProviderCatalog, TheEmbeddedCatalogue)
{
    const auto& list = builtInProviders();
    // This has to be an ASSERT: the loop below pairs list[i] with rows[i], and list[3] is later
    // taken to be "openrouter". A different count or order would compare the wrong rows or read
    // past the array.
    ASSERT_EQ (idsOf (list), juce::StringArray ({ "gemini", "openai", "deepseek", "openrouter", "anthropic", "local" }));

    struct Row
    {
        const char* name;
        ProviderApi api;
        const char* baseUrl;
        const char* defaultModel;
        const char* modelPrefer;
        // A null pointer stands for a void var, which means no extra fields; any other text is
        // compared with the field's JSON form.
        const char* extraBody;
        bool needsKey;
    };
    const Row rows[] {
        { "Gemini", ProviderApi::openai, "https://generativelanguage.googleapis.com/v1beta/openai", "gemini-3.8-flash",
          "flash", R"({"reasoning_effort": "low"})", true },
        { "OpenAI", ProviderApi::openai, "https://api.openai.com/v1", "gpt-4.1-mini", "mini", nullptr, true },
        { "DeepSeek", ProviderApi::openai, "https://api.deepseek.com/v1", "deepseek-chat", "chat", nullptr, true },
        { "OpenRouter", ProviderApi::openai, "https://openrouter.ai/api/v1", "google/gemini-3.8-flash", "", nullptr, true },
        { "Claude", ProviderApi::anthropic, "https://api.anthropic.com/v1", "claude-haiku-5-5", "haiku", nullptr, true },
        { "M\xc3\xa1y n\xc3\xa0y (Ollama)", ProviderApi::openai, "http://localhost:11434/v1", "qwen2.5:7b", "", nullptr,
          false },
    };
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& p = list[i];
        const auto& row = rows[i];
        SCOPED_TRACE (p.id.toStdString());
        // The Ollama row holds UTF-8 bytes, so the text is decoded explicitly; juce::String's
        // plain char constructor is meant for ASCII.
        EXPECT_EQ (p.name, juce::String::fromUTF8 (row.name));
        EXPECT_EQ (p.api, row.api);
        EXPECT_EQ (p.baseUrl, row.baseUrl);
        EXPECT_EQ (p.defaultModel, row.defaultModel);
        // Joining turns an empty list into "", which is how the rows write "no preference".
        EXPECT_EQ (p.modelPrefer.joinIntoString (","), row.modelPrefer);
        if (row.extraBody == nullptr)
            EXPECT_TRUE (p.extraBody.isVoid());
        else
            EXPECT_EQ (chatJsonText (p.extraBody), row.extraBody);
        EXPECT_EQ (p.needsKey, row.needsKey);
        EXPECT_FALSE (p.custom);
        // The key page follows from the id, e.g. "assistant/key-gemini". The joined string is a
        // temporary, and its raw pointer stays valid until the whole expression has been
        // evaluated.
        EXPECT_EQ (p.keyUrl, guideUrl (("assistant/key-" + p.id).toRawUTF8()).toString (false));
        EXPECT_EQ (checkBaseUrl (p.baseUrl), p.id == "local" ? BaseUrlStatus::localHttp : BaseUrlStatus::ok);
        // A catalogue address is already in its cleaned form, so cleaning it again must change
        // nothing.
        EXPECT_EQ (cleanBaseUrl (p.baseUrl, p.api), p.baseUrl);
        EXPECT_EQ (p.headers.size(), p.id == "openrouter" ? 2 : 0);
    }
    const auto& openRouter = list[3].headers;
    ASSERT_EQ (openRouter.size(), 2);
    EXPECT_EQ (openRouter.getAllKeys()[0], "HTTP-Referer");
    EXPECT_EQ (openRouter["HTTP-Referer"], makerWebsiteUrl);
    EXPECT_EQ (openRouter["X-Title"], "Mirel Studio");
}

TEST (ProviderCatalog, BuiltInListIsMadeOnceForEveryThread)
{
    // The vector gets its full size before any thread starts, and each thread writes only its own
    // slot. No lock is needed, because the slots are read after every join.
    std::vector<const std::vector<ProviderInfo>*> seen (8, nullptr);
    std::vector<std::thread> threads;
    // The index is captured by value, as the loop goes on changing i while earlier threads may not
    // have run yet.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &builtInProviders(); });
    for (auto& t : threads)
        t.join();
    for (const auto* list : seen)
    {
        // Comparing addresses rather than contents shows that one object is shared; a second parse
        // would yield equal entries at another address.
        EXPECT_EQ (list, &builtInProviders());
        EXPECT_EQ (list->size(), 6u);
    }
}

TEST (ProviderCatalog, EntriesTakeDefaultsAndTheFirstOfAnIdWins)
{
    const auto list = parseProviderCatalog (R"({"version": 1, "providers": [
        {"id": " plain ", "baseUrl": "https://a.example/v1/chat/completions/"},
        {"id": "claude", "name": " C ", "api": "anthropic", "baseUrl": "https://b.example/v1/messages", "needsKey": false,
         "defaultModel": " m ", "keyUrl": " https://k.example/ ", "modelPrefer": ["x", 2], "extraBody": {"t": 1},
         "headers": {"X-A": "1", "x-a": "2", "X-N": 3}},
        {"id": "odd", "api": "Anthropic", "baseUrl": "https://c.example/v1/messages", "extraBody": [1], "headers": [1],
         "modelPrefer": "x", "needsKey": "false"},
        {"id": "plain", "name": "second", "baseUrl": "https://d.example"},
        {"id": "", "baseUrl": "https://e.example"},
        {"id": "nobase"},
        {"id": "slash", "baseUrl": "///"},
        "not an object", 5, null, [1]
    ]})");
    ASSERT_EQ (idsOf (list), juce::StringArray ({ "plain", "claude", "odd" }));

    // With no name given, the trimmed id serves as the name.
    EXPECT_EQ (list[0].name, "plain");
    EXPECT_EQ (list[0].api, ProviderApi::openai);
    EXPECT_EQ (list[0].baseUrl, "https://a.example/v1");
    EXPECT_TRUE (list[0].needsKey);
    EXPECT_TRUE (list[0].extraBody.isVoid());

    EXPECT_EQ (list[1].name, "C");
    EXPECT_EQ (list[1].api, ProviderApi::anthropic);
    EXPECT_EQ (list[1].baseUrl, "https://b.example/v1");
    EXPECT_FALSE (list[1].needsKey);
    EXPECT_EQ (list[1].defaultModel, "m");
    EXPECT_EQ (list[1].keyUrl, "https://k.example/");
    // Items that are not text are converted instead of dropped, so the number 2 arrives as "2".
    EXPECT_EQ (list[1].modelPrefer, juce::StringArray ({ "x", "2" }));
    EXPECT_EQ (chatJsonText (list[1].extraBody), R"({"t": 1})");
    ASSERT_EQ (list[1].headers.size(), 2);
    // Header names are matched without regard to case: "x-a" overwrites the value of "X-A",
    // leaving two headers from three JSON members.
    EXPECT_EQ (list[1].headers["X-A"], "2");
    EXPECT_EQ (list[1].headers["X-N"], "3");

    // "api" must be exactly "anthropic"; the OpenAI-compatible api keeps "/messages"
    EXPECT_EQ (list[2].api, ProviderApi::openai);
    EXPECT_EQ (list[2].baseUrl, "https://c.example/v1/messages");
    // A field of the wrong type, such as an array for "extraBody" or a text for "modelPrefer",
    // counts as absent. The entry itself stays in the list.
    EXPECT_TRUE (list[2].extraBody.isVoid());
    EXPECT_EQ (list[2].headers.size(), 0);
    EXPECT_TRUE (list[2].modelPrefer.isEmpty());
    EXPECT_FALSE (list[2].needsKey); // a text is read as a boolean the framework's way

    // The last text holds a usable provider followed by a stray "x"; trailing characters void the
    // whole catalogue, not just a part of it.
    for (const auto* text : { "", "not json", "[]", "{}", R"({"providers": {}})", R"({"providers": [1, 2]})",
                              R"({"providers": [{"id": "a", "baseUrl": "https://a"}]} x)" })
        EXPECT_TRUE (parseProviderCatalog (text).empty()) << text;
    // Two hundred nested arrays must still give a normal return with an empty list.
    const auto deep = "{\"providers\": [" + juce::String::repeatedString ("[", 200) + juce::String::repeatedString ("]", 200) + "]}";
    EXPECT_TRUE (parseProviderCatalog (deep).empty());
}

TEST (ProviderCatalog, CustomProvidersAreOpenAiCompatibleAndKeyless)
{
    // The first entry fills every field that a custom provider may not set, so the loop below can
    // show that each one is ignored.
    const auto list = customProvidersFromJson (parse (R"([
        {"id": "custom-1a2b3c4d", "name": "Box", "baseUrl": "http://192.168.1.20:8080/v1/", "defaultModel": "llama",
         "api": "anthropic", "headers": {"X-A": "1"}, "needsKey": true, "keyUrl": "https://k/", "extraBody": {"a": 1},
         "modelPrefer": ["x"]},
        {"id": "custom-1a2b3c4d", "name": "Twin", "baseUrl": "http://h"},
        {"id": "gemini", "baseUrl": "https://g"},
        {"id": "Custom-up", "baseUrl": "https://g"},
        {"id": "custom-nobase"},
        {"id": "custom-second", "baseUrl": "https://x.example/v1/messages"}
    ])"));
    // Only the first use of an id counts. "gemini" lacks the "custom-" prefix, "Custom-up" fails
    // because the prefix is case-sensitive, and "custom-nobase" has no address.
    ASSERT_EQ (idsOf (list), juce::StringArray ({ "custom-1a2b3c4d", "custom-second" }));
    for (const auto& p : list)
    {
        EXPECT_EQ (p.api, ProviderApi::openai);
        EXPECT_FALSE (p.needsKey);
        EXPECT_TRUE (p.custom);
        EXPECT_TRUE (p.keyUrl.isEmpty());
        EXPECT_EQ (p.headers.size(), 0);
        EXPECT_TRUE (p.extraBody.isVoid());
        EXPECT_TRUE (p.modelPrefer.isEmpty());
    }
    EXPECT_EQ (list[0].name, "Box");
    EXPECT_EQ (list[0].baseUrl, "http://192.168.1.20:8080/v1");
    EXPECT_EQ (list[1].baseUrl, "https://x.example/v1/messages");
    // A single provider object outside an array is not accepted as a list of one.
    EXPECT_TRUE (customProvidersFromJson (parse (R"({"id": "custom-a", "baseUrl": "https://a"})")).empty());
    EXPECT_TRUE (customProvidersFromJson (juce::var()).empty());

    // Four fields are written per entry. The second had no name, so its id was taken as the name
    // when read and is now written out as such.
    EXPECT_EQ (chatJsonText (customProvidersToJson (list)),
               R"([{"id": "custom-1a2b3c4d", "name": "Box", "baseUrl": "http://192.168.1.20:8080/v1", "defaultModel": "llama"}, )"
               R"({"id": "custom-second", "name": "custom-second", "baseUrl": "https://x.example/v1/messages", "defaultModel": ""}])");
    // Reading and writing again must reach the same text, or stored lists would change with every
    // save.
    const auto again = customProvidersFromJson (customProvidersToJson (list));
    EXPECT_EQ (idsOf (again), idsOf (list));
    EXPECT_EQ (chatJsonText (customProvidersToJson (again)), chatJsonText (customProvidersToJson (list)));
}

TEST (ProviderCatalog, MakeCustomProvider)
{
    struct Case
    {
        const char* name;
        const char* url;
        const char* model;
        const char* expectedName;
        const char* expectedUrl;
    };
    const Case cases[] {
        { "", "http://192.168.1.20:8080/v1/", "", "192.168.1.20", "http://192.168.1.20:8080/v1" },
        { "  My box ", " https://box.example/v1/chat/completions ", " qwen ", "My box", "https://box.example/v1" },
        { "", "https://box.example", "", "box.example", "https://box.example" },
        { "", "http://localhost:1234/v1", "", "localhost", "http://localhost:1234/v1" },
    };
    juce::StringArray ids;
    for (const auto& c : cases)
    {
        const auto p = makeCustomProvider (c.name, c.url, c.model);
        EXPECT_EQ (p.name, c.expectedName);
        EXPECT_EQ (p.baseUrl, c.expectedUrl);
        EXPECT_EQ (p.defaultModel, juce::String (c.model).trim());
        EXPECT_TRUE (p.id.startsWith ("custom-"));
        // Seven characters of "custom-" plus eight lower-case hex digits make 15.
        EXPECT_EQ (p.id.length(), 15);
        EXPECT_TRUE (p.id.substring (7).containsOnly ("0123456789abcdef")) << p.id;
        EXPECT_EQ (p.api, ProviderApi::openai);
        EXPECT_FALSE (p.needsKey);
        EXPECT_TRUE (p.custom);
        ids.addIfNotAlreadyThere (p.id);
    }
    // Repeated ids were not added above, so the count matches the number of cases only if every id
    // is different.
    EXPECT_EQ (ids.size(), (int) std::size (cases));
    // what the settings keep reads back as the same provider
    const auto made = makeCustomProvider ("", "http://192.168.1.20:8080/v1/", "m");
    const auto kept = customProvidersFromJson (customProvidersToJson ({ made }));
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0].id, made.id);
    EXPECT_EQ (kept[0].baseUrl, made.baseUrl);
}

TEST (ProviderCatalog, AllProvidersListBuiltInOnesFirst)
{
    const auto a = makeCustomProvider ("A", "https://a.example", "");
    const auto b = makeCustomProvider ("B", "https://b.example", "");
    // The same provider is passed twice, and only its first occurrence may appear in the result.
    const auto list = allProviders ({ a, b, a });
    auto expected = idsOf (builtInProviders());
    expected.addArray ({ a.id, b.id });
    EXPECT_EQ (idsOf (list), expected);
    // The six built-in entries take indexes 0 to 5, so the first custom one sits at 6.
    EXPECT_EQ (list[6].name, "A");
    EXPECT_EQ (idsOf (allProviders ({})), idsOf (builtInProviders()));
}
