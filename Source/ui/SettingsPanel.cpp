/*
 * Turns the tab list from the provider into a page: it measures the rows, places them, finds what
 * lies under the mouse and sends clicks, choices and slider values to the callbacks. Heights start
 * from measured text: textWidth decides how much room the text has, isStacked whether the
 * description moves below the control, rowHeight adds it up and rowBounds stacks the rows. The
 * drawing code and hitAt read the same functions, so a changed number there moves both. The tab
 * list is replaced as a whole on each reload, so a reference into it must not be kept across a
 * callback or a reload. A sub-page or a component built by a section is owned here and only lent
 * to its viewport, so it is taken out of the viewport before it is destroyed.
 */
#include "ui/SettingsPanel.h"

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/TextMeasure.h"

#include <cmath>

// Shared by all panels of the process. The constructor does not read it; a caller that wants the
// last section back passes it as initialSection.
int SettingsPanel::rememberedSection = 0;

namespace
{
// The list ends at 172 and the right-hand column starts at 188; the divider is painted at 180, in
// the middle of that gap. The painting code repeats 188 and 46 as literals, so they have to change
// together with rightX and rowsTop.
constexpr int listWidth = 172;
// 40 px for an entry and 2 px of space below it.
constexpr int entryPitch = 42;
constexpr int rightX = 188;
constexpr int rowsTop = 46;
constexpr int minimumPanelHeight = 510;

using Kind = SettingsPanel::RowKind;

// The upper bound 6 is the last RowKind; a new kind has to raise it here and in the painting
// code's own check.
bool isKnownKind (Kind k)
{
    const int v = (int) k;
    return v >= 0 && v <= 6;
}

// Unknown kind values behave like action.
Kind effectiveKind (const SettingsPanel::Row& row)
{
    return isKnownKind (row.kind) ? row.kind : Kind::action;
}

int totalOf (const std::vector<int>& widths)
{
    int t = 0;
    for (auto w : widths)
        t += w;
    return t;
}
} // namespace

// The same fonts must be used for measuring and for drawing, or the line counts behind the row
// heights no longer match the text on screen.
juce::Font SettingsPanel::titleFont() { return juce::Font (13.5f, juce::Font::bold); }
juce::Font SettingsPanel::descriptionFont() { return juce::Font (13.5f, juce::Font::plain); }
juce::Font SettingsPanel::valueFont() { return juce::Font (12.5f, juce::Font::plain); }
juce::Font SettingsPanel::boldValueFont() { return juce::Font (12.5f, juce::Font::bold); }
juce::Font SettingsPanel::sectionFont (bool bold) { return juce::Font (13.5f, bold ? juce::Font::bold : juce::Font::plain); }
juce::Font SettingsPanel::subPageEntryFont() { return juce::Font (13.0f, juce::Font::bold); }

// The tabs have to be loaded before setSize, because neededHeight adds up their rows. At that
// moment the width is still 0, which is why the width formulas fall back to 920.
SettingsPanel::SettingsPanel (ModernLookAndFeel& lookAndFeel, TabProvider provider, int initialSection)
    : lf (lookAndFeel), tabProvider (std::move (provider))
{
    tabs = tabProvider();
    // With no tabs this gives 0, an index that selectedIsValid rejects, so an empty list is a
    // normal state.
    selected = juce::jlimit (0, juce::jmax (0, (int) tabs.size() - 1), initialSection);

    for (auto* v : { &subPageViewport, &contentViewport })
    {
        v->setScrollBarsShown (true, false);
        v->setScrollBarThickness (8);
        // The viewports lie over the rows' area: they pass clicks on themselves through to the
        // panel, while the components inside them still receive theirs.
        v->setInterceptsMouseClicks (false, true);
        addAndMakeVisible (v);
    }
    subPageViewport.setVisible (false);

    setWantsKeyboardFocus (true);
    setSize (920, neededHeight());
    startTimer (500);
    refreshContent();
}

SettingsPanel::~SettingsPanel()
{
    // The timer stops first, so no reload can start during the teardown. Both components then
    // leave their viewports before their owners destroy them.
    stopTimer();
    subPageViewport.setViewedComponent (nullptr, false);
    contentViewport.setViewedComponent (nullptr, false);
    content.reset();
    subPage.reset();
}

//==============================================================================
int SettingsPanel::neededHeight() const
{
    int tallest = 66;
    for (auto& tab : tabs)
    {
        int sum = 0;
        for (auto& row : tab.rows)
            sum += rowHeight (row);
        tallest = juce::jmax (tallest, sum);
    }
    return juce::jmax (minimumPanelHeight, tallest + 48);
}

// Drops an open sub-page in every case, even when the index is the section already shown. The
// sub-page must be gone before refreshContent, which builds a section's component only while none
// is open.
void SettingsPanel::showSection (int index)
{
    if (subPage != nullptr)
    {
        subPageViewport.setViewedComponent (nullptr, false);
        subPageViewport.setVisible (false);
        subPage.reset();
        subPageTitle.clear();
    }
    const int count = (int) tabs.size();
    if (index < 0 || index >= count)
        index = juce::jmax (0, count - 1);
    selected = index;
    rememberedSection = index;
    hover = {};
    refreshContent();
    repaint();
}

// The page has to arrive with its height set, since layoutViewports gives it only a width. The
// title is kept only together with a page, so an empty page pointer leaves no title behind.
void SettingsPanel::showSubPage (const juce::String& title, std::unique_ptr<juce::Component> page)
{
    // Must come before the move below: assigning to subPage destroys the previous page, which the
    // viewport would otherwise still be showing.
    subPageViewport.setViewedComponent (nullptr, false);
    subPage = std::move (page);
    subPageTitle = subPage != nullptr ? title : juce::String();
    hover = {};

    if (subPage != nullptr)
    {
        subPageViewport.setViewedComponent (subPage.get(), false);
        subPageViewport.setVisible (true);
        layoutViewports();
        subPageViewport.setViewPosition (0, 0);
        // Only hidden, not destroyed: the section's component keeps its state and reappears when
        // the sub-page closes.
        contentViewport.setVisible (false);
        // Focus returns to the panel so that Escape reaches keyPressed. JUCE expects a component
        // to be showing when it asks for focus.
        if (isShowing())
            grabKeyboardFocus();
    }
    else
    {
        subPageViewport.setVisible (false);
        refreshContent();
    }
    repaint();
}

// Does nothing without a sub-page, so callers such as selectSection need not check first.
void SettingsPanel::closeSubPage()
{
    if (subPage == nullptr)
        return;
    subPageViewport.setViewedComponent (nullptr, false);
    subPageViewport.setVisible (false);
    subPage.reset();
    subPageTitle.clear();
    hover = {};
    refreshContent();
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}

// Shows the selected section's own component, building it on first use. It is cached under the
// section index: going to a section of plain rows and back reuses it, while another section with
// makeContent replaces it. If makeContent returns null, nothing is cached and the next refresh
// calls it again.
void SettingsPanel::refreshContent()
{
    const auto* tab = selectedTab();
    if (subPage == nullptr && tab != nullptr && tab->makeContent)
    {
        if (content == nullptr || contentSection != selected)
        {
            // The old component leaves the viewport and is destroyed before the new one is made,
            // so two of them never exist side by side.
            contentViewport.setViewedComponent (nullptr, false);
            content.reset();
            content = tab->makeContent();
            contentSection = selected;
            if (content != nullptr)
            {
                contentViewport.setViewedComponent (content.get(), false);
                layoutViewports();
                contentViewport.setViewPosition (0, 0);
            }
        }
        contentViewport.setVisible (content != nullptr);
        return;
    }
    contentViewport.setVisible (false);
}

// Swaps in a new tab list, which invalidates every pointer and reference to the old rows. The
// panel grows when the new rows need more height but never shrinks, so it does not jump when text
// gets shorter. The remembered section stays as it is even if the selection had to be clamped.
void SettingsPanel::reloadSections()
{
    tabs = tabProvider();
    selected = juce::jlimit (0, juce::jmax (0, (int) tabs.size() - 1), selected);
    const int needed = neededHeight();
    if (needed > getHeight())
        setSize (getWidth(), needed);
    repaint();
}

// This also runs in the middle of a slider drag; applyDragX therefore finds its row again by index
// on each move and checks its kind.
void SettingsPanel::timerCallback()
{
    if (isShowing())
        reloadSections();
}

// Unlike showSection, it ignores an index outside the list; the arrow keys rely on this when there
// are no tabs. Choosing the section already selected only closes its sub-page, leaving the built
// component alone.
void SettingsPanel::selectSection (int index)
{
    if (index < 0 || index >= (int) tabs.size())
        return;
    if (index == selected)
    {
        closeSubPage();
        return;
    }
    if (subPage != nullptr)
    {
        subPageViewport.setViewedComponent (nullptr, false);
        subPageViewport.setVisible (false);
        subPage.reset();
        subPageTitle.clear();
    }
    selected = index;
    rememberedSection = index;
    refreshContent();
    hover = {};
    repaint();
}

void SettingsPanel::resized()
{
    layoutViewports();
}

// Gives both viewports the same area and fits what they show to its width. In a 920 x 510 panel
// the area is 732 x 464, and a taller page is narrowed to 720: 8 px for the scroll bar and 4 px of
// space.
void SettingsPanel::layoutViewports()
{
    const juce::Rectangle<int> area (rightX, rowsTop, juce::jmax (0, getWidth() - rightX), juce::jmax (0, getHeight() - rowsTop));
    for (auto* v : { &subPageViewport, &contentViewport })
    {
        v->setBounds (area);
        if (auto* viewed = v->getViewedComponent())
        {
            // The height is read again after this call, since a component may change its own
            // height when its width changes.
            viewed->setSize (area.getWidth(), viewed->getHeight());
            if (viewed->getHeight() > area.getHeight())
                viewed->setSize (juce::jmax (0, area.getWidth() - (8 + 4)), viewed->getHeight());
        }
    }
}

//==============================================================================
juce::Rectangle<int> SettingsPanel::sectionEntryBounds (int index) const
{
    int e = 0;
    if (subPage != nullptr && index > selected)
        e = subPageEntryBounds().getHeight() + 2;
    return { 0, entryPitch * index + e, listWidth, 40 };
}

// The title wraps at 134 px, the 150 px of the entry less the 16 px the drawing keeps free. One
// line gives 29 and is raised to 32; two lines give 46.
juce::Rectangle<int> SettingsPanel::subPageEntryBounds() const
{
    const int n = juce::jmax (1, textmeasure::lineCount (subPageTitle, subPageEntryFont(), 134));
    return { 22, entryPitch * selected + 42, 150, juce::jmax (32, n * 17 + 12) };
}

// Without a sub-page the trail is "Settings" and the section; an open sub-page adds its title as
// the third item.
int SettingsPanel::numBreadcrumbItems() const
{
    if (! selectedIsValid())
        return 0;
    return subPage != nullptr ? 3 : 2;
}

juce::String SettingsPanel::breadcrumbText (int item) const
{
    switch (item)
    {
        case 0: return TRANS ("Settings");
        case 1: return selectedIsValid() ? tabs[(size_t) selected].title : juce::String();
        case 2: return subPageTitle;
        default: return {};
    }
}

juce::Rectangle<int> SettingsPanel::breadcrumbBounds (int item) const
{
    const int count = numBreadcrumbItems();
    if (item < 0 || item >= count)
        return {};
    // With a sub-page the trail starts 10 px right of the back button, which ends at 216.
    int x = subPage != nullptr ? 226 : rightX;
    // The loop has no end of its own; the range check above guarantees that j reaches item.
    for (int j = 0;; ++j)
    {
        // The last item is drawn bold, so it must be measured bold too.
        const int w = textmeasure::width (breadcrumbText (j), sectionFont (j == count - 1));
        if (j == item)
            return { x, 0, juce::jmax (0, juce::jmin (getWidth() - x, w + 8)), 36 };
        // The step of 30 is 8 px of padding plus a 22 px gap for the chevron. A first item 50 px
        // wide covers 188 to 246 and the next starts at 268.
        x += w + 30;
    }
}

int SettingsPanel::rowsHeight() const
{
    int sum = 0;
    if (const auto* tab = selectedTab())
        for (auto& row : tab->rows)
            sum += rowHeight (row);
    return sum;
}

// Adds up the heights of the rows above, starting 1 px below rowsTop to leave the card's border
// free. A bad index gives an empty rectangle, which contains no point.
juce::Rectangle<int> SettingsPanel::rowBounds (int row) const
{
    const auto* tab = selectedTab();
    if (tab == nullptr || row < 0 || row >= (int) tab->rows.size())
        return {};
    int y = rowsTop + 1;
    for (int j = 0; j < row; ++j)
        y += rowHeight (tab->rows[(size_t) j]);
    return { rightX, y, getWidth() - rightX, rowHeight (tab->rows[(size_t) row]) };
}

// The room for title and description beside the control. The 268 px are the column's start (188),
// the 64 px up to the text and a right margin of 16, so a 920 px panel starts from 652.
int SettingsPanel::textWidth (const Row& row) const
{
    const int base = (getWidth() > 0 ? getWidth() : 920) - 268;
    int tw = base;
    switch (effectiveKind (row))
    {
        // Each deduction is the control's width plus a 14 px gap: 24 + 14 here, 230 + 14 for
        // dropdown and slider, and the segments with their 6 px frame + 14. A dropdown in a 920 px
        // panel leaves 408.
        case Kind::action: tw -= 38; break;
        case Kind::dropdown:
        case Kind::slider: tw -= 244; break;
        case Kind::segmented: tw -= totalOf (segmentWidths (row.options)) + 20; break;
        case Kind::info: tw -= textmeasure::width (row.valueText, boldValueFont()) + 22; break;
        case Kind::themeGrid:
        case Kind::links: break;
    }
    // The floor keeps the wrapping usable when a wide control or a narrow panel leaves hardly any
    // room.
    return juce::jmax (80, tw);
}

// A description that would need more than one line beside the control goes below it at full width.
// Height, control position and text drawing all ask here, so they switch together.
bool SettingsPanel::isStacked (const Row& row) const
{
    const auto k = effectiveKind (row);
    if (k != Kind::dropdown && k != Kind::segmented && k != Kind::info && k != Kind::slider)
        return false;
    return row.description.isNotEmpty()
        && textmeasure::lineCount (row.description, descriptionFont(), textWidth (row)) > 1;
}

// The text wraps at 188 px, the box less the 42 px kept for padding and chevron. One line gives
// 31, raised to 34; two lines give 48. An empty value is measured as the "-" that is drawn for it.
int SettingsPanel::dropdownHeight (const Row& row) const
{
    const auto text = row.valueText.isEmpty() ? juce::String ("-") : row.valueText;
    return juce::jmax (34, 17 * textmeasure::lineCount (text, valueFont(), 188) + 14);
}

// Height of the upper strip of a stacked row: the tallest of the title, the 34 px icon box and a
// dropdown's box.
int SettingsPanel::controlHeight (const Row& row) const
{
    const int titleLines = juce::jmax (1, textmeasure::lineCount (row.title, titleFont(), textWidth (row)));
    int h = juce::jmax (titleLines * 18, 34);
    if (effectiveKind (row) == Kind::dropdown)
        h = juce::jmax (h, dropdownHeight (row));
    return h;
}

int SettingsPanel::rowHeight (const Row& row) const
{
    const auto k = effectiveKind (row);
    const int tw = textWidth (row);
    if (k == Kind::themeGrid)
        return juce::jmax (1, row.heightUnits) * 66;
    if (isStacked (row))
    {
        const int base = (getWidth() > 0 ? getWidth() : 920) - 268;
        const int d = textmeasure::lineCount (row.description, descriptionFont(), juce::jmax (80, base));
        // The 34 px are 14 above the control strip, 6 between strip and description and 14 at the
        // bottom. A 34 px strip with two description lines gives 34 + 36 + 34 = 104.
        return juce::jmax (66, controlHeight (row) + 18 * d + 34);
    }
    if (k == Kind::links)
        return juce::jmax (66, 18 * textmeasure::lineCount (row.title, valueFont(), tw) + 44);

    const int t = juce::jmax (1, textmeasure::lineCount (row.title, titleFont(), tw));
    const int d = textmeasure::lineCount (row.description, descriptionFont(), tw);
    // One title line and one description line give 62, raised to 66; a second description line
    // gives 80.
    int h = juce::jmax (66, 18 * (t + d) + 26);
    // A dropdown box with many lines can be taller than the texts; it keeps 10 px free above and
    // below.
    if (k == Kind::dropdown)
        h = juce::jmax (h, dropdownHeight (row) + 20);
    return h;
}

// The part of the row that icon, title and control are centred in: the 58 px above the cards in a
// theme grid, the strip above the description in a stacked row, otherwise the whole row.
juce::Rectangle<int> SettingsPanel::contentArea (const Row& row, juce::Rectangle<int> b) const
{
    if (effectiveKind (row) == Kind::themeGrid)
        return { b.getX(), b.getY(), b.getWidth(), 58 };
    if (isStacked (row))
        return { b.getX(), b.getY() + 14, b.getWidth(), juce::jmax (0, controlHeight (row)) };
    return b;
}

juce::Rectangle<int> SettingsPanel::controlBounds (const Row& row, juce::Rectangle<int> b) const
{
    const auto a = contentArea (row, b);
    const int inner = juce::jmax (0, a.getWidth() - 32);
    const int left = a.getX() + 16;
    // Left edge of a 230 px box that ends 16 px before the row's right edge. In a 920 px panel
    // this is 204 + 700 - 230 = 674. When the row is narrower than the box, the box keeps its size
    // and sticks out equally on both sides.
    int r230 = left + inner - juce::jmin (inner, 230);
    if (inner < 230)
        r230 -= (230 - inner) / 2;

    switch (effectiveKind (row))
    {
        case Kind::action:
        {
            const int w = juce::jmin (inner, 24);
            return { left + inner - w, a.getY(), w, a.getHeight() };
        }
        case Kind::dropdown:
        {
            const int dh = dropdownHeight (row);
            return { r230, a.getY() + (a.getHeight() - dh) / 2, 230, dh };
        }
        case Kind::segmented:
        {
            // The 6 px are a 3 px frame on each side of the segments: three options of 104 px give
            // 318.
            const int s = totalOf (segmentWidths (row.options)) + 6;
            int x = left + inner - juce::jmin (inner, s);
            if (inner < s)
                x -= (s - inner) / 2;
            return { x, a.getY() + (a.getHeight() - 34) / 2, s, 34 };
        }
        case Kind::info:
        {
            const int w = juce::jmin (inner, textmeasure::width (row.valueText, boldValueFont()) + 8);
            return { left + inner - w, a.getY(), w, a.getHeight() };
        }
        case Kind::slider:
            return { r230, a.getY() + (a.getHeight() - 34) / 2, 230, 34 };
        case Kind::themeGrid:
        case Kind::links:
            break;
    }
    // Theme grids and links have no single control; their parts come from themeCardBounds and
    // linkBounds.
    return {};
}

std::vector<int> SettingsPanel::segmentWidths (const juce::StringArray& options)
{
    // 104 px each, wider for a label that would not fit in bold.
    std::vector<int> widths;
    // Measured in bold even for unselected options, so the segments keep their widths when the
    // selection moves.
    for (auto& o : options)
        widths.push_back (juce::jmax (104, textmeasure::width (o, juce::Font (12.5f, juce::Font::bold)) + 24));
    return widths;
}

// The index must not be negative; one past the end gives a width of 0.
juce::Rectangle<int> SettingsPanel::segmentBounds (juce::Rectangle<int> c, int index, const std::vector<int>& widths)
{
    const int total = totalOf (widths);
    const int room = juce::jmax (0, c.getWidth() - 6);
    int x = 0;
    for (int k = 0; k < index && k < (int) widths.size(); ++k)
        x += widths[(size_t) k];
    const int w = index < (int) widths.size() ? widths[(size_t) index] : 0;
    const auto scaled = [&] (int v) { return total > 0 ? v * room / total : 0; };
    // The width is the difference of two scaled edges, so rounding leaves no gaps. Three widths of
    // 104 in 100 px of room have edges at 0, 33, 66 and 100, which makes them 33, 33 and 34 wide.
    return { c.getX() + 3 + scaled (x), c.getY() + 3, scaled (x + w) - scaled (x), juce::jmax (0, c.getHeight() - 6) };
}

// Reserves room for "100%" whatever the row's actual text is, so the track keeps its length while
// the value changes. The 10 px on each side leave space for the knob at both ends.
juce::Rectangle<int> SettingsPanel::sliderTrack (juce::Rectangle<int> c)
{
    const int valueRoom = juce::jmin (c.getWidth(), textmeasure::width ("100%", boldValueFont()) + 14);
    return { c.getX() + 10, c.getY(), juce::jmax (0, c.getWidth() - valueRoom - 20), c.getHeight() };
}

// Five columns with 8 px gaps and 16 px side margins, starting 58 px below the row's top. Six
// cards need (6 + 4) / 5 = 2 lines; in a row of 3 units (198 px) each card is (128 - 16 + 8) / 2 =
// 60 px high. The height comes from heightUnits and not from the number of cards, so the owner has
// to choose enough units; one unit leaves 0 px.
juce::Rectangle<int> SettingsPanel::themeCardBounds (juce::Rectangle<int> r, int index, int count)
{
    const int cellW = (juce::jmax (0, r.getWidth() - 32) - 32) / 5;
    const int lines = juce::jmax (1, (count + 4) / 5);
    const int cellH = (juce::jmax (0, juce::jmax (0, r.getHeight() - 58) - 12) - 8 * lines + 8) / lines;
    return { r.getX() + 16 + (cellW + 8) * (index % 5), r.getY() + 58 + (index / 5) * (cellH + 8), cellW, cellH };
}

// Centres the title together with the 20 px for the link line below it. In a 66 px row a one-line
// title starts at 14 and its links at 34.
juce::Rectangle<int> SettingsPanel::linkTitleBlock (const Row& row, juce::Rectangle<int> r) const
{
    const int tw = textWidth (row);
    const int t = juce::jmax (1, textmeasure::lineCount (row.title, valueFont(), tw));
    return { r.getX() + 64, r.getY() + r.getHeight() / 2 - (18 * t + 20) / 2, tw, 18 * t };
}

// The links run on a single line, each starting after the widths of those before it and their
// separators; they do not wrap.
juce::Rectangle<int> SettingsPanel::linkBounds (const Row& row, juce::Rectangle<int> r, int index) const
{
    if (index < 0 || index >= row.options.size())
        return {};
    const auto block = linkTitleBlock (row, r);
    const auto font = valueFont();
    const int separator = textmeasure::width (textmeasure::separator(), font);
    int x = r.getX() + 64;
    for (int k = 0; k < index; ++k)
        x += textmeasure::width (row.options[k], font) + separator;
    return { x, block.getBottom() + 2, textmeasure::width (row.options[index], font), 18 };
}

//==============================================================================
SettingsPanel::Hit SettingsPanel::hitAt (juce::Point<int> p) const
{
    for (int i = 0; i < (int) tabs.size(); ++i)
        if (sectionEntryBounds (i).contains (p))
            return { 1, i, 0 };

    const auto* tab = selectedTab();
    if (tab == nullptr)
        return {};

    if (subPage != nullptr)
    {
        if (backButtonBounds().contains (p))
            return { 5, 0, 0 };
        // Only the first two items lead back; the third is the sub-page itself.
        for (int item = 0; item < 2; ++item)
            if (breadcrumbBounds (item).contains (p))
                return { 4, item, 0 };
        return {};
    }

    // A section with its own component never offers its rows to the mouse; that component handles
    // its own input.
    if (tab->makeContent)
        return {};

    for (int j = 0; j < (int) tab->rows.size(); ++j)
    {
        const auto b = rowBounds (j);
        if (! b.contains (p))
            continue;

        const auto& row = tab->rows[(size_t) j];
        const auto k = effectiveKind (row);
        // Rows do not overlap, so once the point is in a disabled or read-only row the search can
        // end.
        if (! row.enabled || k == Kind::info)
            return {};

        switch (k)
        {
            case Kind::segmented:
            {
                const auto c = controlBounds (row, b);
                const auto widths = segmentWidths (row.options);
                for (int s = 0; s < row.options.size(); ++s)
                    if (segmentBounds (c, s, widths).contains (p))
                        return { 3, j, s };
                // A point in the row but beside the segments counts as nothing, not as a click on
                // the row.
                return {};
            }
            case Kind::themeGrid:
                for (int s = 0; s < (int) row.cards.size(); ++s)
                    if (themeCardBounds (b, s, (int) row.cards.size()).contains (p))
                        return { 3, j, s };
                return {};
            case Kind::links:
                for (int s = 0; s < row.options.size(); ++s)
                    if (linkBounds (row, b, s).contains (p))
                        return { 3, j, s };
                return {};
            case Kind::slider:
                // Only the control box reacts, so pressing on a slider's title does not change the
                // value.
                return controlBounds (row, b).contains (p) ? Hit { 6, j, 0 } : Hit {};
            case Kind::action:
            case Kind::dropdown:
            case Kind::info:
                break;
        }
        return { 2, j, 0 };
    }
    return {};
}

void SettingsPanel::setHover (Hit h)
{
    if (h != hover)
    {
        hover = h;
        repaint();
    }
}

void SettingsPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto h = hitAt (e.getPosition());
    setMouseCursor (h.kind != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setHover (h);
}

void SettingsPanel::mouseExit (const juce::MouseEvent&)
{
    if (hover.kind != 0)
    {
        hover = {};
        repaint();
    }
}

// Takes effect on pressing: the slider jumps to the pointer at once, and the remembered row lets
// the drag go on outside it.
void SettingsPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto h = hitAt (e.getPosition());
    if (h.kind == 6 && subPage == nullptr)
    {
        dragRow = h.index;
        applyDragX (dragRow, e.getPosition().x);
    }
}

void SettingsPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRow >= 0)
        applyDragX (dragRow, e.getPosition().x);
}

// Turns a pointer position into a value, snapped to steps counted from the minimum. With a range
// of 0 to 1 and a step of 0.05, a pointer at 37 % gives round (7.4) = 7 steps, so 0.35.
void SettingsPanel::applyDragX (int rowIndex, int x)
{
    if (! selectedIsValid())
        return;
    auto& rows = tabs[(size_t) selected].rows;
    if (rowIndex < 0 || rowIndex >= (int) rows.size() || effectiveKind (rows[(size_t) rowIndex]) != Kind::slider)
        return;

    auto& row = rows[(size_t) rowIndex];
    const auto track = sliderTrack (controlBounds (row, rowBounds (rowIndex)));
    const float f = juce::jlimit (0.0f, 1.0f, (float) (x - track.getX()) / (float) juce::jmax (1, track.getWidth()));
    float v = row.minimum + (row.maximum - row.minimum) * f;
    if (row.step > 0.0f)
        v = row.minimum + std::round ((v - row.minimum) / row.step) * row.step;
    // Clamped after snapping, because rounding can overshoot: a step of 0.4 at the right end gives
    // 3 steps, 1.2, which becomes 1.0.
    v = juce::jlimit (juce::jmin (row.minimum, row.maximum), juce::jmax (row.minimum, row.maximum), v);
    if (std::abs (v - row.value) < 0.0001f)
        return;

    // Stored in the panel's own copy so the knob moves at once; valueText changes only with the
    // next reload. The id is copied first so that nothing reads the row once the callback has run.
    row.value = v;
    const int id = row.id;
    if (onValue)
        onValue (id, v);
    repaint();
}

void SettingsPanel::mouseUp (const juce::MouseEvent& e)
{
    if (dragRow >= 0)
    {
        // The drag ends without being treated as a click. The reload then fetches the owner's
        // value and text.
        dragRow = -1;
        reloadSections();
        return;
    }
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    const auto h = hitAt (e.getPosition());
    if (h.kind == 1)
    {
        selectSection (h.index);
        return;
    }
    if (h.kind == 4 || h.kind == 5)
    {
        closeSubPage();
        return;
    }
    if (subPage != nullptr || ! selectedIsValid())
        return;

    const auto& rows = tabs[(size_t) selected].rows;
    if (h.index < 0 || h.index >= (int) rows.size())
        return;
    // A copy, because the callback or the reload below may replace the list the row lives in.
    const auto row = rows[(size_t) h.index];

    if (h.kind == 3)
    {
        const auto k = effectiveKind (row);
        const int count = k == Kind::themeGrid ? (int) row.cards.size() : row.options.size();
        // Choosing the current option again sends nothing. A links row left at the default
        // selectedIndex of -1 reports each click.
        if (h.sub >= 0 && h.sub < count && h.sub != row.selectedIndex && onChoice)
            onChoice (row.id, h.sub);
        reloadSections();
    }
    else if (h.kind == 2)
    {
        const auto b = rowBounds (h.index);
        // The area handed to the owner in screen coordinates: the box itself for a dropdown,
        // otherwise the row inset by 16 px at the sides and 6 px above and below.
        auto anchor = effectiveKind (row) == Kind::dropdown
                          ? controlBounds (row, b)
                          : juce::Rectangle<int> (b.getX() + 16, b.getY() + 6, juce::jmax (0, b.getWidth() - 32),
                                                  juce::jmax (0, b.getHeight() - 12));
        if (onRowClick)
            onRowClick (row.id, localAreaToGlobal (anchor));
    }
}

// With a sub-page open only Escape is used; other keys return false and stay available to other
// components. At either end of the list the arrow keys are still consumed but change nothing.
bool SettingsPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();

    if (subPage != nullptr)
    {
        if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            closeSubPage();
            return true;
        }
        return false;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::downKey)
    {
        selectSection (juce::jmin (selected + 1, (int) tabs.size() - 1));
        return true;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::upKey)
    {
        selectSection (juce::jmax (selected - 1, 0));
        return true;
    }
    return false;
}
