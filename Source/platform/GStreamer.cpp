/*
 * Sets up GStreamer once per process and hands the outcome of that single attempt to every caller.
 */
#include "platform/GStreamer.h"

#include <gst/gst.h>

#include <mutex>

namespace mirel::platform
{
juce::String ensureGStreamer()
{
    static std::once_flag once;
    static juce::String failure;
    // Callers that arrive during the first attempt wait here for it, so failure is never read half
    // written.
    std::call_once (once, [] {
        GError* error = nullptr;
        if (! gst_init_check (nullptr, nullptr, &error))
        {
            const juce::String reason = error != nullptr && error->message != nullptr
                                            ? juce::String::fromUTF8 (error->message)
                                            : juce::String ("gst_init_check failed");
            failure = "GStreamer is not available (" + reason + ")";
        }
        if (error != nullptr)
            g_error_free (error);
    });
    return failure;
}
} // namespace mirel::platform
