// Raw request bytes through the score overlay server's routing, with a private themes folder that
// holds links to a file and a folder outside it. Every answer is one whole HTTP head of a known
// status, a Content-Length that is the body's length (none for the event stream), the policy on
// HTML only, never a CORS header, and never a byte from outside the themes folder. The GCC build
// replays the seeds through the same entry point as an ordinary test (test_OverlayRequestsCorpus).
#include "karaoke/ScoreOverlayServer.h"
#include "karaoke/ScoreThemes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace overlayrequestsfuzz
{
constexpr int serverPort = 17890;
const std::string outsideMarker = "OUTSIDE-THE-THEMES";

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "overlay requests fuzz: %s\n", what);
        std::abort();
    }
}

// A configuration folder of its own, removed when the process ends.
struct PrivateThemes
{
    PrivateThemes()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("overlay-fuzz", "");
        check (root.createDirectory().wasOk(), "no private folder");
        ::setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
        const auto themes = karaoke::scoreThemesFolder();
        const auto outside = root.getChildFile ("outside");
        themes.getChildFile ("t/img").createDirectory();
        outside.createDirectory();
        themes.getChildFile ("t/index.html").replaceWithText ("<p>t</p>");
        themes.getChildFile ("t/img/a.png").replaceWithText ("png");
        themes.getChildFile ("t/s.css").replaceWithText ("p{}");
        outside.getChildFile ("x.png").replaceWithText (outsideMarker);
        outside.getChildFile ("index.html").replaceWithText (outsideMarker);
        (void) ::symlink (outside.getChildFile ("x.png").getFullPathName().toRawUTF8(),
                          themes.getChildFile ("t/out.png").getFullPathName().toRawUTF8());
        (void) ::symlink (outside.getFullPathName().toRawUTF8(), themes.getChildFile ("t/d").getFullPathName().toRawUTF8());
        (void) ::symlink (outside.getFullPathName().toRawUTF8(), themes.getChildFile ("o").getFullPathName().toRawUTF8());
        shared.port.store (serverPort);
        const juce::ScopedLock sl (shared.lock);
        shared.stateText = "{\"score\": 1}";
    }

    ~PrivateThemes() { root.deleteRecursively(); }

    juce::File root;
    karaoke::ScoreOverlayServer::Shared shared;
};

inline std::string headerValue (const std::string& head, const std::string& name)
{
    const auto at = head.find ("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const auto from = at + 4 + name.size();
    return head.substr (from, head.find ("\r\n", from) - from);
}

// The first word of the request line (blanks are spaces and tabs).
inline std::string methodOf (const std::string& request)
{
    const auto line = request.substr (0, request.find ('\n'));
    const auto from = line.find_first_not_of (" \t");
    if (from == std::string::npos)
        return {};
    return line.substr (from, line.find_first_of (" \t", from) - from);
}

inline void run (const uint8_t* data, size_t size)
{
    static PrivateThemes setting;
    const std::string request (reinterpret_cast<const char*> (data), size);
    const auto response = karaoke::ScoreOverlayServer::route (setting.shared, request);
    const auto& bytes = response.bytes;

    const auto headEnd = bytes.find ("\r\n\r\n");
    check (headEnd != std::string::npos, "no blank line after the head");
    const auto head = bytes.substr (0, headEnd + 2);
    const auto body = bytes.substr (headEnd + 4);
    check (bytes.compare (0, 9, "HTTP/1.1 ") == 0, "no status line");
    const auto status = std::atoi (bytes.c_str() + 9);
    check (status == 200 || status == 400 || status == 403 || status == 404 || status == 405, "an unknown status");
    check (head.find ("Access-Control-") == std::string::npos, "a CORS header");
    check (bytes.find (outsideMarker) == std::string::npos, "a file from outside the themes folder");
    if (status != 400)
        check ((methodOf (request) == "GET") == (status != 405), "405 for a GET, or another method let through");

    const auto type = headerValue (head, "Content-Type");
    if (response.stream)
    {
        check (status == 200 && type == "text/event-stream; charset=utf-8", "a stream that is not an event stream");
        check (headerValue (head, "Content-Length").empty() && body == "retry: 1000\n\n", "a stream head with a length");
        return;
    }
    check (headerValue (head, "Content-Length") == std::to_string (body.size()), "a length other than the body's");
    check (headerValue (head, "Content-Security-Policy").empty() != (type.rfind ("text/html", 0) == 0),
           "the policy on a page that is not HTML, or none on HTML");
    check (headerValue (head, "Connection") == "close", "an answer that keeps the connection");
}
} // namespace overlayrequestsfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    overlayrequestsfuzz::run (data, size);
    return 0;
}
