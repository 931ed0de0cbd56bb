// Gallery pages of the kit widgets, the small controls and the help footer.

#include "Gallery.h"

#include "support/MenuWindows.h"
#include "ui/ChangeGlow.h"
#include "ui/HelpFooter.h"
#include "I18n.h"
#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitDrawing.h"
#include "ui/KitGroups.h"
#include "ui/KitLayout.h"
#include "ui/ThemeMenuItem.h"

namespace
{
using namespace mrlive::kit;

// Buttons in their variants and states, in one fixed row.
std::unique_ptr<Fixed> buttonRow (ModernLookAndFeel& lf, bool secondLine)
{
    // The row's height in pixels. The row owns its buttons, while the vector below holds plain
    // pointers to them in the order they were added, for the layout callback.
    auto row = std::make_unique<Fixed> (30);
    std::vector<Btn*> buttons;
    // Hands the new button to the row and returns a plain pointer, so a caller can go on to change
    // its state, as the second line does with setEnabled.
    auto add = [&] (int icon, const juce::String& label, int variant)
    {
        auto* b = row->own (std::make_unique<Btn> (lf, icon, label, variant));
        buttons.push_back (b);
        return b;
    };
    if (! secondLine)
    {
        add (139, TRANS ("Record"), 1);
        add (51, TRANS ("Reset"), 0);
        add (4, TRANS ("Help"), 2);
        add (3, {}, 0);
    }
    else
    {
        // A button that stays down when clicked, shown in its down state. Setting the state
        // without a notification means no click or state listener runs while the page is being
        // built.
        auto* toggled = add (38, TRANS ("Monitor"), 2);
        toggled->setClickingTogglesState (true);
        toggled->setToggleState (true, juce::dontSendNotification);
        add (139, TRANS ("Record"), 1)->setEnabled (false);
        add (51, TRANS ("Reset"), 0)->setEnabled (false);
    }
    // The vector is copied into the callback because the local one is gone when buttonRow returns.
    // The pointers in the copy stay valid as long as the row, which owns both the buttons and this
    // callback.
    row->onLayout = [buttons] (juce::Rectangle<int> area)
    {
        for (auto* b : buttons)
        {
            // removeFromLeft cuts the slice off area, so the next button starts where the last one
            // ended plus a gap of 8. With ideal widths of 80 and 70, the buttons start at 0 and 88
            // and a third would start at 158.
            b->setBounds (area.removeFromLeft (b->getIdealWidth()));
            area.removeFromLeft (8);
        }
    };
    return row;
}

// Three switches side by side: on, off, and one that is on but disabled. The row has a fixed
// height and ignores the width it is offered, since the switches never stretch.
class SwitchesRow : public Row
{
public:
    explicit SwitchesRow (ModernLookAndFeel& lf) : on (lf), off (lf), disabled (lf)
    {
        on.setToggleState (true, juce::dontSendNotification);
        disabled.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);
        for (auto* s : { &on, &off, &disabled })
            addAndMakeVisible (s);
    }

    int getPreferredHeight (int) override { return 28; }

    void resized() override
    {
        int x = 0;
        for (auto* s : { &on, &off, &disabled })
        {
            // Switches are 40 wide with a gap of 12, hence the step of 52: they start at 0, 52 and
            // 104, and the last one ends at 144.
            s->setBounds (x, 0, 40, 28);
            x += 52;
        }
    }

private:
    Switch on, off, disabled;
};

// Two columns filled with samples of the kit: texts, chips, segments, switches and buttons on the
// left, a card of sliders and a section on the right. The constructor sets the states to show and
// resized() only splits the width between the columns.
class SamplerPage : public juce::Component
{
public:
    explicit SamplerPage (ModernLookAndFeel& lf)
        : cardButton (lf, 51, TRANS ("Reset"), 0), left (lf, TRANS ("Voice and stage"), 0), right (lf, TRANS ("Fine tuning"), 36), wide (lf), compact (lf)
    {
        // The stack takes ownership of what is added and returns a plain pointer to it, which is
        // used here just to set the state of the new widget.
        auto& a = left.getStack();
        auto* heading = a.add (std::make_unique<Heading> (lf, TRANS ("Microphone"), 0, true));
        heading->trailingNote = TRANS ("2 active");
        auto* tinted = a.add (std::make_unique<Note> (lf, TRANS ("**Tip:** keep the microphone a hand's width from your mouth.")));
        tinted->setTint (true);
        a.add (std::make_unique<Note> (lf, TRANS ("Changes are kept for the next time you open the studio.")));
        auto* chips = a.add (std::make_unique<Chips> (lf));
        chips->setItems ({ TRANS ("Pop"), TRANS ("Ballad"), TRANS ("Rock"), TRANS ("Bolero"), TRANS ("Rap"), TRANS ("Children's songs") });
        chips->selected = 1;

        // Two Seg controls show the two forms of the same widget: this one at its preferred width,
        // and the wide one, with compact turned off, across the whole column.
        compact.setOptions ({ { TRANS ("Soft"), 0, false, true }, { TRANS ("Medium"), 0, false, true }, { TRANS ("Strong"), 0, false, false } });
        compact.selected = 1;
        wide.compact = false;
        wide.setOptions ({ { TRANS ("Headphones"), 38, true, true }, { TRANS ("Speakers"), 10, true, true }, { TRANS ("Off"), 106, true, false } });
        // The height must match the layout below: 32 for the compact control, 8 for the gap and 34
        // for the wide one make 74. Change one of them and this number has to follow.
        auto* segRow = a.add (std::make_unique<Fixed> (74));
        // Both controls are members of the page; addAndMakeVisible makes them children of the row
        // without giving it ownership.
        segRow->addAndMakeVisible (compact);
        segRow->addAndMakeVisible (wide);
        // Capturing this is fine for the callback's lifetime: the row sits in the left column, a
        // member of this page, so the callback goes when the page goes.
        segRow->onLayout = [this] (juce::Rectangle<int> area)
        {
            compact.setBounds (area.removeFromTop (32).withWidth (compact.getPreferredWidth()));
            area.removeFromTop (8);
            wide.setBounds (area.removeFromTop (34));
        };
        a.add (std::make_unique<SwitchesRow> (lf));
        a.add (std::make_unique<ToggleRow> (lf, TRANS ("Noise gate"), juce::String()))->getSwitch().setToggleState (true, juce::dontSendNotification);
        a.add (std::make_unique<ToggleRow> (lf, TRANS ("Hear yourself"),
                                            TRANS ("Sends your voice to the headphones. **Turn it off** when you use speakers.")));
        a.add (buttonRow (lf, false));
        a.add (buttonRow (lf, true));

        auto& b = right.getStack();
        // One line of the table below: the label, the range with its step, the starting value and
        // the number of the display format. The seven lines use formats 0 to 6, one each, so a new
        // format needs a new line to be seen here.
        struct Slider { const char* label; double min, max, step, value; int format; };
        // NEEDS_TRANS only marks a label for the translation files and leaves the text as it is;
        // TRANS in the loop looks it up when the page is built. The starting values lie on their
        // steps: 1.25 is 15 steps of 0.05 above 0.5.
        const Slider sliders[] = {
            { NEEDS_TRANS ("Blur"), 0, 40, 1, 12, 0 },            { NEEDS_TRANS ("Offset"), -20, 20, 1, 3, 1 },
            { NEEDS_TRANS ("Opacity"), 0, 1, 0.01, 0.45, 2 },      { NEEDS_TRANS ("Speed"), 0.5, 2, 0.05, 1.25, 3 },
            { NEEDS_TRANS ("Brightness"), -1, 1, 0.01, 0.12, 4 },  { NEEDS_TRANS ("Mix"), 0, 1, 0.05, 0.5, 5 },
            { NEEDS_TRANS ("Delay"), -200, 200, 10, 40, 6 },
        };
        auto* card = b.add (std::make_unique<Card> (lf, 94, TRANS ("Picture")));
        // The card gets a plain pointer and the width to keep for the button, so the button has to
        // outlive the card.
        card->setHeaderComponent (&cardButton, cardButton.getIdealWidth());
        for (auto& s : sliders)
        {
            auto* row = card->getStack().add (std::make_unique<SliderRow> (lf, TRANS (s.label), s.min, s.max, s.step, s.format, 110));
            // The value is set after the row has been built with its range and step.
            row->setValue (s.value);
        }
        auto* section = b.add (std::make_unique<Section> (lf, true));
        section->getStack().add (std::make_unique<Heading> (lf, TRANS ("Advanced"), 0, false));
        section->getStack().add (std::make_unique<ToggleRow> (lf, TRANS ("Lower the music while I talk"), juce::String()));

        addAndMakeVisible (left);
        addAndMakeVisible (right);
    }

    void resized() override
    {
        // At the page's size of 880 by 520 the reduced area is 856 wide, so each column gets (856
        // - 12) / 2 = 422: the left one spans 12 to 434 and the right one 446 to 868.
        auto area = getLocalBounds().reduced (12);
        left.setBounds (area.removeFromLeft ((area.getWidth() - 12) / 2));
        area.removeFromLeft (12);
        right.setBounds (area);
    }

private:
    Btn cardButton;   // the card's header component, not owned by the card
    // Declared after cardButton and so destroyed before it: the card inside the right column goes
    // while the button it points to still exists.
    Column left, right;
    Seg wide, compact;
};
} // namespace

namespace
{
// A single button for the theme menu to open from. The button is public because the page's
// afterShown callback passes it on as the menu's target.
class MenuTarget : public juce::Component
{
public:
    MenuTarget() : target (TRANS ("Theme")) { addAndMakeVisible (target); }
    void resized() override { target.setBounds (20, 20, 230, 30); }
    juce::TextButton target;
};

// Opens a menu with one custom item for each theme preset, next to the given component. It returns
// at once, with the menu still open.
void showThemeMenu (juce::Component* target)
{
    juce::PopupMenu menu;
    // Read once before the loop, so that all items are compared with the same theme even if the
    // current one changes meanwhile.
    const int current = theme::instance().current.load();
    // The null argument means the item has no submenu. The name is passed a second time as the
    // item's title, because the menu itself can't read a text out of a custom component.
    for (auto& preset : theme::presets())
        menu.addCustomItem (preset.id, std::make_unique<ThemeMenuItem> (preset.palette, TRANS (preset.name), preset.id == current),
                            nullptr, TRANS (preset.name));
    // The local menu may go out of scope here, since the menu window keeps its own copy of the
    // items. No callback is passed for the result.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target));
}

// Footers of three widths, each at the bottom of a card; the narrowest has one link.
class FooterPage : public juce::Component
{
public:
    explicit FooterPage (ModernLookAndFeel& l) : lf (l)
    {
        const char* message = NEEDS_TRANS ("Drag a band to shape the sound; double-click resets it.");
        for (int width : { 600, 300, 140 })
        {
            // Built anew in each pass because the vector is moved into the footer.
            std::vector<HelpFooter::Link> links { { NEEDS_TRANS ("Equaliser guide"), "equaliser" } };
            if (width > 140)
                links.push_back ({ NEEDS_TRANS ("Presets"), "presets" });
            addAndMakeVisible (footers.add (new HelpFooter (&lf, message, std::move (links), true, 0)));
            // Added in the same pass as its footer, so widths[i] belongs to footers[i]; paint()
            // and resized() rely on this.
            widths.push_back (width);
        }
    }

    void paint (juce::Graphics& g) override
    {
        for (int i = 0; i < footers.size(); ++i)
        {
            // The card is derived from the footer's bounds: 12 wider on both sides, with its top
            // 24 higher and the bottom unchanged. The first footer at (22, 34), 600 by 32, gets a
            // card at (10, 10), 624 by 56.
            const auto f = footers[i]->getBounds();
            drawCard (g, lf.palette, f.expanded (12, 0).withTop (f.getY() - 24).toFloat(), 8.0f);
            // The footer's width, where the page above it would be.
            g.setColour (lf.palette.textMuted);
            g.setFont (juce::Font (11.0f));
            g.drawText (juce::String (widths[(size_t) i]) + " px", f.getX(), f.getY() - 22, f.getWidth(), 20,
                        juce::Justification::centredLeft, false);
        }
    }

    void resized() override
    {
        int y = 34;
        for (int i = 0; i < footers.size(); ++i)
        {
            footers[i]->setBounds (22, y, widths[(size_t) i], 32);
            // The step is 32 for the footer, 24 for the label strip above the next one and 12
            // between cards. The footers sit at 34, 102 and 170.
            y += 68;
        }
    }

private:
    ModernLookAndFeel& lf;
    juce::OwnedArray<HelpFooter> footers;
    std::vector<int> widths;
};

// Controls with the assistant's glow around two of them, at full strength.
class GlowPage : public juce::Component
{
public:
    explicit GlowPage (ModernLookAndFeel& l)
        : lf (l), row (l, TRANS ("Noise gate"), juce::String()), slider (l, TRANS ("Reverb"), 0, 1, 0.01, 2, 110),
          button (l, 51, TRANS ("Reset"), 0), glow (l)
    {
        row.getSwitch().setToggleState (true, juce::dontSendNotification);
        slider.setValue (0.35);
        for (auto* c : std::initializer_list<juce::Component*> { &row, &slider, &button })
            addAndMakeVisible (c);
        // This clock returns the same time on every call, so no time passes by it and the picture
        // doesn't depend on when it is taken.
        glow.clock = [] { return 1000.0; };
        // Added last so that it lies in front of the three controls. addChildComponent leaves it
        // hidden, as a new component is.
        addChildComponent (glow);
    }

    void paint (juce::Graphics& g) override { drawCard (g, lf.palette, getLocalBounds().reduced (8).toFloat(), 10.0f); }

    void resized() override
    {
        row.setBounds (30, 30, 340, row.getPreferredHeight (340));
        slider.setBounds (30, 80, 340, slider.getPreferredHeight (340));
        button.setBounds (30, 130, button.getIdealWidth(), 30);
        // The overlay covers the page from its origin, so the bounds of the controls can be used
        // as they are, without converting coordinates.
        glow.setBounds (getLocalBounds());
        // Has to come after the slider and button are placed, because it takes their bounds as
        // they are now. The toggle row is left out and shows the look without a glow.
        glow.glow ({ slider.getBounds(), button.getBounds() });
    }

private:
    ModernLookAndFeel& lf;
    ToggleRow row;
    SliderRow slider;
    Btn button;
    assistant::ui::ChangeGlow glow;
};
} // namespace

MIREL_GALLERY_PAGE ("kit/widgets", 880, 520)
{
    return std::make_unique<SamplerPage> (ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE ("kit/theme-menu", 300, 420)
{
    auto page = std::make_unique<MenuTarget>();
    // Taken before the page is moved. The move hands over ownership but leaves the object where it
    // is, so the pointer stays valid in the callback.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    // The menu is opened once the page is shown, because it is positioned by the target's place on
    // the screen.
    result.afterShown = [raw] { showThemeMenu (&raw->target); };
    // The picture is taken of the menu's window, which isn't a child of the page.
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

MIREL_GALLERY_PAGE ("kit/help-footer", 644, 220)
{
    return std::make_unique<FooterPage> (ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE ("kit/change-glow", 400, 190)
{
    return std::make_unique<GlowPage> (ctx.lookAndFeel);
}
