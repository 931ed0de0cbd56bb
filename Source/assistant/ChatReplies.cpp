#include "assistant/ChatReplies.h"

#include "assistant/ChatJson.h"
#include "assistant/TextTools.h"
#include "services/JsonFields.h"

#include <cmath>

namespace assistant
{
namespace
{
juce::String errorMessageOf (const juce::var& body)
{
    auto top = body;
    if (const auto* elements = body.getArray())
        top = elements->isEmpty() ? juce::var() : elements->getFirst();

    const auto error = isJsonObject (top) ? top.getProperty ("error", {}) : juce::var();
    if (error.isString())
        return error.toString();
    if (isJsonObject (error))
    {
        const auto message = textOf (error, "message");
        return message.isNotEmpty() ? message : textOf (error, "type");
    }
    return textOf (top, "message");
}

// The error's code and type with its message: the services name a used-up quota in any of them.
bool speaksOfCredit (const juce::var& body, const juce::String& message)
{
    auto top = body;
    if (const auto* elements = body.getArray())
        top = elements->isEmpty() ? juce::var() : elements->getFirst();
    const auto error = isJsonObject (top) ? top.getProperty ("error", {}) : juce::var();
    auto words = message;
    if (isJsonObject (error))
        words << " " << error.getProperty ("code", {}).toString() << " " << textOf (error, "type") << " "
              << textOf (error, "status");
    words = words.toLowerCase();
    for (const auto* word : { "insufficient_quota", "credit", "balance", "billing", "payment" })
        if (words.contains (word))
            return true;
    return false;
}

// "retry-after" as seconds (a number, fractions allowed); -1 for anything else.
int retryAfterMsOf (const juce::String& header)
{
    const auto text = header.trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.length() > 9)
        return -1;
    return (int) std::lround (text.getDoubleValue() * 1000.0);
}

ProviderErrorKind kindOfFailedStatus (int status, const juce::String& message)
{
    switch (status)
    {
        case 401: return ProviderErrorKind::keyRefused;
        case 402: return ProviderErrorKind::noCredit;
        case 429: return ProviderErrorKind::rateLimited;
        case 403: return ProviderErrorKind::forbidden;
        case 408:
        case 504: return ProviderErrorKind::timeout;
        case 404: return isToolsRefusal (message) ? ProviderErrorKind::toolsUnsupported : ProviderErrorKind::notFound;
        case 400:
        case 422: return isToolsRefusal (message) ? ProviderErrorKind::toolsUnsupported : ProviderErrorKind::badRequest;
        default: break;
    }
    return status >= 500 ? ProviderErrorKind::serverError : ProviderErrorKind::badRequest;
}

void readAnthropicReply (const juce::var& body, ChatReply& reply)
{
    const auto* blocks = body.getProperty ("content", {}).getArray();
    if (blocks == nullptr)
    {
        reply.error.kind = ProviderErrorKind::unreadable;
        return;
    }
    for (const auto& block : *blocks)
    {
        const auto type = textOf (block, "type");
        if (type == "text")
            reply.text += textOf (block, "text");
        else if (type == "tool_use")
        {
            ToolCall call;
            call.id = textOf (block, "id");
            call.name = textOf (block, "name");
            call.arguments = asObject (block.getProperty ("input", {}));
            if (call.id.isEmpty())
                call.id = makeCallId ((int) reply.toolCalls.size());
            if (call.name.isNotEmpty())
                reply.toolCalls.push_back (std::move (call));
        }
    }
    reply.stopReason = textOf (body, "stop_reason");
}

void readOpenAiReply (const juce::var& body, ChatReply& reply)
{
    const auto* choices = body.getProperty ("choices", {}).getArray();
    if (choices == nullptr || choices->isEmpty())
    {
        reply.error.kind = ProviderErrorKind::unreadable;
        return;
    }
    const auto& choice = choices->getReference (0);
    const auto message = isJsonObject (choice) ? choice.getProperty ("message", {}) : juce::var();
    const auto field = [&message] (const char* name) {
        return isJsonObject (message) ? message.getProperty (name, {}) : juce::var();
    };

    reply.text = contentText (field ("content"));
    reply.stopReason = textOf (choice, "finish_reason");
    reply.messageExtra = copyExcept (message, { "role", "content", "tool_calls", "function_call", "refusal", "reasoning",
                                                "reasoning_content", "annotations", "audio" });

    const auto toolCalls = field ("tool_calls");
    const auto functionCall = field ("function_call");
    if (const auto* entries = toolCalls.getArray())
    {
        for (const auto& entry : *entries)
        {
            const auto function = isJsonObject (entry) ? entry.getProperty ("function", {}) : juce::var();
            ToolCall call;
            call.id = textOf (entry, "id");
            call.name = textOf (function, "name");
            call.arguments = isJsonObject (function) ? asObject (function.getProperty ("arguments", {})) : juce::var();
            call.extra = copyExcept (entry, { "id", "type", "function", "index" });
            if (call.id.isEmpty())
                call.id = makeCallId ((int) reply.toolCalls.size());
            if (call.name.isNotEmpty())
                reply.toolCalls.push_back (std::move (call));
        }
    }
    else if (isJsonObject (functionCall))
    {
        ToolCall call;
        call.name = textOf (functionCall, "name");
        call.arguments = asObject (functionCall.getProperty ("arguments", {}));
        call.id = makeCallId (0);
        if (call.name.isNotEmpty())
            reply.toolCalls.push_back (std::move (call));
    }
}
} // namespace

juce::String makeCallId (int index)
{
    return "call_" + juce::Uuid().toString().toLowerCase().substring (0, 8) + "_" + juce::String (index);
}

bool isToolsRefusal (const juce::String& message)
{
    const auto lower = message.toLowerCase();
    return lower.contains ("tool") || lower.contains ("function call") || lower.contains ("function_call")
           || lower.contains ("functions are not supported");
}

ProviderError parseProviderError (const HttpResponse& response)
{
    ProviderError error;
    error.httpStatus = response.status;
    if (response.cancelled)
    {
        error.kind = ProviderErrorKind::cancelled;
        return error;
    }
    if (response.status == 0)
    {
        error.kind = response.timedOut    ? ProviderErrorKind::timeout
                     : response.brokenOff ? ProviderErrorKind::brokenOff
                                          : ProviderErrorKind::unreachable;
        error.message = response.body; // the transport's own reason, if any
        return error;
    }

    juce::var body;
    if (parseJsonSafely (response.body, body).failed())
        body = juce::var();
    error.message = errorMessageOf (body);

    if (response.status < 200 || response.status > 299)
    {
        error.kind = kindOfFailedStatus (response.status, error.message);
        if (error.kind == ProviderErrorKind::rateLimited && speaksOfCredit (body, error.message))
            error.kind = ProviderErrorKind::noCredit;
        if (error.kind == ProviderErrorKind::rateLimited || error.kind == ProviderErrorKind::serverError)
            error.retryAfterMs = retryAfterMsOf (response.retryAfter);
        return error;
    }

    const auto* object = body.getDynamicObject();
    if (object != nullptr && object->hasProperty ("error") && ! object->hasProperty ("choices")
        && ! object->hasProperty ("content"))
    {
        const int code = jsonInt (object->getProperty ("error"), "code", 0);
        error.kind = code == 429   ? ProviderErrorKind::rateLimited
                     : code == 401 ? ProviderErrorKind::keyRefused
                                   : ProviderErrorKind::unreadable;
    }
    return error;
}

ChatReply parseChatResponse (const ProviderInfo& provider, const HttpResponse& response, bool textTools)
{
    ChatReply reply;
    reply.error = parseProviderError (response);
    reply.usedTextTools = textTools;
    if (reply.error.kind != ProviderErrorKind::none)
        return reply;

    juce::var body;
    if (parseJsonSafely (response.body, body).failed() || ! isJsonObject (body))
    {
        reply.error.kind = ProviderErrorKind::unreadable;
        return reply;
    }

    if (provider.api == ProviderApi::anthropic)
        readAnthropicReply (body, reply);
    else
        readOpenAiReply (body, reply);

    if (reply.error.kind != ProviderErrorKind::none)
        return reply;

    if (textTools && reply.toolCalls.empty())
    {
        juce::String text;
        std::vector<ToolCall> calls;
        if (parseTextToolReply (reply.text, text, calls))
        {
            reply.text = text;
            reply.toolCalls = std::move (calls);
        }
    }
    reply.text = reply.text.trim();
    return reply;
}
} // namespace assistant
