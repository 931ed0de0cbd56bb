#include "CameraFilter/PipeWireCamera.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cerrno>
#include <chrono>

namespace mrcam::ds
{
namespace
{
constexpr long retrySeconds = 2;
constexpr long orientationSeconds = 1;
constexpr auto bufferRetry = std::chrono::milliseconds (5);
constexpr std::int64_t cycleTimeout = 100000000;        // ns
constexpr std::int64_t starvedCycleInterval = 33000000; // ns

std::uint32_t spaFormatOf (PixelFormat format)
{
    switch (format)
    {
        case PixelFormat::nv12: return SPA_VIDEO_FORMAT_NV12;
        case PixelFormat::yuy2: return SPA_VIDEO_FORMAT_YUY2;
        case PixelFormat::rgb32: return SPA_VIDEO_FORMAT_BGRx;
    }
    return SPA_VIDEO_FORMAT_UNKNOWN;
}

bool pixelFormatOf (std::uint32_t spaFormat, PixelFormat& format)
{
    switch (spaFormat)
    {
        case SPA_VIDEO_FORMAT_NV12: format = PixelFormat::nv12; return true;
        case SPA_VIDEO_FORMAT_YUY2: format = PixelFormat::yuy2; return true;
        case SPA_VIDEO_FORMAT_BGRx: format = PixelFormat::rgb32; return true;
        default: return false;
    }
}

const spa_pod* modeFormat (spa_pod_builder& b, const VideoMode& mode)
{
    spa_rectangle size { std::uint32_t (mode.width), std::uint32_t (mode.height) };
    spa_fraction rate { std::uint32_t (frameRateNumerator), std::uint32_t (frameRateDenominator) };
    return static_cast<const spa_pod*> (spa_pod_builder_add_object (
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id (SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id (SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id (spaFormatOf (mode.format)), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle (&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction (&rate), SPA_FORMAT_VIDEO_colorMatrix,
        SPA_POD_Id (SPA_VIDEO_COLOR_MATRIX_BT709), SPA_FORMAT_VIDEO_colorRange, SPA_POD_Id (SPA_VIDEO_COLOR_RANGE_16_235)));
}

// The six modes as EnumFormat params, in the offer's order.
void buildOffer (spa_pod_builder& b, const spa_pod** params, bool landscapeFirst)
{
    for (std::size_t i = 0; i < videoModes.size(); ++i)
        params[i] = modeFormat (b, videoModes[std::size_t (orientedModeIndex (int (i), landscapeFirst))]);
}

timespec seconds (long s) { return timespec { s, 0 }; }
} // namespace

struct PipeWireCamera::Listeners
{
    spa_hook stream {};
    spa_hook core {};
    pw_stream_events streamEvents {};
    pw_core_events coreEvents {};
};

PipeWireCamera::PipeWireCamera() : listeners (std::make_unique<Listeners>())
{
    auto& s = listeners->streamEvents;
    s.version = PW_VERSION_STREAM_EVENTS;
    s.state_changed = [] (void* self, pw_stream_state old, pw_stream_state state, const char*) {
        static_cast<PipeWireCamera*> (self)->onStateChanged (int (old), int (state));
    };
    s.param_changed = [] (void* self, std::uint32_t id, const spa_pod* param) {
        if (id == SPA_PARAM_Format)
            static_cast<PipeWireCamera*> (self)->onFormat (param);
    };
    s.trigger_done = [] (void* self) { static_cast<PipeWireCamera*> (self)->onCycleDone(); };
    s.remove_buffer = [] (void* self, pw_buffer*) {
        // Every buffer goes at once (a new format, a new link): no run may write into one.
        auto* camera = static_cast<PipeWireCamera*> (self);
        camera->stopStreaming();
        camera->spares.clear();
    };
    auto& c = listeners->coreEvents;
    c.version = PW_VERSION_CORE_EVENTS;
    c.error = [] (void* self, std::uint32_t id, int, int res, const char*) {
        static_cast<PipeWireCamera*> (self)->onServerError (id, res);
    };
}

PipeWireCamera::~PipeWireCamera() { stop(); }

bool PipeWireCamera::start()
{
    if (loop != nullptr)
        return true;
    loop = pw_thread_loop_new ("mirel-camera", nullptr);
    if (loop == nullptr)
        return false;
    auto* l = pw_thread_loop_get_loop (loop);
    context = pw_context_new (l, nullptr, 0);
    retryTimer = pw_loop_add_timer (
        l, [] (void* self, std::uint64_t) {
            auto* camera = static_cast<PipeWireCamera*> (self);
            camera->disconnectFromServer();
            camera->connectToServer();
        },
        this);
    orientationTimer = pw_loop_add_timer (
        l, [] (void* self, std::uint64_t) { static_cast<PipeWireCamera*> (self)->onOrientationTick(); }, this);
    bufferEvent = pw_loop_add_event (
        l, [] (void* self, std::uint64_t) { static_cast<PipeWireCamera*> (self)->onBufferWanted(); }, this);
    if (context == nullptr || retryTimer == nullptr || orientationTimer == nullptr || bufferEvent == nullptr
        || pw_thread_loop_start (loop) != 0)
    {
        stop();
        return false;
    }
    pw_thread_loop_lock (loop);
    connectToServer();
    pw_thread_loop_unlock (loop);
    return true;
}

void PipeWireCamera::stop()
{
    if (loop == nullptr)
        return;
    pw_thread_loop_lock (loop);
    disconnectFromServer();
    auto* l = pw_thread_loop_get_loop (loop);
    for (auto* source : { retryTimer, orientationTimer, bufferEvent })
        if (source != nullptr)
            pw_loop_destroy_source (l, source);
    retryTimer = orientationTimer = bufferEvent = nullptr;
    pw_thread_loop_unlock (loop);
    pw_thread_loop_stop (loop);
    if (context != nullptr)
        pw_context_destroy (context);
    context = nullptr;
    pw_thread_loop_destroy (loop);
    loop = nullptr;
}

void PipeWireCamera::connectToServer()
{
    auto* l = pw_thread_loop_get_loop (loop);
    if (core == nullptr && context != nullptr)
    {
        core = pw_context_connect (context, nullptr, 0);
        if (core != nullptr)
            pw_core_add_listener (core, &listeners->core, &listeners->coreEvents, this);
    }
    if (core == nullptr || ! makeStream())
    {
        // Quietly again later: the camera appears when the server starts.
        disconnectFromServer();
        auto value = seconds (retrySeconds);
        pw_loop_update_timer (l, retryTimer, &value, nullptr, false);
        return;
    }
    auto value = seconds (orientationSeconds), interval = seconds (orientationSeconds);
    pw_loop_update_timer (l, orientationTimer, &value, &interval, false);
}

void PipeWireCamera::disconnectFromServer()
{
    stopStreaming();
    spares.clear();
    formatReady = false;
    streamingState = false;
    pin.clearFormat();
    if (orientationTimer != nullptr)
        pw_loop_update_timer (pw_thread_loop_get_loop (loop), orientationTimer, nullptr, nullptr, false);
    if (stream != nullptr)
    {
        spa_hook_remove (&listeners->stream);
        pw_stream_destroy (stream);
        stream = nullptr;
    }
    if (core != nullptr)
    {
        spa_hook_remove (&listeners->core);
        pw_core_disconnect (core);
        core = nullptr;
    }
}

bool PipeWireCamera::makeStream()
{
    auto* props = pw_properties_new (PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                     "Capture", PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_NODE_NAME, cameraNodeName,
                                     PW_KEY_NODE_DESCRIPTION, cameraNodeDescription, nullptr);
    stream = pw_stream_new (core, cameraNodeDescription, props);
    if (stream == nullptr)
        return false;
    pw_stream_add_listener (stream, &listeners->stream, &listeners->streamEvents, this);

    landscapeOffered = channelSendsLandscape();
    std::uint8_t bytes[4096];
    spa_pod_builder b = SPA_POD_BUILDER_INIT (bytes, sizeof (bytes));
    const spa_pod* params[videoModes.size()];
    buildOffer (b, params, landscapeOffered);
    const auto flags = pw_stream_flags (PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS);
    return pw_stream_connect (stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, std::uint32_t (videoModes.size())) == 0;
}

void PipeWireCamera::offerModes()
{
    std::uint8_t bytes[4096];
    spa_pod_builder b = SPA_POD_BUILDER_INIT (bytes, sizeof (bytes));
    const spa_pod* params[videoModes.size()];
    buildOffer (b, params, landscapeOffered);
    pw_stream_update_params (stream, params, std::uint32_t (videoModes.size()));
}

void PipeWireCamera::onOrientationTick()
{
    // The offer follows the program's orientation only while no run streams; probed once per offer.
    if (stream == nullptr || streaming.joinable())
        return;
    const bool landscape = channelSendsLandscape();
    if (landscape == landscapeOffered)
        return;
    landscapeOffered = landscape;
    offerModes();
}

void PipeWireCamera::onServerError (std::uint32_t id, int res)
{
    if (id != PW_ID_CORE || res != -EPIPE)
        return;
    // The server went away: start again from the timer, not inside the server's callback.
    auto value = timespec { 0, 1000000 };
    pw_loop_update_timer (pw_thread_loop_get_loop (loop), retryTimer, &value, nullptr, false);
}

void PipeWireCamera::onStateChanged (int, int newState)
{
    streamingState = newState == PW_STREAM_STATE_STREAMING;
    cycleRunning = false;
    unsentQueued = false;
    if (streamingState)
        startStreaming();
    else
        stopStreaming();
    // A stream in error (a refused format) serves no one again: a new one, quietly, later.
    if (newState == PW_STREAM_STATE_ERROR)
    {
        auto value = seconds (retrySeconds);
        pw_loop_update_timer (pw_thread_loop_get_loop (loop), retryTimer, &value, nullptr, false);
    }
}

void PipeWireCamera::onFormat (const spa_pod* param)
{
    stopStreaming();
    spares.clear();
    formatReady = false;
    pin.clearFormat();
    if (param == nullptr)
        return;

    std::uint32_t mediaType = 0, mediaSubtype = 0;
    spa_video_info_raw info {};
    PixelFormat format = PixelFormat::nv12;
    PreparedFormat prepared;
    if (spa_format_parse (param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
        || mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse (param, &info) < 0
        || ! pixelFormatOf (info.format, format)
        || ! MirelCameraPin::prepareFormat (format, int (info.size.width), int (info.size.height), prepared))
    {
        pw_stream_set_error (stream, -EINVAL, "%s", refusedFormatText);
        return;
    }
    const int size = int (prepared.imageBytes), stride = prepared.stride;
    pin.setFormat (std::move (prepared));
    formatReady = true;

    std::uint8_t bytes[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT (bytes, sizeof (bytes));
    const spa_pod* params[2];
    params[0] = static_cast<const spa_pod*> (spa_pod_builder_add_object (
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int (4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int (1), SPA_PARAM_BUFFERS_size, SPA_POD_Int (size), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int (stride), SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int (1 << SPA_DATA_MemFd)));
    params[1] = static_cast<const spa_pod*> (spa_pod_builder_add_object (
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id (SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int (int (sizeof (spa_meta_header)))));
    pw_stream_update_params (stream, params, 2);
    if (streamingState)
        startStreaming();
}

void PipeWireCamera::startStreaming()
{
    if (streaming.joinable() || ! formatReady || stream == nullptr)
        return;
    {
        std::lock_guard<std::mutex> l (handOver);
        wantBuffer = false;
        given = nullptr;
        filled.clear();
    }
    pin.clearCommand();
    streaming = std::thread ([this] { streamingLoop(); });
}

void PipeWireCamera::stopStreaming()
{
    if (! streaming.joinable())
        return;
    pin.setCommandPending();
    {
        std::lock_guard<std::mutex> l (handOver);
    }
    bufferGiven.notify_all();
    streaming.join();
    // Pictures of the ended run are never sent later: what it held is kept for the next run.
    std::lock_guard<std::mutex> l (handOver);
    if (given != nullptr)
        spares.push_back (given);
    spares.insert (spares.end(), filled.begin(), filled.end());
    given = nullptr;
    filled.clear();
    wantBuffer = false;
}

void PipeWireCamera::onBufferWanted()
{
    if (stream == nullptr)
        return;
    std::vector<pw_buffer*> toQueue;
    bool want = false;
    {
        std::lock_guard<std::mutex> l (handOver);
        toQueue.swap (filled);
        want = wantBuffer && given == nullptr;
    }
    for (auto* b : toQueue)
        pw_stream_queue_buffer (stream, b);
    bool got = false;
    if (want)
    {
        pw_buffer* b = nullptr;
        if (! spares.empty())
        {
            b = spares.back();
            spares.pop_back();
        }
        else
            b = pw_stream_dequeue_buffer (stream);
        if (b != nullptr)
        {
            {
                std::lock_guard<std::mutex> l (handOver);
                given = b;
                wantBuffer = false;
            }
            bufferGiven.notify_all();
            got = true;
        }
    }
    if (! toQueue.empty())
        unsentQueued = true;
    trigger (want && ! got);
}

void PipeWireCamera::trigger (bool starved)
{
    // One graph cycle at a time: a cycle started before the last one ended leaves the consumer
    // behind. A cycle without a new buffer lets the consumer hand used buffers back; while starved
    // that is tried once a frame time.
    const std::int64_t now = qpcNow();
    if (cycleRunning && now - cycleStarted < cycleTimeout)
        return;
    if (! unsentQueued && (! starved || now - lastStarvedCycle < starvedCycleInterval))
        return;
    if (! unsentQueued)
        lastStarvedCycle = now;
    unsentQueued = false;
    cycleRunning = true;
    cycleStarted = now;
    pw_stream_trigger_process (stream);
}

void PipeWireCamera::onCycleDone()
{
    cycleRunning = false;
    bool want = false;
    {
        std::lock_guard<std::mutex> l (handOver);
        want = wantBuffer && given == nullptr;
    }
    if (want || unsentQueued)
        onBufferWanted();
}

void PipeWireCamera::streamingLoop()
{
    pin.OnThreadCreate();
    auto* l = pw_thread_loop_get_loop (loop);
    while (! pin.isCommandPending())
    {
        pw_buffer* b = nullptr;
        {
            // No free buffer: wait for one (a slow consumer holds them); frames meanwhile are skipped.
            std::unique_lock<std::mutex> lock (handOver);
            while (given == nullptr && ! pin.isCommandPending())
            {
                wantBuffer = true;
                lock.unlock();
                pw_loop_signal_event (l, bufferEvent);
                lock.lock();
                bufferGiven.wait_for (lock, bufferRetry, [&] { return given != nullptr || pin.isCommandPending(); });
            }
            if (given == nullptr || pin.isCommandPending())
                break;
            b = given;
            given = nullptr;
        }

        auto* sb = b->buffer;
        Sample sample;
        if (sb != nullptr && sb->n_datas >= 1 && sb->datas[0].data != nullptr)
        {
            sample.data = static_cast<std::uint8_t*> (sb->datas[0].data);
            sample.capacity = sb->datas[0].maxsize;
        }
        if (! pin.FillBuffer (sample))
        {
            std::lock_guard<std::mutex> lock (handOver);
            given = b; // kept unsent; the run ends
            break;
        }
        auto& d = sb->datas[0];
        d.chunk->offset = 0;
        d.chunk->size = std::uint32_t (sample.size);
        d.chunk->stride = sample.stride;
        d.chunk->flags = 0;
        if (auto* h = static_cast<spa_meta_header*> (spa_buffer_find_meta_data (sb, SPA_META_Header, sizeof (spa_meta_header))))
        {
            h->flags = sample.discontinuity ? SPA_META_HEADER_FLAG_DISCONT : 0;
            h->offset = 0;
            h->pts = sample.pts;
            h->dts_offset = 0;
            h->seq = sample.seq;
        }
        {
            std::lock_guard<std::mutex> lock (handOver);
            filled.push_back (b);
        }
        pw_loop_signal_event (l, bufferEvent);
    }
    pin.OnThreadDestroy();
}
} // namespace mrcam::ds
