/*
 * Plays a PipeWire video node through a GStreamer pipeline into an appsink and keeps a record of
 * each sample that arrives. start() builds the pipeline and hooks up two callbacks, which
 * GStreamer runs on its own threads: one keeps the first error, the other passes samples to
 * onSample(). Both write under the lock that the getters take, so a test can query while the
 * stream runs. pause(), play() and stop() act only while a pipeline exists.
 */
#include "PipeWireCameraConsumer.h"

#include "platform/GStreamer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace mireltest
{
std::int64_t monotonicNanoseconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_MONOTONIC, &t);
    // Widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
    return std::int64_t (t.tv_sec) * 1000000000 + t.tv_nsec;
}

PipeWireCameraConsumer::PipeWireCameraConsumer (juce::String capsFilter, juce::String target, Inspector inspector)
    : capsText (std::move (capsFilter)), targetName (std::move (target)), inspect (std::move (inspector))
{
}

// The callbacks hold a bare pointer to this object, so the pipeline has to be down before the
// members go.
PipeWireCameraConsumer::~PipeWireCameraConsumer() { stop(); }

bool PipeWireCameraConsumer::start (juce::String& error)
{
    if (const auto gst = mirel::platform::ensureGStreamer(); gst.isNotEmpty())
    {
        error = gst;
        return false;
    }
    // With drop=false a full queue of two holds the stream back instead of losing buffers, and
    // sync=false hands samples over without waiting for their timestamps.
    const auto description = "pipewiresrc target-object=" + targetName + " ! " + capsText
                             + " ! appsink name=sink sync=false max-buffers=2 drop=false";
    GError* failure = nullptr;
    pipeline = gst_parse_launch (description.toRawUTF8(), &failure);
    // gst_parse_launch can return a pipeline and an error together; that counts as failure too, so
    // both are released.
    if (pipeline == nullptr || failure != nullptr)
    {
        error = failure != nullptr ? juce::String (failure->message) : juce::String ("gst_parse_launch failed");
        if (failure != nullptr)
            g_error_free (failure);
        if (pipeline != nullptr)
            gst_object_unref (pipeline);
        pipeline = nullptr;
        return false;
    }
    auto* bus = gst_element_get_bus (pipeline);
    // A sync handler runs in the thread that posts the message, so errors are caught without a
    // main loop. Only the first is kept, as later ones are often its consequences.
    gst_bus_set_sync_handler (
        bus,
        [] (GstBus*, GstMessage* message, gpointer self) -> GstBusSyncReply {
            if (GST_MESSAGE_TYPE (message) == GST_MESSAGE_ERROR)
            {
                GError* e = nullptr;
                gchar* debug = nullptr;
                gst_message_parse_error (message, &e, &debug);
                auto* consumer = static_cast<PipeWireCameraConsumer*> (self);
                std::lock_guard<std::mutex> l (consumer->lock);
                if (consumer->firstError.isEmpty())
                    consumer->firstError = juce::String (e != nullptr ? e->message : "error") + " | "
                                           + juce::String (debug != nullptr ? debug : "");
                if (e != nullptr)
                    g_error_free (e);
                g_free (debug);
            }
            return GST_BUS_PASS;
        },
        this, nullptr);
    gst_object_unref (bus);

    auto* sink = gst_bin_get_by_name (GST_BIN (pipeline), "sink");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = [] (GstAppSink* s, gpointer self) -> GstFlowReturn {
        static_cast<PipeWireCameraConsumer*> (self)->onSample (GST_ELEMENT (s));
        return GST_FLOW_OK;
    };
    // Set before the pipeline plays, so that the first sample already reaches onSample().
    gst_app_sink_set_callbacks (GST_APP_SINK (sink), &callbacks, this, nullptr);
    gst_object_unref (sink);

    started = monotonicNanoseconds();
    if (gst_element_set_state (pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    {
        // The parameter hides the method of the same name, hence this->.
        error = "the pipeline does not play: " + this->error();
        stop();
        return false;
    }
    return true;
}

void PipeWireCameraConsumer::pause()
{
    if (pipeline != nullptr)
        gst_element_set_state (pipeline, GST_STATE_PAUSED);
}

void PipeWireCameraConsumer::play()
{
    if (pipeline != nullptr)
        gst_element_set_state (pipeline, GST_STATE_PLAYING);
}

void PipeWireCameraConsumer::stop()
{
    if (pipeline == nullptr)
        return;
    // Going to NULL ends the streaming threads, so it must come before the reference is dropped.
    gst_element_set_state (pipeline, GST_STATE_NULL);
    gst_object_unref (pipeline);
    pipeline = nullptr;
}

void PipeWireCameraConsumer::onSample (GstElement* sink)
{
    auto* sample = gst_app_sink_pull_sample (GST_APP_SINK (sink));
    if (sample == nullptr)
        return;
    ConsumedBuffer b;
    b.arrival = monotonicNanoseconds();
    if (auto* buffer = gst_sample_get_buffer (sample))
    {
        // -1 marks a buffer without a timestamp, since 0 is a valid one.
        b.pts = GST_BUFFER_PTS_IS_VALID (buffer) ? std::int64_t (GST_BUFFER_PTS (buffer)) : -1;
        b.offset = GST_BUFFER_OFFSET (buffer);
        b.discont = GST_BUFFER_FLAG_IS_SET (buffer, GST_BUFFER_FLAG_DISCONT);
        if (auto* meta = gst_buffer_get_video_meta (buffer))
            b.stride = meta->stride[0];
        GstMapInfo map;
        if (gst_buffer_map (buffer, &map, GST_MAP_READ))
        {
            b.size = map.size;
            // The inspector runs on the streaming thread without the lock; the mapped data is
            // valid only during the call, and b can still be changed before it is stored.
            if (inspect)
                inspect (map.data, map.size, b);
            gst_buffer_unmap (buffer, &map);
        }
    }
    juce::String capsString;
    if (auto* c = gst_sample_get_caps (sample))
    {
        auto* text = gst_caps_to_string (c);
        capsString = text;
        g_free (text);
    }
    gst_sample_unref (sample);
    {
        std::lock_guard<std::mutex> l (lock);
        received.push_back (std::move (b));
        if (caps.isEmpty())
            caps = capsString;
    }
    // Sleeping here imitates a slow consumer by blocking the streaming thread. The sample and the
    // lock are already released, so the getters stay responsive.
    if (const int ms = delayMs.load(); ms > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

std::vector<ConsumedBuffer> PipeWireCameraConsumer::buffers() const
{
    std::lock_guard<std::mutex> l (lock);
    // Returns a copy, which stays stable while more samples arrive.
    return received;
}

std::size_t PipeWireCameraConsumer::count() const
{
    std::lock_guard<std::mutex> l (lock);
    return received.size();
}

juce::String PipeWireCameraConsumer::negotiatedCaps() const
{
    std::lock_guard<std::mutex> l (lock);
    return caps;
}

juce::String PipeWireCameraConsumer::error() const
{
    std::lock_guard<std::mutex> l (lock);
    return firstError;
}
} // namespace mireltest
