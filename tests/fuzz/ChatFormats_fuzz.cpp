// Chat replies in both wire formats and text-only tool mode, error bodies, tool arguments, text
// tool replies, provider catalogues and base addresses, the first byte picking the entry. Checks:
// nothing crashes or hangs; a reply read in is sent back as a request body that reads as one
// JSON object, with every call's arguments an object.
#include "assistant/BaseUrl.h"
#include "assistant/ChatJson.h"
#include "assistant/ChatReplies.h"
#include "assistant/ChatRequests.h"
#include "assistant/ProviderCatalog.h"
#include "assistant/TextTools.h"
#include "services/JsonFields.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace
{
using namespace assistant;

// Turns one fuzz input into a call on one of the chat readers and aborts when a result breaks a
// rule. The first byte, modulo entryCount, picks the entry, and the rest is its payload; for
// replies and error bodies the payload's own first byte becomes the HTTP status and the timeout
// and cancel flags. Replies take the longest path: parsed, checked, put into a follow-up request
// and parsed again from the JSON written. The order of the enumerators decides which entry a
// stored input reaches, so moving one changes what existing inputs exercise.
enum Entry
{
    openAiReply,
    openAiTextReply,
    anthropicReply,
    anthropicTextReply,
    errorBody,
    toolArguments,
    textToolReply,
    providerCatalog,
    baseAddress,
    // Stays last, as it is the divisor for the first byte.
    entryCount
};

// Aborting makes a broken rule look like a crash to the fuzzer, which then keeps the input.
void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "chat formats fuzz: %s\n", what);
        std::abort();
    }
}

// The body sent back has a few levels more than the reply it came from.
juce::var readBack (const juce::String& text)
{
    juce::var value;
    check (parseJsonSafely (text, value, 256).wasOk(), "a written JSON text does not read back");
    return value;
}

// Texts that reach these readers come out of parsed JSON or a text field: valid UTF-8 only. A reply
// body is outside bytes and goes to the readers as it came.
bool validText (const juce::MemoryBlock& bytes, juce::String& text)
{
    text = textFromUtf8Bytes (bytes.getData(), bytes.getSize());
    // isValidString stops at the first zero byte, so the length is compared too: it turns away
    // input that the conversion shortened or lengthened.
    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize())
           && text.getNumBytesAsUTF8() == bytes.getSize();
}

HttpResponse responseOf (const juce::MemoryBlock& bytes)
{
    // 200 stands twice so that more inputs get past the status to the body parser; 0 stands for no
    // answer at all.
    static const int statuses[] = { 200, 200, 400, 401, 404, 422, 429, 500, 0, 201 };
    HttpResponse response;
    if (bytes.getSize() == 0)
        return response;
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    // The low six bits pick the status and the top two the flags. Byte 0x48 gives index 8, so
    // status 0, with timedOut set; 0xC2 gives 400 with both flags.
    response.status = statuses[(b[0] & 0x3f) % std::size (statuses)];
    response.timedOut = (b[0] & 0x40) != 0;
    // Needs both top bits, so a cancelled response here is also a timed-out one, and 0x80 alone
    // sets neither flag.
    response.cancelled = (b[0] & 0x80) != 0 && (b[0] & 0x40) != 0;
    response.body = textFromUtf8Bytes (b + 1, bytes.getSize() - 1);
    return response;
}

// Shared by native and text-mode calls. Void means the field was absent; a value that is present
// has to be an object, because it is sent back in the next request.
void checkCall (const ToolCall& call)
{
    check (call.name.isNotEmpty() && call.id.isNotEmpty(), "a call without name or id");
    check (call.arguments.isVoid() || isJsonObject (call.arguments), "arguments that are no object");
    check (call.extra.isVoid() || isJsonObject (call.extra), "call fields that are no object");
}

void fuzzReply (ProviderApi api, bool textTools, const juce::MemoryBlock& bytes)
{
    ProviderInfo provider;
    provider.id = "fuzz";
    provider.api = api;
    provider.baseUrl = "https://h.example/v1";
    const auto reply = parseChatResponse (provider, responseOf (bytes), textTools);
    // The range check relies on cancelled being the last kind.
    check ((int) reply.error.kind >= 0 && (int) reply.error.kind <= (int) ProviderErrorKind::cancelled, "kind out of range");
    check (reply.text == reply.text.trim(), "the reply text is not trimmed");
    // A failed reply must carry nothing a caller could show or run, and there is nothing to send
    // back, so the round trip ends here.
    if (reply.error.kind != ProviderErrorKind::none)
    {
        check (reply.text.isEmpty() && reply.toolCalls.empty(), "a failed reply has text or calls");
        return;
    }
    check (reply.messageExtra.isVoid() || isJsonObject (reply.messageExtra), "message fields that are no object");
    for (const auto& call : reply.toolCalls)
        checkCall (call);

    // The next request carries the reply and a result per call back.
    ChatRequest next;
    next.textTools = textTools;
    next.messages.push_back ({ ChatMessage::Role::user, "u", {}, {}, {}, {} });
    next.messages.push_back ({ ChatMessage::Role::assistant, reply.text, reply.toolCalls, {}, {}, reply.messageExtra });
    // Each result repeats its call's id and name, which is how the provider matches it to the call
    // in the assistant message before it.
    for (const auto& call : reply.toolCalls)
        next.messages.push_back ({ ChatMessage::Role::tool, "ok", {}, call.id, call.name, {} });
    next.tools.push_back ({ "set_params", "d", juce::var() });
    const auto http = buildChatRequest (provider, "m", "k", next);
    const auto body = readBack (http.body);
    check (isJsonObject (body), "the request body is no object");
    // In this format the arguments travel as a string holding JSON, so parsing the body alone
    // doesn't prove them well formed; each string is parsed a second time.
    if (api == ProviderApi::openai && ! textTools)
        if (const auto* messages = body.getProperty ("messages", {}).getArray())
            for (const auto& message : *messages)
                if (const auto* calls = message.getProperty ("tool_calls", {}).getArray())
                    for (const auto& call : *calls)
                        check (isJsonObject (readBack (call.getProperty ("function", {}).getProperty ("arguments", {}).toString())),
                               "sent arguments are no object");
}

void fuzzErrorBody (const juce::MemoryBlock& bytes)
{
    const auto response = responseOf (bytes);
    const auto error = parseProviderError (response);
    check (error.httpStatus == response.status, "the status was not kept");
    check ((int) error.kind >= 0 && (int) error.kind <= (int) ProviderErrorKind::cancelled, "kind out of range");
    // Without an answer the message is the transport's own reason, which it leaves in the body.
    check (response.status != 0 || response.cancelled || error.message == response.body,
           "a message that is not the transport's reason");
}

void fuzzToolArguments (const juce::MemoryBlock& bytes)
{
    juce::String text;
    if (! validText (bytes, text))
        return;
    const auto object = asObject (text);
    // Text that yields no object may come back as void, but not as an array, number or string.
    check (object.isVoid() || isJsonObject (object), "asObject gave no object");
    if (isJsonObject (object))
    {
        check (isJsonObject (asObject (object)), "asObject of an object changed it");
        check (isJsonObject (readBack (chatJsonText (object))), "an object does not read back as one");
    }
    // The result is dropped: this call, also made with void, only has to return.
    contentText (object);
    juce::var parsed;
    // Here the content can be any JSON value, arrays and bare strings included, which asObject
    // would not let through.
    if (parseJsonSafely (text, parsed).wasOk())
        contentText (parsed);
}

void fuzzTextToolReply (const juce::MemoryBlock& bytes)
{
    juce::String text;
    if (! validText (bytes, text))
        return;
    juce::String reply;
    std::vector<ToolCall> calls;
    const bool usable = parseTextToolReply (text, reply, calls);
    // Calls may come only with a usable reply, while the trimming rule below holds for both
    // outcomes.
    check (usable || calls.empty(), "calls from an unusable reply");
    check (reply == reply.trim(), "the reply text is not trimmed");
    for (const auto& call : calls)
        checkCall (call);
}

void fuzzCatalog (const juce::MemoryBlock& bytes)
{
    // No validText here: the catalogue is read from raw bytes, broken UTF-8 included.
    const auto text = textFromUtf8Bytes (bytes.getData(), bytes.getSize());
    const auto list = parseProviderCatalog (text);
    juce::StringArray ids;
    for (const auto& provider : list)
    {
        check (provider.id.isNotEmpty() && provider.baseUrl.isNotEmpty() && provider.name.isNotEmpty(), "an entry lacks id, name or address");
        // ids holds the entries already passed, so the later of two equal ids trips this.
        check (! ids.contains (provider.id), "an id twice");
        check (provider.extraBody.isVoid() || isJsonObject (provider.extraBody), "an extra body that is no object");
        ids.add (provider.id);
        checkBaseUrl (provider.baseUrl);
    }

    juce::var parsed;
    if (parseJsonSafely (text, parsed).failed())
        return;
    // The same text is tried as a custom provider list, either under "providers" in an object or
    // as the whole value, so a bare array works too.
    const auto custom = customProvidersFromJson (isJsonObject (parsed) ? parsed.getProperty ("providers", {}) : parsed);
    for (const auto& provider : custom)
        check (provider.custom && ! provider.needsKey && provider.api == ProviderApi::openai && provider.id.startsWith ("custom-")
                   && provider.headers.size() == 0,
               "a custom provider that is no keyless OpenAI-compatible one");
    const auto again = customProvidersFromJson (readBack (chatJsonText (customProvidersToJson (custom))));
    // Entries may be lost on the way through the stored form, but none may appear.
    check (again.size() <= custom.size(), "custom providers grew on the way through the settings");
    check (allProviders (custom).size() >= builtInProviders().size(), "built-in providers lost");
}

void fuzzBaseAddress (const juce::MemoryBlock& bytes)
{
    juce::String text;
    if (! validText (bytes, text))
        return;
    for (const auto api : { ProviderApi::openai, ProviderApi::anthropic })
    {
        // The address is classified after cleaning, and once per format because cleaning depends
        // on it. Only the two accepting statuses tie down the scheme; any other passes unchecked.
        const auto cleaned = cleanBaseUrl (text, api);
        const auto status = checkBaseUrl (cleaned);
        if (status == BaseUrlStatus::localHttp)
            check (cleaned.startsWithIgnoreCase ("http://"), "local http that is no http address");
        if (status == BaseUrlStatus::ok)
            check (cleaned.startsWithIgnoreCase ("https://"), "ok for an address that is no https one");
    }
    // Gets the raw text, not the cleaned address, and only has to return.
    isLocalHost (text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // data[0] is read below, so empty input has to leave first; a single byte is fine and gives
    // its entry an empty payload.
    if (size == 0)
        return 0;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    switch (data[0] % entryCount)
    {
        case openAiReply: fuzzReply (ProviderApi::openai, false, bytes); break;
        case openAiTextReply: fuzzReply (ProviderApi::openai, true, bytes); break;
        case anthropicReply: fuzzReply (ProviderApi::anthropic, false, bytes); break;
        case anthropicTextReply: fuzzReply (ProviderApi::anthropic, true, bytes); break;
        case errorBody: fuzzErrorBody (bytes); break;
        case toolArguments: fuzzToolArguments (bytes); break;
        case textToolReply: fuzzTextToolReply (bytes); break;
        case providerCatalog: fuzzCatalog (bytes); break;
        // Takes baseAddress, the one remaining value; an enumerator added without its own case
        // would land here as well.
        default: fuzzBaseAddress (bytes); break;
    }
    return 0;
}
