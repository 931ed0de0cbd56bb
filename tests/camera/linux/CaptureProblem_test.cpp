/*
 * Checks how a capture failure becomes a problem kind and the text the user reads. Failures come
 * from GStreamer errors, built by gstFailure, or from a plain source value, and one table holds
 * the expected kind and text of each. A single loop runs the table, so a new failure needs just a
 * new row. A default-made failure stands for success and has an empty text.
 */
#include "camera/linux/CaptureProblem.h"
#include "platform/GStreamer.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace mrcam::lx;

namespace
{
// The GError is freed before the return, so the failure must not point into it. The message is the
// same for each case, which leaves the domain, the code and the debug text to decide the outcome;
// debug may be null.
CaptureFailure gstFailure (GQuark domain, int code, const char* debug)
{
    GError* error = g_error_new_literal (domain, code, "a failure");
    auto f = CaptureFailure::ofError (error, debug);
    g_error_free (error);
    return f;
}
} // namespace

TEST (CaptureProblem, EachFailureHasItsKindTextAndCode)
{
    // An empty text means success. The table below is built from GStreamer errors, so a failed
    // start ends the test here.
    ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    const juce::String blocked = "the camera may not be opened (add your user to the video group, or allow camera "
                                 "access in the desktop's privacy settings)";
    struct Case
    {
        const char* what;
        CaptureFailure failure;
        CaptureProblem kind;
        juce::String text;
    };
    // The number in an expected text is the GStreamer code, but the code alone does not settle the
    // kind: 5 with "Permission denied" is blocked by privacy, 5 with "Input/output error" is a
    // driver error.
    const Case cases[] = {
        { "busy", gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY, "Device '/dev/video0' is busy"),
          CaptureProblem::inUseByAnotherApp,
          "another app is using the camera (close it, or pick another camera) (gst-resource-error 4)" },
        { "not authorized", gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED, nullptr),
          CaptureProblem::blockedByPrivacy, blocked + " (gst-resource-error 15)" },
        { "open-read, permission denied",
          gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ, "system error: Permission denied"),
          CaptureProblem::blockedByPrivacy, blocked + " (gst-resource-error 5)" },
        { "open-read-write, operation not permitted",
          gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ_WRITE, "system error: Operation not permitted"),
          CaptureProblem::blockedByPrivacy, blocked + " (gst-resource-error 7)" },
        { "open-read for another reason",
          gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ, "system error: Input/output error"),
          CaptureProblem::driverError, "the camera driver reported an error (gst-resource-error 5)" },
        { "not found", gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, "Cannot identify device"),
          CaptureProblem::disconnected, "the camera was unplugged or switched off (gst-resource-error 3)" },
        { "no such device in a read failure",
          gstFailure (GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "system error: No such device"),
          CaptureProblem::disconnected, "the camera was unplugged or switched off (gst-resource-error 9)" },
        { "removed device", CaptureFailure::of (CaptureFailure::Source::deviceRemoved), CaptureProblem::disconnected,
          "the camera was unplugged or switched off (device removed)" },
        { "no device for the id", CaptureFailure::of (CaptureFailure::Source::noDevice), CaptureProblem::notFound,
          "camera not found (no device)" },
        { "our time-out", CaptureFailure::of (CaptureFailure::Source::timeout), CaptureProblem::driverError,
          "the camera driver does not answer (timeout)" },
        { "unknown stream error", gstFailure (GST_STREAM_ERROR, GST_STREAM_ERROR_NOT_IMPLEMENTED, "internal data flow error"),
          CaptureProblem::driverError, "the camera driver reported an error (gst-stream-error 3)" },
        { "success", CaptureFailure {}, CaptureProblem::none, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (captureProblemOf (c.failure), c.kind);
        EXPECT_EQ (captureProblemText (c.failure), c.text);
    }
    // A domain that has no row above still gets a readable code, also without debug text.
    EXPECT_EQ (problemCode (gstFailure (GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION, nullptr)), "gst-core-error 7");
}
