/*
 * Shows the preset picker hanging open below a painted header button, filled from a fixed list of
 * entries in four groups. The frame does everything in its constructor: it fills the picker, opens
 * it on itself, then either applies a search text or fakes a mouse move over the user preset's
 * row. The two pages differ in height and in that search text.
 */
#include "Gallery.h"

#include "presets/ui/PresetPicker.h"

namespace
{
// A strip of window with the header button the picker drops from.
class PickerFrame : public juce::Component
{
public:
    PickerFrame (const gallery::Context& ctx, int w, int h, const juce::String& query) : lf (ctx.lookAndFeel)
    {
        setSize (w, h);
        anchor = { 40, 10, 160, 32 };
        picker = std::make_unique<PresetPicker> (lf);
        std::vector<PresetPicker::Entry> entries {
            { 1, 1, TRANS ("Clear voice"), TRANS ("Bright and close, for talking and singing pop"), "mirel:Clear voice", true },
            { 2, 1, TRANS ("Warm ballad"), TRANS ("Soft highs and a long hall"), "mirel:Warm ballad", false },
            { 3, 1, TRANS ("Live stage"), "", "mirel:Live stage", false },
            { 12, 2, juce::String (juce::CharPointer_UTF8 ("Quan h\xe1\xbb\x8d")), TRANS ("Soft highs and a long hall"),
              "mirel:Quan ho", false },
            { 1001, 3, TRANS ("Night radio"), TRANS ("Bright and close, for talking and singing pop"), "online:night", true },
            { 2001, 4, TRANS ("My karaoke"), TRANS ("Tune 60 % · Reverb 30 %"), "user:My karaoke", false },
        };
        // The items go in before the picker opens; the search below then works on a filled list.
        picker->setItems (entries, 2);
        picker->showAt (*this, anchor, false);
        if (query.isNotEmpty())
        {
            // With false the field sends no change message, so the rows have to be rebuilt by hand
            // on the next line.
            picker->getSearchField().setText (query, false);
            picker->rebuildRows();
        }
        else
        {
            // The mouse over the user preset shows its buttons.
            const auto& rows = picker->getRows();
            // The kind is tested first, so the entry number is used as an index just for rows of
            // kind 1. Group 4 holds one entry, 2001, and the pointer lands 45 px from the right
            // edge and 12 px below the top of its row.
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].kind == 1 && picker->getEntries()[(size_t) rows[i].entry].group == 4)
                    picker->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                                         juce::Point<float> ((float) picker->getWidth() - 45.0f,
                                                                             (float) picker->rowTop ((int) i) + 12.0f),
                                                         {}, 1.0f, 0, 0, 0, 0, picker.get(), picker.get(),
                                                         juce::Time(), {}, juce::Time(), 0, false));
        }
    }

    ~PickerFrame() override { picker.reset(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.windowBgTop);
        g.setColour (lf.palette.sidebarBg);
        // The strip is 52 px high and the button runs from y 10 to 42, which leaves 10 px above
        // and below it.
        g.fillRect (0, 0, getWidth(), 52);
        g.setColour (lf.palette.comboBg);
        g.fillRoundedRectangle (anchor.toFloat(), 8.0f);
    }

    ModernLookAndFeel& lf;
    juce::Rectangle<int> anchor;
    std::unique_ptr<PresetPicker> picker;
};
} // namespace

MIREL_GALLERY_PAGE ("presets/picker", 460, 720)
{
    return std::make_unique<PickerFrame> (ctx, 460, 720, juce::String());
}

MIREL_GALLERY_PAGE ("presets/picker-no-match", 460, 260)
{
    return std::make_unique<PickerFrame> (ctx, 460, 260, "xyz ballad");
}
