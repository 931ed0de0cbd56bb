#include "assistant/HttpTransport.h"
#include "assistant/BaseUrl.h"

namespace assistant
{
const char* const keyNeedsHttpsMessage = "Use https:// to send a key to another computer";

namespace
{
juce::String withLowerCaseScheme (const juce::String& url)
{
    const int colon = url.indexOf ("://");
    return colon > 0 ? url.substring (0, colon).toLowerCase() + url.substring (colon) : url;
}

bool carriesCredential (const juce::StringPairArray& headers)
{
    for (const auto& name : headers.getAllKeys())
    {
        const auto lower = name.toLowerCase();
        if (lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" || lower.contains ("key")
            || lower.contains ("token") || lower.contains ("secret"))
            return true;
    }
    return false;
}
} // namespace

HttpResponse JuceHttpTransport::post (const HttpRequest& request, const std::atomic<bool>* stop)
{
    HttpResponse response;
    auto token = std::make_shared<HttpClient::CancelToken>();
    std::function<juce::String (const juce::String&)> replaceAddress;
    {
        // A cancel from here on reaches this request's own token; none before it is kept.
        const std::lock_guard<std::mutex> lock (mutex);
        inFlight = token;
        replaceAddress = connectedAddressForTest;
    }
    if (stop != nullptr && stop->load())
        token->cancel();

    HttpClient::Request call;
    call.url = withLowerCaseScheme (request.url);
    call.method = request.method == "POST" ? "POST" : "GET";
    call.headers = request.headers;
    if (call.method == "POST")
        call.body.append (request.body.toRawUTF8(), request.body.getNumBytesAsUTF8());
    call.connectTimeoutMs = juce::jmax (1, request.timeoutMs);
    call.totalTimeoutMs = juce::jmax (1, request.timeoutMs);
    call.maxRedirects = 0;
    call.redirectMayChangeHost = false;
    call.maxBodyBytes = maxReplyBytes;
    call.cancel = token;
    if (call.url.startsWith ("http://") && checkBaseUrl (call.url) == BaseUrlStatus::localHttp)
    {
        call.plainHttpToLocalNetwork = true;
        call.plainHttpCarriesKey = carriesCredential (call.headers);
        call.connectedAddressForTest = replaceAddress;
    }

    const auto result = HttpClient::send (call);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (inFlight == token)
            inFlight.reset();
    }

    response.cancelled = token->isCancelled() || result.failure == HttpClient::Failure::cancelled;
    switch (result.failure)
    {
        case HttpClient::Failure::none:
            response.status = result.status;
            response.body = juce::String::fromUTF8 (static_cast<const char*> (result.body.getData()),
                                                    static_cast<int> (result.body.getSize()));
            response.retryAfter = result.headers.getValue ("retry-after", {}).trim();
            break;
        case HttpClient::Failure::tooLarge:
            // an answer, but one that is not read: an empty body is unreadable
            response.status = result.status > 0 ? result.status : 200;
            break;
        case HttpClient::Failure::timedOut: response.timedOut = ! response.cancelled; break;
        case HttpClient::Failure::addressRefused:
            if (call.plainHttpCarriesKey)
                response.body = keyNeedsHttpsMessage;
            break;
        case HttpClient::Failure::unreachable: response.brokenOff = result.status > 0 && ! response.cancelled; break;
        default: break;
    }
    return response;
}

void JuceHttpTransport::cancel()
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (inFlight != nullptr)
        inFlight->cancel();
}

void JuceHttpTransport::setConnectedAddressForTest (std::function<juce::String (const juce::String&)> replace)
{
    const std::lock_guard<std::mutex> lock (mutex);
    connectedAddressForTest = std::move (replace);
}
} // namespace assistant
