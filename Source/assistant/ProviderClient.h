#pragma once

#include "assistant/ChatRecords.h"
#include "assistant/HttpTransport.h"
#include "assistant/ProviderInfo.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace assistant
{
// One connection to one provider with one model and one key. Calls run on a worker thread, one at
// a time; cancel and model are for any other thread.
class ProviderClient
{
public:
    ProviderClient (ProviderInfo info, const juce::String& model, const juce::String& apiKey,
                    std::shared_ptr<HttpTransport> transport);

    static std::shared_ptr<ProviderClient> make (ProviderInfo info, const juce::String& model,
                                                 const juce::String& apiKey, std::shared_ptr<HttpTransport> transport);

    // Kind none, or missingSetting naming "baseUrl", "apiKey" or "model", in that order.
    ProviderError checkSettings() const;

    // The whole exchange: retries of transient failures and the three recoveries. A set stop flag
    // (the caller's, set before cancel) ends the call as cancelled even when the cancel came
    // before this call began.
    ChatReply chat (ChatRequest request, const std::atomic<bool>* stop = nullptr);

    // A set stop flag ends the request (and one not sent yet is never sent).
    juce::StringArray listModels (ProviderError& error, const std::atomic<bool>* stop = nullptr);

    juce::String model() const;
    const ProviderInfo& provider() const { return info; }

    // Ends a running call soon: a retry wait is woken and the request in flight aborted.
    void cancel();

    // The waits before the second and third attempt.
    void setRetryDelaysMs (std::vector<int> delays) { retryDelaysMs = std::move (delays); }

    // The longest "retry-after" waited for; a longer one ends the call at once.
    static constexpr int maxRetryAfterMs = 60000;

private:
    ChatReply sendWithRetry (const ChatRequest& request, const std::atomic<bool>* stop);
    bool stopped (const std::atomic<bool>* stop) const;

    const ProviderInfo info;
    juce::String currentModel;
    const juce::String apiKey;
    const std::shared_ptr<HttpTransport> transport;
    std::atomic<bool> textToolsLatched { false };
    std::atomic<bool> extraBodyOff { false };
    std::atomic<bool> cancelled { false };
    std::vector<int> retryDelaysMs { 2000, 5000 };
    juce::WaitableEvent wakeEvent;
    mutable std::mutex mutex;
};
} // namespace assistant
