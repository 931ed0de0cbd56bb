/*
 * Turns a camera device and a requested size and rate into a playing GStreamer pipeline whose sink
 * delivers NV12. The path runs from the device's caps to a mode list, to one picked mode, to a
 * textual description parsed into a bin, which is linked behind the camera's own element and set
 * to PLAYING. Success is judged by caps arriving at the sink, failure by an error on the bus or by
 * the deadline. A failure returns early with a text in error and no pipeline in the result.
 */
#include "camera/linux/FormatNegotiation.h"
#include "platform/GStreamer.h"

#include <gst/gst.h>
#include <gst/video/video-info.h>

#include <chrono>

namespace mrcam::lx
{
namespace
{
// The deleter goes to NULL before the unref because GStreamer requires an element to be in that
// state when its last reference is dropped. Early returns rely on it too: once the pipeline
// exists, leaving the function stops the camera.
std::shared_ptr<GstElement> ownPipeline (GstElement* pipeline)
{
    return std::shared_ptr<GstElement> (pipeline, [] (GstElement* p) {
        gst_element_set_state (p, GST_STATE_NULL);
        gst_object_unref (p);
    });
}

juce::String refusedText (const CameraMode& mode, const juce::String& problem)
{
    return "the camera refused " + mode.label + " " + juce::String (mode.width) + "x" + juce::String (mode.height) + ": "
           + problem;
}
} // namespace

juce::String pipelineDescription (const CameraMode& mode)
{
    // An MJPG mode gives capsfilter, jpegdec, videoconvert, NV12 caps, appsink; an NV12 mode gives
    // just capsfilter and appsink, so its frames are not converted.
    juce::String d = "capsfilter caps=\"" + mode.caps + "\"";
    if (mode.kind == CameraMode::MJPG)
        d << " ! jpegdec";
    if (mode.kind != CameraMode::NV12)
        d << " ! videoconvert ! video/x-raw,format=NV12";
    // sync=false hands frames over without waiting for the clock; with two buffers queued,
    // drop=true discards the oldest, so a slow consumer gets recent frames and does not stall the
    // camera.
    d << " ! appsink name=camera-sink sync=false max-buffers=2 drop=true";
    return d;
}

NegotiatedFormat negotiateFormat (const CameraDevice& device, int W, int H, double fps, int timeoutMs)
{
    NegotiatedFormat out;
    if (const auto gst = mirel::platform::ensureGStreamer(); gst.isNotEmpty())
    {
        out.error = gst;
        return out;
    }
    if (device.device == nullptr)
    {
        out.failure = CaptureFailure::of (CaptureFailure::Source::noDevice);
        out.error = captureProblemText (out.failure);
        return out;
    }

    GstCaps* caps = gst_device_get_caps (device.device.get());
    const auto modes = listNativeModes (caps, W, H, fps);
    if (caps != nullptr)
        gst_caps_unref (caps);
    const int index = pickCameraMode (modes, W, H, fps);
    if (index < 0)
    {
        out.error = noUsableModeText (modes);
        return out;
    }
    out.mode = modes[(size_t) index];

    // Looked up before anything is built, so a missing decoder gets its own text instead of a
    // general parse error. The lookup returns a reference, which is released again.
    if (out.mode.kind == CameraMode::MJPG)
    {
        GstElementFactory* decoder = gst_element_factory_find ("jpegdec");
        if (decoder == nullptr)
        {
            out.error = "no MJPG to NV12 decoder: jpegdec is not installed";
            return out;
        }
        gst_object_unref (decoder);
    }

    GstElement* source = gst_device_create_element (device.device.get(), nullptr);
    if (source == nullptr)
    {
        out.error = "cannot read the camera: the device gave no element";
        return out;
    }
    // pipewiresrc hands out buffers over PipeWire's mapping of the camera's memory, which its loop
    // unmaps when the camera goes, whoever still holds or reads them; a copy is made under its lock.
    if (g_object_class_find_property (G_OBJECT_GET_CLASS (source), "always-copy") != nullptr)
        g_object_set (source, "always-copy", TRUE, nullptr);
    GError* parseError = nullptr;
    // TRUE gives the bin ghost pads for its unlinked ends; without the one on the capsfilter, the
    // camera's element could not be linked to the bin.
    GstElement* rest = gst_parse_bin_from_description (pipelineDescription (out.mode).toRawUTF8(), TRUE, &parseError);
    if (rest == nullptr)
    {
        out.error = "cannot read the camera: "
                    + juce::String::fromUTF8 (parseError != nullptr ? parseError->message : "no pipeline");
        if (parseError != nullptr)
            g_error_free (parseError);
        // No bin has taken the element yet, so its reference is still floating: ref_sink makes it
        // a real one and the unref then frees it.
        gst_object_unref (gst_object_ref_sink (source));
        return out;
    }
    if (parseError != nullptr) // a warning: an element is missing
        g_error_free (parseError);

    auto pipeline = ownPipeline (gst_pipeline_new ("camera"));
    // The pipeline now owns both elements, so the returns below need not release them.
    gst_bin_add_many (GST_BIN (pipeline.get()), source, rest, nullptr);
    if (! gst_element_link (source, rest))
    {
        out.error = refusedText (out.mode, "the camera's element does not link");
        return out;
    }
    GstElement* sink = gst_bin_get_by_name (GST_BIN (rest), "camera-sink");
    GstPad* sinkPad = sink != nullptr ? gst_element_get_static_pad (sink, "sink") : nullptr;
    if (sink != nullptr)
        gst_object_unref (sink); // the pipeline keeps it

    GstBus* bus = gst_element_get_bus (pipeline.get());
    gst_element_set_state (pipeline.get(), GST_STATE_PLAYING);

    GstCaps* negotiated = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    // Each round looks at the caps first, then the deadline, then waits up to 10 ms for an error.
    // Even a timeoutMs of 0 therefore gets one look at the caps.
    while (negotiated == nullptr && out.failure.source == CaptureFailure::Source::none)
    {
        if (sinkPad != nullptr)
            negotiated = gst_pad_get_current_caps (sinkPad);
        if (negotiated != nullptr)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            out.failure = CaptureFailure::of (CaptureFailure::Source::timeout);
            break;
        }
        if (GstMessage* msg = gst_bus_timed_pop_filtered (bus, 10 * GST_MSECOND, GST_MESSAGE_ERROR))
        {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error (msg, &error, &debug);
            out.failure = CaptureFailure::ofError (error, debug);
            if (error != nullptr)
                g_error_free (error);
            g_free (debug);
            gst_message_unref (msg);
        }
    }
    gst_object_unref (bus);
    if (sinkPad != nullptr)
        gst_object_unref (sinkPad);

    if (negotiated == nullptr)
    {
        // Reported only after the pipeline was really started; the earlier returns leave the last
        // noted result as it was.
        noteCameraOpenResult (captureProblemOf (out.failure));
        out.error = refusedText (out.mode, captureProblemText (out.failure));
        return out;
    }

    GstVideoInfo info;
    gst_video_info_init (&info);
    if (gst_video_info_from_caps (&info, negotiated))
    {
        out.width = GST_VIDEO_INFO_WIDTH (&info);
        out.height = GST_VIDEO_INFO_HEIGHT (&info);
        out.fullRange = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
        out.bt601 = info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT601;
    }
    gst_caps_unref (negotiated);
    // Caps that could not be parsed leave the size at 0, so the mode's own size stands in and both
    // colour flags stay false.
    if (out.width <= 0 || out.height <= 0)
    {
        out.width = out.mode.width;
        out.height = out.mode.height;
    }
    noteCameraOpenResult (CaptureProblem::none);
    out.pipeline = pipeline;
    out.sink = sink;
    return out;
}
} // namespace mrcam::lx
