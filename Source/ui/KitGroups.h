#pragma once

#include "ui/KitLayout.h"

#include <functional>
#include <memory>
#include <vector>

class ModernLookAndFeel;

// Grouping rows of the widget kit: headings, fixed-height rows, sections and cards. Sections and
// cards hold their rows in a stack of their own, so they nest in columns and stacks.
namespace mrlive::kit
{
// A small muted label with an optional icon and a short note at the right. Takes no clicks.
class Heading : public Row
{
public:
    Heading (ModernLookAndFeel& lookAndFeel, const juce::String& title, int icon, bool hasIcon);

    // Drawn at the right end; owners set it directly, then repaint.
    juce::String trailingNote;

    int getTitleWidth (int width) const;

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics&) override;

private:
    ModernLookAndFeel* lf;
    juce::String title;
    int icon;
    bool hasIcon;
};

// A row of fixed height whose children the owner places through the layout callback.
class Fixed : public Row
{
public:
    explicit Fixed (int height);

    // Given the row's local bounds on every layout.
    std::function<void (juce::Rectangle<int>)> onLayout;

    // Makes the component a visible child and keeps it until the row is deleted.
    template <typename ComponentType>
    ComponentType* own (std::unique_ptr<ComponentType> component)
    {
        auto* plain = component.get();
        addAndMakeVisible (plain);
        owned.push_back (std::move (component));
        return plain;
    }

    int getPreferredHeight (int) override { return height; }
    void resized() override;

private:
    int height;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

// Rows in a stack (gap 8), with an optional divider line above them.
class Section : public Row
{
public:
    Section (ModernLookAndFeel& lookAndFeel, bool divider);

    Stack& getStack() { return stack; }

    int getPreferredHeight (int width) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    Stack stack { 8 };
    ModernLookAndFeel* lf;
    bool divider;
};

// A titled rounded box of rows (stack gap 9), with an optional component at the title's right.
class Card : public Row
{
public:
    Card (ModernLookAndFeel& lookAndFeel, int icon, const juce::String& title);

    Stack& getStack() { return stack; }

    // Not owned; placed 14 px from the right and 13 from the top, 26 high. Null removes it.
    void setHeaderComponent (juce::Component* component, int width);

    int getTitleHeight (int width) const;

    int getPreferredHeight (int width) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    int headerWidth() const { return headerComponent != nullptr ? headerComponentWidth : 0; }

    Stack stack { 9 };
    juce::Component* headerComponent = nullptr;
    ModernLookAndFeel* lf;
    int icon;
    juce::String title;
    int headerComponentWidth = 0;
};
} // namespace mrlive::kit
