#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ModernLookAndFeel;

// Panels of the widget kit: rows that know their height for a width, stacked in scrolling
// titled columns. Widgets keep a pointer to the look-and-feel and read its palette when painting.
namespace mrlive::kit
{
class Row : public juce::Component
{
public:
    // Height the row needs when laid out at this width.
    virtual int getPreferredHeight (int width) = 0;
};

// Visible rows top to bottom with a gap between them; owns its rows.
class Stack : public juce::Component
{
public:
    explicit Stack (int gapPixels = 0) : gap (gapPixels) {}

    // Makes the row visible, adds it as the front-most child and keeps it. Does not lay out:
    // owners call resized () of the stack or of its column afterwards.
    Row* add (std::unique_ptr<Row> row);

    template <typename RowType>
    RowType* add (std::unique_ptr<RowType> row)
    {
        auto* plain = row.get();
        add (std::unique_ptr<Row> (std::move (row)));
        return plain;
    }

    // Deletes every row.
    void clear();

    int getPreferredHeight (int width);
    int getNumRows() const { return (int) children.size(); }
    Row* getRow (int index) const { return children[(size_t) index].get(); }

    void resized() override;

    int gap;

private:
    std::vector<std::unique_ptr<Row>> children;
};

// A titled card with a vertically scrolling stack of rows (gap 10).
class Column : public juce::Component
{
public:
    Column (ModernLookAndFeel& lookAndFeel, const juce::String& title, int icon);

    Stack& getStack() { return stack; }

    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const { return title; }

    // Height of the title band: 0 without a title, else at least 38.
    int getHeaderHeight() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Viewport& getViewport() { return viewport; }

    // Set directly by owners after construction.
    juce::String subtitle;
    juce::Component* headerComponent = nullptr; // not owned; placed at the title band's right
    int headerWidth = 0;
    bool card = true;
    int padding = 12;

private:
    int titleWidth() const;

    Stack stack { 10 };
    juce::String title;
    ModernLookAndFeel* lf;
    int icon;
    juce::Viewport viewport;
    juce::Component content;
};
} // namespace mrlive::kit
