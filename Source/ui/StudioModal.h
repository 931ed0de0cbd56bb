#pragma once

#include "ModernLookAndFeel.h"
#include "ui/ModalBackdrop.h"

#include <functional>
#include <memory>
#include <vector>

// The window of every full-size dialog: a borderless desktop window with a rounded card, a
// title band with a close button (and, for some contents, maximise and restore-size buttons),
// and the content in a vertically scrolling viewport. One content at a time: a new one replaces
// the shown one. Contents may be maximised or resized by their edges; both are remembered per
// content ("maximised." and "windowSize." keys). A compact modal also dims its anchor.
class StudioModal : public juce::Component, private juce::ComponentListener, private juce::Timer
{
public:
    // A content that can fill the screen.
    class Maximisable
    {
    public:
        virtual ~Maximisable() = default;
        // The modal left the maximised state: back to the content's own layout.
        virtual void maximisedChanged() = 0;
        // Settings key of the remembered state; empty remembers nothing.
        virtual juce::String modalKey() const { return {}; }
    };

    // A content that can be resized by the window's edges.
    class Resizable
    {
    public:
        virtual ~Resizable() = default;
        virtual std::pair<int, int> minimumContentSize() const = 0;
        // Settings key of the remembered size; empty remembers nothing.
        virtual juce::String sizeKey() const = 0;
        virtual void applyDefaultSize() = 0;
    };

    struct Size
    {
        int width = 0, height = 0;
        bool valid = false;
    };

    class Card;
    class SizeLimits;

    explicit StudioModal (ModernLookAndFeel& lookAndFeel);
    ~StudioModal() override;

    std::function<void()> onClose;
    juce::Component::SafePointer<juce::Component> anchor;

    // Whether a window of this program is in front; the program's foreground state unless replaced.
    std::function<bool()> isForeground;
    // The usable area of the display around a screen point; the display's user area unless replaced.
    std::function<juce::Rectangle<int> (juce::Point<int>)> workAreaAt;

    void prepare (const juce::String& title, const juce::String& subtitle, int kind, int width = 480);
    void open (std::unique_ptr<juce::Component> content);
    void show (const juce::String& title, const juce::String& subtitle, int kind, std::unique_ptr<juce::Component> content,
               int width = 480);
    void showCompact (const juce::String& title, const juce::String& subtitle, int kind,
                      std::unique_ptr<juce::Component> content, int width = 480);
    void close();

    void updateLayout (bool centre);
    Size storedContentSize() const;
    void setMaximised (bool on);

    bool isMaximised() const { return maximised; }
    bool isCompact() const { return compact; }
    bool isKeptAbove() const { return keptAbove; }
    juce::Component* getContent() const { return content; }
    const juce::String& getTitle() const { return title; }
    const juce::String& getSubtitle() const { return subtitle; }
    Card& getCard() { return *card; }
    ModalBackdrop& getBackdrop() { return *backdrop; }
    juce::ResizableBorderComponent& getResizer() { return *resizer; }

    // Header icon of a kind.
    static int iconForKind (int kind);

    // The remembered size of a key: from the run's cache, else read from the settings file once.
    static Size readStoredSize (const juce::String& key);
    // Puts a size into the cache; with persist also into the settings file (an invalid one
    // removes the key there).
    static void storeSize (const juce::String& key, Size size, bool persist);
    // Empties the run's cache (tests).
    static void forgetStoredSizes();

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    friend class Card;
    friend class SizeLimits;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    juce::Rectangle<int> workArea() const;
    void updateSizeLimits (juce::Rectangle<int> area);
    void fitResizableContent();
    void resizeStarted();
    void resizeEnded();
    void restoreOwnSize();
    void applyKeptAbove (bool above);
    void retire (std::unique_ptr<juce::Component> old);
    void detachContent();
    void cutCorners();
    Resizable* resizableContent() const;

    ModernLookAndFeel* lookAndFeel;
    std::unique_ptr<Card> card;
    juce::Component* content = nullptr;
    std::unique_ptr<juce::Component> ownedContent;
    juce::String title, subtitle;
    int kind = 0;
    int preferredWidth = 480;
    bool layingOut = false;
    bool maximisable = false;
    bool maximised = false;
    bool userResizing = false;
    std::unique_ptr<SizeLimits> sizeLimits;
    std::unique_ptr<juce::ResizableBorderComponent> resizer;
    bool recentre = false;
    std::unique_ptr<ModalBackdrop> backdrop;
    bool compact = false;
    bool keptAbove = false;
    // Replaced or closed contents, deleted by a posted message (or with the modal).
    std::vector<std::unique_ptr<juce::Component>> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioModal)
};

class StudioModal::Card : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Card (StudioModal& owner);
    ~Card() override;

    void layOut();

    juce::Viewport viewport;
    juce::Rectangle<int> cardBounds, closeBounds, maximiseBounds, restoreBounds;
    bool closeHover = false, maximiseHover = false, restoreHover = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void setHover (bool& flag, bool value, juce::Rectangle<int> area);

    StudioModal& modal;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

class StudioModal::SizeLimits : public juce::ComponentBoundsConstrainer
{
public:
    explicit SizeLimits (StudioModal& owner) : modal (owner) {}
    void resizeStart() override { modal.resizeStarted(); }
    void resizeEnd() override { modal.resizeEnded(); }

private:
    StudioModal& modal;
};
