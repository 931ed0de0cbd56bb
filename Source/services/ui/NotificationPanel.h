/*
 * Declares a popover whose tabs, rows, links and buttons are held as rectangles rather than child
 * components; the scroll bar is the one JUCE component among its members. Its state is the row
 * list with geometry, the scroll offset, the chosen category and the hovered part, which outside
 * code can inspect through the getters. The centre and the scroll bar reach it through the private
 * listener bases.
 */
#pragma once

#include "services/NotificationCenter.h"
#include "ui/HeaderPopover.h"

#include <functional>
#include <vector>

// The bell button's popover: the centre's notifications under three category tabs, with read,
// dismiss and call-to-action handling, seen-marking of the rows in view and a "See all" footer.
class NotificationPanel : public HeaderPopover,
                          private juce::ChangeListener,
                          private juce::ScrollBar::Listener
{
public:
    enum class HoverPart
    {
        None = 0,
        Row = 1,
        Cta = 2,
        Link = 3,
        Dismiss = 4,
        MarkAll = 5,
        Footer = 6,
        TabAll = 10,
        TabAccount = 11,
        TabSystem = 12
    };

    // Holds its item by value, next to the geometry worked out for it.
    struct Row
    {
        NotificationCenter::Item item;
        int y = 0, height = 0;
        juce::Rectangle<int> ctaBounds, linkBounds, dismissBounds; // row coordinates, x from the card's left
        int titleLines = 1, bodyLines = 0;
    };

    // Unix seconds; empty: the system clock.
    using Clock = std::function<juce::int64()>;

    // The centre is kept by reference, so it must outlive the panel. The clock is const once
    // stored and cannot be swapped later.
    NotificationPanel (ModernLookAndFeel& owner, NotificationCenter& centre, Clock clock = {});
    ~NotificationPanel() override;

    int getPopoverWidth() override { return 384; }
    int getContentHeight (int availableHeight) override;
    void paintContent (juce::Graphics& g, juce::Rectangle<int> card) override;
    void popoverShown() override { refresh(); }

    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void refresh();
    // Static, with the current time passed in, so it has no access to the panel's own clock.
    static juce::String relativeTimeText (juce::int64 time, juce::int64 now);

    // May be left empty; calling an empty std::function throws, so it has to be tested first.
    std::function<void (const NotificationCenter::Item& item, const juce::String& action)> onAction;

    // A reference to the live vector, so it does not survive a rebuild of the rows.
    const std::vector<Row>& getRows() const { return rows; }
    int getListHeight() const { return listHeight; }
    int getScrollOffset() const { return scrollOffset; }
    bool isShowingAll() const { return showAll; }
    NotificationCenter::Category getCategory() const { return category; }
    juce::ScrollBar& getScrollBar() { return scrollBar; }
    juce::Rectangle<int> getMarkAllBounds() const { return markAllBounds; }
    juce::Rectangle<int> getFooterBounds() const { return footerBounds; }
    // The index must be 0, 1 or 2, as it goes straight into a three-element array.
    juce::Rectangle<int> getTabBounds (int index) const { return tabBounds[index]; }
    HoverPart getHoveredPart() const { return hoveredPart; }
    int getHoveredRow() const { return hoveredRow; }
    static constexpr int listTop = 87;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    void layoutRows();
    void layoutScroll();
    void markVisibleRowsSeen();
    void trackHover (juce::Point<int> p);
    int contentBottom() const;
    juce::int64 nowSeconds() const;
    juce::Colour tone() const;

    NotificationCenter& centre;
    const Clock clock;
    NotificationCenter::Category category = NotificationCenter::Category::All;
    bool showAll = false;
    std::vector<Row> rows;
    int listHeight = 72;
    int scrollOffset = 0;
    juce::ScrollBar scrollBar { true };
    juce::Rectangle<int> markAllBounds, footerBounds, tabBounds[3];
    // -1 and HoverPart::None together are the starting state, with nothing hovered.
    int hoveredRow = -1;
    HoverPart hoveredPart = HoverPart::None;

    JUCE_DECLARE_NON_COPYABLE (NotificationPanel)
};
