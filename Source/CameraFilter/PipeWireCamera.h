#pragma once

// "Mirel Camera" as a PipeWire node: one output stream that drives its graph, offering the six
// modes, taking the consumer's choice and streaming the pin's buffers while the stream streams.
// All PipeWire calls happen on PipeWire's loop thread; the pin fills buffers on a thread of its own.

#include "CameraFilter/MirelCameraPin.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct pw_buffer;
struct spa_source;
struct spa_pod;

namespace mrcam::ds
{
// The camera's identity on PipeWire.
inline constexpr const char* cameraNodeName = "mirel-camera";
inline constexpr const char* cameraNodeDescription = "Mirel Camera";
inline constexpr const char* refusedFormatText
    = "Mirel Camera offers NV12, YUY2 and BGRx at 1080x1920 and 1920x1080, 30 fps";

class PipeWireCamera
{
public:
    PipeWireCamera();
    ~PipeWireCamera();

    // Starts PipeWire's loop and connects; a server that cannot be reached is tried again every
    // 2 s. False only when the loop cannot be made.
    bool start();
    // Ends any run, removes the node and stops the loop.
    void stop();

private:
    struct Listeners;

    // Loop thread.
    void connectToServer();
    void disconnectFromServer();
    bool makeStream();
    void offerModes();
    void onStateChanged (int oldState, int newState);
    void onFormat (const spa_pod* param);
    void onServerError (std::uint32_t id, int res);
    void onBufferWanted();
    void trigger (bool starved);
    void onCycleDone();
    void onOrientationTick();
    void startStreaming();
    void stopStreaming();

    // Streaming thread.
    void streamingLoop();

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_source* retryTimer = nullptr;
    spa_source* orientationTimer = nullptr;
    spa_source* bufferEvent = nullptr;
    std::unique_ptr<Listeners> listeners;
    bool landscapeOffered = false;
    bool formatReady = false;
    bool streamingState = false;
    bool cycleRunning = false, unsentQueued = false;
    std::int64_t cycleStarted = 0, lastStarvedCycle = 0;

    MirelCameraPin pin;
    std::thread streaming;

    // Buffers between the two threads, under handOver.
    std::mutex handOver;
    std::condition_variable bufferGiven;
    bool wantBuffer = false;
    pw_buffer* given = nullptr;  // dequeued for the streaming thread
    std::vector<pw_buffer*> spares; // dequeued, unsent when a run ended (loop thread)
    std::vector<pw_buffer*> filled; // to queue

    PipeWireCamera (const PipeWireCamera&) = delete;
    PipeWireCamera& operator= (const PipeWireCamera&) = delete;
};
} // namespace mrcam::ds
