/*
 * Sends a report, and then its sample, to the support server and remembers the codes of earlier
 * cases. Each send works on its own thread with copies of its inputs and hands the outcome to the
 * completion through post. The answer to a report brings the code and upload token that a sample
 * upload has to present. Remembered codes live in the settings as a JSON list with the newest
 * first.
 */
#include "services/SupportUpload.h"
#include "AppSettings.h"
#include "services/HttpClient.h"
#include "services/InstallationId.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "services/ServiceAddress.h"
#include "I18n.h"
#include <juce_events/juce_events.h>
#include <algorithm>
#include <sys/stat.h>

namespace support
{
namespace
{
juce::String cantReach() { return TRANS ("Can't reach the server - please try again later"); }

// Bad JSON and JSON that isn't an object both give void, so callers need a single test.
juce::var parsedObject (const juce::String& text)
{
    juce::var value;
    if (parseJsonSafely (text, value).failed() || ! value.isObject())
        return {};
    return value;
}

// Runs the completion on the message thread; when the post fails it runs here, so it runs once.
template <typename Fn>
void post (Fn&& fn)
{
    // The function is held by a shared pointer because a failed callAsync has already consumed its
    // lambda. The second reference keeps it alive for the direct call.
    auto shared = std::make_shared<std::decay_t<Fn>> (std::forward<Fn> (fn));
    if (! juce::MessageManager::callAsync ([shared] { (*shared)(); }))
        (*shared)();
}

void restrictSettingsFile()
{
    // The settings now hold upload tokens: only the owner may read them. The program's own saves
    // replace the file, so the folder is closed as well.
    const auto file = settingsFileLocation();
    ::chmod (file.getFullPathName().toRawUTF8(), 0600);
    ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0700);
}
} // namespace

// The error starts as the can't-reach text and stays so when there was no answer or its body is no
// JSON object. Otherwise the server's own message wins. A refusal without one shows the "error"
// value, or the status if that is missing: status 413 alone ends in "(413)".
SendResult readReportAnswer (int status, const juce::String& body, bool answered)
{
    SendResult r;
    r.error = cantReach();
    r.status = status;
    const auto answer = answered ? parsedObject (body) : juce::var();
    if (! answer.isObject())
        return r;
    r.ok = jsonBool (answer, "ok", false);
    r.code = jsonString (answer, "code", {});
    r.uploadToken = jsonString (answer, "upload_token", {});
    r.duplicate = jsonBool (answer, "duplicate", false);
    r.acceptsSamples = jsonBool (answer, "samples", false);
    const auto message = answer.getProperty ("message", {});
    if (message.isString() && message.toString().isNotEmpty())
        r.error = message.toString();
    else if (! r.ok)
    {
        const auto error = answer.getProperty ("error", {});
        const auto why = error.isVoid() || error.isUndefined() ? juce::String (status) : error.toString();
        r.error = TRANS ("The server refused the report") + " (" + why + ")";
    }
    return r;
}

void sendReport (const juce::String& reportText, std::function<void (const SendResult&)> completion,
                 UploadTimeouts timeouts)
{
    // The limit is on UTF-8 bytes, not characters. The refusal goes through post too, so the
    // completion is normally called after this function has returned.
    if (reportText.getNumBytesAsUTF8() > (size_t) maxReportUploadBytes)
    {
        SendResult r;
        r.error = TRANS ("The report is too large to send");
        post ([completion, r] { if (completion) completion (r); });
        return;
    }

    // Parsed again so that the report sits in the body as a JSON object and not as a quoted
    // string.
    juce::var report;
    parseJsonSafely (reportText, report);
    auto* body = new juce::DynamicObject();
    juce::var bodyValue (body);
    body->setProperty ("report", report);
    body->setProperty ("installId", installationId());

    HttpClient::Request request;
    request.method = "POST";
    request.url = apiBaseUrl() + "/api/v1/support/report";
    request.setJsonBody (writeJson (bodyValue, JsonLayout::oneLine));
    request.connectTimeoutMs = 10000;
    request.totalTimeoutMs = timeouts.reportTotalMs;
    request.maxBodyBytes = maxAnswerBytes;

    auto run = [request, completion] {
        const auto response = HttpClient::send (request);
        const auto result = readReportAnswer (response.status, response.bodyText(), response.succeeded());
        post ([completion, result] { if (completion) completion (result); });
    };
    // If no thread can be started, the request runs on the caller's thread and blocks it until the
    // answer or a timeout.
    if (! juce::Thread::launch (run))
        run();
}

void sendSample (const juce::String& code, const juce::File& file, const juce::String& token,
                 const juce::String& name, std::function<void (bool, const juce::String&)> completion,
                 UploadTimeouts timeouts)
{
    // The address and the translated texts are fetched on the caller's thread; the worker uses the
    // copies it captures.
    const auto baseUrl = apiBaseUrl();
    const auto refusedText = TRANS ("The server refused the sample");
    const auto tooLargeText = TRANS ("The sample is too large to send. Please record a shorter one");
    const auto unreadableText = TRANS ("The sample file could not be read");
    const auto cantReachText = cantReach();

    auto run = [=] {
        bool ok = false;
        juce::String error = cantReachText;
        juce::MemoryBlock bytes;
        // The size is checked before loading, so an oversized file is never read into memory.
        // Comparing the sizes again after loading catches a partial read and a file that changed
        // meanwhile.
        if (! file.existsAsFile() || file.getSize() > maxSampleFileBytes)
            error = file.existsAsFile() ? tooLargeText : unreadableText;
        else if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() != file.getSize())
            error = unreadableText;
        else
        {
            HttpClient::Request request;
            // Code and name are escaped as parameters, so a "&" or "=" in them can't split the
            // query.
            request.method = "PUT";
            request.url = baseUrl + "/api/v1/support/sample?code=" + juce::URL::addEscapeChars (code, true)
                          + "&name=" + juce::URL::addEscapeChars (name, true);
            request.headers.set ("Content-Type", "audio/flac");
            request.headers.set ("Authorization", "Bearer " + token);
            request.body = std::move (bytes);
            request.connectTimeoutMs = 30000;
            request.totalTimeoutMs = timeouts.sampleTotalMs;
            request.maxBodyBytes = maxAnswerBytes;
            const auto response = HttpClient::send (request);
            // Without a usable response the error stays the can't-reach text. A body that is no
            // JSON object counts as a refusal and shows the status.
            if (response.succeeded() && response.status > 0)
            {
                const auto answer = parsedObject (response.bodyText());
                ok = jsonBool (answer, "ok", false);
                const auto message = answer.getProperty ("message", {});
                if (message.isString() && message.toString().isNotEmpty())
                    error = message.toString();
                else if (! ok)
                    error = refusedText + " (" + juce::String (response.status) + ")";
            }
        }
        // A message sent along with a success is dropped here, so the completion gets either ok or
        // an error text.
        if (ok)
            error.clear();
        post ([completion, ok, error] { if (completion) completion (ok, error); });
    };
    if (! juce::Thread::launch (run))
        run();
}

// Text that is empty, broken or not an array gives an empty list. An entry without some field is
// kept, with an empty text or 0 in its place.
std::vector<SupportCode> parseSupportCodes (const juce::String& text)
{
    std::vector<SupportCode> codes;
    juce::var list;
    if (parseJsonSafely (text, list).failed() || ! list.isArray())
        return codes;
    for (const auto& item : *list.getArray())
        codes.push_back ({ jsonString (item, "code", {}), jsonString (item, "token", {}), jsonInt64 (item, "at", 0) });
    return codes;
}

// Prefers the settings already open in the program and opens the file itself only when there are
// none. If that fails too, the list is empty.
std::vector<SupportCode> loadSupportCodes()
{
    if (auto* global = globalSettings.load())
        return parseSupportCodes (global->getValue ("supportCodes"));
    if (auto settings = openSettingsFile())
        return parseSupportCodes (settings->getValue ("supportCodes"));
    return {};
}

void saveSupportCodes (const SupportCode& entry)
{
    // An entry with the same code is replaced and moves to the front: saving B into A, B, C gives
    // B, A, C. The cut below therefore drops the entries saved longest ago.
    auto codes = loadSupportCodes();
    codes.erase (std::remove_if (codes.begin(), codes.end(), [&] (const SupportCode& c) { return c.code == entry.code; }),
                 codes.end());
    codes.insert (codes.begin(), entry);
    if ((int) codes.size() > maxRememberedCodes)
        codes.resize ((size_t) maxRememberedCodes);

    juce::Array<juce::var> list;
    for (const auto& c : codes)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("code", c.code);
        o->setProperty ("token", c.token);
        o->setProperty ("at", c.at);
        list.add (juce::var (o));
    }
    // The permissions are set after the save, because saving can put a new file in place of the
    // restricted one.
    setSettingsValue ("supportCodes", writeJson (list, JsonLayout::oneLine));
    restrictSettingsFile();
}
} // namespace support
