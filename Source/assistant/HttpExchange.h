#pragma once

#include <juce_core/juce_core.h>

namespace assistant
{
// One HTTP call to a chat provider.
struct HttpRequest
{
    juce::String url;               // the full endpoint address
    juce::String method { "POST" }; // "POST" sends the body; anything else is a GET without one
    juce::StringPairArray headers;  // sent in list order; names compare without case, set() replaces in place
    juce::String body;              // sent as its UTF-8 bytes
    int timeoutMs = 60000;
};

// What came back of one call.
struct HttpResponse
{
    int status = 0;         // 0 when no HTTP answer arrived
    juce::String body;      // for success and error statuses alike
    bool timedOut = false;  // no answer within (nearly) the whole time-out, and not cancelled
    bool cancelled = false; // cancelled while prepared or running
    bool brokenOff = false; // an answer began (status 0 still) but the connection broke off in its body
    juce::String retryAfter; // the reply's "retry-after" header, empty without one
};
} // namespace assistant
