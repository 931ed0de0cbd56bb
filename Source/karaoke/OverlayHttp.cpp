/*
 * Assembles complete HTTP/1.1 answers as byte strings, with every overload ending in the
 * pointer-and-size writer, and escapes text for use in HTML.
 */
#include "karaoke/OverlayHttp.h"

namespace karaoke
{
const char* const overlayContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
    "font-src 'self' data: https://fonts.gstatic.com; img-src 'self' data:; connect-src 'self'; media-src 'self'";

std::string writeHttpResponse (int status, const juce::String& reason, const juce::String& contentType,
                               const void* body, size_t bodySize, bool csp)
{
    std::string out;
    // 400 is only an allowance for the headers; the string grows if they are longer.
    out.reserve (400 + bodySize);
    out += "HTTP/1.1 " + std::to_string (status) + " " + reason.toStdString() + "\r\n";
    out += "Content-Type: " + contentType.toStdString() + "\r\n";
    // Counts bytes, not characters: an "é" in UTF-8 text adds 2.
    out += "Content-Length: " + std::to_string (bodySize) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "Referrer-Policy: no-referrer\r\n";
    if (csp)
        out += std::string ("Content-Security-Policy: ") + overlayContentSecurityPolicy + "\r\n";
    out += "Connection: close\r\n\r\n";
    // Appending by size keeps zero bytes in binary bodies, and a null body is never touched when
    // the size is 0.
    if (bodySize > 0)
        out.append (static_cast<const char*> (body), bodySize);
    return out;
}

std::string writeHttpResponse (int status, const juce::String& reason, const juce::String& contentType,
                               const std::string& body, bool csp)
{
    return writeHttpResponse (status, reason, contentType, body.data(), body.size(), csp);
}

std::string writeTextResponse (int status, const juce::String& reason, const juce::String& text)
{
    return writeHttpResponse (status, reason, "text/plain; charset=utf-8", text.toStdString(), false);
}

juce::String escapeHtml (const juce::String& text)
{
    // The ampersand has to go first, or the "&lt;" made from "<" would become "&amp;lt;".
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}
} // namespace karaoke
