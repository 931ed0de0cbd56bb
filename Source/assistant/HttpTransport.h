#pragma once

#include "assistant/HttpExchange.h"
#include "services/HttpClient.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace assistant
{
// Carries one request to a chat provider and its response.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;

    // Blocks until the response is read, the time-out runs out or the transport is cancelled;
    // network failures show as status 0. When stop is set at the time the request is registered,
    // nothing is sent and the response is cancelled.
    virtual HttpResponse post (const HttpRequest& request, const std::atomic<bool>* stop = nullptr) = 0;

    // Any thread: makes a running post return soon with cancelled set.
    virtual void cancel() = 0;
};

// Sends through HttpClient: no redirects, replies up to 4 MiB, plain http off this computer only
// to the local network and never with a key.
class JuceHttpTransport : public HttpTransport
{
public:
    static constexpr juce::int64 maxReplyBytes = 4 * 1024 * 1024;

    HttpResponse post (const HttpRequest& request, const std::atomic<bool>* stop = nullptr) override;
    void cancel() override;

    // Tests: the address judged in place of the one connected to.
    void setConnectedAddressForTest (std::function<juce::String (const juce::String&)> replace);

private:
    std::mutex mutex;
    std::shared_ptr<HttpClient::CancelToken> inFlight; // of the request in flight
    std::function<juce::String (const juce::String&)> connectedAddressForTest;
};

// The message of a refused plain-http call that carried a key.
extern const char* const keyNeedsHttpsMessage;
} // namespace assistant
