/*
 * Lists the notification centre's items in a popover and turns mouse input into calls on the
 * centre or the onAction callback. refresh() copies the items into rows, measures them, positions
 * the panel, then settles the scroll range and reports new rows that are in view as seen; changes
 * in the centre lead back to it. Measuring, hit testing and painting share the row rectangles,
 * which are stored in list coordinates and shifted by the list's corner and scrollOffset. The tab
 * and "Mark as read" rectangles come from painting, so trackHover sees those of the last paint.
 */
#include "services/ui/NotificationPanel.h"

#include "I18n.h"
#include "ui/Icons.h"

#include <cmath>

namespace
{
// layoutRows measures with these fonts and paintContent draws with them, so the wrapped line
// counts fit what appears on screen.
const juce::Font titleFont() { return juce::Font (13.0f, juce::Font::bold); }
const juce::Font bodyFont() { return juce::Font (12.0f); }
const juce::Font actionFont() { return juce::Font (11.5f, juce::Font::bold); }

int textWidth (const juce::String& text, const juce::Font& font)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// An unknown icon name falls back to 57. paintContent picks the colour by the same names, so a new
// name needs an entry in both places.
int iconNumberOf (const juce::String& icon)
{
    if (icon == "update") return 86;
    if (icon == "account") return 49;
    if (icon == "library") return 94;
    if (icon == "maintenance") return 67;
    if (icon == "gift") return 54;
    return 57;
}

// Seen still counts as unread: scrolling an item into view does not take away its dot or dim it.
bool shownAsUnread (const NotificationCenter::Item& item)
{
    return item.state == NotificationCenter::State::New || item.state == NotificationCenter::State::Seen;
}

juce::String allTabLabel (int unread)
{
    auto label = TRANS ("All");
    if (unread > 0)
        label << " \xc2\xb7 " << unread; // " · "
    return label;
}
} // namespace

NotificationPanel::NotificationPanel (ModernLookAndFeel& o, NotificationCenter& c, Clock clk)
    : HeaderPopover (o), centre (c), clock (std::move (clk))
{
    scrollBar.setLookAndFeel (&owner);
    scrollBar.setSingleStepSize (40.0);
    scrollBar.addListener (this);
    addChildComponent (scrollBar);
    centre.addChangeListener (this);
}

NotificationPanel::~NotificationPanel()
{
    // The listener is taken off while the panel is still whole; otherwise a later change in the
    // centre would call a destroyed object. The bar lets go of the owner's look before it is
    // destroyed itself.
    centre.removeChangeListener (this);
    scrollBar.removeListener (this);
    scrollBar.setLookAndFeel (nullptr);
}

juce::int64 NotificationPanel::nowSeconds() const
{
    return clock ? clock() : juce::Time::currentTimeMillis() / 1000;
}

juce::Colour NotificationPanel::tone() const { return owner.palette.sky; }

int NotificationPanel::contentBottom() const { return rows.empty() ? 72 : rows.back().y + rows.back().height; }

int NotificationPanel::getContentHeight (int available)
{
    // 118 pixels go to what surrounds the list. With 700 available and 900 of content, room is 582
    // and the list gets the upper limit of 480, so 598 is returned. With 150 available and the
    // same content, the list keeps 48 and the result of 166 exceeds what was offered. The stored
    // listHeight is what layoutScroll, hit testing and painting work with.
    const int room = juce::jmax (48, available - 118);
    listHeight = rows.empty() ? juce::jmin (room, 72) : juce::jmin (room, contentBottom(), 480);
    return listHeight + 118;
}

void NotificationPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (isVisible() && getParentComponent() != nullptr)
        refresh();
}

void NotificationPanel::refresh()
{
    auto items = centre.visibleItems (category, showAll);
    if (! showAll && items.size() > 6)
        items.resize (6);
    rows.clear();
    for (auto& item : items)
    {
        Row row;
        row.item = std::move (item);
        rows.push_back (std::move (row));
    }
    if (hoveredRow >= (int) rows.size())
        hoveredRow = -1;
    // The order matters: row heights decide the panel's size, the size decides how far the list
    // can scroll, and the scroll position decides which rows are in view to be marked as seen.
    layoutRows();
    updatePosition();
    layoutScroll();
    repaint();
    markVisibleRowsSeen();
}

void NotificationPanel::layoutRows()
{
    const bool liveStudio = centre.liveStudioAvailable.load();
    int y = 0;
    for (auto& row : rows)
    {
        const auto& item = row.item;
        // The wrap widths of 223 and 315 are the ones paintContent draws with; changing one side
        // alone would cut off lines or leave gaps.
        row.titleLines = headerpopover::countWrappedLines (item.title, titleFont(), 223, 20);
        row.bodyLines = item.body.isEmpty() ? 0 : headerpopover::countWrappedLines (item.body, bodyFont(), 315, 50);
        // One title line and two body lines give 18 + 34 + 15 = 67; an action or link line adds 32
        // and the lower margin 12, so the row is 111 high. A row with one title line and nothing
        // else is 18 + 12 + 12 = 42.
        int e = row.titleLines * 18 + (row.bodyLines > 0 ? row.bodyLines * 17 + 15 : 12);

        row.ctaBounds = row.linkBounds = {};
        // The button needs both an action and a label, and "open_library" is left out while the
        // live studio is unavailable. Without a button the bounds stay empty, which paintContent
        // and trackHover take as absent.
        const bool cta = item.ctaAction.isNotEmpty() && item.ctaLabel.isNotEmpty()
                         && ! (item.ctaAction == "open_library" && ! liveStudio);
        int ctaWidth = 0;
        if (cta)
        {
            ctaWidth = textWidth (item.ctaLabel, actionFont()) + (item.ctaAction == "start_update" ? 22 : 2);
            row.ctaBounds = { 55, y + e + 6, ctaWidth, 26 };
        }
        const bool link = item.linkLabel.isNotEmpty();
        // The link follows the button with a gap of 10: a button 80 wide puts it at 55 + 80 + 10 =
        // 145. Without a button it takes the button's place.
        if (link)
            row.linkBounds = { cta ? 55 + ctaWidth + 10 : 55, y + e + 6, textWidth (item.linkLabel, actionFont()) + 2, 26 };
        if (cta || link)
            e += 32;

        // paintContent draws the dismiss button from its own numbers, 14 + 352 across and 12 down,
        // so both places must change together.
        row.dismissBounds = { 352, y + 12, 18, 18 };
        row.y = y;
        row.height = e + 12;
        y += row.height;
    }
}

void NotificationPanel::resized() { layoutScroll(); }

void NotificationPanel::layoutScroll()
{
    const int content = contentBottom();
    // Content that has shrunk can leave the offset too large. With 900 of content in a list of 480
    // the limit is 420; content that fits forces 0.
    scrollOffset = juce::jlimit (0, juce::jmax (0, content - listHeight), scrollOffset);
    const int w = getWidth();
    scrollBar.setBounds (w - 24, 89, 8, listHeight < 5 ? 0 : listHeight - 4);
    // No notification is sent, since the offset is already settled and scrollBarMoved would
    // otherwise be called back during layout.
    scrollBar.setRangeLimits (0.0, (double) content, juce::dontSendNotification);
    scrollBar.setCurrentRange ((double) scrollOffset, (double) listHeight, juce::dontSendNotification);
    scrollBar.setVisible (listHeight < content);
    // Set here as well as in paintContent, so that the footer can be hit before the first paint.
    footerBounds = { sideMargin, listTop + listHeight, w - 2 * sideMargin, 38 };
}

void NotificationPanel::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    const int start = juce::roundToInt (newRangeStart);
    if (start == scrollOffset)
        return;
    scrollOffset = start;
    // The rows have moved under a pointer that may be still, so the old hover no longer applies
    // until the mouse moves again.
    hoveredRow = -1;
    hoveredPart = HoverPart::None;
    markVisibleRowsSeen();
    repaint();
}

void NotificationPanel::markVisibleRowsSeen()
{
    juce::StringArray ids;
    for (const auto& row : rows)
    {
        if (row.item.state != NotificationCenter::State::New)
            continue;
        // Height of the part of the row inside the list, negative when it lies outside. A row 111
        // high needs min (56, 40) = 40 visible pixels to count as seen, a row of 42 needs 22. At y
        // 460 in an unscrolled list of 480 just 20 show, so it stays New.
        const int span = juce::jmin (row.y + row.height, scrollOffset + listHeight) - juce::jmax (row.y, scrollOffset);
        if (span >= juce::jmin (row.height / 2 + 1, 40))
            ids.add (row.item.id);
    }
    // Sent as one batch after the loop, because a change in the centre can lead to refresh, which
    // replaces the rows being walked.
    if (! ids.isEmpty())
        centre.markSeen (ids);
}

juce::String NotificationPanel::relativeTimeText (juce::int64 time, juce::int64 now)
{
    // A time ahead of the clock counts as now, and so does a missing one. The steps go by elapsed
    // seconds, not by calendar days: 3599 gives 59 min, 86399 gives 23 h, 86400 to 172799 gives
    // Yesterday, and 172800 gives 2 days.
    const juce::int64 d = juce::jmax ((juce::int64) 0, now - time);
    if (time <= 0 || d < 60)
        return TRANS ("Just now");
    if (d < 3600)
        return TRANS ("%n% min").replace ("%n%", juce::String (d / 60));
    if (d < 86400)
        return TRANS ("%n% h").replace ("%n%", juce::String (d / 3600));
    if (d < 172800)
        return TRANS ("Yesterday");
    return TRANS ("%n% days").replace ("%n%", juce::String (d / 86400));
}

void NotificationPanel::trackHover (juce::Point<int> p)
{
    int row = -1;
    auto part = HoverPart::None;
    const int w = getWidth();
    if (p.x >= 14 && p.x < w - 14 && p.y >= listTop && p.y < listTop + listHeight)
    {
        for (int i = 0; i < (int) rows.size(); ++i)
        {
            const auto& r = rows[(size_t) i];
            const int top = listTop + r.y - scrollOffset;
            if (p.y < top || p.y >= top + r.height)
                continue;
            // Moves the pointer into the coordinates the row rectangles use: 20 pixels below the
            // list's top with a scroll offset of 100 is 120 in the content.
            const juce::Point<int> local (p.x - 14, p.y - listTop + scrollOffset);
            // The specific parts are tested before the row as a whole, which would otherwise take
            // their hits. The dismiss button reacts 3 pixels beyond its drawn edge, making it 24
            // by 24.
            part = r.ctaBounds.contains (local) ? HoverPart::Cta
                 : r.linkBounds.contains (local) ? HoverPart::Link
                 : r.dismissBounds.expanded (3).contains (local) ? HoverPart::Dismiss
                                                                 : HoverPart::Row;
            row = i;
            break;
        }
    }
    if (row < 0)
    {
        part = markAllBounds.contains (p) ? HoverPart::MarkAll
             : footerBounds.contains (p) ? HoverPart::Footer
             : tabBounds[0].contains (p) ? HoverPart::TabAll
             : tabBounds[1].contains (p) ? HoverPart::TabAccount
             : tabBounds[2].contains (p) ? HoverPart::TabSystem
                                         : HoverPart::None;
    }
    setMouseCursor (part == HoverPart::None ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    if (row != hoveredRow || part != hoveredPart)
    {
        hoveredRow = row;
        hoveredPart = part;
        repaint();
    }
}

void NotificationPanel::mouseMove (const juce::MouseEvent& e) { trackHover (e.getPosition()); }

void NotificationPanel::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    hoveredPart = HoverPart::None;
    repaint();
}

void NotificationPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (listHeight >= contentBottom())
        return;
    if (std::abs (wheel.deltaY) < std::abs (wheel.deltaX))
        return;
    const double step = wheel.isSmooth ? 260.0 : 160.0;
    // The bar does the move: its synchronous notification reaches scrollBarMoved, which updates
    // the offset. A wheel step of 0.25 on a device without smooth scrolling moves the list by 0.25
    // * 160 = 40 pixels.
    scrollBar.setCurrentRangeStart (scrollOffset - wheel.deltaY * step, juce::sendNotificationSync);
}

void NotificationPanel::mouseDown (const juce::MouseEvent& e)
{
    // The hover is worked out afresh, because rows may have changed since the last mouse movement.
    trackHover (e.getPosition());
    const bool validRow = hoveredRow >= 0 && hoveredRow < (int) rows.size();
    switch (hoveredPart)
    {
        case HoverPart::MarkAll:
            centre.markAllRead (category);
            break;
        case HoverPart::Footer:
            showAll = ! showAll;
            scrollOffset = 0;
            refresh();
            break;
        case HoverPart::TabAll:
        case HoverPart::TabAccount:
        case HoverPart::TabSystem:
            category = hoveredPart == HoverPart::TabAll       ? NotificationCenter::Category::All
                     : hoveredPart == HoverPart::TabAccount ? NotificationCenter::Category::Account
                                                            : NotificationCenter::Category::System;
            scrollOffset = 0;
            refresh();
            break;
        case HoverPart::Dismiss:
            if (validRow)
            {
                centre.dismissItem (rows[(size_t) hoveredRow].item.id);
                hoveredRow = -1;
            }
            break;
        case HoverPart::Cta:
        case HoverPart::Link:
            if (validRow)
            {
                // The item is copied because markClicked and dismiss may lead to new rows, which
                // would leave a reference dangling. The popover closes before the action runs.
                const auto item = rows[(size_t) hoveredRow].item;
                const auto action = hoveredPart == HoverPart::Cta ? item.ctaAction : item.linkAction;
                centre.markClicked (item.id);
                dismiss();
                if (onAction)
                    onAction (item, action);
            }
            break;
        case HoverPart::Row:
            if (validRow)
                centre.markRead (rows[(size_t) hoveredRow].item.id);
            break;
        case HoverPart::None:
            break;
    }
}

void NotificationPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> card)
{
    const auto& p = owner.palette;
    const int w = getWidth();
    const auto sky = tone();

    // Title.
    g.setColour (p.textPrimary);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (TRANS ("Notifications"), card.getX() + 14, card.getY() + 10, card.getWidth() - 28, 28,
                juce::Justification::centredLeft, true);

    // "Mark as read".
    {
        const juce::Font font (11.5f, juce::Font::bold);
        const auto text = TRANS ("Mark as read");
        const int bw = textWidth (text, font) + 34;
        int bx = card.getRight() - 14 - bw;
        if (bw > card.getWidth() - 28)
            bx = card.getX() + (card.getWidth() - bw) / 2;
        markAllBounds = { bx, card.getY() + 11, bw, 26 };
        const bool hovered = hoveredPart == HoverPart::MarkAll;
        // With nothing unread in the category the label stays dim and ignores the hover.
        juce::Colour colour = p.textMuted.withMultipliedAlpha (0.6f);
        if (centre.unreadCount (category) > 0)
        {
            if (hovered)
            {
                g.setColour (p.controlHover);
                g.fillRoundedRectangle (markAllBounds.toFloat(), 6.0f);
            }
            colour = hovered ? p.textPrimary : p.textSecondary;
        }
        StudioIcons::drawIcon (g, 143,
                               juce::Rectangle<float> ((float) bx + 8.0f, (float) markAllBounds.getCentreY() - 6.5f, 13.0f, 13.0f),
                               colour, 2.2f);
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, bx + 26, markAllBounds.getY(), bw - 26, 26, juce::Justification::centredLeft, false);
    }

    // Tabs.
    {
        const juce::Font font (12.0f, juce::Font::bold);
        const juce::String labels[3] = { allTabLabel (centre.unreadCount (NotificationCenter::Category::All)),
                                         TRANS ("Account"), TRANS ("System") };
        int x = card.getX() + 14;
        int room = card.getWidth() - 28;
        g.setFont (font);
        for (int i = 0; i < 3; ++i)
        {
            // Each tab takes what it can from the room left. With 200 to share and labels asking
            // for 90, 100 and 80, the tabs get 90, 100 and, after two gaps of 4, the last 2.
            const int tw = juce::jmax (0, juce::jmin (room, textWidth (labels[i], font) + 22));
            tabBounds[i] = { x, card.getY() + 44, tw, 26 };
            room -= tw;
            const int gap = juce::jmax (0, juce::jmin (room, 4));
            x += tw + gap;
            room -= gap;

            const auto r = tabBounds[i].toFloat().reduced (0.5f);
            // Relies on the categories being numbered 0 to 2 and the hover parts of the tabs 10 to
            // 12, both in the order of the labels; renumbering either would highlight the wrong
            // tab.
            const bool selected = (int) category == i;
            const bool hovered = (int) hoveredPart == 10 + i;
            if (selected)
            {
                g.setColour (sky.withAlpha (0.16f));
                g.fillRoundedRectangle (tabBounds[i].toFloat(), 13.0f);
                g.setColour (sky.withAlpha (0.55f));
                g.drawRoundedRectangle (r, 13.0f, 1.0f);
                g.setColour (sky.brighter (0.3f));
            }
            else
            {
                if (hovered)
                {
                    g.setColour (p.controlHover);
                    g.fillRoundedRectangle (tabBounds[i].toFloat(), 13.0f);
                }
                g.setColour (p.comboBorder);
                g.drawRoundedRectangle (r, 13.0f, 1.0f);
                g.setColour (p.textPrimary.withMultipliedAlpha (0.85f));
            }
            g.drawText (labels[i], tabBounds[i], juce::Justification::centred, false);
        }
    }

    g.setColour (p.sectionBorder);
    g.fillRect (card.getX(), card.getY() + 79, card.getWidth(), 1);

    // The list.
    {
        // Clipping keeps rows that are half scrolled out from painting over the tabs and the
        // footer; the saved state lifts it again for the footer.
        juce::Graphics::ScopedSaveState save (g);
        const juce::Rectangle<int> list (14, listTop, w - 28, listHeight);
        g.reduceClipRegion (list);
        if (rows.empty())
        {
            g.setColour (p.textMuted);
            g.setFont (juce::Font (12.5f));
            g.drawText (TRANS ("No notifications yet"), juce::Rectangle<int> (14, listTop, w - 28, 72),
                        juce::Justification::centred, true);
        }
        const auto now = nowSeconds();
        const auto accent = popoverAccent (p);
        for (int i = 0; i < (int) rows.size(); ++i)
        {
            const auto& row = rows[(size_t) i];
            const auto& item = row.item;
            const int t = listTop + row.y - scrollOffset;
            const juce::Rectangle<int> area (14, t, w - 28, row.height);
            if (! area.intersects (list))
                continue;
            const bool hovered = i == hoveredRow;
            if (item.pinned)
            {
                g.setColour (accent.withAlpha (0.06f));
                g.fillRect (area);
            }
            if (hovered)
            {
                g.setColour (p.controlHover.withAlpha (0.5f));
                g.fillRect (area);
            }
            if (i + 1 < (int) rows.size())
            {
                g.setColour (p.sectionBorder);
                g.fillRect (14, area.getBottom() - 1, w - 28, 1);
            }
            const bool unread = shownAsUnread (item);
            // Read items are dimmed to 0.7, but a pinned one keeps its full strength.
            const float emphasis = unread || item.pinned ? 1.0f : 0.7f;

            // Icon badge.
            const int icon = iconNumberOf (item.icon);
            const auto iconColour = item.icon == "update"        ? accent
                                  : item.icon == "account"     ? sky
                                  : item.icon == "library"     ? p.teal
                                  : item.icon == "maintenance" ? p.textSecondary
                                  : item.icon == "gift"        ? p.pink
                                                               : sky;
            g.setColour (iconColour.withAlpha (0.14f * emphasis));
            g.fillRoundedRectangle (28.0f, (float) t + 12.0f, 30.0f, 30.0f, 8.0f);
            auto glyph = StudioIcons::getIcon (icon);
            glyph.applyTransform (juce::AffineTransform::scale (2.0f / 3.0f).translated (35.0f, (float) t + 19.0f));
            g.setColour (iconColour.withMultipliedAlpha (emphasis));
            g.strokePath (glyph, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            // Time, or the dismiss button while hovered.
            if (hovered)
            {
                const juce::Rectangle<int> d (14 + 352, t + 12, 18, 18);
                const bool onIt = hoveredPart == HoverPart::Dismiss;
                if (onIt)
                {
                    g.setColour (p.controlHover);
                    g.fillRoundedRectangle (d.toFloat(), 5.0f);
                }
                StudioIcons::drawIcon (g, 7, d.toFloat().withSizeKeepingCentre (11.0f, 11.0f),
                                       onIt ? p.textPrimary : p.textSecondary, 2.2f);
            }
            else
            {
                const juce::Font font (10.5f);
                const auto text = item.pinned ? TRANS ("Pinned")
                                              : relativeTimeText (item.createdAt > 0 ? item.createdAt : item.receivedAt, now);
                const int tw = juce::jmin (315, textWidth (text, font) + 2);
                // The box ends at 69 + 315 = 384, the right edge of the body text. A text box 60
                // wide starts at 324, and the unread dot ends 6 pixels before that.
                const juce::Rectangle<int> box (69 + 315 - tw, t + 12, tw, 18);
                g.setColour (p.textMuted);
                g.setFont (font);
                g.drawText (text, box, juce::Justification::centredRight, false);
                if (unread && ! item.pinned)
                {
                    g.setColour (sky);
                    g.fillEllipse ((float) (box.getX() - 6 - 7), (float) t + 17.0f, 7.0f, 7.0f);
                }
            }

            g.setColour (p.textPrimary.withMultipliedAlpha (emphasis));
            g.setFont (titleFont());
            // The line count from layoutRows and a minimum scale of 1.0 keep the text at its full
            // width instead of squeezing it.
            g.drawFittedText (item.title, 69, t + 12, 223, row.titleLines * 18, juce::Justification::centredLeft,
                              row.titleLines, 1.0f);
            if (row.bodyLines > 0)
            {
                g.setColour (p.textSecondary.withMultipliedAlpha (emphasis));
                g.setFont (bodyFont());
                g.drawFittedText (item.body, 69, t + 15 + row.titleLines * 18, 315, row.bodyLines * 17,
                                  juce::Justification::topLeft, row.bodyLines, 1.0f);
            }

            g.setFont (actionFont());
            if (! row.ctaBounds.isEmpty())
            {
                // Shifts the stored rectangle from list to panel coordinates, the reverse of what
                // trackHover does with the pointer, so the drawn button and its click area
                // coincide.
                const auto b = row.ctaBounds.translated (14, t - row.y);
                const bool onIt = hovered && hoveredPart == HoverPart::Cta;
                if (item.ctaAction == "start_update")
                {
                    g.setColour (onIt ? accent.brighter (0.12f) : accent);
                    g.fillRoundedRectangle (b.toFloat(), 6.0f);
                    g.setColour (p.ink);
                    g.drawText (item.ctaLabel, b, juce::Justification::centred, false);
                }
                else
                {
                    g.setColour (sky.brighter (onIt ? 0.35f : 0.15f));
                    g.drawText (item.ctaLabel, b, juce::Justification::centredLeft, false);
                }
            }
            if (! row.linkBounds.isEmpty())
            {
                const auto b = row.linkBounds.translated (14, t - row.y);
                const bool onIt = hovered && hoveredPart == HoverPart::Link;
                auto colour = item.icon == "update" ? popoverAccentText (p) : sky.brighter (0.1f);
                if (onIt)
                    colour = colour.brighter (0.25f);
                g.setColour (colour);
                g.drawText (item.linkLabel, b, juce::Justification::centredLeft, false);
            }
        }
    }

    // Footer.
    footerBounds = { card.getX(), listTop + listHeight, card.getWidth(), 38 };
    g.setColour (p.sectionBorder);
    g.fillRect (footerBounds.getX(), footerBounds.getY(), footerBounds.getWidth(), 1);
    g.setColour (sky.brighter (hoveredPart == HoverPart::Footer ? 0.35f : 0.15f));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (showAll ? TRANS ("Show less") : TRANS ("See all"), footerBounds, juce::Justification::centred, false);
}
