/*
 * Runs a reusable desktop window that shows one content component at a time inside a drawn card
 * with header, scrolling viewport and optional resizing or maximising. A page enters through
 * prepare and open, updateLayout picks the window's bounds, and resized passes them to the card,
 * whose layOut places viewport, buttons and resizer. The content's own size changes come back
 * through a component listener, which is taken off around the modal's own resizing of it. Replaced
 * or closed content is deleted on a later message, as it may be the caller. Sizes dragged by the
 * user live in a locked cache in front of the settings file.
 */
#include "ui/StudioModal.h"

#include "AppSettings.h"
#include "platform/WindowUtilities.h"
#include "I18n.h"
#include "ui/ModalHeader.h"
#include "ui/StudioToast.h"

#include <map>
#include <mutex>

namespace
{
// 10 px of this are the bar set in Card's constructor, 4 px the gap.
constexpr int scrollNarrowing = 14; // the scroll bar's thickness and a gap

std::mutex& sizeCacheLock()
{
    static std::mutex m;
    return m;
}

// Hold sizeCacheLock while using the returned map. Invalid sizes are kept as well, meaning that
// nothing is stored for the key.
std::map<juce::String, StudioModal::Size>& sizeCache()
{
    static std::map<juce::String, StudioModal::Size> cache;
    return cache;
}

// "640,480" gives a valid 640 x 480. A missing part, a third part, or a number that is zero or
// negative gives a default Size, never half a result.
StudioModal::Size parseSize (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ",", "");
    StudioModal::Size size;
    if (parts.size() == 2)
    {
        size.width = parts[0].trim().getIntValue();
        size.height = parts[1].trim().getIntValue();
        size.valid = size.width > 0 && size.height > 0;
    }
    if (! size.valid)
        size = {};
    return size;
}

// Edge dragging without a drawn frame: the card draws its own border and grip.
class EdgeResizer : public juce::ResizableBorderComponent
{
public:
    using juce::ResizableBorderComponent::ResizableBorderComponent;
    void paint (juce::Graphics&) override {}
};

juce::Rectangle<int> defaultWorkAreaAt (juce::Point<int> centre)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (centre);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return { 0, 0, 1280, 800 };
    return mirel::platform::userAreaOf (*display);
}

// Shrinks the rectangle to the area, then shifts it: with an area from 0 to 1920, a 400 px wide
// window at x = 1800 moves to 1520. One wider than the area starts at its left edge.
juce::Rectangle<int> keepInside (juce::Rectangle<int> r, juce::Rectangle<int> area)
{
    const int w = juce::jmin (r.getWidth(), area.getWidth());
    const int h = juce::jmin (r.getHeight(), area.getHeight());
    const int x = juce::jmax (area.getX(), juce::jmin (r.getX(), area.getX() + juce::jmax (area.getWidth() - r.getWidth(), 0)));
    const int y = juce::jmax (area.getY(), juce::jmin (r.getY(), area.getY() + juce::jmax (area.getHeight() - r.getHeight(), 0)));
    return { x, y, w, h };
}
} // namespace

int StudioModal::iconForKind (int k)
{
    switch (k)
    {
        case 1: return 3;
        case 2: return 12;
        case 3: return 40;
        case 4: return 11;
        case 5: return 41;
        case 6: return 42;
        case 7: return 35;
        case 8: return 43;
        case 9: return 44;
        case 10: return 57;
        default: return 45;
    }
}

// Looks in the cache first and reads the settings file only for a key not seen yet. The lock is
// not held during the file access, and the result is cached even when invalid, so a missing entry
// does not cost a file read at each layout.
StudioModal::Size StudioModal::readStoredSize (const juce::String& key)
{
    if (key.isEmpty())
        return {};
    {
        const std::lock_guard<std::mutex> l (sizeCacheLock());
        if (auto it = sizeCache().find (key); it != sizeCache().end())
            return it->second;
    }
    Size size;
    if (auto settings = openSettingsFile())
        size = parseSize (settings->getValue ("windowSize." + key));
    const std::lock_guard<std::mutex> l (sizeCacheLock());
    sizeCache()[key] = size;
    return size;
}

// With persist off only the cache changes, which is cheap enough for each step of a drag. An
// invalid size erases the stored one. Sizes that are not positive are turned invalid here,
// whatever the caller's flag says.
void StudioModal::storeSize (const juce::String& key, Size size, bool persist)
{
    if (key.isEmpty())
        return;
    if (! (size.width > 0 && size.height > 0))
        size.valid = false;
    {
        const std::lock_guard<std::mutex> l (sizeCacheLock());
        sizeCache()[key] = size;
    }
    if (! persist)
        return;
    const auto fullKey = "windowSize." + key;
    const juce::String text = size.valid ? juce::String (size.width) + "," + juce::String (size.height) : juce::String();
    if (size.valid)
        setSettingsValue (fullKey, text);
    else
    {
        if (auto settings = openSettingsFile())
        {
            settings->removeValue (fullKey);
            settings->saveIfNeeded();
        }
        // The entry was removed through a settings object opened here; the shared one, if it
        // exists, is updated separately.
        if (auto* global = globalSettings.load())
            global->setValue (fullKey, text);
    }
}

// Drops only the cached copies; the next read of a key goes to the settings file again.
void StudioModal::forgetStoredSizes()
{
    const std::lock_guard<std::mutex> l (sizeCacheLock());
    sizeCache().clear();
}

StudioModal::StudioModal (ModernLookAndFeel& lf) : lookAndFeel (&lf)
{
    // Both hooks can be replaced. An empty isForeground counts as being in front, and an empty
    // workAreaAt falls back to defaultWorkAreaAt.
    isForeground = [] { return juce::Process::isForegroundProcess(); };
    workAreaAt = defaultWorkAreaAt;

    setLookAndFeel (&lf);
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    card = std::make_unique<Card> (*this);
    addAndMakeVisible (*card);
    sizeLimits = std::make_unique<SizeLimits> (*this);
    resizer = std::make_unique<EdgeResizer> (this, sizeLimits.get());
    resizer->setBorderThickness (juce::BorderSize<int> (6));
    // Added hidden: layOut shows it once the content turns out to be resizable.
    addChildComponent (*resizer);
    backdrop = std::make_unique<ModalBackdrop> (&lf);
    backdrop->onClick = [this] { close(); };
    setVisible (false);
    // Must come after card and resizer exist, because the size change runs resized and layOut,
    // which use both.
    setSize (480, 240);
}

StudioModal::~StudioModal()
{
    stopTimer();
    backdrop->hide();
    if (content != nullptr)
        content->removeComponentListener (this);
    // The viewport lets go of the content before its owner deletes it; false means that the
    // viewport does not own it.
    card->viewport.setViewedComponent (nullptr, false);
    content = nullptr;
    ownedContent.reset();
    // Deletes what retire still holds; its pending callbacks then find a null SafePointer and do
    // nothing.
    retired.clear();
    if (isOnDesktop())
        removeFromDesktop();
    setLookAndFeel (nullptr);
    backdrop.reset();
    // The resizer holds a plain pointer to sizeLimits, so it goes first.
    resizer.reset();
    sizeLimits.reset();
}

// Null for missing content as well as for content without the interface, so callers need a single
// check.
StudioModal::Resizable* StudioModal::resizableContent() const { return dynamic_cast<Resizable*> (content); }

// Hides the component now and deletes it from the message loop, when the handler that led here has
// returned. The raw pointer only finds the entry in the list and is not dereferenced.
void StudioModal::retire (std::unique_ptr<juce::Component> old)
{
    if (old == nullptr)
        return;
    old->setVisible (false);
    retired.push_back (std::move (old));
    auto* raw = retired.back().get();
    juce::Component::SafePointer<StudioModal> self (this);
    juce::MessageManager::callAsync ([self, raw] {
        if (self == nullptr)
            return;
        auto& list = self->retired;
        list.erase (std::remove_if (list.begin(), list.end(), [raw] (const auto& p) { return p.get() == raw; }), list.end());
    });
}

void StudioModal::detachContent()
{
    if (content == nullptr)
        return;
    // The listener comes off first, so that detaching cannot start a layout for content on its way
    // out.
    content->removeComponentListener (this);
    card->viewport.setViewedComponent (nullptr, false);
    content = nullptr;
    // The old content may be running this call from one of its own handlers.
    retire (std::move (ownedContent));
}

// Resets what belongs to the previous page. It must run before open, and before compact is set,
// which it clears.
void StudioModal::prepare (const juce::String& newTitle, const juce::String& newSubtitle, int newKind, int width)
{
    detachContent();
    title = newTitle;
    subtitle = newSubtitle;
    kind = newKind;
    preferredWidth = width;
    compact = false;
    // The maximised window's top left corner is no sensible place for a page of normal size, so
    // the next layout centres it.
    if (maximised)
        recentre = true;
    maximisable = false;
    maximised = false;
    setName (title);
}

// Takes ownership of the content; null gives an empty card. The steps are ordered: maximised
// state, native window, layout, and only then showing, so the window appears with its final
// bounds.
void StudioModal::open (std::unique_ptr<juce::Component> newContent)
{
    detachContent();
    content = newContent.get();
    ownedContent = std::move (newContent);
    auto* max = dynamic_cast<Maximisable*> (content);
    maximisable = max != nullptr;
    if (max != nullptr)
    {
        const auto key = max->modalKey();
        // An empty key means that the page does not want its maximised state remembered.
        if (key.isNotEmpty())
            if (auto settings = openSettingsFile(); settings != nullptr && settings->getBoolValue ("maximised." + key, false))
            {
                maximised = true;
                // Maximised bounds come from the work area alone, so centring has no part in them.
                recentre = false;
            }
    }
    if (content != nullptr)
        card->viewport.setViewedComponent (content, false);

    // Read before the window is shown: a page that replaces a visible one keeps the window's
    // place, a fresh opening is centred.
    const bool wasVisible = isVisible();
    if (compact && anchor != nullptr && anchor->isShowing())
        backdrop->showOver (*anchor);
    else
        backdrop->hide();

    // close only hides the window, so the native one is created at the first opening and then
    // reused.
    if (! isOnDesktop())
    {
        addToDesktop (0);
        cutCorners();
    }
    updateLayout (! wasVisible || recentre);
    recentre = false;

    if (content != nullptr)
        content->addComponentListener (this);
    applyKeptAbove (isForeground == nullptr || isForeground());
    setVisible (true);
    toFront (true);
    // Polls four times a second whether the application is still in front.
    startTimer (250);
    card->repaint();
    grabKeyboardFocus();
}

void StudioModal::show (const juce::String& t, const juce::String& s, int k, std::unique_ptr<juce::Component> c, int width)
{
    prepare (t, s, k, width);
    open (std::move (c));
}

void StudioModal::showCompact (const juce::String& t, const juce::String& s, int k, std::unique_ptr<juce::Component> c,
                               int width)
{
    prepare (t, s, k, width);
    // Set between the two calls, since prepare clears it and open reads it for the backdrop and
    // the width.
    compact = true;
    open (std::move (c));
}

void StudioModal::close()
{
    // Makes a second call harmless: onClose runs once for each opening.
    if (! isVisible())
        return;
    stopTimer();
    setVisible (false);
    backdrop->hide();

    juce::Component::SafePointer<StudioModal> self (this);
    juce::MessageManager::callAsync ([self] {
        // The window may have been opened again before this message arrives; its content is then
        // in use and stays.
        if (self == nullptr || self->isVisible() || self->content == nullptr)
            return;
        self->content->removeComponentListener (self.getComponent());
        self->card->viewport.setViewedComponent (nullptr, false);
        self->content = nullptr;
        self->ownedContent.reset();
    });

    // Comes last, with the window already hidden, so the callback can open another page.
    if (onClose)
        onClose();
}

// On the desktop only a change reaches the native window; before that the wish is merely recorded.
void StudioModal::applyKeptAbove (bool above)
{
    if (above == keptAbove && isOnDesktop())
        return;
    keptAbove = above;
    if (isOnDesktop())
        mirel::platform::setKeptAbove (getWindowHandle(), above);
}

// Keeps the window above others only while the application is in front, so it does not cover other
// programs after a switch.
void StudioModal::timerCallback()
{
    const bool above = isForeground == nullptr || isForeground();
    if (above != keptAbove)
        applyKeptAbove (above);
}

// The anchor decides the display if it is showing, then the window's own position, then the
// primary display.
juce::Rectangle<int> StudioModal::workArea() const
{
    juce::Point<int> centre;
    if (anchor != nullptr && anchor->isShowing())
        centre = anchor->getScreenBounds().getCentre();
    else if (isOnDesktop())
        centre = getScreenBounds().getCentre();
    else if (const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        centre = d->totalArea.getCentre();
    return workAreaAt != nullptr ? workAreaAt (centre) : defaultWorkAreaAt (centre);
}

// Converts the content's minimum to window size: 40 is the 20 px margin on both sides, 74 the 54
// px header plus 20 px below. A minimum of 400 x 300 gives 440 x 374. The work area caps the
// minimum, and the maximum is never below it.
void StudioModal::updateSizeLimits (juce::Rectangle<int> area)
{
    int mw = 320, mh = 200;
    if (auto* r = resizableContent())
    {
        const auto m = r->minimumContentSize();
        mw = m.first + 40;
        mh = m.second + 74;
    }
    mw = juce::jmax (0, juce::jmin (mw, area.getWidth()));
    mh = juce::jmax (0, juce::jmin (mh, area.getHeight()));
    sizeLimits->setSizeLimits (mw, mh, juce::jmax (mw, area.getWidth()), juce::jmax (mh, area.getHeight()));
}

// Despite the name this is the outer size of the window, header and margins included, as layOut
// and resizeEnded store it.
StudioModal::Size StudioModal::storedContentSize() const
{
    if (auto* r = resizableContent())
        return readStoredSize (r->sizeKey());
    return {};
}

// Chooses the bounds in one of three ways: maximised, a size stored by the user, or the content's
// own height at the preferred width. The layingOut flag stops the content's resizing from entering
// here again.
void StudioModal::updateLayout (bool centre)
{
    if (layingOut)
        return;
    juce::Rectangle<int> bounds;
    {
        const juce::ScopedValueSetter<bool> guard (layingOut, true);
        const auto area = workArea();
        const auto current = getBounds();
        const bool anchored = anchor != nullptr && anchor->isShowing();
        const auto centreOn = anchored ? anchor->getScreenBounds() : area;
        // A modal taller than its anchor hangs from the top of the anchor's window rather than
        // rising above it, as far as the work area below allows.
        const int windowTop = anchored ? anchor->getTopLevelComponent()->getScreenBounds().getY() : area.getY();

        auto place = [&] (int w, int h, bool keepTopCentre) {
            if (centre)
            {
                const int y = centreOn.getCentreY() - h / 2;
                // With the work area's bottom at 1080 and the anchor at y = 100, 400 high and at
                // its window's top, a 600 px modal would start at 0; it starts at 100. With the
                // bottom at 650 it rises to 50 to fit.
                return juce::Rectangle<int> (centreOn.getCentreX() - w / 2,
                                             juce::jmax (y, juce::jmin (windowTop, area.getBottom() - h)), w, h);
            }
            // Content that changes its height or width leaves the header where it is and grows
            // downwards.
            if (keepTopCentre)
                return juce::Rectangle<int> (current.getCentreX() - w / 2, current.getY(), w, h);
            return juce::Rectangle<int> (current.getX(), current.getY(), w, h);
        };

        const auto stored = storedContentSize();
        if (maximised)
        {
            bounds = area.reduced (10);
            bounds.setSize (juce::jmax (0, bounds.getWidth()), juce::jmax (0, bounds.getHeight()));
            if (content != nullptr)
            {
                content->removeComponentListener (this);
                content->setSize (bounds.getWidth() - 40, juce::jmax (bounds.getHeight() - 74, 1));
                content->addComponentListener (this);
            }
        }
        else if (resizableContent() != nullptr && stored.valid)
        {
            // The limits must be current before the stored size is clamped: 3000 px saved on a
            // larger display becomes 1920 on an area that wide.
            updateSizeLimits (area);
            const int w = juce::jlimit (sizeLimits->getMinimumWidth(), sizeLimits->getMaximumWidth(), stored.width);
            const int h = juce::jlimit (sizeLimits->getMinimumHeight(), sizeLimits->getMaximumHeight(), stored.height);
            bounds = place (w, h, false);
        }
        else
        {
            // A small box widens until its header's texts show whole.
            const int wanted = compact ? juce::jmax (preferredWidth, modalHeaderWidthFor (title, subtitle)) : preferredWidth;
            const int W = juce::jmin (wanted, area.getWidth() - 40);
            // On a work area 1080 high this gives min (1020, 860) - 74 = 786 for the content, so
            // the window is at most 860 high.
            const int hMax = juce::jmax (120, juce::jmin (area.getHeight() - 60, 860) - 74);
            int contentH = 0;
            if (content != nullptr)
            {
                content->removeComponentListener (this);
                // The width goes first, because the content may change its height in response;
                // heights are read only afterwards.
                if (content->getWidth() != W - 40)
                    content->setSize (W - 40, juce::jmax (1, content->getHeight()));
                // A resizable page that can be as low as the room there is takes it, whole in view;
                // anything else scrolls.
                const auto* resizable = resizableContent();
                if (content->getHeight() > hMax && resizable != nullptr && resizable->minimumContentSize().second <= hMax)
                    content->setSize (W - 40, hMax);
                else if (content->getHeight() > hMax)
                    content->setSize (W - 40 - scrollNarrowing, content->getHeight());
                // Read again, as the narrower width may have made the content taller.
                contentH = content->getHeight();
                content->addComponentListener (this);
            }
            bounds = place (W, juce::jmin (contentH, hMax) + 74, true);
        }
        bounds = keepInside (bounds, area);
        updateSizeLimits (area);
    }
    // Runs after the guard has ended: layOut fits content of a stored size only while layingOut is
    // false. With unchanged bounds JUCE would not call resized, so it is called directly.
    if (bounds != getBounds())
        setBounds (bounds);
    else
        resized();
}

// Stretches the content to the viewport but not below its minimum height. With a minimum of 500 in
// a 400 px viewport it stays 500 high and becomes 14 px narrower for the scroll bar.
void StudioModal::fitResizableContent()
{
    auto* r = resizableContent();
    if (r == nullptr || content == nullptr)
        return;
    const auto m = r->minimumContentSize();
    auto& vp = card->viewport;
    int w = vp.getWidth();
    if (vp.getHeight() < m.second)
        w -= scrollNarrowing;
    content->removeComponentListener (this);
    content->setSize (juce::jmax (w, 1), juce::jmax (vp.getHeight(), m.second));
    content->addComponentListener (this);
}

void StudioModal::resized()
{
    card->setBounds (getLocalBounds());
    // Called directly, because the card's bounds may be unchanged while its content or buttons are
    // not.
    card->layOut();
    cutCorners();
}

void StudioModal::cutCorners()
{
    // The radius matches the rounded rectangle that Card::paint fills and outlines.
    mirel::platform::cutRoundedCornersOf (*this, 12.0f);
}

void StudioModal::paintOverChildren (juce::Graphics& g)
{
    if (resizer->isVisible())
    {
        g.setColour (lookAndFeel->palette.textSecondary.withAlpha ((juce::uint8) 0x8C));
        const int w = getWidth(), h = getHeight();
        // Six dots in a triangle pointing to the bottom right corner, as steps from a point 9 px
        // inside it.
        const int offsets[6][2] = { { 0, 0 }, { -5, 0 }, { 0, -5 }, { -10, 0 }, { -5, -5 }, { 0, -10 } };
        for (const auto& o : offsets)
            g.fillEllipse ((float) (w - 9 + o[0]) - 1.1f, (float) (h - 9 + o[1]) - 1.1f, 2.2f, 2.2f);
    }
    StudioToast::paint (g, getLocalBounds(), this);
}

bool StudioModal::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        close();
    // Reports every key as handled, so that keys the content left over go no further.
    return true;
}

void StudioModal::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Moves are ignored, and so is a hidden window, which open lays out anyway. The window is not
    // centred again, so it does not jump while the content changes.
    if (&c == content && wasResized && isVisible())
        updateLayout (false);
}

void StudioModal::resizeStarted()
{
    // While this is set, layOut records each new size in the cache. The limits are renewed because
    // the window may have been dragged to another display.
    userResizing = true;
    updateSizeLimits (workArea());
}

void StudioModal::resizeEnded()
{
    userResizing = false;
    // The settings are written once, at the end of the drag, not at each step.
    if (auto* r = resizableContent())
        storeSize (r->sizeKey(), { getWidth(), getHeight(), true }, true);
    card->repaint();
}

void StudioModal::setMaximised (bool on)
{
    const bool target = on && maximisable;
    if (target == maximised)
        return;
    maximised = target;
    if (auto* m = dynamic_cast<Maximisable*> (content))
    {
        if (const auto key = m->modalKey(); key.isNotEmpty())
            setSettingsValue ("maximised." + key, maximised);
        if (! maximised)
        {
            content->removeComponentListener (this);
            // Gives the content the chance to return to its own size before the layout measures
            // it; the listener is off, so this starts no layout of its own.
            m->maximisedChanged();
            content->addComponentListener (this);
        }
    }
    // The position before maximising is not kept, so the window comes back centred.
    updateLayout (! maximised);
    card->repaint();
}

void StudioModal::restoreOwnSize()
{
    auto* r = resizableContent();
    if (r == nullptr || ! storedContentSize().valid)
        return;
    // Must precede updateLayout, which would otherwise take the stored size again instead of the
    // content's default.
    storeSize (r->sizeKey(), {}, true);
    content->removeComponentListener (this);
    r->applyDefaultSize();
    content->addComponentListener (this);
    updateLayout (false);
    // If the window only moved, JUCE does not call resized; this still removes the restore button.
    card->layOut();
    card->repaint();
}

// ---------------------------------------------------------------- card

StudioModal::Card::Card (StudioModal& owner) : modal (owner)
{
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (10);
    addAndMakeVisible (viewport);
}

// The content belongs to StudioModal, so the viewport must release it without deleting it.
StudioModal::Card::~Card() { viewport.setViewedComponent (nullptr, false); }

void StudioModal::Card::layOut()
{
    const int w = getWidth(), h = getHeight();
    cardBounds = { 0, 0, w, h };
    closeBounds = { w - 36, 6, 28, 26 };
    // Buttons line up from the right, 34 px apart: at a width of 480, close is at 444, maximise at
    // 410 and restore at 376. Without maximise, restore takes 410. An empty rectangle means no
    // button, for painting and clicks alike.
    maximiseBounds = modal.maximisable ? juce::Rectangle<int> (closeBounds.getX() - 28 - 6, 6, 28, 26) : juce::Rectangle<int>();
    viewport.setBounds (20, 54, w - 40, juce::jmax (h - 74, 0));

    auto& resizer = *modal.resizer;
    resizer.setBounds (0, 0, w, h);
    const bool resizable = modal.resizableContent() != nullptr && ! modal.maximised;
    resizer.setVisible (resizable);
    if (resizable)
        resizer.toFront (false);

    if (modal.userResizing)
        if (auto* r = modal.resizableContent())
            storeSize (r->sizeKey(), { w, h, true }, false);

    const auto ref = modal.maximisable ? maximiseBounds : closeBounds;
    if (resizable && modal.storedContentSize().valid)
    {
        restoreBounds = { ref.getX() - ref.getWidth() - 6, ref.getY(), ref.getWidth(), ref.getHeight() };
        // Within updateLayout the content already has its size; otherwise the flag is raised here
        // to keep a layout from starting inside this one.
        if (! modal.layingOut)
        {
            const juce::ScopedValueSetter<bool> guard (modal.layingOut, true);
            modal.fitResizableContent();
        }
    }
    else
        restoreBounds = {};
}

void StudioModal::Card::paint (juce::Graphics& g)
{
    const auto& p = modal.lookAndFeel->palette;
    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (cardBounds.toFloat(), 12.0f);

    int textRight = 0;
    // The header's text ends 10 px before the leftmost button, which is restore if present.
    if (! restoreBounds.isEmpty())
        textRight = restoreBounds.getX() - 10;
    else if (! maximiseBounds.isEmpty())
        textRight = maximiseBounds.getX() - 10;
    const auto colours = modalHeaderColoursOf (p);
    drawModalHeader (g, cardBounds, colours, iconForKind (modal.kind), p.accentCyan, modal.title, modal.subtitle, closeHover, 0,
                     textRight, true);
    if (! restoreBounds.isEmpty())
        drawModalCloseButton (g, restoreBounds, 159, colours, restoreHover, false);
    if (! maximiseBounds.isEmpty())
        drawModalCloseButton (g, maximiseBounds, modal.maximised ? 98 : 97, colours, maximiseHover, false);

    const float alphaScale = p.isDark ? 1.0f : 1.4f;
    // Light palettes get a stronger outline: an alpha of 0.5 becomes 0.7, and 0.8 is capped at 1.
    g.setColour (p.sectionBorder.withAlpha (juce::jmin (1.0f, p.sectionBorder.getFloatAlpha() * alphaScale)));
    // The half pixel puts the 1 px line on whole pixels.
    g.drawRoundedRectangle ({ (float) cardBounds.getX() + 0.5f, (float) cardBounds.getY() + 0.5f,
                              (float) juce::jmax (cardBounds.getWidth() - 1, 0), (float) juce::jmax (cardBounds.getHeight() - 1, 0) },
                            12.0f, 1.0f);
}

void StudioModal::Card::setHover (bool& flag, bool value, juce::Rectangle<int> area)
{
    // Mouse moves arrive constantly; only a change of state repaints, and only around the button.
    if (flag == value)
        return;
    flag = value;
    repaint (area.expanded (4));
}

void StudioModal::Card::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    setHover (closeHover, closeBounds.contains (pos), closeBounds);
    setHover (maximiseHover, maximiseBounds.contains (pos), maximiseBounds);
    setHover (restoreHover, restoreBounds.contains (pos), restoreBounds);
    setMouseCursor (closeHover || maximiseHover || restoreHover ? juce::MouseCursor::PointingHandCursor
                                                                : juce::MouseCursor::NormalCursor);
    if (maximiseHover)
        setTooltip (modal.maximised ? TRANS ("Restore size") : TRANS ("Maximise"));
    else if (restoreHover)
        setTooltip (TRANS ("Back to the window's own size"));
    else
        setTooltip ({});
}

void StudioModal::Card::mouseExit (const juce::MouseEvent&)
{
    setHover (closeHover, false, closeBounds);
    setHover (maximiseHover, false, maximiseBounds);
    setHover (restoreHover, false, restoreBounds);
}

void StudioModal::Card::mouseDown (const juce::MouseEvent& e)
{
    // Cleared at each press, so a drag that begins on a button does not move the window.
    dragging = false;
    const auto pos = e.getPosition();
    // The toast is painted over the card, so it gets the click first, in the modal's coordinates.
    if (StudioToast::handleClick (e.getEventRelativeTo (&modal).getPosition(), &modal))
    {
        modal.repaint();
        return;
    }
    if (closeBounds.contains (pos))
        modal.close();
    else if (maximiseBounds.contains (pos))
        modal.setMaximised (! modal.maximised);
    else if (restoreBounds.contains (pos))
        modal.restoreOwnSize();
    else if (pos.y <= 37 && ! modal.maximised)
    {
        // Only the top strip moves the window, and not while it is maximised.
        dragging = true;
        dragger.startDraggingComponent (&modal, e.getEventRelativeTo (&modal));
    }
}

void StudioModal::Card::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (&modal, e.getEventRelativeTo (&modal), nullptr);
}

void StudioModal::Card::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    // Presses on the maximise button already toggle in mouseDown; without the exclusion a double
    // click there would toggle a third time.
    if (! maximiseBounds.isEmpty() && pos.y < 38 && ! closeBounds.contains (pos) && ! maximiseBounds.contains (pos))
        modal.setMaximised (! modal.maximised);
}
