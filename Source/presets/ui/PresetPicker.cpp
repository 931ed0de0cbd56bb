/*
 * Filters preset entries into grouped rows and shows them in a popover with a search field, stars,
 * rename and delete buttons and an optional save footer. New entries or search text go through
 * rebuildRows, which picks the rows, has layoutRows measure them and lets resized clamp the scroll
 * offset against the list height set by getContentHeight. Painting and hit testing both read these
 * rows but spell out their pixel offsets separately, so the two must change together. Keyboard and
 * pointer share one highlighted row and one hover target. Results leave through callbacks, and
 * each of them except the star's runs after the popover is dismissed.
 */
#include "presets/ui/PresetPicker.h"

#include "presets/PresetNames.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace
{
const juce::Font nameFont() { return juce::Font (13.0f, juce::Font::bold); }
const juce::Font smallFont() { return juce::Font (11.5f); }
const juce::Font titleFont() { return juce::Font (11.5f, juce::Font::bold); }

// Command is not among the modifiers tested here; Shift, Ctrl or Alt makes a key count as not
// plain, so such combinations stay with the text field or the base class.
bool plainKey (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}

const juce::String& accented()
{
    // Each character here is paired by position with one in plainLetters. Both must keep the same
    // length and order, because foldVietnameseForSearch uses an index found here directly in the
    // other.
    static const juce::String s = juce::CharPointer_UTF8 (
        "\xc3\xa0\xc3\xa1\xe1\xba\xa3\xc3\xa3\xe1\xba\xa1\xc4\x83\xe1\xba\xb1\xe1\xba\xaf\xe1\xba\xb3\xe1\xba\xb5"
        "\xe1\xba\xb7\xc3\xa2\xe1\xba\xa7\xe1\xba\xa5\xe1\xba\xa9\xe1\xba\xab\xe1\xba\xad\xc3\xa8\xc3\xa9\xe1\xba"
        "\xbb\xe1\xba\xbd\xe1\xba\xb9\xc3\xaa\xe1\xbb\x81\xe1\xba\xbf\xe1\xbb\x83\xe1\xbb\x85\xe1\xbb\x87\xc3\xac"
        "\xc3\xad\xe1\xbb\x89\xc4\xa9\xe1\xbb\x8b\xc3\xb2\xc3\xb3\xe1\xbb\x8f\xc3\xb5\xe1\xbb\x8d\xc3\xb4\xe1\xbb"
        "\x93\xe1\xbb\x91\xe1\xbb\x95\xe1\xbb\x97\xe1\xbb\x99\xc6\xa1\xe1\xbb\x9d\xe1\xbb\x9b\xe1\xbb\x9f\xe1\xbb"
        "\xa1\xe1\xbb\xa3\xc3\xb9\xc3\xba\xe1\xbb\xa7\xc5\xa9\xe1\xbb\xa5\xc6\xb0\xe1\xbb\xab\xe1\xbb\xa9\xe1\xbb"
        "\xad\xe1\xbb\xaf\xe1\xbb\xb1\xe1\xbb\xb3\xc3\xbd\xe1\xbb\xb7\xe1\xbb\xb9\xe1\xbb\xb5\xc4\x91");
    return s;
}

constexpr const char* plainLetters = "aaaaaaaaaaaaaaaaaeeeeeeeeeeeiiiiiooooooooooooooooouuuuuuuuuuuyyyyyd";
} // namespace

juce::String foldVietnameseForSearch (const juce::String& text)
{
    const auto& from = accented();
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        // Case is folded before the lookup, so the table needs lower-case letters only.
        const auto c = foldCaseChar (p.getAndAdvance());
        // The table holds nothing below 0xC0, so plain ASCII skips the linear search. A character
        // that is not found is kept as it is.
        const int at = c < 0xC0 ? -1 : from.indexOfChar (c);
        out += juce::String::charToString (at >= 0 ? (juce::juce_wchar) plainLetters[at] : c);
    }
    return out;
}

void drawPresetStar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool filled)
{
    auto star = StudioIcons::getIcon (148);
    // The icon is treated as a 24 by 24 drawing, scaled to the shorter side and centred. A 14 by
    // 14 area gives s = 0.583, so the origin lands 12 * s = 7 pixels left of and above the centre.
    const float s = juce::jmin (area.getWidth(), area.getHeight()) / 24.0f;
    star.applyTransform (juce::AffineTransform::scale (s).translated (area.getCentreX() - 12.0f * s,
                                                                      area.getCentreY() - 12.0f * s));
    g.setColour (colour);
    if (filled)
        g.fillPath (star);
    // The stroke is applied after scaling, so the outline stays 1.8 thick at every star size.
    g.strokePath (star, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool PresetPicker::SearchField::keyPressed (const juce::KeyPress& key)
{
    // The hook sees the key before the editor does, because TextEditor would otherwise use keys
    // such as the arrows for its own caret.
    if (onKey && onKey (key))
        return true;
    return juce::TextEditor::keyPressed (key);
}

PresetPicker::PresetPicker (ModernLookAndFeel& o) : HeaderPopover (o)
{
    search.setFont (juce::Font (13.0f));
    search.setIndents (30, 7);
    search.setMultiLine (false);
    // While the field has focus it hands only the plain arrows, Return and Escape to the picker.
    // For any other key it returns false, so that typing and caret movement go on in the editor.
    search.onKey = [this] (const juce::KeyPress& key) {
        if (! plainKey (key))
            return false;
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::upKey || code == juce::KeyPress::returnKey
            || code == juce::KeyPress::escapeKey)
            return keyPressed (key);
        return false;
    };
    // A new search starts at the top of the list, since the old scroll offset belonged to a
    // different set of rows.
    search.onTextChange = [this] {
        offset = 0;
        rebuildRows();
    };
    addAndMakeVisible (search);
    scrollBar.addListener (this);
    addChildComponent (scrollBar);
    setLabels ({});
}

PresetPicker::~PresetPicker()
{
    scrollBar.removeListener (this);
}

// The editor's own box is transparent because paintContent draws the rounded one behind it.
// Existing text needs applyColourToAllText, as a changed text colour id applies only to text
// entered later.
void PresetPicker::applySearchColours()
{
    const auto& p = owner.palette;
    search.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    search.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    search.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    search.setColour (juce::TextEditor::textColourId, p.textPrimary);
    search.setColour (juce::TextEditor::highlightColourId, p.accentCyan.withAlpha (0.3f));
    search.setColour (juce::CaretComponent::caretColourId, p.textPrimary);
    search.applyColourToAllText (p.textPrimary);
    search.setTextToShowWhenEmpty (labels.placeholder.isNotEmpty() ? labels.placeholder : TRANS ("Search presets"),
                                   p.textMuted);
}

// Rows are not rebuilt here, although they depend on editableUserGroup and on the message texts.
// Set the labels before setItems, or the list keeps its old rows until the next rebuild.
void PresetPicker::setLabels (const Labels& l)
{
    labels = l;
    applySearchColours();
}

// selectedIndex is compared with Entry::index, not with a position in the vector. The rows store
// positions in entries, so they must be rebuilt as soon as the vector is replaced. The scroll
// offset is kept, apart from clamping, so a refresh does not jump to the top.
void PresetPicker::setItems (std::vector<Entry> newEntries, int selectedIndex)
{
    entries = std::move (newEntries);
    selected = selectedIndex;
    rebuildRows();
}

juce::String PresetPicker::groupTitle (int group) const
{
    static const char* const defaults[] = { NEEDS_TRANS ("Favourites"), NEEDS_TRANS ("Mirel presets"),
                                            NEEDS_TRANS ("Folk & traditional"), NEEDS_TRANS ("New from Mirel"),
                                            NEEDS_TRANS ("My presets") };
    // The range check guards the five-element table. A label list that is shorter, or has an empty
    // name, falls back to the translated default for that group.
    if (group < 0 || group > 4)
        return {};
    if (group < labels.groupNames.size() && labels.groupNames[group].isNotEmpty())
        return labels.groupNames[group];
    return TRANS (defaults[group]);
}

juce::String PresetPicker::messageText (int group) const
{
    // Group 0 gives the hint on stars and an editable group 4 its own empty text. Any other group
    // gives the no-match text, which is why rebuildRows uses group 1 for a search without results.
    if (group == 0)
        return labels.emptyFavourites.isNotEmpty() ? labels.emptyFavourites
                                                   : TRANS ("Click a star to keep a preset here");
    if (group == 4 && labels.editableUserGroup)
        return TRANS ("Nothing saved yet");
    const auto text = labels.noMatch.isNotEmpty() ? labels.noMatch : TRANS ("No preset matches \"%1\"");
    return text.replace ("%1", trimmedQuery());
}

bool PresetPicker::editableRow (const Row& r) const
{
    // The entry's own group is tested rather than the row's, so a user preset listed among the
    // favourites can be renamed and deleted there too.
    return r.kind == 1 && labels.editableUserGroup && r.entry >= 0 && entries[(size_t) r.entry].group == 4;
}

// Walks the groups in display order and writes a title followed by the matching entries. A
// favourite gets one row in group 0 and another in its own group when that is 1 to 4. Matching
// folds both sides, so the query "nhe" finds a preset named "Nhẹ".
void PresetPicker::rebuildRows()
{
    const auto query = foldVietnameseForSearch (trimmedQuery());
    queryEmpty = query.isEmpty();
    rows.clear();

    for (int g = 0; g <= 4; ++g)
    {
        // The title goes in before it is known whether anything follows, and its position is
        // remembered so that it can be taken out again.
        const size_t titleAt = rows.size();
        rows.push_back ({ 0, g });
        bool any = false;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            if (g == 0 ? ! e.favourite : e.group != g)
                continue;
            if (! queryEmpty && ! foldVietnameseForSearch (e.name + " " + e.detail).contains (query))
                continue;
            rows.push_back ({ 1, g, (int) i });
            any = true;
        }
        if (! any)
        {
            // An empty group disappears during a search. Without one, the favourites and an
            // editable user group keep their title and get a message row, while the other groups
            // vanish.
            if (! queryEmpty || (g != 0 && ! (g == 4 && labels.editableUserGroup)))
                rows.erase (rows.begin() + (std::ptrdiff_t) titleAt);
            else
                rows.push_back ({ 2, g });
        }
    }
    // Only a search can get here, because without one group 0 always leaves at least its title and
    // message.
    if (rows.empty())
        rows.push_back ({ 2, 1 });

    // Return picks the highlighted row, so a search highlights its first match. Without a search
    // it is the first row of the selected preset, which is the favourite copy if there is one, or
    // -1 if the preset is not listed.
    highlighted = -1;
    for (size_t r = 0; r < rows.size() && highlighted < 0; ++r)
        if (rows[r].kind == 1 && (! queryEmpty || entries[(size_t) rows[r].entry].index == selected))
            highlighted = (int) r;
    hover = noTarget;

    // Positions must be known first: getContentHeight and resized both read them. The explicit
    // resized call clamps the offset and updates the scroll bar even if the bounds have not
    // changed.
    layoutRows();
    updatePosition();
    resized();
    repaint();
}

// Stacks the rows from 4 pixels down, in list coordinates without the scroll offset. Text is
// measured at the width paintContent draws it in; if the two widths differ, wrapped lines are cut
// off or leave gaps.
void PresetPicker::layoutRows()
{
    const int w = getPopoverWidth();
    int y = 4;
    for (auto& r : rows)
    {
        r.y = y;
        r.nameHeight = r.detailHeight = 0;
        if (r.kind == 0)
            r.height = 28;
        else if (r.kind == 2)
        {
            r.detailHeight = mrlive::kit::textHeight (messageText (r.group), smallFont(), w - 56);
            r.height = r.detailHeight + 14;
        }
        else
        {
            const auto& e = entries[(size_t) r.entry];
            // The 52 pixels make room for two 26 pixel buttons, rename and delete. At a popover
            // width of 400 the text gets 316 pixels, or 264 in an editable row.
            const int textW = w - 84 - (editableRow (r) ? 52 : 0);
            r.nameHeight = mrlive::kit::textHeight (e.name, nameFont(), textW);
            r.detailHeight = mrlive::kit::textHeight (e.detail, smallFont(), textW);
            // The 16 is 8 pixels of padding above and below, and a detail text adds a 2 pixel gap.
            // A 17 pixel name with a 14 pixel detail gives 49; the name alone would give 33 and is
            // raised to 36.
            r.height = juce::jmax (36, r.nameHeight + (r.detailHeight >= 1 ? r.detailHeight + 2 : 0) + 16);
        }
        y += r.height;
    }
}

int PresetPicker::getRowsTotalHeight() const
{
    // The last row's bottom plus 4 pixels, to match the gap that layoutRows leaves at the top.
    return rows.empty() ? 0 : rows.back().y + rows.back().height + 4;
}

int PresetPicker::getPopoverWidth()
{
    // Leaves 16 pixels of the parent free. Without a parent the full 400 is used, so rows can be
    // measured before the picker is added anywhere.
    if (auto* parent = getParentComponent())
        return juce::jmin (400, parent->getWidth() - 16);
    return 400;
}

// Also stores listHeight, which scrolling, painting and hit testing rely on. With the footer and
// 500 available, 600 pixels of rows give a list of 410 and return 500, while 300 pixels of rows
// return 390. The list is not squeezed below 80 for lack of space, so the result can exceed a very
// small available height.
int PresetPicker::getContentHeight (int available)
{
    const int topPart = labels.showSaveFooter ? 90 : 50;
    listHeight = rows.empty() ? 40 : juce::jmin (getRowsTotalHeight(), 460, juce::jmax (available - topPart, 80));
    return listHeight + topPart;
}

void PresetPicker::resized()
{
    const int w = getWidth();
    search.setBounds (24, 17, juce::jmax (0, w - 48), 30);
    const int total = getRowsTotalHeight();
    // The one place that limits offset. Code that changes it may overshoot and then calls resized,
    // which also brings the scroll bar into line.
    offset = juce::jlimit (0, juce::jmax (0, total - listHeight), offset);
    scrollBar.setBounds (w - 24, listTop + 2, 8, juce::jmax (0, listHeight - 4));
    // No notification is sent, since scrollBarMoved would clear the hover target on every layout.
    // The range is kept at least 1 long so that it is not empty.
    scrollBar.setRangeLimits (0.0, (double) juce::jmax (1, total), juce::dontSendNotification);
    scrollBar.setCurrentRange ((double) offset, (double) listHeight, juce::dontSendNotification);
    scrollBar.setVisible (total > listHeight);
}

void PresetPicker::popoverShown()
{
    offset = 0;
    rebuildRows();
    // Looks for the selected preset in its own group, skipping the favourite copy. The list has
    // just been put at the top, so the row can only be out of view below.
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].kind == 1 && rows[r].group != 0 && entries[(size_t) rows[r].entry].index == selected)
        {
            if (rows[r].y + rows[r].height > offset + listHeight)
                scrollRowIntoView ((int) r);
            break;
        }
    search.grabKeyboardFocus();
}

void PresetPicker::scrollBarMoved (juce::ScrollBar*, double start)
{
    offset = juce::roundToInt (start);
    // The rows have moved under the pointer, so the old target no longer holds until the next
    // mouse event works it out again.
    hover = noTarget;
    repaint();
}

// Moves the list just far enough, with 4 pixels to spare. With offset 100 and a 300 pixel list, a
// row at y 420 with height 36 gives 420 + 36 + 4 - 300 = 160. It does not repaint, so callers see
// to that.
void PresetPicker::scrollRowIntoView (int index)
{
    if (index < 0 || index >= (int) rows.size())
        return;
    const auto& r = rows[(size_t) index];
    int top = r.y;
    // Scrolling up to the first entry of a group also brings its title into view.
    if (index > 0 && rows[(size_t) index - 1].kind == 0)
        top = rows[(size_t) index - 1].y;
    if (top < offset)
        offset = top - 4;
    else if (r.y + r.height > offset + listHeight)
        offset = r.y + r.height + 4 - listHeight;
    resized();
}

void PresetPicker::moveHighlight (int direction)
{
    const int n = (int) rows.size();
    if (n == 0)
        return;
    // With nothing highlighted the walk starts just outside the list, so Down reaches the first
    // entry and Up the last.
    int at = highlighted >= 0 && highlighted < n ? highlighted : (direction > 0 ? -1 : n);
    for (int step = 0; step < n; ++step)
    {
        // Adding n before the second modulo keeps the result positive: in a list of 5, going up
        // from 0 gives (-1 + 5) % 5 = 4. Titles and messages are stepped over, and n steps at most
        // end the loop when there is no entry.
        at = ((at + direction) % n + n) % n;
        if (rows[(size_t) at].kind == 1)
        {
            highlighted = at;
            // Without a search paintContent shows the highlight only while there is a hover
            // target, so the keyboard has to set one as well.
            hover = rowTarget;
            scrollRowIntoView (at);
            repaint();
            return;
        }
    }
}

void PresetPicker::chooseRow (int index)
{
    if (index < 0 || index >= (int) rows.size() || rows[(size_t) index].kind != 1)
        return;
    // The index and the callback are copied first, so that nothing is read from the picker after
    // dismiss.
    const int word = entries[(size_t) rows[(size_t) index].entry].index;
    auto callback = onChoose;
    dismiss();
    if (callback)
        callback (word);
}

// Arrows and Return come first, then the base class, then the search field, so typing reaches the
// field even when the picker itself has the focus. Return counts as handled even with no row
// highlighted.
bool PresetPicker::keyPressed (const juce::KeyPress& key)
{
    if (plainKey (key))
    {
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::upKey)
        {
            moveHighlight (code == juce::KeyPress::downKey ? 1 : -1);
            return true;
        }
        if (code == juce::KeyPress::returnKey)
        {
            chooseRow (highlighted);
            return true;
        }
    }
    if (HeaderPopover::keyPressed (key))
        return true;
    return search.keyPressed (key);
}

void PresetPicker::updateTarget (juce::Point<int> p)
{
    const int w = getWidth();
    // The row starts as the current highlight, so moving off the entries clears the target but
    // leaves the highlight for the arrow keys and Return.
    int target = noTarget, row = highlighted;
    if (p.x >= 14 && p.x < w - 14 && p.y >= listTop && p.y < listHeight + listTop)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            const int top = rowTop ((int) i);
            // The right limit of w - 28 keeps the scroll bar, which starts at w - 24, out of the
            // row.
            if (r.kind != 1 || p.y < top || p.y >= top + r.height || p.x < 20 || p.x >= w - 28)
                continue;
            const bool inButtons = p.y >= top + 5 && p.y < top + 31;
            // These boxes match the squares in paintContent: 26 pixels wide and high, 5 below the
            // row's top. At a width of 428 rename starts at x 318, delete at 344 and the star at
            // 370.
            if (inButtons && p.x >= w - 58 && p.x < w - 32)
                target = starTarget;
            else if (inButtons && editableRow (r) && p.x >= w - 110 && p.x < w - 84)
                target = renameTarget;
            else if (inButtons && editableRow (r) && p.x >= w - 84 && p.x < w - 58)
                target = deleteTarget;
            else
                target = rowTarget;
            row = (int) i;
            break;
        }
    }
    else if (labels.showSaveFooter && p.x >= 20 && p.x < w - 20 && p.y >= listHeight + 62 && p.y < listHeight + 92)
        target = footerTarget;

    setMouseCursor (target != noTarget ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only on a change, as this runs for every mouse move.
    if (target != hover || row != highlighted)
    {
        hover = target;
        highlighted = row;
        repaint();
    }
}

void PresetPicker::mouseMove (const juce::MouseEvent& e)
{
    updateTarget (e.getPosition());
}

void PresetPicker::mouseExit (const juce::MouseEvent&)
{
    if (hover != noTarget)
    {
        hover = noTarget;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void PresetPicker::mouseDown (const juce::MouseEvent& e)
{
    // Works out the target afresh, since a press may come without a move before it, for instance
    // after scrolling.
    updateTarget (e.getPosition());
    if (hover == footerTarget)
    {
        auto callback = onSaveCurrent;
        dismiss();
        if (callback)
            callback();
        return;
    }
    if (hover == noTarget || highlighted < 0 || highlighted >= (int) rows.size() || rows[(size_t) highlighted].kind != 1)
        return;
    const auto& entry = entries[(size_t) rows[(size_t) highlighted].entry];
    if (hover == starTarget)
    {
        // The star leaves the popover open, and it passes the entry's id where rename and delete
        // pass its name.
        if (onToggleFavourite)
            onToggleFavourite (entry.id);
    }
    else if (hover == renameTarget || hover == deleteTarget)
    {
        // The callback and the name are copied before dismiss, as in chooseRow.
        auto callback = hover == renameTarget ? onRename : onDelete;
        const auto name = entry.name;
        dismiss();
        if (callback)
            callback (name);
    }
    else
        chooseRow (highlighted);
}

void PresetPicker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const int total = getRowsTotalHeight();
    // A list that fits does not scroll, and a mostly sideways gesture is ignored.
    if (total <= listHeight || std::abs (wheel.deltaY) < std::abs (wheel.deltaX))
        return;
    // A positive deltaY moves towards the top. A stepped wheel reporting 0.25 scrolls 40 pixels;
    // resized then limits the result.
    offset -= juce::roundToInt (wheel.deltaY * (wheel.isSmooth ? 260.0f : 160.0f));
    resized();
    repaint();
}

void PresetPicker::paintContent (juce::Graphics& g, juce::Rectangle<int>)
{
    const auto& p = owner.palette;
    const int w = getWidth();
    const auto star = popoverAccent (p);

    const auto box = search.getBounds().toFloat();
    g.setColour (p.inputBg);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (search.hasKeyboardFocus (true) ? p.accentCyan.withAlpha (0.7f) : p.comboBorder);
    g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);
    StudioIcons::drawIcon (g, 90, { box.getX() + 9.0f, box.getCentreY() - 7.0f, 14.0f, 14.0f }, p.textMuted, 2.0f);

    g.setColour (p.sectionBorder);
    g.fillRect (14, topMargin + 49, w - 28, 1);

    {
        juce::Graphics::ScopedSaveState clip (g);
        // Rows scrolled partly out of view must not paint over the search box or the footer. The
        // clip ends with this block, so the footer is drawn without it.
        g.reduceClipRegion (14, listTop, w - 28, listHeight);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            const int top = rowTop ((int) i);
            if (top + r.height < listTop || top > listTop + listHeight)
                continue;
            if (r.kind == 0)
            {
                int x = 28;
                if (r.group == 0)
                {
                    drawPresetStar (g, { 28.0f, (float) top + 11.5f, 11.0f, 11.0f }, star, true);
                    x = 44;
                }
                else if (r.group == 3 && labels.showNewBadge)
                {
                    StudioIcons::drawIcon (g, 149, { 28.0f, (float) top + 11.0f, 12.0f, 12.0f }, p.textMuted, 1.85f);
                    x = 45;
                }
                g.setColour (p.textMuted);
                g.setFont (titleFont());
                g.drawText (groupTitle (r.group), x, top + 10, w - x - 28, 14, juce::Justification::centredLeft, true);
            }
            else if (r.kind == 2)
            {
                mrlive::kit::drawText (g, messageText (r.group), smallFont(), p.textMuted,
                                       { 48.0f, (float) top + 7.0f, (float) (getPopoverWidth() - 56), (float) r.detailHeight },
                                       juce::Justification::topLeft);
            }
            else
            {
                const auto& e = entries[(size_t) r.entry];
                const bool editable = editableRow (r);
                const bool isSelected = e.index == selected;
                // With no pointer target and no search the highlight stays hidden, although Return
                // would still choose that row.
                const bool isHighlighted = (int) i == highlighted && (hover != noTarget || ! queryEmpty);
                const juce::Rectangle<float> area (20.0f, (float) top, (float) (w - 48), (float) r.height);
                if (isSelected)
                {
                    g.setColour (p.accentCyan.withAlpha (0.13f));
                    g.fillRoundedRectangle (area, 8.0f);
                    StudioIcons::drawIcon (g, 46, { 28.0f, (float) top + 9.0f, 14.0f, 14.0f }, p.accentCyan, 2.2f);
                }
                if (isHighlighted)
                {
                    // Drawn over the selection tint, and fainter there so that the tint still
                    // shows through.
                    g.setColour (p.controlHover.withMultipliedAlpha (isSelected ? 0.6f : 1.0f));
                    g.fillRoundedRectangle (area, 8.0f);
                }
                const float textW = (float) (w - 112 - (editable ? 52 : 0));
                mrlive::kit::drawText (g, e.name, nameFont(), p.textPrimary,
                                       { 48.0f, (float) top + 8.0f, textW, (float) r.nameHeight }, juce::Justification::topLeft);
                if (r.detailHeight > 0)
                    mrlive::kit::drawText (g, e.detail, smallFont(), p.textSecondary,
                                           { 48.0f, (float) (top + r.nameHeight + 10), textW, (float) r.detailHeight },
                                           juce::Justification::topLeft);

                const bool rowHasTarget = (int) i == highlighted && hover != noTarget;
                auto hoverSquare = [&] (int boxLeft) {
                    g.setColour (p.controlHover.brighter (0.08f));
                    g.fillRoundedRectangle ((float) boxLeft, (float) top + 5.0f, 26.0f, 26.0f, 6.0f);
                };
                if (rowHasTarget && hover == starTarget)
                    hoverSquare (w - 58);
                const juce::Rectangle<float> starArea ((float) (w - 52), (float) top + 11.0f, 14.0f, 14.0f);
                if (e.favourite)
                    drawPresetStar (g, starArea, star, true);
                else
                    drawPresetStar (g, starArea, rowHasTarget ? p.textSecondary : p.textMuted.withMultipliedAlpha (0.55f),
                                    false);
                // Rename and delete appear only on the row under the pointer or reached with the
                // arrow keys; layoutRows reserves their space at all times, so the text does not
                // rewrap.
                if (editable && rowHasTarget)
                {
                    const int boxes[] = { w - 110, w - 84 };
                    for (int b = 0; b < 2; ++b)
                    {
                        const bool on = hover == (b == 0 ? renameTarget : deleteTarget);
                        if (on)
                            hoverSquare (boxes[b]);
                        const auto colour = ! on ? p.textSecondary : (b == 0 ? p.textPrimary : p.errorText);
                        StudioIcons::drawIcon (g, b == 0 ? 66 : 68,
                                               { (float) boxes[b] + 6.5f, (float) top + 11.5f, 13.0f, 13.0f }, colour, 1.8f);
                    }
                }
            }
        }
    }

    if (labels.showSaveFooter)
    {
        g.setColour (p.sectionBorder);
        g.fillRect (14, listHeight + listTop, w - 28, 1);
        if (hover == footerTarget)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle (20.0f, (float) (listHeight + 62), (float) (w - 40), 30.0f, 8.0f);
        }
        StudioIcons::drawIcon (g, 100, { 29.0f, (float) (listHeight + 70), 14.0f, 14.0f }, p.textSecondary, 2.0f);
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (12.5f, juce::Font::bold));
        g.drawText (TRANS ("Save current sound as a preset..."), 52, listHeight + 62, w - 72, 30,
                    juce::Justification::centredLeft, true);
    }
}
