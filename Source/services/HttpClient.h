#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

// Every call to a web service goes through here (libcurl). Rules that no caller can loosen:
// https with certificate checks, plain http only to a loopback host, redirects to https only,
// nothing of a call (address, headers, body) is logged.
class HttpClient
{
public:
    // Set from any thread; a running call ends soon after with Failure::cancelled.
    struct CancelToken
    {
        std::atomic<bool> cancelled { false };
        void cancel() { cancelled.store (true); }
        bool isCancelled() const { return cancelled.load(); }
    };

    struct Request
    {
        juce::String method { "GET" }; // GET, POST, PUT
        juce::String url;
        juce::StringPairArray headers;
        juce::MemoryBlock body;

        int connectTimeoutMs = 10000;
        int totalTimeoutMs = 30000; // the whole call, redirects included
        int maxRedirects = 5;       // 0: a redirect reply is returned as it is
        bool redirectMayChangeHost = true;
        juce::int64 maxBodyBytes = 1024 * 1024; // a larger reply is refused, not read whole
        // Below lowSpeedBytesPerSecond for lowSpeedSeconds the call times out; 0: no such limit.
        int lowSpeedBytesPerSecond = 0;
        int lowSpeedSeconds = 0;

        juce::File bodyFile; // when set, the reply body goes there (whole, or not at all)

        // When set, the body of the final reply (no redirect) is handed over piece by piece
        // instead of kept in Response::body, with the status and the announced length (-1 when
        // none). Returning false ends the call with Failure::cancelled.
        std::function<bool (int status, juce::int64 announcedLength, const void* data, size_t size)> bodySink;
        std::shared_ptr<CancelToken> cancel;

        // Plain http to a host of the local network as well (the user's own model server). The
        // call then goes on only when the address connected to is loopback, or, unless
        // plainHttpCarriesKey, private (10/8, 172.16/12, 192.168/16), link-local or IPv6
        // unique-local; any other is refused before anything is sent.
        bool plainHttpToLocalNetwork = false;
        bool plainHttpCarriesKey = false;
        // Tests: gives the address to judge in place of the one connected to.
        std::function<juce::String (const juce::String& connectedAddress)> connectedAddressForTest;

        void setJsonBody (const juce::String& json);
    };

    enum class Failure
    {
        none,
        refused,     // address or redirect against the rules; nothing (more) was sent
        unreachable, // no connection, or the connection broke off
        timedOut,
        tls,
        tooLarge,
        cancelled,
        localFile,   // the body file could not be written
        addressRefused // plain http reached an address it may not go to; nothing was sent
    };

    struct Response
    {
        int status = 0; // 0: no answer
        juce::MemoryBlock body;
        juce::StringPairArray headers; // of the last reply, names compared without case
        Failure failure = Failure::none;
        juce::String error; // short English reason, empty on success

        bool succeeded() const { return failure == Failure::none; }
        bool isSuccessStatus() const { return failure == Failure::none && status >= 200 && status < 300; }
        juce::String bodyText() const { return body.toString(); }
    };

    static Response send (const Request& request);

    // Trusts only this CA bundle from now on (tests with their own certificates); an empty file
    // goes back to the system's bundle. Settable here only, never from the environment.
    static void setTestCertificateAuthority (const juce::File& caBundle);

    // A translated text for the user.
    static juce::String describe (Failure failure);

    // What plainHttpToLocalNetwork lets through: loopback always, the local network only without a key.
    static bool isAllowedPlainHttpAddress (const juce::String& address, bool carriesKey);
};
