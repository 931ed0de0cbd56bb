/*
 * Table tests for the address of a chat server. cleanBaseUrl cuts spaces, slashes and endpoint
 * paths off an address, checkBaseUrl sorts the result by scheme and host, and isLocalHost tells
 * which hosts count as local, the ones for which plain http gets its own status. Cleaning belongs
 * before checking, since checkBaseUrl does not trim: a leading space already makes it report a
 * missing scheme.
 */
#include "assistant/BaseUrl.h"

#include <gtest/gtest.h>

using namespace assistant;

TEST (BaseUrl, CleanTable)
{
    struct Case
    {
        const char* url;
        ProviderApi api;
        const char* cleaned;
    };
    const auto openai = ProviderApi::openai;
    const auto anthropic = ProviderApi::anthropic;
    const Case cases[] {
        { "https://api.example.com/v1/chat/completions/", openai, "https://api.example.com/v1" },
        { "https://api.example.com/v1/chat/completions/", anthropic, "https://api.example.com/v1" },
        { "https://api.example.com/v1/messages", anthropic, "https://api.example.com/v1" },
        { "https://api.example.com/v1/messages", openai, "https://api.example.com/v1/messages" },
        { "https://api.example.com/v1/completions", openai, "https://api.example.com/v1" },
        { "https://api.example.com/v1/completions", anthropic, "https://api.example.com/v1" },
        { "  https://api.example.com/v1///  ", openai, "https://api.example.com/v1" },
        { "https://api.example.com/v1/Chat/COMPLETIONS", openai, "https://api.example.com/v1" },
        { "https://api.example.com/v1/MESSAGES/", anthropic, "https://api.example.com/v1" },
        // each pass takes "/chat/completions", then "/completions"
        { "https://h/v1/chat/completions/chat/completions/", openai, "https://h/v1/chat" },
        { "https://h/v1/messages/chat/completions", anthropic, "https://h/v1" },
        // at most four passes
        { "https://h/v1/completions/completions/completions/completions/completions", openai, "https://h/v1/completions" },
        { "http://localhost:11434/v1", openai, "http://localhost:11434/v1" },
        { "/", openai, "" },
        { "   ", openai, "" },
        { "", anthropic, "" },
    };
    // The api is printed as a number to tell apart rows that share an address.
    for (const auto& c : cases)
        EXPECT_EQ (cleanBaseUrl (c.url, c.api), c.cleaned) << c.url << " api " << (int) c.api;
}

TEST (BaseUrl, CheckTable)
{
    struct Case
    {
        const char* url;
        BaseUrlStatus status;
    };
    const Case cases[] {
        { "", BaseUrlStatus::empty },
        { "https://api.example.com/v1", BaseUrlStatus::ok },
        { "HTTPS://API.EXAMPLE.COM/v1", BaseUrlStatus::ok },
        { "https://api.example.com", BaseUrlStatus::ok },
        { "https://203.0.113.9:8443/v1", BaseUrlStatus::ok },
        { "http://localhost:11434/v1", BaseUrlStatus::localHttp },
        { "HTTP://LocalHost:11434", BaseUrlStatus::localHttp },
        { "http://192.168.1.20:8080/v1", BaseUrlStatus::localHttp },
        { "http://[::1]:8080/v1", BaseUrlStatus::localHttp },
        { "http://[::1]", BaseUrlStatus::localHttp },
        { "http://10.0.0.7/v1", BaseUrlStatus::localHttp },
        { "http://127.0.0.1:1234", BaseUrlStatus::localHttp },
        { "http://studio-pc.local:1234/v1", BaseUrlStatus::localHttp },
        { "http://172.32.0.1/v1", BaseUrlStatus::insecureRemote },
        { "http://api.example.com/v1", BaseUrlStatus::insecureRemote },
        { "http://[2001:db8::1]:8080/v1", BaseUrlStatus::insecureRemote },
        { "ftp://example.com/v1", BaseUrlStatus::missingScheme },
        { "example.com/v1", BaseUrlStatus::missingScheme },
        { "localhost:11434", BaseUrlStatus::missingScheme },
        { " https://api.example.com", BaseUrlStatus::missingScheme },
        { "https://user@api.example.com/v1", BaseUrlStatus::malformed },
        { "http://localhost@evil.example/v1", BaseUrlStatus::malformed },
        { "https:///v1", BaseUrlStatus::malformed },
        { "https://", BaseUrlStatus::malformed },
        { "https://api example.com/v1", BaseUrlStatus::malformed },
        { "https://api.example.com\t/v1", BaseUrlStatus::malformed },
        { "http://:8080/v1", BaseUrlStatus::malformed },
        // The authority ends at "?" and "#" too: the judged host is the host reached.
        { "http://evil.example?.localhost/v1", BaseUrlStatus::insecureRemote },
        { "http://evil.example#.local", BaseUrlStatus::insecureRemote },
        { "http://evil.example?@localhost/v1", BaseUrlStatus::insecureRemote },
        { "https://api.example.com?x=1", BaseUrlStatus::ok },
        { "http://localhost?x=/v1", BaseUrlStatus::localHttp },
        // A dotted part with a leading zero is octal to the resolver: 010.0.0.1 is 8.0.0.1.
        { "http://010.0.0.1/v1", BaseUrlStatus::insecureRemote },
        { "http://0127.0.0.1/v1", BaseUrlStatus::insecureRemote },
        { "http://192.0168.1.1/v1", BaseUrlStatus::insecureRemote },
    };
    // The addresses go in as they stand, without cleaning, so the rows show what checkBaseUrl does
    // by itself.
    for (const auto& c : cases)
        EXPECT_EQ (checkBaseUrl (c.url), c.status) << c.url;
}

TEST (BaseUrl, LocalHostTable)
{
    struct Case
    {
        const char* host;
        bool local;
    };
    // Names count by their ending, dot included: "studio.local" is local, but "local",
    // "evil-local" and "localhost.evil.example" are not. An IPv4 address needs exactly four parts
    // made of digits, so "10.0.0" and "1O.0.0.1", with a letter O, fail. The 172 range runs from
    // 172.16 to 172.31, with a row on each side of both ends. 4294967306 is 2 to the power of 32
    // plus 10, which would wrap round to 10 in a 32-bit integer and pass as a 10.x address.
    const Case cases[] {
        { "localhost", true },        { "LOCALHOST", true },          { "::1", true },
        { "[::1]", true },            { "studio.local", true },       { "Studio.LOCAL", true },
        { "app.localhost", true },    { "10.0.0.7", true },           { "127.0.0.1", true },
        { "127.255.255.254", true },  { "192.168.1.20", true },       { "172.16.0.1", true },
        { "172.31.255.255", true },   { "192.169.0.1", false },       { "172.15.0.1", false },
        { "172.32.0.1", false },      { "10.0.0", false },            { "10.0.0.7.8", false },
        { "8.8.8.8", false },         { "evil.example", false },      { "localhost.evil.example", false },
        { "local", false },           { "evil-local", false },        { "", false },
        { "[]", false },              { "[2001:db8::1]", false },     { "010.0.0.1", false },
        { "4294967306.0.0.1", false }, { "10.0.0.a", false },         { "1O.0.0.1", false },
    };
    // The host is given alone, without scheme or port, and "::1" is accepted with or without
    // brackets.
    for (const auto& c : cases)
        EXPECT_EQ (isLocalHost (c.host), c.local) << c.host;
}
