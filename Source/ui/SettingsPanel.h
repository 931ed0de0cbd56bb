#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ModernLookAndFeel;

// A data-driven settings page: a list of sections on the left and, on the right, the rows of the
// selected section or a component the section builds itself. The owner describes the sections
// through a provider, which the panel reads again twice a second while showing, after every
// choice and at the end of every slider drag; choices go back through the callbacks. The owner
// may open a sub-page (a titled component) over the right-hand column.
class SettingsPanel : public juce::Component, public juce::Timer
{
public:
    enum class RowKind : int
    {
        action = 0,    // chevron (or external-link icon); the whole row clicks
        dropdown = 1,  // 230 px box with valueText; the whole row clicks
        segmented = 2, // one segment per option, 104 px or its label's width
        themeGrid = 3, // cards, five per line, under the title
        info = 4,      // valueText, read only
        links = 5,     // a muted note with options as inline links
        slider = 6     // 230 x 34 slider with valueText at its right
    };

    struct ThemeCard
    {
        juce::String name;
        ThemePalette palette;
    };

    struct Row
    {
        int id = 0;
        RowKind kind = RowKind::action;
        int icon = 0;
        juce::String title;
        juce::String description;
        juce::String valueText;
        juce::StringArray options;
        std::vector<ThemeCard> cards;
        int selectedIndex = -1;
        float value = 0.0f;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float step = 0.05f; // 0 or less: continuous
        int heightUnits = 1; // theme grid height in units of 66 px
        bool danger = false;
        bool enabled = true;
        bool external = false;
    };

    struct Tab
    {
        juce::String title;
        int icon = 0;
        std::vector<Row> rows;
        std::function<std::unique_ptr<juce::Component>()> makeContent;
    };

    using TabProvider = std::function<std::vector<Tab>()>;

    // What lies under a point: kind 0 nothing, 1 section entry, 2 row, 3 segment/card/link of a
    // row (sub), 4 breadcrumb item, 5 back button, 6 slider control.
    struct Hit
    {
        int kind = 0, index = 0, sub = 0;
        bool operator== (const Hit& o) const { return kind == o.kind && index == o.index && sub == o.sub; }
        bool operator!= (const Hit& o) const { return ! operator== (o); }
    };

    // Calls the provider once (an empty one throws std::bad_function_call).
    SettingsPanel (ModernLookAndFeel& lookAndFeel, TabProvider provider, int initialSection);
    ~SettingsPanel() override;

    // The section shown the next time a panel is made; showSection and section clicks write it.
    static int rememberedSection;

    // An index outside the list selects the last section.
    void showSection (int index);
    // Replaces the sub-page; a null page just closes it.
    void showSubPage (const juce::String& title, std::unique_ptr<juce::Component> page);
    void closeSubPage();

    std::function<void (int id, juce::Rectangle<int> areaOnScreen)> onRowClick;
    std::function<void (int id, int index)> onChoice;
    std::function<void (int id, float value)> onValue;

    int getSelectedSection() const { return selected; }
    const std::vector<Tab>& getTabs() const { return tabs; }
    bool isSubPageOpen() const { return subPage != nullptr; }
    juce::Component* getSubPage() const { return subPage.get(); }
    const juce::String& getSubPageTitle() const { return subPageTitle; }
    juce::Component* getBuiltContent() const { return content.get(); }
    juce::Viewport& getContentViewport() { return contentViewport; }
    juce::Viewport& getSubPageViewport() { return subPageViewport; }
    Hit getHover() const { return hover; }
    int getDragRow() const { return dragRow; }

    // Geometry in panel coordinates, shared by the layout, the hit test and the drawing.
    juce::Rectangle<int> sectionEntryBounds (int index) const;
    juce::Rectangle<int> subPageEntryBounds() const;
    int numBreadcrumbItems() const;
    juce::String breadcrumbText (int item) const;
    juce::Rectangle<int> breadcrumbBounds (int item) const;
    static juce::Rectangle<int> backButtonBounds() { return { 188, 4, 28, 28 }; }
    int rowsHeight() const; // sum of the selected section's row heights
    juce::Rectangle<int> rowBounds (int row) const;

    int textWidth (const Row& row) const;
    bool isStacked (const Row& row) const;
    int dropdownHeight (const Row& row) const;
    int controlHeight (const Row& row) const;
    int rowHeight (const Row& row) const;
    juce::Rectangle<int> contentArea (const Row& row, juce::Rectangle<int> bounds) const;
    juce::Rectangle<int> controlBounds (const Row& row, juce::Rectangle<int> bounds) const;
    // Segment widths of a segmented row: its labels' room, 104 px at least.
    static std::vector<int> segmentWidths (const juce::StringArray& options);
    static juce::Rectangle<int> segmentBounds (juce::Rectangle<int> control, int index, const std::vector<int>& widths);
    static juce::Rectangle<int> sliderTrack (juce::Rectangle<int> control);
    static juce::Rectangle<int> themeCardBounds (juce::Rectangle<int> bounds, int index, int count);
    juce::Rectangle<int> linkBounds (const Row& row, juce::Rectangle<int> bounds, int index) const;
    juce::Rectangle<int> linkTitleBlock (const Row& row, juce::Rectangle<int> bounds) const;

    Hit hitAt (juce::Point<int> p) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // Reloads the sections while showing.
    void timerCallback() override;

    // Fonts of the texts the panel measures and draws.
    static juce::Font titleFont();
    static juce::Font descriptionFont();
    static juce::Font valueFont();      // dropdown value, links row
    static juce::Font boldValueFont();  // info and slider value
    static juce::Font sectionFont (bool bold);
    static juce::Font subPageEntryFont();

private:
    bool selectedIsValid() const { return selected >= 0 && selected < (int) tabs.size(); }
    const Tab* selectedTab() const { return selectedIsValid() ? &tabs[(size_t) selected] : nullptr; }
    int neededHeight() const;
    void refreshContent();
    void reloadSections();
    void selectSection (int index);
    void layoutViewports();
    void applyDragX (int row, int x);
    void setHover (Hit h);

    void paintSectionList (juce::Graphics&) const;
    void paintBreadcrumb (juce::Graphics&) const;
    void paintRow (juce::Graphics&, const Row& row, int index) const;
    void paintControl (juce::Graphics&, const Row& row, int index, juce::Rectangle<int> bounds,
                       juce::Rectangle<int> control) const;
    void paintTexts (juce::Graphics&, const Row& row, juce::Rectangle<int> area, int x) const;
    void paintThemeCard (juce::Graphics&, const ThemeCard& card, juce::Rectangle<float> b, bool isSelected,
                         bool isHovered) const;

    ModernLookAndFeel& lf;
    TabProvider tabProvider;
    std::vector<Tab> tabs;
    int selected = 0;
    Hit hover;
    int dragRow = -1;
    juce::Viewport subPageViewport, contentViewport;
    std::unique_ptr<juce::Component> subPage;
    juce::String subPageTitle;
    std::unique_ptr<juce::Component> content;
    int contentSection = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
