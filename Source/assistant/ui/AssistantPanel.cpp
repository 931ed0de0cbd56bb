/*
 * Draws and lays out the chat column: a header with the connection pill, a scrolling list of
 * messages and cards, quick prompts, and an input box with a send or stop button. ChatList stacks
 * the items and paints the messages itself, while cards are child components. User actions leave
 * through callbacks such as onSend and onStop, and the owner answers with addMessage, addCard and
 * setBusy. Sizes flow downwards: resized fixes the header and bottom areas, the viewport gets the
 * rest, and layoutList fits the items to it.
 */
#include "assistant/ui/AssistantPanel.h"

#include "ModernLookAndFeel.h"
#include "assistant/ui/ChatDrawing.h"
#include "assistant/ui/ChatMarkup.h"
#include "assistant/ui/PatchCard.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace assistant::ui
{
namespace
{
// These fonts serve both measuring and painting; using a different one in either place would make
// the text overflow or leave gaps.
const juce::Font bubbleFont() { return juce::Font (13.5f); }
const juce::Font noteFont() { return juce::Font (12.0f); }
const juce::Font pillFont() { return juce::Font (11.5f); }
const juce::Font chipFont() { return juce::Font (11.5f, juce::Font::bold); }
const juce::Font titleFont() { return juce::Font (14.0f, juce::Font::bold); }

// Rounded up, so a box of this width does not cut off the last fraction of a pixel.
int widthOf (const juce::String& text, const juce::Font& font) { return (int) std::ceil (font.getStringWidthFloat (text)); }

// Values of hoveredButton; -1 stands for none. Chips are tracked separately in hoveredChip, as
// their number varies.
enum HoveredButton
{
    settingsHover = 0,
    closeHover = 1,
    sendHover = 2
};
} // namespace

//==============================================================================
AssistantPanel::ChatList::ChatList (ModernLookAndFeel& l) : lf (l) {}

AssistantPanel::ChatList::~ChatList() = default;

// Leaves the layout as it was, so the caller must lay out the list afterwards to close the gap.
void AssistantPanel::ChatList::removeThinking()
{
    items.erase (std::remove_if (items.begin(), items.end(), [] (const Item& i) { return i.kind == ItemKind::thinking; }),
                 items.end());
}

// Removing the thinking bubble first keeps it from being stranded between messages, and a new one
// from doubling it. The optional textOf is not called here, just stored for retranslate. Before
// the panel has a width the item is only stored; it gets its bounds with the first real layout.
void AssistantPanel::ChatList::addMessage (ItemKind kind, const juce::String& text, std::function<juce::String()> textOf)
{
    removeThinking();
    Item item;
    item.kind = kind;
    item.text = kind == ItemKind::thinking ? juce::String() : text;
    item.textOf = std::move (textOf);
    items.push_back (std::move (item));
    layoutItems (laidOutWidth);
    repaint();
}

// Rebuilds the texts that know how to produce themselves. What the user typed and what the model
// answered have no textOf and stay as they are.
void AssistantPanel::ChatList::retranslate()
{
    for (auto& item : items)
        if (item.textOf)
        {
            item.text = item.textOf();
            // Forces a new measurement: the width is the same as before, but the new text may need
            // another height.
            item.measuredWidth = -1;
        }
    layoutItems (laidOutWidth);
    repaint();
}

PatchCard& AssistantPanel::ChatList::addCard (CardContent content)
{
    removeThinking();
    Item item;
    item.kind = ItemKind::card;
    item.card = std::make_unique<PatchCard> (lf, std::move (content));
    // Taken before the item is moved into the vector. The card itself lives on the heap, so the
    // reference stays valid when the vector grows.
    auto& card = *item.card;
    items.push_back (std::move (item));
    addAndMakeVisible (card);
    layoutItems (laidOutWidth);
    repaint();
    return card;
}

// Erasing the item destroys the card, so the caller's reference must not be used afterwards.
void AssistantPanel::ChatList::removeCard (PatchCard& card)
{
    items.erase (std::remove_if (items.begin(), items.end(), [&card] (const Item& i) { return i.card.get() == &card; }),
                 items.end());
    layoutItems (laidOutWidth);
    repaint();
}

// Works out the position and size an item has at this width, with y left at 0 for layoutItems to
// fill in. Measuring wrapped text is the costly part, so the result is kept until the width or the
// text changes.
void AssistantPanel::ChatList::measure (Item& item, int width) const
{
    switch (item.kind)
    {
        case ItemKind::note:
            item.measured = { 24, 0, width - 48, markupHeight (item.text, noteFont(), (float) (width - 48)) + 4 };
            break;
        case ItemKind::thinking:
            item.measured = { 12, 0, 58, 32 };
            break;
        case ItemKind::user:
        case ItemKind::assistant:
        case ItemKind::error:
        {
            // The bubble adds 26 px to the text but the text area takes back only 24, so a short
            // line has 2 px to spare and does not wrap through rounding. At width 360 a 100 px
            // text gives a 126 px bubble, at x 222 for the user; a 400 px text is limited to 309
            // px and wraps at 285.
            const int natural = (int) std::ceil (markupNaturalWidth (item.text, bubbleFont())) + 26;
            int bubble = juce::jmin (natural, (int) (0.86f * (float) width));
            if (natural < 48)
                bubble = 48;
            const int h = markupHeight (item.text, bubbleFont(), (float) (bubble - 24)) + 16;
            item.measured = { item.kind == ItemKind::user ? width - 12 - bubble : 12, 0, bubble, h };
            break;
        }
        // Cards are not measured here; layoutItems asks them for their height on each pass, as it
        // can change without a change of width.
        case ItemKind::card:
            break;
    }
    item.measuredWidth = width;
}

// Stacks the items from top to bottom and sets the list's own height. Starting at 12 with gaps of
// 8, items 32 and 50 px high land at 12 and 52, and the list becomes 114 px high, which leaves 12
// px below the last one.
void AssistantPanel::ChatList::layoutItems (int width)
{
    laidOutWidth = width;
    if (width < 1)
        return;
    // Setting a card's bounds calls childBoundsChanged, which would start another layout inside
    // this one; the flag makes it return at once.
    const juce::ScopedValueSetter<bool> guard (inLayout, true);
    int y = 12;
    for (auto& item : items)
    {
        if (item.kind == ItemKind::card)
        {
            item.bounds = { 12, y, width - 24, item.card->getHeightForWidth (width - 24) };
            item.card->setBounds (item.bounds);
        }
        else
        {
            if (item.measuredWidth != width)
                measure (item, width);
            item.bounds = item.measured.withY (y);
        }
        y = item.bounds.getBottom() + 8;
    }
    setSize (width, y + 4);
}

// Gets past the guard when a card changes its size by itself. The items below it are moved, and
// the panel is told so that it can reconsider the scroll bar and scroll to the end.
void AssistantPanel::ChatList::childBoundsChanged (juce::Component*)
{
    if (inLayout)
        return;
    layoutItems (laidOutWidth);
    if (onLayoutChanged)
        onLayoutChanged();
}

void AssistantPanel::ChatList::paint (juce::Graphics& g)
{
    // Items outside the area being redrawn are skipped, so a long chat costs little while just the
    // thinking dots are animated.
    const auto clip = g.getClipBounds();
    for (const auto& item : items)
        if (item.kind != ItemKind::card && item.bounds.intersects (clip))
            paintItem (g, item);
}

void AssistantPanel::ChatList::paintItem (juce::Graphics& g, const Item& item) const
{
    const auto& p = lf.palette;
    const auto r = item.bounds.toFloat();
    switch (item.kind)
    {
        case ItemKind::note:
            drawMarkup (g, item.text, noteFont(), r, p.textMuted, juce::Justification::centredTop);
            return;
        case ItemKind::thinking:
        {
            fillOutlined (g, r, 10.0f, p.cardBgTop, p.cardBorder);
            for (int i = 0; i < 3; ++i)
            {
                // The opacity swings between 0.3 and 1, and each dot trails the one before it by
                // 0.9 radians, which makes the pulse travel to the right. At phase 0 the first dot
                // stands at 0.65.
                const float a = 0.3f + 0.7f * (0.5f + 0.5f * std::sin (phase - 0.9f * (float) i));
                g.setColour (p.textSecondary.withMultipliedAlpha (a));
                g.fillEllipse (r.getX() + 16.0f + 10.0f * (float) i, r.getCentreY() - 3.0f, 6.0f, 6.0f);
            }
            return;
        }
        case ItemKind::user:
        case ItemKind::assistant:
        case ItemKind::error:
        {
            juce::Colour fill = p.cardBgTop, outline = p.cardBorder, text = p.textPrimary;
            if (item.kind == ItemKind::user)
            {
                fill = p.cardBgTop.interpolatedWith (p.accentBlue, p.isDark ? 0.22f : 0.12f);
                outline = p.accentBlue.withMultipliedAlpha (0.35f);
            }
            else if (item.kind == ItemKind::error)
            {
                outline = p.errorText.withMultipliedAlpha (0.6f);
                text = p.errorText;
            }
            fillOutlined (g, r, 10.0f, fill, outline);
            // The insets of 12 and 8 px mirror the 24 and 16 px that measure adds to the text;
            // change both together.
            drawMarkup (g, item.text, bubbleFont(), { r.getX() + 12.0f, r.getY() + 8.0f, r.getWidth() - 24.0f, r.getHeight() - 16.0f },
                        text, juce::Justification::topLeft);
            return;
        }
        case ItemKind::card:
            return;
    }
}

//==============================================================================
AssistantPanel::InputBox::InputBox (ModernLookAndFeel& l) : lf (l)
{
    setComponentID ("assistantInput");
    setMultiLine (true, true);
    // With this off, plain Enter does not insert a line but reaches textEditorReturnKeyPressed,
    // which sends. The box is still multi-line, so long text wraps and Shift + Enter can break
    // lines.
    setReturnKeyStartsNewLine (false);
    setIndents (10, 7);
    setFont (juce::Font (13.5f));
    setScrollbarsShown (true);
    applyColours();
}

// Setting the text colour affects what is typed from then on, so text already in the box is
// recoloured separately.
void AssistantPanel::InputBox::applyColours()
{
    const auto& p = lf.palette;
    setColour (backgroundColourId, fieldFill (p));
    setColour (outlineColourId, p.comboBorder);
    setColour (focusedOutlineColourId, p.catViolet.withMultipliedAlpha (0.7f));
    setColour (textColourId, p.textPrimary);
    applyColourToAllText (p.textPrimary, true);
}

void AssistantPanel::InputBox::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);
    // The hint is narrowed rather than cut when it is wider than the box.
    if (getTotalNumChars() > 0 || hasKeyboardFocus (false))
        return;
    // Starts at the editor's own indents, so the hint stands where the first typed character will
    // appear.
    g.setColour (lf.palette.textMuted);
    g.setFont (getFont());
    g.drawFittedText (TRANS ("Describe the voice you want, e.g. my voice sounds harsh"),
                      juce::Rectangle<int> (getLeftIndent(), getTopIndent(), getWidth() - getLeftIndent() - 6,
                                            juce::roundToInt (getFont().getHeight()) + 2),
                      juce::Justification::topLeft, 1, 0.8f);
}

// Shift + Enter is handled here because the editor has been told not to start a new line on Enter.
// Other keys go on to the editor.
bool AssistantPanel::InputBox::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().isShiftDown())
    {
        insertTextAtCaret ("\n");
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

//==============================================================================
AssistantPanel::AssistantPanel (ModernLookAndFeel& l) : lf (l), list (l), input (l)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // The list is a member, so the viewport must not delete it; the destructor detaches it again
    // before either is destroyed.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);
    addAndMakeVisible (input);
    input.addListener (this);
    list.onLayoutChanged = [this]
    {
        layoutList();
        scrollToEndSoon();
    };
}

AssistantPanel::~AssistantPanel()
{
    input.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

juce::String AssistantPanel::pillText() const { return ready ? connection : TRANS ("Not connected"); }

// The pill's width, and through wrapping even the header's height, depend on the label, so a new
// label needs a full layout.
void AssistantPanel::setConnection (const juce::String& label, bool isReady)
{
    connection = label;
    ready = isReady;
    resized();
    repaint();
}

// Switches between idle and waiting for an answer. Repeated calls do no harm, because the old
// thinking bubble is removed before a new one is added. The bottom area is repainted since the
// send button turns into a stop button and back.
void AssistantPanel::setBusy (bool b)
{
    busy = b;
    list.removeThinking();
    if (busy)
    {
        list.addMessage (ItemKind::thinking, {});
        // With a phase step of 0.35 every 50 ms the dots complete one pulse in about 0.9 seconds.
        startTimer (50);
    }
    else
    {
        stopTimer();
        list.repaint();
    }
    layoutList();
    scrollToEndSoon();
    repaint (bottom);
}

void AssistantPanel::addMessage (ItemKind kind, const juce::String& text, std::function<juce::String()> textOf)
{
    list.addMessage (kind, text, std::move (textOf));
    layoutList();
    scrollToEndSoon();
}

// An answer that is empty or just white space adds no bubble, as when the model replies with
// changes and no text.
void AssistantPanel::addAssistantMessage (const juce::String& text, std::function<juce::String()> textOf)
{
    const auto trimmed = text.trim();
    if (trimmed.isNotEmpty())
        addMessage (ItemKind::assistant, trimmed, std::move (textOf));
}

// The title and the pill text change length with the language, so the header is laid out again
// along with the messages.
void AssistantPanel::retranslate()
{
    list.retranslate();
    layoutList();
    resized();
    repaint();
}

PatchCard& AssistantPanel::addCard (CardContent content)
{
    auto& card = list.addCard (std::move (content));
    layoutList();
    scrollToEndSoon();
    return card;
}

void AssistantPanel::removeCard (PatchCard& card)
{
    list.removeCard (card);
    layoutList();
}

void AssistantPanel::setQuickPrompts (const juce::StringArray& prompts)
{
    quickPrompts = prompts;
    resized();
    repaint();
}

void AssistantPanel::focusInput() { input.grabKeyboardFocus(); }

// Decides how the button is painted; send makes the same two checks itself, because Enter gets
// there without passing through here.
bool AssistantPanel::canSend() const { return ! busy && input.getText().trim().isNotEmpty(); }

// The box is cleared and shrunk before onSend runs, so the messages that the handler adds are laid
// out in the final viewport height. While a turn is running nothing is cleared and the draft
// stays.
void AssistantPanel::send()
{
    const auto text = input.getText().trim();
    if (text.isEmpty() || busy)
        return;
    input.clear();
    resized();
    repaint (bottom);
    if (onSend)
        onSend (text);
}

// Decides whether the items get the full width or leave room for the scroll bar. If they were last
// laid out narrow and still overflow, one pass is enough; otherwise the full width is tried first,
// and the narrow one follows only when the content is too tall.
void AssistantPanel::layoutList()
{
    // Items are measured again only when the width changes: keep the scroll bar's width while
    // the list still needs it.
    const int full = viewport.getWidth(), narrow = full - scrollBarThickness;
    const int viewHeight = viewport.getHeight();
    if (list.getLaidOutWidth() == narrow)
    {
        list.layoutItems (narrow);
        if (list.getHeight() > viewHeight)
            return;
    }
    list.layoutItems (full);
    if (list.getHeight() > viewHeight)
        list.layoutItems (narrow);
}

// Waits for the message loop, so that layout changes still to come in the current call are
// included when the end position is computed. The panel may be deleted before then, which the safe
// pointer detects.
void AssistantPanel::scrollToEndSoon()
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AssistantPanel> (this)]
    {
        if (safe != nullptr)
            safe->viewport.setViewPosition (0, juce::jmax (0, safe->list.getHeight() - safe->viewport.getViewHeight()));
    });
}

// Runs on more than a change of size: a new label, language, set of prompts or typed text calls it
// too, because each can change the height of the header or the bottom area.
void AssistantPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton = { w - 40, 8, 28, 28 };
    settingsButton = { w - 74, 8, 28, 28 };

    // Header: title, then the connection pill 8 px left of the settings button.
    const int titleRight = widthOf (TRANS ("Mirel Assistant"), titleFont()) + 32;
    const auto label = pillText();
    const int room = settingsButton.getX() - titleRight;
    // The pill is as wide as its label but leaves 20 px free beside the title, and never goes
    // below 60 px. A longer label wraps inside it rather than pushing into the title.
    const int pillWidth = juce::jmax (60, juce::jmin (widthOf (label, pillFont()) + 18, room - 20));
    pillTextHeight = mrlive::kit::textHeight (label, pillFont(), pillWidth - 18);
    const int pillHeight = juce::jmax (22, pillTextHeight + 6);
    // A label 15 px high keeps the header at 44 px; one of 30 px makes it 58. The buttons then
    // move down to y 15, which centres their 28 px in the taller header.
    const int headerHeight = juce::jmax (44, pillTextHeight + 28);
    header = { 0, 0, w, headerHeight };
    const int buttonY = juce::jmax (8, pillTextHeight / 2);
    closeButton.setY (buttonY);
    settingsButton.setY (buttonY);
    pill = { settingsButton.getX() - 8 - pillWidth, (headerHeight - pillHeight) / 2, pillWidth, pillHeight };

    // Bottom area: the chip rows over the input, which grows up to four lines.
    const auto typed = input.getText();
    // The box grows with the wrapped text but stops at the height of four lines; beyond that it
    // scrolls. An empty box is measured with a letter so that it keeps the height of one line.
    const int textHeight = typed.isEmpty() ? mrlive::kit::textHeight ("X", bubbleFont(), 1000)
                                           : juce::jmin (mrlive::kit::textHeight (typed, bubbleFont(), w - 90),
                                                         mrlive::kit::textHeight ("X\nX\nX\nX", bubbleFont(), 1000));
    const int inputHeight = juce::jmax (56, textHeight + 38);

    chips.clear();
    int x = 12, rowTop = 0, rows = 0;
    for (const auto& prompt : quickPrompts)
    {
        // Limiting a chip to w - 24 means the first in a row always fits, which is why the very
        // first one needs no wrapping test.
        const int cw = juce::jmin (widthOf (prompt, chipFont()) + 20, w - 24);
        if (rows == 0)
            rows = 1;
        else if (x + cw > w - 12)
        {
            x = 12;
            rowTop += 30;
            ++rows;
        }
        // Added in the order of quickPrompts, because painting and clicking use the same index for
        // both lists.
        chips.push_back ({ x, rowTop, cw, 24 });
        x += cw + 6;
    }
    const int bottomHeight = inputHeight + rows * 30 + (rows > 0 ? 2 : 0);
    bottom = { 0, h - bottomHeight, w, bottomHeight };
    // The chips were placed from y 0, since the top of the bottom area is known only once the rows
    // have been counted.
    for (auto& c : chips)
        c.translate (0, bottom.getY() + 10);
    // Uses the same sums as bottomHeight: two rows add 62 px to both, so the box keeps a height of
    // inputHeight - 20 whatever the number of rows.
    const int inputTop = rows == 0 ? bottom.getY() + 10 : bottom.getY() + 10 + 30 * (rows - 1) + 32;
    input.setBounds (12, inputTop, w - 66, juce::jmax (0, h - 10 - inputTop));
    sendButton = { w - 48, h - 46, 36, 36 };

    viewport.setBounds (0, headerHeight, w, juce::jmax (0, bottom.getY() - headerHeight));
    layoutList();
}

void AssistantPanel::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    // The editor holds its own copies of the colours, so a palette that changed since the last
    // paint is noticed here by comparing the background.
    if (input.findColour (juce::TextEditor::backgroundColourId) != fieldFill (p))
        input.applyColours();

    g.fillAll (p.sectionBg);
    g.setColour (p.sectionBorder);
    g.fillRect (0, 0, 1, getHeight());
    g.fillRect (0, header.getBottom() - 1, getWidth(), 1);
    g.fillRect (0, bottom.getY(), getWidth(), 1);

    StudioIcons::drawIcon (g, 1, { 12.0f, (float) header.getCentreY() - 8.0f, 16.0f, 16.0f }, p.catViolet, 1.8f);
    g.setColour (p.textPrimary);
    g.setFont (titleFont());
    g.drawText (TRANS ("Mirel Assistant"), juce::Rectangle<int> (34, 0, juce::jmax (0, pill.getX() - 34), header.getHeight()),
                juce::Justification::centredLeft, true);

    const auto pillArea = pill.toFloat();
    // A pill with one line has fully round ends, 11 px at the minimum height of 22; a taller one
    // with wrapped text uses 8 px corners.
    const float radius = pillArea.getHeight() >= 26.0f ? 8.0f : pillArea.getHeight() / 2.0f;
    fillOutlined (g, pillArea, radius, fieldFill (p), ready ? p.comboBorder : p.warnText.withMultipliedAlpha (0.6f));
    mrlive::kit::drawText (g, pillText(), pillFont(), ready ? p.textSecondary : p.warnText, pillArea.reduced (9.0f, 3.0f),
                           juce::Justification::centred);

    auto headerButton = [&] (juce::Rectangle<int> r, int icon, bool over)
    {
        fillOutlined (g, r.toFloat(), 8.0f, over ? p.controlHover : p.inputBg, p.comboBorder);
        StudioIcons::drawIcon (g, icon, r.toFloat().reduced (7.0f), over ? p.textPrimary : p.textSecondary, 1.6f);
    };
    headerButton (settingsButton, 81, hoveredButton == settingsHover);
    headerButton (closeButton, 146, hoveredButton == closeHover);

    g.setFont (chipFont());
    for (size_t i = 0; i < chips.size(); ++i)
    {
        const bool over = hoveredChip == (int) i;
        const auto r = chips[i].toFloat();
        fillOutlined (g, r, 12.0f, over ? p.controlHover : fieldFill (p), p.comboBorder);
        g.setColour (over ? p.textPrimary : p.textSecondary);
        g.drawText (quickPrompts[(int) i], r, juce::Justification::centred, true);
    }

    const auto send = sendButton.toFloat();
    // The button has three looks: a stop square while a turn runs, a filled send button when there
    // is text to send, and a muted one when the box is empty.
    if (busy)
    {
        fillOutlined (g, send, 8.0f, hoveredButton == sendHover ? p.controlHover : fieldFill (p), p.comboBorder);
        g.setColour (hoveredButton == sendHover ? p.textPrimary : p.textSecondary);
        g.fillRoundedRectangle (send.withSizeKeepingCentre (12.0f, 12.0f), 2.0f);
    }
    else if (canSend())
    {
        g.setColour (hoveredButton == sendHover ? p.accentBlue.brighter (0.08f) : p.accentBlue);
        g.fillRoundedRectangle (send, 8.0f);
        StudioIcons::drawIcon (g, 147, send.reduced (10.0f), p.onAccent, 1.8f);
    }
    else
    {
        fillOutlined (g, send, 8.0f, fieldFill (p), p.comboBorder);
        StudioIcons::drawIcon (g, 147, send.reduced (10.0f), p.textMuted, 1.8f);
    }
}

void AssistantPanel::lookAndFeelChanged()
{
    input.applyColours();
    repaint();
}

// Closes the panel on Escape when the focus is on the panel itself; the input box reports its own
// Escape through textEditorEscapeKeyPressed. With a modifier held, the key is left to others.
bool AssistantPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

// Finds what lies under the mouse, buttons before chips. The panel is repainted only when the
// target changes, not with every mouse movement.
void AssistantPanel::hoverAt (juce::Point<int> pos)
{
    int button = -1, chip = -1;
    if (settingsButton.contains (pos))
        button = settingsHover;
    else if (closeButton.contains (pos))
        button = closeHover;
    else if (sendButton.contains (pos))
        button = sendHover;
    else
        for (size_t i = 0; i < chips.size(); ++i)
            if (chips[i].contains (pos))
                chip = (int) i;

    setMouseCursor (button >= 0 || chip >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (button == hoveredButton && chip == hoveredChip)
        return;
    hoveredButton = button;
    hoveredChip = chip;
    switch (button)
    {
        case settingsHover: setTooltip (TRANS ("Set up the Mirel Assistant (provider, key, model)")); break;
        case closeHover: setTooltip (TRANS ("Hide the Mirel Assistant")); break;
        case sendHover:
            setTooltip (busy ? TRANS ("Stop: nothing of this answer is changed") : TRANS ("Send (Enter). Shift + Enter for a new line"));
            break;
        default: setTooltip ({}); break;
    }
    repaint();
}

void AssistantPanel::mouseMove (const juce::MouseEvent& e) { hoverAt (e.getPosition()); }

// A point at -1, -1 lies in none of the areas, so leaving the panel clears the hover, the tooltip
// and the hand cursor.
void AssistantPanel::mouseExit (const juce::MouseEvent&) { hoverAt ({ -1, -1 }); }

// The send button doubles as stop while a turn runs, and that is the one state in which chips do
// not respond.
void AssistantPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    if (settingsButton.contains (pos))
    {
        if (onSettings)
            onSettings();
    }
    else if (closeButton.contains (pos))
    {
        if (onClose)
            onClose();
    }
    else if (sendButton.contains (pos))
    {
        if (! busy)
            send();
        else if (onStop)
            onStop();
    }
    else
        for (size_t i = 0; i < chips.size(); ++i)
            if (chips[i].contains (pos) && ! busy && onSend)
                onSend (quickPrompts[(int) i]);
}

// Advances the animation and redraws just the thinking bubble, not the whole list.
void AssistantPanel::timerCallback()
{
    list.phase += 0.35f;
    for (int i = list.getNumItems(); --i >= 0;)
        if (list.getItemKind (i) == ItemKind::thinking)
            list.repaint (list.getItemBounds (i));
}

// Typing may add or remove a line, so the box, the chips above it and the viewport are laid out
// again.
void AssistantPanel::textEditorTextChanged (juce::TextEditor&)
{
    resized();
    repaint (bottom);
}

void AssistantPanel::textEditorReturnKeyPressed (juce::TextEditor&) { send(); }

void AssistantPanel::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (onClose)
        onClose();
}
} // namespace assistant::ui
