/*
 * Turns a capture failure into a problem kind, a short code and a user-facing sentence. A failure
 * starts as a GStreamer error copied into plain strings, or as one of the capture's own sources.
 * captureProblemOf sorts it into a kind, problemCode renders its origin, and textOf joins both as
 * "sentence (code)". The functions keep no state between calls. The English and translated texts
 * share one path, so they differ in the sentence alone and never in the code.
 */
#include "camera/linux/CaptureProblem.h"
#include "I18n.h"

#include <gst/gst.h>

namespace mrcam::lx
{
namespace
{
// Domains are compared by name because CaptureFailure stores the quark as text.
const juce::String resourceDomain = "gst-resource-error-quark";

bool says (const CaptureFailure& f, const char* text)
{
    return f.debug.containsIgnoreCase (text) || f.message.containsIgnoreCase (text);
}

juce::String kindText (CaptureProblem kind, bool timeout, bool translated)
{
    // The literals stay untranslated in the switch, and the lookup happens once at the end, so one
    // table serves both languages. A value outside the enum leaves this null and gives an empty
    // text.
    const char* text = nullptr;
    switch (kind)
    {
        case CaptureProblem::none: return {};
        case CaptureProblem::blockedByPrivacy:
            text = NEEDS_TRANS ("the camera may not be opened (add your user to the video group, or allow camera access in the desktop's privacy settings)");
            break;
        case CaptureProblem::inUseByAnotherApp: text = NEEDS_TRANS ("another app is using the camera (close it, or pick another camera)"); break;
        case CaptureProblem::disconnected: text = NEEDS_TRANS ("the camera was unplugged or switched off"); break;
        case CaptureProblem::notFound: text = NEEDS_TRANS ("camera not found"); break;
        case CaptureProblem::driverError:
            text = timeout ? NEEDS_TRANS ("the camera driver does not answer") : NEEDS_TRANS ("the camera driver reported an error");
            break;
    }
    if (text == nullptr)
        return {};
    return translated ? TRANS (text) : juce::String (text);
}

juce::String textOf (const CaptureFailure& failure, bool translated)
{
    const auto kind = captureProblemOf (failure);
    if (kind == CaptureProblem::none)
        return {};
    return kindText (kind, failure.source == CaptureFailure::Source::timeout, translated) + " (" + problemCode (failure) + ")";
}
} // namespace

// Copies all texts, so the caller still owns the error and the debug text and may free them
// afterwards. Either may be null: without an error the domain stays empty and the code 0, which
// problemCode shows as "unknown-error 0".
CaptureFailure CaptureFailure::ofError (const GError* error, const char* debugText)
{
    CaptureFailure f;
    f.source = Source::gstreamer;
    if (error != nullptr)
    {
        f.domain = juce::String::fromUTF8 (g_quark_to_string (error->domain));
        f.code = error->code;
        if (error->message != nullptr)
            f.message = juce::String::fromUTF8 (error->message);
    }
    if (debugText != nullptr)
        f.debug = juce::String::fromUTF8 (debugText);
    return f;
}

CaptureProblem captureProblemOf (const CaptureFailure& f)
{
    using S = CaptureFailure::Source;
    switch (f.source)
    {
        case S::none: return CaptureProblem::none;
        case S::timeout: return CaptureProblem::driverError;
        case S::deviceRemoved: return CaptureProblem::disconnected;
        case S::noDevice: return CaptureProblem::notFound;
        case S::gstreamer: break;
    }
    // Codes are unique within one domain, so the numbers mean nothing until the domain is known to
    // match.
    if (f.domain == resourceDomain)
    {
        if (f.code == GST_RESOURCE_ERROR_BUSY)
            return CaptureProblem::inUseByAnotherApp;
        if (f.code == GST_RESOURCE_ERROR_NOT_AUTHORIZED)
            return CaptureProblem::blockedByPrivacy;
        // A refused open arrives as a general open error, and the reason stands in the debug text.
        // An open error without these words falls through to the checks below.
        if ((f.code == GST_RESOURCE_ERROR_OPEN_READ || f.code == GST_RESOURCE_ERROR_OPEN_WRITE
             || f.code == GST_RESOURCE_ERROR_OPEN_READ_WRITE)
            && (f.debug.contains ("Permission denied") || f.debug.contains ("Operation not permitted")))
            return CaptureProblem::blockedByPrivacy;
        // GStreamer's "not found" counts as a disconnected camera; the kind notFound comes from
        // Source::noDevice.
        if (f.code == GST_RESOURCE_ERROR_NOT_FOUND)
            return CaptureProblem::disconnected;
    }
    // Checked for every domain, since a vanished device can surface as an error of another kind,
    // for example while streaming.
    if (says (f, "No such device"))
        return CaptureProblem::disconnected;
    return CaptureProblem::driverError;
}

juce::String problemCode (const CaptureFailure& f)
{
    using S = CaptureFailure::Source;
    switch (f.source)
    {
        case S::none: return {};
        case S::timeout: return "timeout";
        case S::deviceRemoved: return "device removed";
        case S::noDevice: return "no device";
        case S::gstreamer: break;
    }
    auto domain = f.domain.isEmpty() ? juce::String ("unknown-error") : f.domain;
    // Six is the length of "-quark": "gst-resource-error-quark" with code 4 becomes
    // "gst-resource-error 4". A domain without the suffix is kept whole.
    if (domain.endsWith ("-quark"))
        domain = domain.dropLastCharacters (6);
    return domain + " " + juce::String (f.code);
}

juce::String captureProblemKindText (CaptureProblem kind, bool timeout) { return kindText (kind, timeout, false); }

juce::String captureProblemText (const CaptureFailure& failure) { return textOf (failure, false); }

juce::String translatedCaptureProblemText (const CaptureFailure& failure) { return textOf (failure, true); }
} // namespace mrcam::lx
