// The modal window on a private X server with openbox and no compositor.
#include "ui/StudioModal.h"

#include "AppSettings.h"
#include "XServerWithWindowManager.h"
#include "SyntheticMouse.h"
#include "platform/WindowUtilities.h"
#include "ui/ConfirmDialog.h"
#include "ui/ModalHeader.h"
#include "I18n.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress

#include <algorithm>

namespace
{
::Display* xdisplay() { return xserver.connection(); }

::Window windowOf (juce::Component& c) { return (::Window) (juce::pointer_sized_uint) c.getWindowHandle(); }

// Reads the window's state list from the X server and looks for the "above" atom, so a test sees
// what the window manager sees and not the modal's own flag. A missing property or a failed
// request gives false.
bool keptAboveOnServer (::Window w)
{
    const Atom above = XInternAtom (xdisplay(), "_NET_WM_STATE_ABOVE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty (xdisplay(), w, XInternAtom (xdisplay(), "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                            &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        // Xlib hands out 32-bit items as longs, and Atom is an unsigned long, so the list can be
        // read as Atoms on 64-bit systems too.
        const auto* atoms = (const Atom*) data;
        found = std::find (atoms, atoms + count, above) != atoms + count;
        XFree (data);
    }
    return found;
}

// Tells whether a window manager has taken the window on, which it marks with WM_STATE. A missing
// property still counts as a successful request, but leaves type at 0, so both are checked.
bool isManaged (::Window w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (xdisplay(), w, XInternAtom (xdisplay(), "WM_STATE", False), 0, 2, False,
                                           AnyPropertyType, &type, &format, &count, &remaining, &data)
                           == Success
                       && type != 0;
    if (data != nullptr)
        XFree (data);
    return found;
}

// A window on the desktop at (100, 100) for a modal to centre on.
struct DesktopAnchor : juce::Component
{
    DesktopAnchor (int w, int h)
    {
        setBounds (100, 100, w, h);
        addToDesktop (0);
        setVisible (true);
    }
};

// Plain content of a given size, for tests where only the size matters.
struct Sized : juce::Component
{
    Sized (int w, int h) { setSize (w, h); }
};

// Content with draggable edges. It asks for at least 400 by 300; with the card's 40 across and 74
// down, the smallest window is 440 by 374. The key names its entry under windowSize.
struct ResizableContent : juce::Component, StudioModal::Resizable
{
    explicit ResizableContent (juce::String k) : key (std::move (k)) { setSize (800, 590); }
    std::pair<int, int> minimumContentSize() const override { return { 400, 300 }; }
    juce::String sizeKey() const override { return key; }
    void applyDefaultSize() override { setSize (800, 590); }
    juce::String key;
};

struct MaximisableContent : juce::Component, StudioModal::Maximisable
{
    explicit MaximisableContent (juce::String k) : key (std::move (k)) { setSize (440, 300); }
    // Counts the switches and asks for the normal size again. While maximised the modal's size
    // still wins: MaximisedStateRoundTrips finds the content at 1220 by 706.
    void maximisedChanged() override
    {
        ++changes;
        setSize (440, 300);
    }
    juce::String modalKey() const override { return key; }
    juce::String key;
    int changes = 0;
};

// A content whose click replaces it and then still uses itself.
struct SelfReplacing : juce::Component
{
    SelfReplacing (StudioModal& m, int& c) : modal (m), clicks (c) { setSize (440, 100); }
    void mouseUp (const juce::MouseEvent&) override
    {
        modal.show ("Next", {}, 1, std::make_unique<Sized> (440, 120));
        // From here on the handler uses its own members after show has replaced it. That works
        // only because the modal deletes old content later, from the message loop.
        ++clicks;
        label = "clicked " + juce::String (clicks);
        repaint();
    }
    StudioModal& modal;
    int& clicks;
    juce::String label;
};

// Fixture with one modal whose work area and foreground state come from fields here, so a test can
// change them at will and the real screen doesn't matter.
struct ModalTest : ::testing::Test
{
    void SetUp() override
    {
        // Skipped rather than failed where no window manager can be had.
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "no private X server with a window manager: " << xserver.problem();
        i18n::applyTranslation (true);
        // Sizes are cleared both in the file and in StudioModal's shared store, so nothing
        // remembered by an earlier test affects this one.
        settingsFileLocation().deleteFile();
        StudioModal::forgetStoredSizes();
        lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
        modal = std::make_unique<StudioModal> (lf);
        // Both hooks read the fields at each call, so a change to area or foreground counts from
        // the next time the modal asks.
        modal->workAreaAt = [this] (juce::Point<int>) { return area; };
        modal->isForeground = [this] { return foreground; };
    }
    void TearDown() override
    {
        // The modal goes first, then the loop runs so that deletions it has posted happen while
        // the look-and-feel is still there.
        modal.reset();
        mireltest::runMessageLoopFor (20);
    }

    ModernLookAndFeel lf;
    std::unique_ptr<StudioModal> modal;
    juce::Rectangle<int> area { 0, 0, 1280, 800 };
    bool foreground = true;
};
} // namespace

TEST_F (ModalTest, RememberedSizeIsReadAsTwoPositiveNumbers)
{
    area = { 0, 0, 1280, 800 };
    // An expected height of 0 marks a value that must be refused: the window then opens at the
    // usual width of 480 and offers no restore button.
    struct Case { const char* value; int expectedWidth, expectedHeight; };
    const Case cases[] = {
        { "800,590", 800, 590 },
        { "3000,590", 1280, 590 }, // clamped to the work area
        { "100,100", 440, 374 },   // raised to the content's minimum + the card
        { "0,590", 480, 0 },
        { "800", 480, 0 },
        { "800,590,1", 480, 0 },
        { "abc", 480, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // Forgotten before each value is written, so the next show takes the size from this case
        // and not from the one before.
        StudioModal::forgetStoredSizes();
        setSettingsValue ("windowSize.recordings", c.value);
        // The content makes itself 800 wide, but without a remembered size the window is still
        // 480: show's own width decides.
        modal->show ("Recordings", {}, 2, std::make_unique<ResizableContent> ("recordings"));
        EXPECT_EQ (modal->getWidth(), c.expectedWidth);
        if (c.expectedHeight > 0)
        {
            EXPECT_EQ (modal->getHeight(), c.expectedHeight);
            EXPECT_FALSE (modal->getCard().restoreBounds.isEmpty());
        }
        else
            EXPECT_TRUE (modal->getCard().restoreBounds.isEmpty());
        // The edges can be dragged whether or not a size was remembered.
        EXPECT_TRUE (modal->getResizer().isVisible());
        modal->close();
    }

    // An empty key: the edges resize, but nothing is remembered or applied.
    setSettingsValue ("windowSize.", "800,590");
    modal->show ("Anything", {}, 2, std::make_unique<ResizableContent> (""));
    EXPECT_FALSE (modal->storedContentSize().valid);
    EXPECT_EQ (modal->getWidth(), 480);
    EXPECT_TRUE (modal->getResizer().isVisible());

    // The restore button forgets the size in the file too.
    StudioModal::forgetStoredSizes();
    setSettingsValue ("windowSize.recordings", "900,600");
    modal->show ("Recordings", {}, 2, std::make_unique<ResizableContent> ("recordings"));
    ASSERT_FALSE (modal->getCard().restoreBounds.isEmpty());
    // The press alone triggers the button; no release is needed. It clears the entry, returns to
    // the default width and removes the button itself.
    modal->getCard().mouseDown (mireltest::mouseEventIn (modal->getCard(), modal->getCard().restoreBounds.getCentre()));
    EXPECT_FALSE (openSettingsFile()->containsKey ("windowSize.recordings"));
    EXPECT_EQ (modal->getWidth(), 480);
    EXPECT_TRUE (modal->getCard().restoreBounds.isEmpty());
}

TEST_F (ModalTest, SizeFollowsTheContentWithinTheWorkArea)
{
    struct Case
    {
        juce::Rectangle<int> workArea;
        int contentHeight;
        int windowWidth, windowHeight, contentWidth;
    };
    // The card adds 40 to the width and 74 to the height: 440 by 300 gives 480 by 374. At a
    // content height of 766 the window reaches its limit of 840; one pixel more leaves it at 840
    // and takes 14 off the content's width. In an area 400 wide the window gets 360 and the
    // content 320.
    const Case cases[] = {
        { { 0, 0, 1600, 900 }, 300, 480, 374, 440 },
        { { 0, 0, 1600, 900 }, 766, 480, 840, 440 },
        { { 0, 0, 1600, 900 }, 767, 480, 840, 426 }, // scrolls, narrowed for the bar
        { { 0, 0, 1600, 200 }, 500, 480, 194, 426 },
        { { 0, 0, 400, 900 }, 300, 360, 374, 320 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.workArea.toString() + " " + juce::String (c.contentHeight));
        area = c.workArea;
        // The content's own width of 100 has no say; the modal sets it.
        modal->show ("Title", {}, 1, std::make_unique<Sized> (100, c.contentHeight));
        EXPECT_EQ (modal->getWidth(), c.windowWidth);
        EXPECT_EQ (modal->getHeight(), c.windowHeight);
        EXPECT_EQ (modal->getContent()->getWidth(), c.contentWidth);
        EXPECT_TRUE (area.contains (modal->getBounds()));
        EXPECT_FALSE (modal->getResizer().isVisible());
        modal->close();
    }
}

TEST_F (ModalTest, NewContentKeepsThePlaceAndReopeningKeepsTheNewContent)
{
    modal->show ("First", {}, 1, std::make_unique<Sized> (440, 300));
    modal->setTopLeftPosition (100, 60);
    const int centreX = modal->getBounds().getCentreX();
    // Shown while the first is still open: the top edge and the horizontal centre stay, and the
    // window grows to the 600 passed last.
    modal->show ("Second", "More", 2, std::make_unique<Sized> (560, 500), 600);
    EXPECT_EQ (modal->getY(), 60);
    // Off by one is allowed because halving an odd width rounds.
    EXPECT_NEAR (modal->getBounds().getCentreX(), centreX, 1);
    EXPECT_EQ (modal->getWidth(), 600);
    EXPECT_EQ (modal->getName(), "Second");

    // A content added while maximised re-centres.
    modal->show ("Max", {}, 7, std::make_unique<MaximisableContent> (""));
    modal->setMaximised (true);
    // Maximised leaves 10 px on each side, here 1260 by 780.
    EXPECT_EQ (modal->getBounds(), area.reduced (10));
    modal->show ("After", {}, 1, std::make_unique<Sized> (440, 300));
    EXPECT_FALSE (modal->isMaximised());
    EXPECT_EQ (modal->getBounds().getCentre(), area.getCentre());

    // Closed and opened again before the posted deletion: the new content stays.
    modal->close();
    EXPECT_FALSE (modal->isVisible());
    auto next = std::make_unique<Sized> (440, 200);
    // Becomes null when the content is deleted, so the test can watch for that without touching
    // freed memory. It has to be taken before the move empties next.
    juce::Component::SafePointer<juce::Component> shown (next.get());
    modal->show ("Again", {}, 1, std::move (next));
    // Gives the deletion posted by close its chance to run; it may take the old content only.
    mireltest::runMessageLoopFor (100);
    EXPECT_NE (shown, nullptr);
    EXPECT_EQ (modal->getContent(), shown.getComponent());
    EXPECT_TRUE (shown->isShowing());

    // Closing deletes the content later; a second close does nothing.
    int closes = 0;
    modal->onClose = [&] { ++closes; };
    modal->close();
    modal->close();
    EXPECT_EQ (closes, 1);
    // The deletion happens in the message loop, so without running it the pointer would stay set.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return shown == nullptr; }, 2000));
}

TEST_F (ModalTest, ContentThatReplacesItselfFromItsClick)
{
    int clicks = 0;
    auto first = std::make_unique<SelfReplacing> (*modal, clicks);
    juce::Component::SafePointer<juce::Component> old (first.get());
    modal->show ("First", {}, 1, std::move (first));
    // Called through the old content, which show replaces in the middle of this call. A count of 1
    // proves that the handler ran on to its end.
    old->mouseUp (mireltest::mouseEventIn (*old, { 10, 10 }));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (modal->getName(), "Next");
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return old == nullptr; }, 2000));
}

TEST_F (ModalTest, MaximisedStateRoundTrips)
{
    auto content = std::make_unique<MaximisableContent> ("takeEditor");
    auto* c = content.get();
    modal->show ("Take", {}, 2, std::move (content));
    ASSERT_FALSE (modal->getCard().maximiseBounds.isEmpty());
    // Kept from before the first switch, to compare with the place after restoring.
    const auto normal = modal->getBounds();

    // A double click on the band toggles it; the file keeps it.
    modal->getCard().mouseDoubleClick (mireltest::mouseEventIn (modal->getCard(), { 60, 20 }, {}, 2));
    EXPECT_TRUE (modal->isMaximised());
    EXPECT_TRUE (openSettingsFile()->getBoolValue ("maximised.takeEditor"));
    EXPECT_EQ (modal->getBounds(), area.reduced (10));
    // Off the 1280 by 800 area go 10 px on each side and then the card's 40 and 74, which leaves
    // 1220 by 706.
    EXPECT_EQ (c->getWidth(), area.getWidth() - 20 - 40);
    EXPECT_EQ (c->getHeight(), area.getHeight() - 20 - 74);

    modal->close();
    // Lets the first content be deleted, so c must not be used from here on. The new content has
    // the same key and opens maximised from the stored value.
    mireltest::runMessageLoopFor (50);
    modal->show ("Take", {}, 2, std::make_unique<MaximisableContent> ("takeEditor"));
    EXPECT_TRUE (modal->isMaximised());

    // Opening maximised doesn't count as a change, so the restore below brings this content's
    // count to 1.
    auto* second = dynamic_cast<MaximisableContent*> (modal->getContent());
    modal->getCard().mouseDown (mireltest::mouseEventIn (modal->getCard(), modal->getCard().maximiseBounds.getCentre()));
    EXPECT_FALSE (modal->isMaximised());
    EXPECT_EQ (second->changes, 1);
    // The default is true, so false can only come from a stored entry and not from a missing one.
    EXPECT_FALSE (openSettingsFile()->getBoolValue ("maximised.takeEditor", true));
    EXPECT_EQ (modal->getBounds().getCentre(), normal.getCentre());

    // Without a key nothing is stored; a content that cannot maximise ignores it.
    modal->show ("Plain", {}, 2, std::make_unique<MaximisableContent> (""));
    modal->setMaximised (true);
    EXPECT_TRUE (modal->isMaximised());
    // With an empty key the entry would have the bare prefix as its name; none may appear.
    EXPECT_FALSE (openSettingsFile()->containsKey ("maximised."));
    modal->show ("Other", {}, 2, std::make_unique<Sized> (440, 100));
    // Sized isn't Maximisable, so the call has no effect and the card has no button for it.
    modal->setMaximised (true);
    EXPECT_FALSE (modal->isMaximised());
    EXPECT_TRUE (modal->getCard().maximiseBounds.isEmpty());
}

TEST_F (ModalTest, KeptAboveFollowsTheForegroundOnOneWindow)
{
    foreground = true;
    modal->show ("Title", {}, 1, std::make_unique<Sized> (440, 100));
    const auto window = windowOf (*modal);
    ASSERT_NE (window, 0u);
    // Written before mapping, then kept by the window manager once it takes the window on.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (window); }, 20000));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return keptAboveOnServer (window); }, 10000));

    // No call tells the modal about the change; it has to notice through its hook while the loop
    // runs.
    foreground = false;
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! keptAboveOnServer (window); }, 10000));
    EXPECT_FALSE (modal->isKeptAbove());
    foreground = true;
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return keptAboveOnServer (window); }, 10000));

    modal->close();
    modal->show ("Again", {}, 1, std::make_unique<Sized> (440, 100));
    // The same X window serves again: closing hides it and doesn't destroy it.
    EXPECT_EQ (windowOf (*modal), window);
}

// Centred on the anchor, but a modal taller than a short anchor window hangs from that
// window's top instead of rising above it, while the work area below has room.
TEST_F (ModalTest, TallModalHangsFromTheAnchorWindowTop)
{
    area = { 0, 0, 1280, 800 };
    juce::Component window;
    window.addToDesktop (0);
    window.setVisible (true);
    // Sits at the window's top left, so its top on screen is the window's top.
    juce::Component editor; // the anchor: the window's content, not a window of its own
    editor.setBounds (0, 0, 900, 200);
    window.addAndMakeVisible (editor);
    modal->anchor = &editor;

    struct Case { int windowTop, windowHeight, contentHeight, expectedTop; };
    // The modal is 74 taller than its content. For 100 that is 174, and centred on a window from
    // 300 to 500 it starts at 400 - 87 = 313. For 400 it is 474: from 300 it ends at 774 and fits,
    // but from 500 it would pass 800, so it moves up to 326. For 600 it is 674, and the centre at
    // 390 gives 390 - 337 = 53.
    const Case cases[] = {
        { 300, 200, 100, 313 }, // fits beside the anchor: centred
        { 300, 200, 400, 300 }, // taller: from the window's top
        { 500, 200, 400, 326 }, // as low as the work area allows
        { 40, 700, 600, 53 },   // a tall window: centred on it as before
        { -100, 200, 400, 0 },  // a window above the screen's top: kept inside the work area
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contentHeight);
        SCOPED_TRACE (c.windowTop);
        window.setBounds (100, c.windowTop, 900, c.windowHeight);
        editor.setSize (900, c.windowHeight);
        modal->show ("Tall", {}, 1, std::make_unique<Sized> (440, c.contentHeight));
        EXPECT_EQ (modal->getY(), c.expectedTop);
        EXPECT_EQ (modal->getBounds().getCentreX(), editor.getScreenBounds().getCentreX());
        modal->close();
    }
    // The modal belongs to the fixture and outlives editor, so its plain pointer is cleared before
    // editor goes.
    modal->anchor = nullptr;
}

TEST_F (ModalTest, CompactDimsTheAnchorAndKeysClose)
{
    DesktopAnchor anchor (900, 600);
    modal->anchor = &anchor;

    modal->show ("Normal", {}, 1, std::make_unique<Sized> (440, 100));
    // An ordinary modal dims nothing, so its backdrop has no parent.
    EXPECT_EQ (modal->getBackdrop().getParentComponent(), nullptr);
    EXPECT_EQ (modal->getBounds().getCentre(), anchor.getScreenBounds().getCentre());

    // A compact one lays its backdrop over the whole anchor, as a child of it.
    modal->showCompact ("Rename", {}, 7, std::make_unique<Sized> (440, 44));
    auto& backdrop = modal->getBackdrop();
    EXPECT_EQ (backdrop.getParentComponent(), &anchor);
    EXPECT_EQ (backdrop.getBounds(), anchor.getLocalBounds());
    EXPECT_TRUE (backdrop.isVisible());
    // A press beside the box, on the dimmed anchor, closes it and takes the backdrop off again.
    backdrop.mouseDown (mireltest::mouseEventIn (backdrop, { 5, 5 }));
    EXPECT_FALSE (modal->isVisible());
    EXPECT_EQ (backdrop.getParentComponent(), nullptr);

    // Escape closes; with Shift it does not; every key stays in the modal.
    modal->show ("Keys", {}, 1, std::make_unique<Sized> (440, 100));
    // The result true means the key was used up, not that it did anything, so no key passes on to
    // what lies behind the modal.
    EXPECT_TRUE (modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (modal->isVisible());
    EXPECT_TRUE (modal->keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (modal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (modal->isVisible());
    modal->anchor = nullptr;
}

TEST_F (ModalTest, CompactBoxWidensUntilItsHeaderShowsWhole)
{
    DesktopAnchor anchor (920, 476);
    modal->anchor = &anchor;

    const juce::String longSubtitle = "Saved under My presets in the Preset list - up to 24 characters";
    struct Case { const char* title; juce::String subtitle; int width; };
    const Case cases[] = {
        { "Save preset", longSubtitle, modalHeaderWidthFor ("Save preset", longSubtitle) },
        { "Rename", "Short", 460 },
    };
    // If the long header fitted into 460, the first case would show no widening and prove nothing.
    ASSERT_GT (cases[0].width, 460);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // The 460 is a lower limit: the short header stays at it, and the long one gets the width
        // its title and subtitle need.
        modal->showCompact (c.title, c.subtitle, 7, std::make_unique<Sized> (420, 44), 460);
        EXPECT_EQ (modal->getWidth(), c.width);
        modal->close();
    }
    modal->anchor = nullptr;
}

TEST_F (ModalTest, CornersShowTheDesktopWithoutACompositor)
{
    // With a compositor the corners could be transparent by blending; here they can show the
    // desktop only if the window is cut to shape.
    ASSERT_FALSE (mirel::platform::hasCompositingManager());
    ::Display* d = xdisplay();
    const ::Window root = DefaultRootWindow (d);
    // Paints the desktop in one known colour, so a pixel that shows through can be told from the
    // card. XSync waits until the server has done it.
    XSetWindowBackground (d, root, 0x336699);
    XClearWindow (d, root);
    XSync (d, False);

    modal->show ("Shaped", {}, 1, std::make_unique<Sized> (440, 200));
    const auto window = windowOf (*modal);
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] {
            // Viewable means mapped together with its ancestors, which matters once a window
            // manager has put a frame around it.
            XWindowAttributes a;
            return XGetWindowAttributes (d, window, &a) != 0 && a.map_state == IsViewable;
        },
        5000));
    // A mapped window may not be painted yet, so the card gets time to draw before pixels are
    // read.
    mireltest::runMessageLoopFor (400);

    int x = 0, y = 0;
    ::Window child = 0;
    // Turns the window's own corner into desktop coordinates, which holds even if a frame shifts
    // it.
    XTranslateCoordinates (d, window, root, 0, 0, &x, &y, &child);
    // Reads one pixel of the desktop as it appears, windows included. The mask keeps the 24 colour
    // bits. A failed read gives 0, which differs from the desktop colour and so fails the corner
    // checks.
    auto pixelAt = [&] (int px, int py) {
        XImage* image = XGetImage (d, root, px, py, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0ul;
        const auto p = XGetPixel (image, 0, 0) & 0xffffff;
        XDestroyImage (image);
        return p;
    };
    EXPECT_EQ (pixelAt (x, y), 0x336699ul) << "corner";
    // The last pixel lies at size minus 1, the corner opposite the first.
    EXPECT_EQ (pixelAt (x + modal->getWidth() - 1, y + modal->getHeight() - 1), 0x336699ul) << "corner";
    EXPECT_NE (pixelAt (x + modal->getWidth() / 2, y + 100), 0x336699ul) << "card";

    // The work area of a display lies inside it.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto user = mirel::platform::userAreaOf (*display);
    EXPECT_FALSE (user.isEmpty());
    EXPECT_TRUE (display->totalArea.contains (user));
}
