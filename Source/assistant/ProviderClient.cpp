/*
 * Sends chat requests to one provider and recovers from failures that a changed request can cure.
 * chat checks the settings, sends through sendWithRetry, and then may resend without the extra
 * body, with another model, or with tools described as text, in that order. Each recovery looks at
 * the reply the step before it left, and what it learned stays in the client for later calls.
 * cancel may come from another thread, so the flags are atomic and the model is guarded by a
 * mutex.
 */
#include "assistant/ProviderClient.h"
#include "assistant/BaseUrl.h"
#include "assistant/ChatReplies.h"
#include "assistant/ChatRequests.h"
#include "assistant/ModelList.h"

namespace assistant
{
namespace
{
bool baseUrlUsable (const juce::String& url)
{
    const auto status = checkBaseUrl (url);
    return status == BaseUrlStatus::ok || status == BaseUrlStatus::localHttp;
}

ChatReply replyWith (ProviderErrorKind kind, const juce::String& message = {})
{
    ChatReply reply;
    reply.error.kind = kind;
    reply.error.message = message;
    return reply;
}
} // namespace

// Trimming makes a key or model of blanks count as missing in checkSettings. The transport is used
// without a null check, so it must be given.
ProviderClient::ProviderClient (ProviderInfo provider, const juce::String& model, const juce::String& key,
                                std::shared_ptr<HttpTransport> t)
    : info (std::move (provider)), currentModel (model.trim()), apiKey (key.trim()), transport (std::move (t))
{
}

std::shared_ptr<ProviderClient> ProviderClient::make (ProviderInfo provider, const juce::String& model,
                                                      const juce::String& key, std::shared_ptr<HttpTransport> t)
{
    return std::make_shared<ProviderClient> (std::move (provider), model, key, std::move (t));
}

ProviderError ProviderClient::checkSettings() const
{
    ProviderError error;
    if (! baseUrlUsable (info.baseUrl))
        error.message = "baseUrl";
    else if (info.needsKey && apiKey.isEmpty())
        error.message = "apiKey";
    else if (model().isEmpty())
        error.message = "model";
    if (error.message.isNotEmpty())
        error.kind = ProviderErrorKind::missingSetting;
    return error;
}

juce::String ProviderClient::model() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return currentModel;
}

void ProviderClient::cancel()
{
    // Set before the wake and the abort, so that a request that fails because of the abort is seen
    // as stopped and not retried.
    cancelled.store (true);
    wakeEvent.signal();
    transport->cancel();
}

bool ProviderClient::stopped (const std::atomic<bool>* stop) const
{
    return cancelled.load() || (stop != nullptr && stop->load());
}

ChatReply ProviderClient::sendWithRetry (const ChatRequest& request, const std::atomic<bool>* stop)
{
    bool waitedAsAsked = false;
    for (int attempt = 0;; ++attempt)
    {
        // Built anew for each attempt.
        const auto http = buildChatRequest (info, model(), apiKey, request);
        auto reply = parseChatResponse (info, transport->post (http, stop), request.textTools);
        // Counts the retries of this send alone; a recovery in chat starts again from 0.
        reply.retries = attempt;

        const auto kind = reply.error.kind;
        // A reply cut off half way is asked for once more.
        const bool transient = kind == ProviderErrorKind::serverError || kind == ProviderErrorKind::rateLimited
                               || (kind == ProviderErrorKind::brokenOff && attempt == 0);
        // With the default delays of 2000 and 5000 ms, a lasting server error is sent three times:
        // attempts 0 and 1 are followed by a wait, and attempt 2 finds no delay left and returns
        // with retries at 2.
        if (! transient || stopped (stop))
            return reply;
        // A wait the server asks for is kept (up to a request's time-out), then tried once more.
        int waitMs = 0;
        if (const int asked = reply.error.retryAfterMs; asked >= 0)
        {
            // A wait of exactly 60000 ms is still kept, a longer one returns the error at once,
            // and so does a second request to wait.
            if (waitedAsAsked || asked > maxRetryAfterMs)
                return reply;
            waitedAsAsked = true;
            waitMs = asked;
        }
        else if (attempt >= static_cast<int> (retryDelaysMs.size()))
            return reply;
        else
            waitMs = retryDelaysMs[static_cast<size_t> (attempt)];
        // The wait returns true when cancel signals it. The last failure is returned as it is, and
        // chat then marks it as cancelled.
        if (wakeEvent.wait (static_cast<double> (waitMs)) || stopped (stop))
            return reply;
    }
}

ChatReply ProviderClient::chat (ChatRequest request, const std::atomic<bool>* stop)
{
    cancelled.store (false);
    // A signal left by a cancel after the previous call would otherwise cut the first retry wait
    // short.
    wakeEvent.reset();
    if (stop != nullptr && stop->load())
        return replyWith (ProviderErrorKind::cancelled);

    if (const auto settings = checkSettings(); settings.kind != ProviderErrorKind::none)
    {
        ChatReply reply;
        reply.error = settings;
        return reply;
    }

    // Limits found in earlier calls are applied up front, so the same refusal is not provoked
    // again.
    request.textTools = request.textTools || textToolsLatched.load();
    request.useExtraBody = ! extraBodyOff.load();
    auto reply = sendWithRetry (request, stop);

    if (reply.error.kind == ProviderErrorKind::badRequest && request.useExtraBody && info.extraBody.isObject()
        && ! stopped (stop))
    {
        // The extra body is dropped only if the error message contains one of its property names,
        // ignoring case. Other bad requests would fail the same way without it and are returned.
        const auto message = reply.error.message.toLowerCase();
        bool named = false;
        if (auto* object = info.extraBody.getDynamicObject())
            for (const auto& property : object->getProperties())
                named = named || message.contains (property.name.toString().toLowerCase());
        if (named)
        {
            extraBodyOff.store (true);
            request.useExtraBody = false;
            reply = sendWithRetry (request, stop);
        }
    }

    juce::String modelBefore, modelAfter;
    // Needs a preference list to choose from, and a message that mentions the model, since a wrong
    // address can also give a 404.
    if (reply.error.kind == ProviderErrorKind::notFound && ! stopped (stop)
        && reply.error.message.containsIgnoreCase ("model") && ! info.modelPrefer.isEmpty())
    {
        const auto current = model();
        ProviderError ignored;
        const auto pick = pickDefaultModel (listModels (ignored, stop), info.modelPrefer, current);
        if (pick.isNotEmpty() && ! stopped (stop))
        {
            {
                // Held for the assignment alone: sendWithRetry calls model(), which locks this
                // same non-recursive mutex and would deadlock if it were still held.
                const std::lock_guard<std::mutex> lock (mutex);
                currentModel = pick;
            }
            // Kept in locals because the replies that follow replace the whole record; they are
            // copied into the final one below.
            modelBefore = current;
            modelAfter = pick;
            reply = sendWithRetry (request, stop);
        }
    }

    juce::String note;
    // Comes last so that it also covers a newly picked model that refuses tools. A request without
    // tools, or one already using text tools, has nothing to switch.
    if (reply.error.kind == ProviderErrorKind::toolsUnsupported && ! request.textTools && ! request.tools.empty()
        && ! stopped (stop))
    {
        // Taken before the resend overwrites the refusal it quotes.
        note = "HTTP " + juce::String (reply.error.httpStatus) + ": " + reply.error.message;
        textToolsLatched.store (true);
        request.textTools = true;
        reply = sendWithRetry (request, stop);
    }

    reply.modelBefore = modelBefore;
    reply.modelAfter = modelAfter;
    reply.toolsFallbackNote = note;
    // Applies even if a full reply arrived, so a caller that stopped the call sees cancelled.
    if (stopped (stop))
        reply.error.kind = ProviderErrorKind::cancelled;
    return reply;
}

juce::StringArray ProviderClient::listModels (ProviderError& error, const std::atomic<bool>* stop)
{
    // Checks the address alone, so models can be listed before one is chosen; a missing key is not
    // refused here.
    if (! baseUrlUsable (info.baseUrl))
    {
        error = {};
        error.kind = ProviderErrorKind::missingSetting;
        error.message = "baseUrl";
        return {};
    }
    return parseModelList (transport->post (buildModelsRequest (info, apiKey), stop), error);
}
} // namespace assistant
