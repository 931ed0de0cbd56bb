/*
 * Sends an HTTP request through libcurl and blocks until there is a reply or a failure. The
 * address is checked first; then each exchange gets a fresh easy handle and Transfer, whose
 * callbacks collect headers and pass the body to a sink, a file or memory. Redirects are followed
 * by the loop in send() rather than by curl, so that each target passes the address rules and
 * credentials can be dropped on a change of host. One deadline covers all hops. Callbacks can only
 * tell curl to stop, so they leave flags in the Transfer that failureOf() turns into the precise
 * failure.
 */
#include "services/HttpClient.h"
#include "services/ServiceAddress.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "I18n.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
// Guards testCa(), which calls on several threads may read while it is being set.
std::mutex& caMutex()
{
    static std::mutex m;
    return m;
}

// An empty file means that curl keeps its default certificate bundle.
juce::File& testCa()
{
    static juce::File file;
    return file;
}

// call_once makes threads that send their first request together wait until the global set-up is
// done.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

juce::String hostAndPortOf (const juce::String& url)
{
    juce::String result;
    if (CURLU* u = curl_url())
    {
        if (curl_url_set (u, CURLUPART_URL, url.toRawUTF8(), 0) == CURLUE_OK)
        {
            char* host = nullptr;
            char* port = nullptr;
            curl_url_get (u, CURLUPART_HOST, &host, 0);
            curl_url_get (u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
            result = juce::String (host != nullptr ? host : "").toLowerCase() + ":" + (port != nullptr ? port : "");
            // curl_url_get hands over allocated strings, which have to go back through curl_free.
            curl_free (host);
            curl_free (port);
        }
        curl_url_cleanup (u);
    }
    return result;
}

bool isRedirectStatus (long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one exchange of request and reply (one hop of a call).
struct Transfer
{
    CURL* easy = nullptr;
    // Not owned: points at the request passed to send(), which outlives the Transfer.
    const HttpClient::Request* request = nullptr;
    std::shared_ptr<HttpClient::CancelToken> cancel;
    // Set when redirects are to be followed; otherwise the body of a redirect reply is delivered
    // like any other.
    bool discardRedirectBody = false;

    juce::MemoryBlock memoryBody;
    // Created by the first piece of a 2xx body, so it stays null for an empty body or an error
    // reply.
    std::unique_ptr<mirel::platform::CheckedFileOutputStream> fileBody;
    juce::File partFile;
    // Body bytes accepted so far, measured against maxBodyBytes; discarded redirect bodies don't
    // count.
    juce::int64 received = 0;
    // This flag and the next two tell failureOf() why write() returned 0, since curl reports the
    // same CURLE_WRITE_ERROR for all of them.
    bool overCap = false;
    bool fileFailed = false;
    bool sinkStopped = false;
    // Tells a refused address from a cancel, as both end in CURLE_ABORTED_BY_CALLBACK.
    bool addressRefused = false;
    juce::StringPairArray headers;

    // Only a 2xx body goes to the file. An error page lands in memory instead, so the caller can
    // read it and an existing target file stays as it was.
    bool bodyGoesToFile() const
    {
        if (request->bodyFile == juce::File())
            return false;
        long status = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }

    // Takes one piece of the body. Returning any count other than size makes curl end the
    // transfer, so 0 stands for failure and the matching flag is set first.
    size_t write (const char* data, size_t size)
    {
        long status = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
        // Claims the bytes as handled, so the transfer ends normally and send() can go on to the
        // target.
        if (discardRedirectBody && isRedirectStatus (status))
            return size;

        // Checked before the piece is delivered, so neither sink, file nor memory gets more than
        // the cap. This also covers replies that declare no length.
        if (received + static_cast<juce::int64> (size) > request->maxBodyBytes)
        {
            overCap = true;
            return 0;
        }
        received += static_cast<juce::int64> (size);

        if (request->bodySink)
        {
            // Stays -1 when the server gave no length, and the sink is told so.
            curl_off_t length = -1;
            curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (! request->bodySink (static_cast<int> (status), static_cast<juce::int64> (length), data, size))
            {
                sinkStopped = true;
                return 0;
            }
            return size;
        }

        if (bodyGoesToFile())
        {
            if (fileBody == nullptr)
            {
                // "a.bin" is collected in "a.bin.part" beside it, so the target name doesn't show
                // a half-written download and the later rename stays within one directory.
                partFile = request->bodyFile.getSiblingFile (request->bodyFile.getFileName() + ".part");
                request->bodyFile.getParentDirectory().createDirectory();
                // Removes what an interrupted download may have left, so that new data starts in
                // an empty file.
                partFile.deleteFile();
                fileBody = std::make_unique<mirel::platform::CheckedFileOutputStream> (partFile);
                if (! fileBody->openedOk())
                {
                    fileFailed = true;
                    return 0;
                }
            }
            if (! fileBody->write (data, size))
            {
                fileFailed = true;
                return 0;
            }
            return size;
        }
        memoryBody.append (data, size);
        return size;
    }

    // Called by curl for one header line at a time, including status lines and the blank line at
    // the end, which has no colon and is ignored.
    void header (const char* data, size_t size)
    {
        const auto line = juce::String::fromUTF8 (data, static_cast<int> (size)).trimEnd();
        // A new status line starts a new header block, for instance after an interim "100
        // Continue", so only the headers of the last block remain.
        if (line.startsWith ("HTTP/"))
        {
            headers.clear();
            return;
        }
        const int colon = line.indexOfChar (':');
        if (colon > 0)
            headers.set (line.substring (0, colon).trim(), line.substring (colon + 1).trim());
    }

    static size_t onWrite (char* data, size_t size, size_t count, void* user)
    {
        return static_cast<Transfer*> (user)->write (data, size * count);
    }

    static size_t onHeader (char* data, size_t size, size_t count, void* user)
    {
        static_cast<Transfer*> (user)->header (data, size * count);
        return size * count;
    }

    // Runs once the connection stands but before the request is sent. It judges the address really
    // connected to, whatever the host name resolved to, and an abort here means that no header or
    // body has left.
    static int onPrerequest (void* user, char* primaryIp, char*, int, int)
    {
        auto* t = static_cast<Transfer*> (user);
        auto address = juce::String::fromUTF8 (primaryIp != nullptr ? primaryIp : "");
        if (t->request->connectedAddressForTest)
            address = t->request->connectedAddressForTest (address);
        if (HttpClient::isAllowedPlainHttpAddress (address, t->request->plainHttpCarriesKey))
            return CURL_PREREQFUNC_OK;
        t->addressRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }

    // A nonzero result makes curl abort. This catches a cancel while curl is busy inside
    // curl_multi_perform; the loop in perform() catches it between calls.
    static int onProgress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*> (user);
        return t->cancel != nullptr && t->cancel->isCancelled() ? 1 : 0;
    }
};

// Maps curl's result to a Failure, using the Transfer's flags where one code has several causes.
// An HTTP error status such as 404 is still CURLE_OK and so counts as none; the caller has to look
// at the status.
HttpClient::Failure failureOf (CURLcode code, const Transfer& t)
{
    switch (code)
    {
        case CURLE_OK: return HttpClient::Failure::none;
        case CURLE_OPERATION_TIMEDOUT: return HttpClient::Failure::timedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return t.addressRefused ? HttpClient::Failure::addressRefused : HttpClient::Failure::cancelled;
        case CURLE_FILESIZE_EXCEEDED: return HttpClient::Failure::tooLarge;
        case CURLE_WRITE_ERROR:
            // A sink that declines more data counts as a cancel, not as an error of the service.
            if (t.sinkStopped)
                return HttpClient::Failure::cancelled;
            return t.overCap ? HttpClient::Failure::tooLarge
                             : (t.fileFailed ? HttpClient::Failure::localFile : HttpClient::Failure::unreachable);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return HttpClient::Failure::tls;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpClient::Failure::refused;
        default: return HttpClient::Failure::unreachable;
    }
}

// Fixed English text for Response::error; describe() has the translated sentences for the user.
const char* reasonOf (HttpClient::Failure failure)
{
    switch (failure)
    {
        case HttpClient::Failure::none: return "";
        case HttpClient::Failure::refused: return "refused by the address rules";
        case HttpClient::Failure::unreachable: return "the service could not be reached or broke off";
        case HttpClient::Failure::timedOut: return "the service did not answer in time";
        case HttpClient::Failure::tls: return "the secure connection could not be verified";
        case HttpClient::Failure::tooLarge: return "the reply was larger than allowed";
        case HttpClient::Failure::cancelled: return "cancelled";
        case HttpClient::Failure::localFile: return "the reply could not be written to its file";
        case HttpClient::Failure::addressRefused: return "plain http to this address is not allowed";
    }
    return "";
}

// Builds a reply for calls that end without a usable exchange. A given reason replaces the general
// one of the failure.
HttpClient::Response failed (HttpClient::Failure failure, const char* reason = nullptr)
{
    HttpClient::Response r;
    r.failure = failure;
    r.error = reason != nullptr ? reason : reasonOf (failure);
    return r;
}

// Headers that carry a credential never follow a redirect to another host.
void dropCredentialHeaders (juce::StringPairArray& headers)
{
    // Walks over a copy of the names, because remove() changes the array underneath.
    for (const auto& name : juce::StringArray (headers.getAllKeys()))
    {
        const auto lower = name.toLowerCase();
        if (lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" || lower.contains ("key")
            || lower.contains ("token") || lower.contains ("secret"))
            headers.remove (juce::StringRef (name));
    }
}

// What the next exchange sends. It starts as the caller's request and is altered by redirects;
// body is not owned and points into that request, or is null after a change to GET.
struct Hop
{
    juce::String method, url;
    juce::StringPairArray headers;
    const juce::MemoryBlock* body = nullptr;
};

// Runs one request and reply; the easy handle is driven by a multi handle so that a cancel is
// seen within a few tens of milliseconds even while the connection is silent.
CURLcode perform (Transfer& t, const Hop& hop, double deadlineMs, const juce::File& ca)
{
    CURL* easy = t.easy;
    curl_easy_setopt (easy, CURLOPT_URL, hop.url.toRawUTF8());
    curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // send() has to see each redirect itself in order to check its target.
    curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ca != juce::File())
        curl_easy_setopt (easy, CURLOPT_CAINFO, ca.getFullPathName().toRawUTF8());
    curl_easy_setopt (easy, CURLOPT_USERAGENT, "Mirel Studio/" JUCE_APPLICATION_VERSION_STRING);

    // Never below 1, because curl reads a timeout of 0 as no limit. A hop that starts after the
    // deadline therefore times out almost at once.
    const auto remaining = juce::jmax (1.0, deadlineMs - juce::Time::getMillisecondCounterHiRes());
    curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, static_cast<long> (remaining));
    curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS,
                      static_cast<long> (juce::jmin (remaining, (double) juce::jmax (1, t.request->connectTimeoutMs))));
    // Lets curl give up as soon as a declared length exceeds the cap; write() counts what really
    // arrives.
    curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t> (t.request->maxBodyBytes));
    // Ends a stalled transfer before the total timeout: with 100 bytes and 30 seconds, it fails
    // after 30 seconds below 100 bytes per second.
    if (t.request->lowSpeedBytesPerSecond > 0 && t.request->lowSpeedSeconds > 0)
    {
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long> (t.request->lowSpeedBytesPerSecond));
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, static_cast<long> (t.request->lowSpeedSeconds));
    }
    // A buffer above curl's default hands the sink larger pieces in fewer calls.
    if (t.request->bodySink)
        curl_easy_setopt (easy, CURLOPT_BUFFERSIZE, 65536L);

    curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt (easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt (easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt (easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt (easy, CURLOPT_XFERINFODATA, &t);
    // curl calls the progress function only when this is off.
    curl_easy_setopt (easy, CURLOPT_NOPROGRESS, 0L);
    // Needed only where send() let plain http through on the strength of the URL; the connected
    // address still has to pass.
    if (t.request->plainHttpToLocalNetwork && hop.url.startsWith ("http://"))
    {
        curl_easy_setopt (easy, CURLOPT_PREREQFUNCTION, &Transfer::onPrerequest);
        curl_easy_setopt (easy, CURLOPT_PREREQDATA, &t);
    }

    if (hop.method == "GET")
        curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L);
    else
    {
        curl_easy_setopt (easy, CURLOPT_POST, 1L);
        // PUT and DELETE are sent like a POST with only the method word replaced, so they can
        // carry a body too.
        if (hop.method != "POST")
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, hop.method.toRawUTF8());
        const bool hasBody = hop.body != nullptr && hop.body->getSize() > 0;
        // The size is stated because the body may contain zero bytes. curl doesn't copy the data,
        // so it has to live until the exchange ends.
        curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t> (hasBody ? hop.body->getSize() : 0));
        curl_easy_setopt (easy, CURLOPT_POSTFIELDS, hasBody ? hop.body->getData() : "");
    }

    curl_slist* headerList = nullptr;
    for (int i = 0; i < hop.headers.size(); ++i)
    {
        const auto line = hop.headers.getAllKeys()[i] + ": " + hop.headers.getAllValues()[i];
        headerList = curl_slist_append (headerList, line.toRawUTF8());
    }
    // The empty value removes curl's own "Expect: 100-continue", which could hold back a larger
    // body while waiting for an interim reply.
    if (hop.method != "GET")
        headerList = curl_slist_append (headerList, "Expect:");
    curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headerList);

    CURLcode result = CURLE_OK;
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle (multi, easy);
    for (;;)
    {
        int running = 0;
        curl_multi_perform (multi, &running);
        if (running == 0)
        {
            int left = 0;
            // Stands if curl finishes without a message for the handle, so that this can't pass
            // for success; failureOf() maps it to unreachable.
            result = CURLE_GOT_NOTHING;
            while (CURLMsg* msg = curl_multi_info_read (multi, &left))
                if (msg->msg == CURLMSG_DONE)
                    result = msg->data.result;
            break;
        }
        if (t.cancel != nullptr && t.cancel->isCancelled())
        {
            // The same code as an abort by onProgress(), so both ways of cancelling come out as
            // cancelled.
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns early on network activity, and after 40 ms at the latest so that the cancel flag
        // is looked at again.
        curl_multi_poll (multi, nullptr, 0, 40, nullptr);
    }
    // The easy handle leaves the multi handle before that is destroyed, and stays alive because
    // send() still reads status and redirect target from it.
    curl_multi_remove_handle (multi, easy);
    curl_multi_cleanup (multi);
    // curl keeps only a pointer to the list, so it is detached before the list is freed.
    curl_easy_setopt (easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all (headerList);
    return result;
}
} // namespace

// Replaces any earlier body. The byte count leaves out the terminating zero, which would otherwise
// be sent along.
void HttpClient::Request::setJsonBody (const juce::String& json)
{
    body.reset();
    body.append (json.toRawUTF8(), json.getNumBytesAsUTF8());
    headers.set ("Content-Type", "application/json");
}

// Applies to calls that start afterwards; a running send() keeps the copy it took.
void HttpClient::setTestCertificateAuthority (const juce::File& caBundle)
{
    const std::lock_guard<std::mutex> lock (caMutex());
    testCa() = caBundle;
}

// Checks the request, then makes one exchange per turn of the loop until a reply is final or a
// rule stops it. A refused redirect returns only the failure and its reason, without the status or
// headers of the redirect reply.
HttpClient::Response HttpClient::send (const Request& request)
{
    const auto method = request.method.toUpperCase();
    if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE")
        return failed (Failure::refused, "unsupported method");
    const bool localPlainHttp = request.plainHttpToLocalNetwork && request.url.startsWith ("http://")
                                && isAllowedServiceUrl ("https://" + request.url.substring (7));
    if (! localPlainHttp && ! isAllowedServiceUrl (request.url))
        return failed (Failure::refused, "only https addresses, or http to this computer, are allowed");
    if (request.cancel != nullptr && request.cancel->isCancelled())
        return failed (Failure::cancelled);

    initialiseCurlOnce();
    // Copied under the lock, so the mutex isn't held during the network traffic.
    juce::File ca;
    {
        const std::lock_guard<std::mutex> lock (caMutex());
        ca = testCa();
    }

    // Set once before the loop, so a chain of redirects can't stretch the total timeout.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (1, request.totalTimeoutMs);
    Hop hop { method, request.url, request.headers, &request.body };
    // Later targets are compared with the first host, not with the previous hop.
    const auto firstHost = hostAndPortOf (request.url);

    for (int redirects = 0;; ++redirects)
    {
        // Fresh for each hop, so headers, byte count and flags of a redirect reply don't carry
        // over.
        Transfer t;
        t.easy = curl_easy_init();
        if (t.easy == nullptr)
            return failed (Failure::unreachable);
        t.request = &request;
        t.cancel = request.cancel;
        t.discardRedirectBody = request.maxRedirects > 0;

        const auto code = perform (t, hop, deadline, ca);
        Response response;
        long status = 0;
        curl_easy_getinfo (t.easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int> (status);
        response.headers = t.headers;
        response.failure = failureOf (code, t);
        response.error = reasonOf (response.failure);

        juce::String target;
        // With following switched off, curl still works out the absolute target, even from a
        // relative Location. The string belongs to the handle and has to be copied before the
        // cleanup.
        if (const char* location = nullptr; curl_easy_getinfo (t.easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK
                                            && location != nullptr)
            target = juce::String::fromUTF8 (location);
        curl_easy_cleanup (t.easy);
        t.easy = nullptr;

        if (t.fileBody != nullptr)
        {
            // A short write (a full disk) fails here rather than leaving a cut file.
            const bool writeOk = t.fileBody->close();
            t.fileBody.reset();
            // A failure already found is kept, as it says more than the failed close that may
            // follow from it.
            if (response.succeeded() && ! writeOk)
            {
                response.failure = Failure::localFile;
                response.error = reasonOf (response.failure);
            }
            // Runs after the close, so that the complete file takes the target's name, replacing
            // an older one in a single step.
            if (response.succeeded()
                && std::rename (t.partFile.getFullPathName().toRawUTF8(), request.bodyFile.getFullPathName().toRawUTF8()) != 0)
            {
                response.failure = Failure::localFile;
                response.error = reasonOf (response.failure);
            }
            // Clears up the partial file after a failure; after a successful rename nothing is
            // left under this name.
            t.partFile.deleteFile();
        }
        else if (response.succeeded() && request.bodyFile != juce::File() && status >= 200 && status < 300)
        {
            // an empty body still makes an (empty) file
            if (! mirel::platform::writeFileAtomically (request.bodyFile, juce::String()))
            {
                response.failure = Failure::localFile;
                response.error = reasonOf (response.failure);
            }
        }
        response.body = std::move (t.memoryBody);

        // With maxRedirects at 0, or without a target, a redirect reply goes to the caller as it
        // is.
        if (! response.succeeded() || ! isRedirectStatus (status) || request.maxRedirects <= 0 || target.isEmpty())
            return response;

        // With maxRedirects 2, two redirects are followed and a third is refused, so at most three
        // exchanges take place.
        if (redirects >= request.maxRedirects)
            return failed (Failure::refused, "too many redirects");
        // A call that began as plain http may only be redirected to https too.
        if (! target.startsWith ("https://") || ! isAllowedServiceUrl (target))
            return failed (Failure::refused, "a redirect to an address that is not https was refused");
        const bool hostChanged = hostAndPortOf (target) != firstHost;
        if (hostChanged && ! request.redirectMayChangeHost)
            return failed (Failure::refused, "a redirect to another host was refused");

        // A 303 turns the next request into a GET, and so do 301 and 302 after a POST. With 307
        // and 308, or 301 and 302 after a PUT, method and body are repeated.
        if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST"))
        {
            hop.method = "GET";
            hop.body = nullptr;
            hop.headers.remove ("Content-Type");
        }
        // The headers are gone for the rest of the chain, even if a later redirect leads back to
        // the first host.
        if (hostChanged)
            dropCredentialHeaders (hop.headers);
        hop.url = target;
    }
}

// Gives the translated sentence for the user; none gives an empty string. Both kinds of refused
// address share one text.
juce::String HttpClient::describe (Failure failure)
{
    switch (failure)
    {
        case Failure::none: return {};
        case Failure::refused: return TRANS ("The address of the web service is not allowed.");
        case Failure::unreachable: return TRANS ("The web service could not be reached.");
        case Failure::timedOut: return TRANS ("The web service did not answer in time.");
        case Failure::tls: return TRANS ("The secure connection to the web service could not be verified.");
        case Failure::tooLarge: return TRANS ("The reply of the web service was too large.");
        case Failure::cancelled: return TRANS ("Cancelled.");
        case Failure::localFile: return TRANS ("The download could not be saved.");
        case Failure::addressRefused: return TRANS ("The address of the web service is not allowed.");
    }
    return {};
}

// Decides from a numeric address whether plain http may be used. Loopback is allowed even with a
// key; private and link-local ranges only without one. Text that is not an IP address, an empty
// one included, is refused.
bool HttpClient::isAllowedPlainHttpAddress (const juce::String& address, bool carriesKey)
{
    const auto text = address.trim();
    unsigned char v4[4] {};
    unsigned char v6[16] {};
    if (inet_pton (AF_INET6, text.toRawUTF8(), v6) == 1)
    {
        static const unsigned char mapped[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
        if (std::memcmp (v6, mapped, 12) != 0)
        {
            static const unsigned char loopback[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
            if (std::memcmp (v6, loopback, 16) == 0)
                return true;
            // The masks cover fc00::/7 and fe80::/10: 0xfd & 0xfe is 0xfc, so "fd12::1" matches,
            // while "fec0::1" gives 0xc0 instead of 0x80 and does not.
            return ! carriesKey && ((v6[0] & 0xfe) == 0xfc || (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80));
        }
        std::memcpy (v4, v6 + 12, 4); // an IPv4 address written as IPv6
    }
    else if (inet_pton (AF_INET, text.toRawUTF8(), v4) != 1)
        return false;

    if (v4[0] == 127)
        return true;
    // The mask on the second byte covers 172.16 to 172.31: 20 & 0xf0 is 16 and matches, 32 & 0xf0
    // is 32 and does not.
    return ! carriesKey
           && (v4[0] == 10 || (v4[0] == 172 && (v4[1] & 0xf0) == 16) || (v4[0] == 192 && v4[1] == 168)
               || (v4[0] == 169 && v4[1] == 254));
}
