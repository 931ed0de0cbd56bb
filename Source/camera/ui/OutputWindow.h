#pragma once

#include "camera/FrameRef.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace mrcam::lx
{
struct GpuDevice;

// The output window's title (UTF-8), as streaming programs list it.
inline constexpr const char* outputWindowTitle = "Mirel Livestream - \xc4\x90\xe1\xba\xa7u ra";

// The work area of the display that contains the point, else of the primary display; (0, 0, 1920,
// 1080) when there is no display. Physical pixels (JUCE's logical ones times the display's scale).
juce::Rectangle<int> monitorWorkArea (juce::Point<int> physicalPoint);

// The window size for a frame of w x h in the work area: scaled by the smallest of 1, 0.95 x the
// work width / w and 0.95 x the work height / h, rounded (halves away from zero), at least 16.
juce::Point<int> fitWindowSize (int w, int h, juce::Rectangle<int> work);

// The borderless top-level window that shows the composed picture, for streaming programs that
// capture a window. Dragged by any point and kept inside the work area of the display that holds
// its centre; its top-left is kept in "output-window.txt" of the camera data folder. show, hide and
// the window's own events run on the message thread, present on the render thread.
class OutputWindow
{
public:
    explicit OutputWindow (const GpuDevice* gpu);
    // Hides the window (saving its place) first.
    ~OutputWindow();

    // Laid out for frames of 1920 x 1080 (landscape) or 1080 x 1920.
    void show (bool landscape);
    void hide();
    bool isVisible() const;
    // A CPU BGRA frame; anything else is ignored.
    void present (const FrameRef& frame);
    // After a GPU reset (render thread): the device the window checks for.
    void setGpuDevice (const GpuDevice* gpu);

    struct Impl;
    Impl& state() { return *impl; }

private:
    std::shared_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (OutputWindow)
};

// The window's state, shared so that a re-fit posted to the message thread can hold a weak reference.
struct OutputWindow::Impl : public std::enable_shared_from_this<Impl>
{
    class View;

    explicit Impl (const GpuDevice* device);
    ~Impl();

    void show (bool landscape);
    void hide();
    void present (const FrameRef& frame);
    // Records the error, and logs it once, when it differs from the last one; "" clears it.
    void setError (const juce::String& text);
    // The window re-laid out for frames of w x h (message thread).
    void fitToFrame (int w, int h);
    // The saved top-left for a frame width, or the default place; physical pixels.
    juce::Point<int> loadPosition (int frameWidth);
    void savePosition();
    // The window manager's close: the place saved, the window hidden and kept.
    void closedByUser();
    // After a drag: pulled inside the work area of the display under its centre, the place saved.
    void dragEnded();

    // The window, or null (message thread).
    juce::Component* component() const;
    // The window's bounds in physical pixels (message thread); empty without a window.
    juce::Rectangle<int> physicalBounds() const;
    juce::String lastErrorText();

    std::atomic<const GpuDevice*> gpu;
    std::unique_ptr<View> window; // message thread only
    juce::File positionFile;

    std::mutex frameMutex;                   // guards everything down to lastError
    juce::Image picture;                     // the last frame at the window's size, opaque BGRA; null while there is none
    int frameWidth = 0, frameHeight = 0;     // the frame size the window is laid out for
    int pictureWidth = 0, pictureHeight = 0; // the window's physical size
    View* paintTarget = nullptr;             // the window, for the render thread
    juce::String lastError;

    juce::Image spare; // render thread only: the picture the next frame is scaled into

    std::atomic<bool> visible { false };
    std::atomic<bool> resizePending { false };

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

// The colour the window shows while it has no frame.
inline const juce::Colour outputWindowEmptyColour { (juce::uint8) 10, (juce::uint8) 14, (juce::uint8) 22 };
} // namespace mrcam::lx
