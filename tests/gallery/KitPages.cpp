// Gallery pages of the look-and-feel and the widget kit base.

#include "Gallery.h"

#include "support/MenuWindows.h"
#include "ui/ChoiceMenu.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/KitLayout.h"
#include "ui/KitText.h"

namespace
{
// Draws as if the mouse were over it or pressing it.
template <typename ButtonType>
class PosedButton : public ButtonType
{
public:
    PosedButton (const juce::String& text, bool over, bool down) : hover (over), pressed (down)
    {
        this->setButtonText (text);
    }

    // Ignores the mouse state JUCE passes in and paints with the posed one, so the real pointer
    // cannot change the picture. Toggle and enabled states still come from the button itself.
    void paintButton (juce::Graphics& g, bool, bool) override { ButtonType::paintButton (g, hover, pressed); }

private:
    bool hover, pressed;
};

class Caption : public juce::Component
{
public:
    Caption (ModernLookAndFeel& l, const juce::String& t) : lf (l), text (t) {}

    void paint (juce::Graphics& g) override
    {
        g.setColour (lf.palette.textSecondary);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        // The last argument lets a caption that is too wide end in an ellipsis.
        g.drawText (toUpperCaseVi (text), getLocalBounds(), juce::Justification::centredLeft, true);
    }

private:
    ModernLookAndFeel& lf;
    juce::String text;
};

// Paints the look-and-feel's tooltip inside an ordinary component, so it shows without hovering or
// a tooltip window.
class TooltipSample : public juce::Component
{
public:
    TooltipSample (ModernLookAndFeel& l, const juce::String& t) : lf (l), text (t) {}

    juce::Rectangle<int> idealSize()
    {
        // The 4000 by 4000 area leaves ample room around the tooltip. Only the size matters here,
        // so the position is dropped, and the caller places the result.
        return lf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 4000, 4000 }).withZeroOrigin();
    }

    void paint (juce::Graphics& g) override { lf.drawTooltip (g, text, getWidth(), getHeight()); }

private:
    ModernLookAndFeel& lf;
    juce::String text;
};

// Item ids start at 1 because JUCE's ComboBox uses 0 for no selection. The first item ends up
// selected, so a caller that wants another one must select it after this call.
void fillOutputChoices (juce::ComboBox& box)
{
    box.addItem (TRANS ("Headphones"), 1);
    box.addItem (TRANS ("Speakers"), 2);
    box.addItem (TRANS ("Livestream (OBS / TikTok)"), 3);
    box.setSelectedId (1, juce::dontSendNotification);
}

// A closed and an open combo box; the page opens the second one's list.
class ComboPage : public juce::Component
{
public:
    ComboPage()
    {
        for (auto* box : { &closedBox, &openBox })
        {
            fillOutputChoices (*box);
            addAndMakeVisible (box);
        }
        // Must follow fillOutputChoices, which selects id 1; the two boxes then differ, and the
        // open list has its second item chosen.
        openBox.setSelectedId (2, juce::dontSendNotification);
    }

    void resized() override
    {
        closedBox.setBounds (20, 20, 210, 30);
        openBox.setBounds (250, 20, 210, 30);
    }

    juce::ComboBox closedBox, openBox;
};

// Standard controls in their states, one row per kind.
class ControlsPage : public juce::Component
{
public:
    // The tooltip binds to the constructor argument, not to the member, so it doesn't depend on
    // the order of the members.
    explicit ControlsPage (ModernLookAndFeel& l) : lf (l), tooltip (l, TRANS ("Drag to set the level. Double-click resets it."))
    {
        // The order here is the caption index that resized passes to row, 0 for buttons up to 4
        // for text and scrolling. NEEDS_TRANS only marks the literals; TRANS looks them up when
        // the page is built.
        for (auto* t : { NEEDS_TRANS ("Buttons"), NEEDS_TRANS ("Tick boxes"), NEEDS_TRANS ("Choices"),
                          NEEDS_TRANS ("Sliders"), NEEDS_TRANS ("Text and scrolling") })
            add (captions.add (new Caption (lf, TRANS (t))));

        // One row of a state table: on is the toggle state, over and down are the posed mouse
        // state, and enabled is the component's own flag. The button and tick loops both read it.
        struct Pose { const char* text; bool on, over, down, enabled; };
        const Pose buttonPoses[] = {
            { NEEDS_TRANS ("Normal"), false, false, false, true }, { NEEDS_TRANS ("Hover"), false, true, false, true },
            { NEEDS_TRANS ("Pressed"), false, true, true, true },  { NEEDS_TRANS ("On"), true, false, false, true },
            { NEEDS_TRANS ("On, pressed"), true, true, true, true }, { NEEDS_TRANS ("Disabled"), false, false, false, false },
        };
        for (auto& p : buttonPoses)
        {
            // The array takes ownership of the button, while add only makes it a visible child.
            auto* b = buttons.add (new PosedButton<juce::TextButton> (TRANS (p.text), p.over, p.down));
            b->setClickingTogglesState (true);
            b->setToggleState (p.on, juce::dontSendNotification);
            b->setEnabled (p.enabled);
            add (b);
        }

        const Pose tickPoses[] = {
            { NEEDS_TRANS ("Off"), false, false, false, true }, { NEEDS_TRANS ("On"), true, false, false, true },
            { NEEDS_TRANS ("Hover"), false, true, false, true }, { NEEDS_TRANS ("Disabled"), true, false, false, false },
        };
        for (auto& p : tickPoses)
        {
            auto* t = ticks.add (new PosedButton<juce::ToggleButton> (TRANS (p.text), p.over, p.down));
            t->setToggleState (p.on, juce::dontSendNotification);
            t->setEnabled (p.enabled);
            add (t);
        }

        for (auto* box : { &closedBox, &disabledBox })
        {
            fillOutputChoices (*box);
            add (box);
        }
        // Replaces the first choice set by fillOutputChoices, so the disabled box shows its
        // longest text.
        disabledBox.setSelectedId (3, juce::dontSendNotification);
        disabledBox.setEnabled (false);

        linear.setSliderStyle (juce::Slider::LinearHorizontal);
        vertical.setSliderStyle (juce::Slider::LinearVertical);
        for (auto* s : { &rotary, &rotaryOff })
            s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Shared setup comes before the values below, since setValue keeps a value within the
        // current range. With 0 to 1, a value of 0.6 stands at 60 per cent of the travel.
        for (auto* s : { &linear, &vertical, &rotary, &rotaryOff })
        {
            s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            s->setRange (0.0, 1.0);
            add (s);
        }
        linear.setValue (0.6, juce::dontSendNotification);
        vertical.setValue (0.35, juce::dontSendNotification);
        rotary.setValue (0.7, juce::dontSendNotification);
        rotaryOff.setValue (0.4, juce::dontSendNotification);
        rotaryOff.setEnabled (false);

        // Passing false sets the text without sending a change message.
        editor.setText (TRANS ("My evening livestream"), false);
        focusedEditor.setText (TRANS ("Singer name"), false);
        for (auto* e : { &editor, &focusedEditor })
            add (e);

        scrollBar.setRangeLimits (0.0, 100.0);
        // The second number is a size, not an end: the thumb covers 20 to 55 of the 100.
        scrollBar.setCurrentRange (20.0, 35.0);
        add (&scrollBar);
        add (&tooltip);
    }

    // Keyboard focus can only be taken by a component that is showing, so the page calls this from
    // afterShown and not from the constructor.
    void focusEditor() { focusedEditor.grabKeyboardFocus(); }

    void resized() override
    {
        auto area = getLocalBounds().reduced (20, 14);
        // Cuts a caption, a body and a 10 pixel gap from the top of the shared area and returns
        // the body. Each call uses up space, so calls must run from top to bottom. At 720 by 440
        // the area is 680 by 412; the first four rows take 62, 56, 60 and 126, which leaves the
        // last body 88 pixels after its caption.
        auto row = [&] (int captionIndex, int height)
        {
            captions[captionIndex]->setBounds (area.removeFromTop (20));
            auto r = area.removeFromTop (height);
            area.removeFromTop (10);
            return r;
        };

        auto r = row (0, 32);
        for (auto* b : buttons)
        {
            // Six buttons with their gaps take 6 * 112 = 672 of the 680 pixels at the registered
            // width, so a seventh pose would need narrower buttons or a wider page.
            b->setBounds (r.removeFromLeft (104));
            r.removeFromLeft (8);
        }

        r = row (1, 26);
        for (auto* t : ticks)
            t->setBounds (r.removeFromLeft (150));

        r = row (2, 30);
        closedBox.setBounds (r.removeFromLeft (220));
        r.removeFromLeft (16);
        disabledBox.setBounds (r.removeFromLeft (220));

        r = row (3, 96);
        vertical.setBounds (r.removeFromLeft (40));
        r.removeFromLeft (16);
        // Takes the full row height but keeps only a 30 pixel band at its middle, level with the
        // centres of the knobs.
        linear.setBounds (r.removeFromLeft (260).withSizeKeepingCentre (260, 30));
        r.removeFromLeft (24);
        rotary.setBounds (r.removeFromLeft (96));
        r.removeFromLeft (16);
        rotaryOff.setBounds (r.removeFromLeft (96));

        r = row (4, 96);
        auto editors = r.removeFromLeft (260);
        editor.setBounds (editors.removeFromTop (30));
        editors.removeFromTop (12);
        focusedEditor.setBounds (editors.removeFromTop (30));
        r.removeFromLeft (16);
        scrollBar.setBounds (r.removeFromLeft (12));
        r.removeFromLeft (24);
        // The tooltip keeps the size the look-and-feel chose for its text; the row supplies only
        // the position, 8 pixels below its top.
        tooltip.setBounds (tooltip.idealSize().withPosition (r.getPosition().translated (0, 8)));
    }

private:
    // The pointer overload of addAndMakeVisible doesn't take ownership: the children belong to the
    // arrays or are members of the page.
    void add (juce::Component* c) { addAndMakeVisible (c); }

    ModernLookAndFeel& lf;
    juce::OwnedArray<Caption> captions;
    // Holds the posed buttons by their JUCE base type, which is enough for layout and for deleting
    // them, as Component has a virtual destructor.
    juce::OwnedArray<juce::TextButton> buttons;
    juce::OwnedArray<juce::ToggleButton> ticks;
    juce::ComboBox closedBox, disabledBox;
    juce::Slider linear, vertical, rotary, rotaryOff;
    juce::TextEditor editor, focusedEditor;
    juce::ScrollBar scrollBar { true };
    TooltipSample tooltip;
};

// Builds a menu that shows the different kinds of entry together: ticked, plain, disabled and
// information only, with and without detail text. The last section has no title.
ChoiceMenu outputMenu()
{
    // Sets only the common fields. The rarer flags, enabled and info, are changed on the returned
    // copy.
    auto choice = [] (int id, const juce::String& label, const juce::String& detail, int icon, bool ticked = false)
    {
        MenuChoice c;
        c.id = id;
        c.label = label;
        c.detail = detail;
        c.icon = icon;
        c.ticked = ticked;
        return c;
    };

    ChoiceMenu menu;
    MenuSection listen { TRANS ("Listen on"), {} };
    listen.choices.push_back (choice (1, TRANS ("Headphones"), TRANS ("You hear yourself with the effects"), 38, true));
    listen.choices.push_back (choice (2, TRANS ("Speakers"), {}, 39));
    auto off = choice (3, TRANS ("Off"), {}, 106);
    // Has to come before push_back, which copies the choice into the section; a later change to
    // off would not reach the menu.
    off.enabled = false;
    listen.choices.push_back (off);

    MenuSection stream { TRANS ("Livestream"), {} };
    stream.choices.push_back (choice (4, TRANS ("Streaming"), "-14 LUFS", 33));
    auto info = choice (5, TRANS ("Livestream output: off"), {}, -1);
    info.info = true;
    stream.choices.push_back (info);

    MenuSection more;
    more.choices.push_back (choice (6, TRANS ("Reset to default state"), TRANS ("Restore factory settings"), 59));
    // The sections are copied here, so they must be complete by this point.
    menu.sections = { listen, stream, more };
    return menu;
}

// A target for the menu, at the top left of the page.
class MenuTargetPage : public juce::Component
{
public:
    explicit MenuTargetPage (ModernLookAndFeel& l) : target (TRANS ("Output")), lf (l)
    {
        addAndMakeVisible (target);
    }

    void resized() override { target.setBounds (20, 20, 280, 32); }

    // Public, because the menu page's callback needs it as the anchor for the menu.
    juce::TextButton target;

private:
    ModernLookAndFeel& lf;
};

// A row of wrapped text, with bold markup.
class MarkupRow : public mrlive::kit::Row
{
public:
    MarkupRow (ModernLookAndFeel& l, const juce::String& t) : lf (l), text (t) {}

    // Lays the text out just as paint does, with the same markup, colour and size of 12.5. Change
    // both together, or the height won't fit the drawn text. A width of zero or less counts as 1,
    // and the height is rounded up, so 31.2 becomes 32 and the last line isn't cut.
    int getPreferredHeight (int width) override
    {
        juce::TextLayout layout;
        layout.createLayout (mrlive::kit::parseBoldMarkup (text, lf.palette.textPrimary, 12.5f), (float) juce::jmax (1, width));
        return (int) std::ceil (layout.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        // The layout is rebuilt for the actual width on each paint, so no cached copy can go stale
        // after a resize.
        juce::TextLayout layout;
        layout.createLayout (mrlive::kit::parseBoldMarkup (text, lf.palette.textPrimary, 12.5f), (float) juce::jmax (1, getWidth()));
        layout.draw (g, getLocalBounds().toFloat());
    }

private:
    ModernLookAndFeel& lf;
    juce::String text;
};

// Plain wrapped text through the kit's drawText (an arrow included).
class TextRow : public mrlive::kit::Row
{
public:
    TextRow (ModernLookAndFeel& l, const juce::String& t) : lf (l), text (t) {}

    // Measures with the same 12 point font that paint uses; the two must stay equal for the text
    // to fit its row.
    int getPreferredHeight (int width) override { return mrlive::kit::textHeight (text, juce::Font (12.0f), width); }

    void paint (juce::Graphics& g) override
    {
        mrlive::kit::drawText (g, text, juce::Font (12.0f), lf.palette.textSecondary, getLocalBounds().toFloat(),
                               juce::Justification::topLeft);
    }

private:
    ModernLookAndFeel& lf;
    juce::String text;
};

// A preview area with overlay badges, on a card.
class PreviewRow : public mrlive::kit::Row
{
public:
    PreviewRow (ModernLookAndFeel& l, juce::StringArray b) : lf (l), badges (std::move (b)) {}

    // Keeps a 16:9 shape with a floor of 60 pixels: a width of 320 gives 180, while a width of 100
    // would give 56 and is raised to 60.
    int getPreferredHeight (int width) override { return juce::jmax (60, width * 9 / 16); }

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds().toFloat();
        drawCard (g, lf.palette, area, 8.0f);
        // The inset leaves a 6 pixel rim of the card visible around the gradient. The badges are
        // placed in this inner area and drawn last, on top of it.
        auto preview = area.reduced (6.0f);
        g.setGradientFill (juce::ColourGradient (lf.palette.catViolet.darker (0.6f), preview.getX(), preview.getY(),
                                                 lf.palette.accentCyan.darker (0.8f), preview.getRight(), preview.getBottom(), false));
        g.fillRoundedRectangle (preview, 6.0f);
        drawOverlayBadges (g, lf.palette, preview, badges, true);
    }

private:
    ModernLookAndFeel& lf;
    juce::StringArray badges;
};

// Fills a kit column with the row types above. The column's stack is handed each row as a
// unique_ptr, so the page keeps no pointers to them.
class ColumnPage : public juce::Component
{
public:
    explicit ColumnPage (ModernLookAndFeel& l)
        : column (l, TRANS ("Camera and stage preview for tonight's livestream with guests"), 33)
    {
        auto& stack = column.getStack();
        stack.add (std::make_unique<MarkupRow> (l, TRANS ("**Tip:** sing a few lines first so the **level** settles before you go live.")));
        stack.add (std::make_unique<TextRow> (l, TRANS ("Microphone → Voice effects → Livestream")));
        stack.add (std::make_unique<PreviewRow> (l, juce::StringArray { TRANS ("LIVE"), "1080p", "30 fps" }));
        stack.add (std::make_unique<TextRow> (l, TRANS ("The preview shows what your viewers see. Badges at the top tell the state of the stream.")));
        addAndMakeVisible (column);
    }

    // At 360 by 372 the margin leaves the column 328 by 340 pixels.
    void resized() override { column.setBounds (getLocalBounds().reduced (16)); }

private:
    mrlive::kit::Column column;
};

// Draws each icon index from 0 to numIcons - 1 in a grid, so an icon added to the set appears
// without a change to the loop.
class IconSheet : public juce::Component
{
public:
    explicit IconSheet (ModernLookAndFeel& l) : lf (l) {}

    void paint (juce::Graphics& g) override
    {
        constexpr int columns = 16, cell = 48;
        // Centres the grid: 16 cells of 48 are 768 wide, which leaves 16 pixels on each side of an
        // 800 pixel page. Below the top margin of 20, a height of 520 has room for ten full rows,
        // or 160 icons.
        const int left = (getWidth() - columns * cell) / 2, top = 20;
        for (int i = 0; i < StudioIcons::numIcons; ++i)
        {
            // The remainder picks the column and the quotient the row: icon 17 is in column 1 of
            // row 1, at x 64 and y 68 on the 800 pixel page.
            const juce::Rectangle<float> box ((float) (left + (i % columns) * cell), (float) (top + (i / columns) * cell),
                                              (float) cell, (float) cell);
            drawCard (g, lf.palette, box.reduced (3.0f), 6.0f);
            // The icon gets 22 of the cell's 48 pixels, inside a card of 42. The colour changes
            // from row to row, so both the text and accent tints are seen.
            StudioIcons::drawIcon (g, i, box.reduced (13.0f), (i / columns) % 2 == 0 ? lf.palette.textPrimary : lf.palette.accentCyan, 1.7f);
        }
    }

private:
    ModernLookAndFeel& lf;
};
} // namespace

MIREL_GALLERY_PAGE ("kit/controls", 720, 440)
{
    auto page = std::make_unique<ControlsPage> (ctx.lookAndFeel);
    // The plain pointer is taken before the page is moved into the result, and the callback uses
    // it while the page is alive.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->focusEditor(); };
    return result;
}

MIREL_GALLERY_PAGE ("kit/combo-open", 480, 180)
{
    auto page = std::make_unique<ComboPage>();
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    // The list opens in a window of its own, so it waits until the page is shown, and capture
    // returns that menu window.
    result.afterShown = [raw] { raw->openBox.showPopup(); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

MIREL_GALLERY_PAGE ("kit/icon-menu", 320, 400)
{
    auto page = std::make_unique<MenuTargetPage> (ctx.lookAndFeel);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    // The menu is anchored to the target button, which must already be on screen with its bounds
    // set. The null last argument means no callback handles a choice.
    result.afterShown = [raw] { ChoiceMenu::show (outputMenu(), &raw->target, {}, nullptr); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

MIREL_GALLERY_PAGE ("kit/column", 360, 372)
{
    return std::make_unique<ColumnPage> (ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE_NEUTRAL ("kit/icons", 800, 520)
{
    return std::make_unique<IconSheet> (ctx.lookAndFeel);
}
