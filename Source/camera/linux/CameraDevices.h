#pragma once

#include "camera/EngineRecords.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct _GstDevice GstDevice;

namespace mrcam::lx
{
using CameraInfo = mrcam::CameraInfo;

// One camera of the device monitor.
struct CameraDevice
{
    std::shared_ptr<GstDevice> device;
    juce::String name;     // the display name
    juce::String id;       // "pipewire:" + object path or node name; "v4l2:" + by-id link or node
    juce::String node;     // V4L2 cameras: the device node (/dev/videoN)
    juce::String nodeName; // PipeWire cameras: node.name
};

// The program's own virtual cameras: a name that begins "Mirel Camera" (trimmed, case ignored) or
// the PipeWire node "mirel-camera".
bool isHiddenCamera (const juce::String& name, const juce::String& nodeName);

// The monitor's cameras with the hidden ones removed, in the monitor's order. Off the message
// thread the first call waits for the initial devices (until none was added for 100 ms, at most
// 1 s after the monitor started); on it, never: it copies the current list.
std::vector<CameraDevice> enumerateCameraDevices (juce::String* error = nullptr);

// None for an empty list; the first for an empty id; the id without regard to case; else the exact name.
std::optional<CameraDevice> findCameraDevice (const std::vector<CameraDevice>& devices, const juce::String& id,
                                              const juce::String& name);

// The camera list for the views (id, name); empty when there is none or GStreamer is missing.
std::vector<CameraInfo> listCameras();

// Called on the "Camera devices" thread with each camera the monitor lost. Returns a token.
int addCameraRemovedListener (std::function<void (const CameraDevice&)> listener);
void removeCameraRemovedListener (int token);

// Stops the process's device monitor; the next use starts a new one (after a sound server change).
void restartCameraMonitor();

// Set when an open failed for lack of permission; cleared by a successful open and by
// openCameraPrivacySettings.
extern std::atomic<bool> cameraAccessDenied;

// An open's outcome for the flag: blockedByPrivacy sets it, none (success) clears it.
enum class CaptureProblem : int;
void noteCameraOpenResult (CaptureProblem result);

// 1 when the last open was refused for lack of permission, else 0.
int isCameraBlockedByPrivacy();

// Linux has no camera-consent page: opens nothing, clears the flag and calls the completion on
// the message thread with granted = not blocked.
void openCameraPrivacySettings (std::function<void (bool granted)> completion);
} // namespace mrcam::lx
