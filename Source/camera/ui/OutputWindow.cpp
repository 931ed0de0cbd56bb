#include "camera/ui/OutputWindow.h"

#include "camera/CameraLog.h"
#include "camera/FrameConvert.h"
#include "camera/OutputWindowPosition.h"
#include "platform/Files.h"
#include "platform/WindowUtilities.h"
#include "ui/live/model/SceneStore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace mrcam::lx
{
namespace
{
const juce::String windowTitle { juce::CharPointer_UTF8 (outputWindowTitle) };

const juce::Displays& displays()
{
    return juce::Desktop::getInstance().getDisplays();
}

juce::Rectangle<int> physicalAreaOf (const juce::Displays::Display& d)
{
    return displays().logicalToPhysical (d.totalArea, &d);
}

juce::Rectangle<int> physicalWorkAreaOf (const juce::Displays::Display& d)
{
    return displays().logicalToPhysical (mirel::platform::userAreaOf (d), &d);
}

// The top-left that keeps a window of this size inside the work area (its left and top edges first).
juce::Point<int> clampedInto (juce::Point<int> topLeft, juce::Point<int> size, juce::Rectangle<int> work)
{
    return { std::clamp (topLeft.x, work.getX(), std::max (work.getX(), work.getRight() - size.x)),
             std::clamp (topLeft.y, work.getY(), std::max (work.getY(), work.getBottom() - size.y)) };
}

// An opaque BGRA picture that JUCE takes as RGB with four bytes a pixel (as it takes an X server's
// 32-bit image): drawn one to one, each pixel is copied, where an ARGB picture would be blended.
class OpaqueBgraPixels : public juce::ImagePixelData
{
public:
    OpaqueBgraPixels (int w, int h) : juce::ImagePixelData (juce::Image::RGB, w, h), lineStride (4 * w)
    {
        pixels.allocate ((size_t) lineStride * (size_t) h, false);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode) override
    {
        const auto offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = 4;
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new OpaqueBgraPixels (width, height);
        std::memcpy (copy->pixels, pixels, (size_t) lineStride * (size_t) height);
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    juce::HeapBlock<juce::uint8> pixels;
    const int lineStride;
};
} // namespace

juce::Rectangle<int> monitorWorkArea (juce::Point<int> physicalPoint)
{
    const auto& all = displays();
    for (const auto& d : all.displays)
        if (physicalAreaOf (d).contains (physicalPoint))
            return physicalWorkAreaOf (d);
    if (const auto* primary = all.getPrimaryDisplay())
        return physicalWorkAreaOf (*primary);
    return { 0, 0, 1920, 1080 };
}

juce::Point<int> fitWindowSize (int w, int h, juce::Rectangle<int> work)
{
    if (w <= 0 || h <= 0)
        return { 16, 16 };
    const double scale = std::min ({ 1.0, 0.95 * work.getWidth() / w, 0.95 * work.getHeight() / h });
    return { std::max (16, (int) std::round (scale * w)), std::max (16, (int) std::round (scale * h)) };
}

//==============================================================================
// The window on the desktop: paints the picture one to one, drags by any point, and tells its state
// of the window manager's close and of the end of a drag. Repaints asked for from the render thread
// come through the async updater. Minimising is refused: a window manager that offers it anyway
// has the window put back. A window manager may place a new window before it has seen where the
// window asked to be: a move it makes in the first seconds after a placement is undone (a few times
// at most, never after the user took the window).
class OutputWindow::Impl::View : public juce::Component, public juce::AsyncUpdater, private juce::Timer
{
public:
    explicit View (Impl& state) : owner (state)
    {
        setOpaque (true);
        setName (windowTitle);
        startTimer (250);
    }

    ~View() override { cancelPendingUpdate(); }

    void paint (juce::Graphics& g) override
    {
        const std::lock_guard<std::mutex> lock (owner.frameMutex);
        const auto& picture = owner.picture;
        if (picture.isValid() && picture.getWidth() == owner.pictureWidth && picture.getHeight() == owner.pictureHeight)
        {
            const float scale = juce::Component::getApproximateScaleFactorForComponent (this);
            if (scale == 1.0f)
                g.drawImageAt (picture, 0, 0);
            else
                g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
        }
        else
        {
            g.fillAll (outputWindowEmptyColour);
        }
    }

    // Puts the window there (logical pixels) and keeps it there while the window manager settles.
    void placeAt (juce::Rectangle<int> bounds)
    {
        wanted = bounds;
        wantedUntil = juce::Time::getMillisecondCounter() + 5000;
        corrections = 0;
        setBounds (bounds);
    }

    void moved() override
    {
        if (wanted && getBounds() != *wanted && juce::Time::getMillisecondCounter() < wantedUntil && corrections < 3)
        {
            ++corrections;
            setBounds (*wanted);
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        wanted.reset();
        dragger.startDraggingComponent (this, e);
    }
    void mouseDrag (const juce::MouseEvent& e) override { dragger.dragComponent (this, e, nullptr); }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mouseWasDraggedSinceMouseDown())
            owner.dragEnded();
    }

    void userTriedToCloseWindow() override { owner.closedByUser(); }
    void handleAsyncUpdate() override { repaint(); }

private:
    void timerCallback() override
    {
        if (auto* peer = getPeer(); peer != nullptr && isVisible() && peer->isMinimised())
            peer->setMinimised (false);
    }

    Impl& owner;
    juce::ComponentDragger dragger;
    std::optional<juce::Rectangle<int>> wanted;
    juce::uint32 wantedUntil = 0;
    int corrections = 0;
};

//==============================================================================
OutputWindow::Impl::Impl (const GpuDevice* device)
    : gpu (device), positionFile (mrlive::cameraDataFolder().getChildFile ("output-window.txt"))
{
}

OutputWindow::Impl::~Impl() = default;

juce::Component* OutputWindow::Impl::component() const
{
    return window.get();
}

juce::Rectangle<int> OutputWindow::Impl::physicalBounds() const
{
    if (window == nullptr)
        return {};
    return displays().logicalToPhysical (window->getScreenBounds());
}

juce::String OutputWindow::Impl::lastErrorText()
{
    const std::lock_guard<std::mutex> lock (frameMutex);
    return lastError;
}

void OutputWindow::Impl::setError (const juce::String& text)
{
    const std::lock_guard<std::mutex> lock (frameMutex);
    if (text == lastError)
        return;
    lastError = text;
    if (text.isNotEmpty())
        cameraLog ("Mirel capture window: " + text);
}

void OutputWindow::Impl::show (bool landscape)
{
    const int w = landscape ? 1920 : 1080, h = landscape ? 1080 : 1920;
    if (gpu.load() == nullptr)
    {
        setError ("no OpenGL 4.3 device");
        return;
    }
    if (window != nullptr)
    {
        fitToFrame (w, h);
        window->setVisible (true);
        window->toFront (false);
        visible = true;
        return;
    }

    auto position = loadPosition (w);
    const auto work = monitorWorkArea (position + juce::Point<int> (8, 8));
    const auto size = fitWindowSize (w, h, work);
    position = clampedInto (position, size, work);

    auto view = std::make_unique<View> (*this);
    const auto place = displays().physicalToLogical (juce::Rectangle<int> (position.x, position.y, size.x, size.y));
    view->setBounds (place);
    view->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
    if (view->getPeer() == nullptr)
    {
        setError ("cannot create the window");
        return;
    }
    view->placeAt (place);
    mirel::platform::offerOnlyMoveAndClose (view->getWindowHandle());
    mirel::platform::setWindowTitle (view->getWindowHandle(), windowTitle);
    {
        const std::lock_guard<std::mutex> lock (frameMutex);
        frameWidth = w;
        frameHeight = h;
        picture = {};
        pictureWidth = size.x;
        pictureHeight = size.y;
        paintTarget = view.get();
    }
    window = std::move (view);
    setError ({});
    window->setVisible (true);
    window->toFront (false);
    visible = true;
}

void OutputWindow::Impl::hide()
{
    savePosition();
    visible = false;
    {
        const std::lock_guard<std::mutex> lock (frameMutex);
        paintTarget = nullptr;
        picture = {};
        frameWidth = frameHeight = 0;
        pictureWidth = pictureHeight = 0;
    }
    window.reset();
}

void OutputWindow::Impl::closedByUser()
{
    savePosition();
    if (window != nullptr)
        window->setVisible (false);
    visible = false;
}

void OutputWindow::Impl::dragEnded()
{
    if (window == nullptr)
        return;
    const auto bounds = physicalBounds();
    const auto work = monitorWorkArea (bounds.getCentre());
    const auto place = clampedInto (bounds.getTopLeft(), { bounds.getWidth(), bounds.getHeight() }, work);
    if (place != bounds.getTopLeft())
        window->placeAt (displays().physicalToLogical (bounds.withPosition (place)));
    savePosition();
}

void OutputWindow::Impl::fitToFrame (int w, int h)
{
    resizePending = false;
    if (window == nullptr)
        return;
    const auto bounds = physicalBounds();
    const auto work = monitorWorkArea (bounds.getTopLeft() + juce::Point<int> (8, 8));
    const auto size = fitWindowSize (w, h, work);
    const auto place = clampedInto (bounds.getTopLeft(), size, work);
    {
        const std::lock_guard<std::mutex> lock (frameMutex);
        if (w != frameWidth || h != frameHeight)
        {
            frameWidth = w;
            frameHeight = h;
            picture = {};
        }
        if (size.x != pictureWidth || size.y != pictureHeight)
        {
            pictureWidth = size.x;
            pictureHeight = size.y;
            picture = {};
        }
    }
    window->placeAt (displays().physicalToLogical (juce::Rectangle<int> (place.x, place.y, size.x, size.y)));
    window->repaint();
}

void OutputWindow::Impl::present (const FrameRef& frame)
{
    if (! visible || frame.isEmpty() || gpu.load() == nullptr || frame->format() != FrameFormat::bgra)
        return;
    const int w = frame->width(), h = frame->height();
    int targetWidth = 0, targetHeight = 0;
    {
        const std::lock_guard<std::mutex> lock (frameMutex);
        if (paintTarget == nullptr)
            return;
        if (w != frameWidth || h != frameHeight)
        {
            if (! resizePending.exchange (true))
                juce::MessageManager::callAsync (
                    [weak = weak_from_this(), w, h]
                    {
                        if (auto state = weak.lock())
                            state->fitToFrame (w, h);
                    });
            return;
        }
        targetWidth = pictureWidth;
        targetHeight = pictureHeight;
    }
    if (targetWidth <= 0 || targetHeight <= 0)
        return;

    if (! spare.isValid() || spare.getWidth() != targetWidth || spare.getHeight() != targetHeight)
        spare = juce::Image (new OpaqueBgraPixels (targetWidth, targetHeight));
    {
        const juce::Image::BitmapData pixels (spare, juce::Image::BitmapData::writeOnly);
        if (! scaleBgraBilinear (frame->plane (0), frame->stride (0), w, h, pixels.data, pixels.lineStride, targetWidth,
                                 targetHeight))
            return;
    }

    const std::lock_guard<std::mutex> lock (frameMutex);
    if (paintTarget == nullptr || w != frameWidth || h != frameHeight || targetWidth != pictureWidth
        || targetHeight != pictureHeight)
        return;
    std::swap (picture, spare);
    paintTarget->triggerAsyncUpdate();
}

juce::Point<int> OutputWindow::Impl::loadPosition (int w)
{
    std::optional<juce::Point<int>> place;
    if (const auto bytes = mirel::platform::readSmallRegularFile (positionFile, 64))
        place = parseOutputWindowPosition (bytes->getData(), bytes->getSize());
    if (place)
    {
        const auto probe =
            juce::Rectangle<int>::leftTopRightBottom (place->x + 8, place->y + 8, place->x + 120, place->y + 60);
        for (const auto& d : displays().displays)
            if (physicalAreaOf (d).intersects (probe))
                return *place;
    }

    const auto* primary = displays().getPrimaryDisplay();
    if (primary == nullptr)
        return {};
    const auto work = physicalWorkAreaOf (*primary);
    return { work.getX() + std::max (0, (work.getWidth() - w) / 2), work.getY() };
}

void OutputWindow::Impl::savePosition()
{
    if (window == nullptr)
        return;
    const auto place = physicalBounds().getTopLeft();
    if (! mirel::platform::writeFileAtomically (positionFile, outputWindowPositionText (place)))
        setError ("cannot save the position (" + juce::String (std::strerror (errno)) + ")");
}

//==============================================================================
OutputWindow::OutputWindow (const GpuDevice* device) : impl (std::make_shared<Impl> (device)) {}

OutputWindow::~OutputWindow()
{
    impl->hide();
}

void OutputWindow::show (bool landscape)
{
    impl->show (landscape);
}

void OutputWindow::hide()
{
    impl->hide();
}

bool OutputWindow::isVisible() const
{
    return impl->visible;
}

void OutputWindow::present (const FrameRef& frame)
{
    impl->present (frame);
}

void OutputWindow::setGpuDevice (const GpuDevice* device)
{
    impl->gpu = device;
}
} // namespace mrcam::lx
