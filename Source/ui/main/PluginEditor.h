#pragma once

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/ChoiceMenu.h"
#include "ui/ModalComboBox.h"
#include "presets/ui/PresetPicker.h"
#include "presets/ui/PresetStarButton.h"
#include "ui/SettingsPanel.h"
#include "ui/StudioModal.h"
#include "ui/main/EditorAudioNames.h"
#include "ui/main/EditorPrompts.h"
#include "ui/main/EditorSeams.h"
#include "ui/RecordingPanel.h"
#include "takes/SessionRecorder.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "assistant/AppState.h"
#include "services/NotificationCenter.h"
#include "services/SupportReport.h"
#include "services/UpdateManager.h"
#include "ui/ChangeGlow.h"
#include "platform/FileStamp.h"
#include "platform/WindowTitleKeeper.h"
#include "presets/ServerPresets.h"
#include "presets/UserPresets.h"

#include <array>
#include <functional>
#include <memory>

class LarimonAudioProcessor;
class EqGraph;
class CalibrationOverlay;
class FloatingRecorder;
class EdgeBar;
class KaraokeWindow;
class DeviceGuardian;
class UpdateModal;
class UpdatePopover;
class NotificationPanel;
class QuickControlsPanel;
class CommunityLibraryStore;
class CommunityLibrary;
class SoundEffectsWindow;
namespace assistant
{
class AssistantController;
class UiHost;
} // namespace assistant

// The processor's editor: the whole content of the program's window and the plug-in's editor.
// Most of what it shows is painted into the rectangles its layout writes; the widgets it holds
// are value holders bound to parameters. The code is split by group under Source/ui/main/.
class LarimonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::TooltipClient,
                                    private juce::Timer,
                                    private i18n::Listener,
                                    private theme::Listener
{
public:
    // Where the editor runs: the program's application object and its device holder exist, or not.
    struct Context
    {
        bool application = false;
        bool deviceHolder = false;
        static Context detect();
    };

    explicit LarimonAudioProcessorEditor (LarimonAudioProcessor&);
    LarimonAudioProcessorEditor (LarimonAudioProcessor&, Context);
    ~LarimonAudioProcessorEditor() override;

    //==================================================================== input (EditorInput.cpp)
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    //==================================================================== painting (EditorPainting.cpp)
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    //==================================================================== layout (EditorLayout.cpp)
    void resized() override;
    juce::String getTooltip() override;

    //==================================================================== settings and quit (EditorSettings.cpp)
    // Asks "Quit Mirel Studio?" in the modal window; calls onDone only when the user chooses
    // "Quit". While the question is open, a new request brings it to the front and drops its onDone.
    void confirmQuit (std::function<void()> onDone);
    bool isQuitConfirmationOpen() const;
    void openSettingsPage();
    void showFileMenu();
    // The Settings page opened on one section (-1: the last one shown).
    void openSettings (int section);
    // Content of the Settings page's "About" section; empty when the window is gone.
    static std::unique_ptr<juce::Component> makeAboutPage (juce::Component::SafePointer<LarimonAudioProcessorEditor> window);
    // The factory reset question in the modal window.
    void confirmFactoryReset();
    // Compact mode: the main window hidden, the edge bar shown.
    void enterCompactMode();
    void leaveCompactMode();
    bool isInCompactMode() const { return edgeBarMode; }

    ModernLookAndFeel& getModernLookAndFeel() { return *lookAndFeel; }
    StudioModal& getModal() { return *studioModal; }
    LarimonAudioProcessor& getProcessor() { return processor; }
    const Context& getContext() const { return context; }

    //==================================================================== header, theme, language (EditorHeader.cpp)
    void applyTheme();
    void applyWindowFrameTheme();
    void setTheme (int themeId);
    void showThemeMenu();
    void refreshNotificationState();
    void openUpdateDialog (bool checkNow);

    //==================================================================== refresh (EditorRefresh.cpp)
    void setAiKey (bool on);
    void showDeviceReconnected (const juce::String& deviceName);

    //==================================================================== refresh, level advice, quit: one block
    // Every repaint the window asks for itself goes through here (an empty area does nothing).
    void requestRepaint (juce::Rectangle<int> area);
    void requestRepaint() { requestRepaint (getLocalBounds()); }
    // What the refresh did, for tests and measurements.
    struct RefreshCounts
    {
        juce::int64 repaints = 0, fullRepaints = 0, repaintedArea = 0, paints = 0, heldRepaints = 0, hiddenTicks = 0;
        int deviceRefreshes = 0, promptRefreshes = 0, liveSwitchChecks = 0, notificationSyncs = 0, titleSets = 0,
            frameThemes = 0;
    };
    RefreshCounts& refreshCounts() { return counts; }
    // The refresh runs in steps of 33 ms: one step per call while something moves on screen,
    // a few while the window shows nothing moving, more while it is minimised or hidden.
    static constexpr int refreshStepMs = 33;
    static constexpr int quietSteps = 3, hiddenSteps = 30;
    // One 33 ms step of the refresh, as the timer runs it.
    void runRefreshTick() { refreshTick (1); }
    // Whether the window is drawn: shown on screen, or not yet given a native window (then the
    // refresh runs as if shown). While it is not, nothing is repainted.
    bool isDrawnOnScreen() const;
    int refreshIntervalMs() const { return getTimerInterval(); }
    bool hasTooltipWindow() const { return tooltipWindow != nullptr; }
    const juce::String& getDetectedKeyText() const { return refresh.detectedKeyText; }
    juce::Component* getQuitDialog() const { return quitDialog.getComponent(); }
    // The window's own close button: the document window's close action, else (program) quit.
    void closeFromDrawnButton();

    juce::String levelAdviceText (float figure) const;
    // The chip and, while it is hovered, the proposal on the Music and Mic knobs.
    void paintLevelAdvice (juce::Graphics&);
    void applyLevelAdvice();
    // Shows a menu with a title heading; onResult gets the chosen item id.
    void presentAudioMenu (const juce::String& title, juce::PopupMenu menu, std::function<void (int)> onResult);

    //==================================================================== choices (EditorChoices.cpp)
    void refreshComboTexts();
    // The tune parameters that belong to a tune mode (0..4).
    void applyTuneModeChoice (int mode);

    //==================================================================== page tabs and size (EditorLayout.cpp)
    bool isLivestreamTabOffered() const;
    void showPage (int page, bool showOutputScreen);
    void switchWindowSizeForPage (int page);
    void updateSizeLimits();
    int computeContentHeight();
    void updateWindowSize();
    void layoutTabs (int level);
    void updatePromptHeightLater();

    //==================================================================== audio (EditorAudio.cpp)
    void preferFocusriteDevices();
    void refreshDeviceStatus();
    void showAudioSettings();
    void openAudioRouting();

    //==================================================================== presets (EditorPresets.cpp)
    void refreshPresetList (bool quietly);
    void syncPresetSelection();
    void showPresetPicker();
    void showPresetActions();
    void layoutPresetCell();
    void showDescribedMenu (ModalComboBox& combo, std::function<juce::String (int)> describe,
                            std::function<void (int itemId)> onChosen);

    //==================================================================== recording (EditorRecording.cpp)
    void toggleRecording();
    void toggleRecordingForKaraoke();
    void toggleRecordingFromBar();
    void cycleTracksPerTake();
    void openLastTake();
    void bringMainWindowBack();

    //==================================================================== prompts (EditorPrompts.cpp)
    void refreshPrompt();
    int promptCardHeight (int contentWidth) const;
    juce::StringArray promptButtonTexts() const;

    //==================================================================== key strip and knobs (EditorKeyStrip.cpp)
    void syncKnobsWithQuickSwitches();
    void refreshKnobStates();
    void commitKnobValueEdit();
    void cancelKnobValueEdit();
    void layoutSingerButtons();
    juce::Slider* knobSlider (int index);

    //==================================================================== assistant (EditorAssistant.cpp)
    void closeAssistantPanel();
    void layoutAssistantPanel();

    //==================================================================== window drag (EditorInput.cpp)
    void beginWindowDrag (juce::Point<int> editorPosition);
    void dragWindowTo (juce::Point<int> editorPosition);

    // The layout's rectangles and flags, read by painting, tooltips and input (and tests).
    struct Layout
    {
        juce::Rectangle<int> headerBar, tabBar, closeButton, minimiseButton, compactModeButton, pinButton,
            notificationsButton, settingsButton, themeButton, versionChip, assistantButton, fileButton, audioButton,
            singTab, liveTab, liveStatusPill, promptCard, promptPrimaryButton, promptSecondButton, promptThirdButton,
            keyRow, presetCell, keyCell, musicKeyCell, presetButton, saveButton, singerButton, keySuggestionsButton,
            detectedKeyChip, aiKeyButton, keyDownButton, keySelector, keyUpButton, scaleToggleButton,
            musicKeyDownButton, musicKeyValue, musicKeyUpButton, tuneShortcutButton, quickControlsArea,
            quickControlsHandle, knobCard, voiceColourRow, voiceColourTab, pkVoiceFxTab, toolRow, recordButton,
            tracksButton, makeVideoButton, takesButton, micSetupButton, eqButton, tuneButton, pkEffectsButton,
            karaokeButton, scoreButton, statusBar, statusTextArea, audioStatusChip, aiStatusArea, shareButton,
            limiterBadge, levelAdviceChip;
        std::array<juce::Rectangle<int>, 3> knobGroups;
        std::array<juce::Rectangle<int>, 9> knobCells, knobValueLabels;
        std::array<juce::Rectangle<int>, 2> levelMeters;
        std::array<juce::Rectangle<int>, 6> voiceChoiceCells;
        bool audioButtonCompact = false, toolLabelsFull = true, scoreLabelShown = true, pkEffectsLabelShown = true,
             recordingShown = false;
        int toolRowLevel = 0, tabLayoutLevel = 2;
    };
    const Layout& getLayout() const { return layout; }

    // State the layout reads, set by the parts that own it (and by tests).
    struct LayoutInputs
    {
        bool assistantVisible = false, assistantWidened = false;
        int promptKind = 0;
        bool levelAdviceShown = false;
    };
    LayoutInputs& layoutInputs() { return inputs; }

private:
    void construct();
    void timerCallback() override;
    // `steps` 33 ms steps of the refresh: what the window keeps up to date, then what it shows.
    void refreshTick (int steps);
    void refreshShownValues (int steps);
    // Rests or wakes the native window's repaint timer as the window is drawn or not, and paints
    // what was held once it is drawn again; whether it is drawn.
    bool followDrawnState();
    void windowStateChanged();
    void languageChanged() override;
    void themeChanged() override;

    // Construction steps that other parts fill.
    void wireQuickActionsRecord();
    void checkReverbDefaults();
    void applyThemeFallback();
    void restyleKeyCombos();
    void setUpKnob (juce::Slider& knob);
    void createAttachments();

    // Layout pieces (EditorLayout.cpp).
    void layoutHeader (int W);
    void layoutHeaderWithTabs (int W);
    void layoutKeyRow (int top, int IW);
    void layoutStatusAndTools (int W, int H, int CW, int IW);
    void layoutToolRow (int level, int IW);
    void layoutKnobCard (int IW);
    void layoutLevelAdvice();
    void layoutChildren (int W, int H, int T);
    bool quickPanelKnobsOpen() const;
    juce::String recordLabelForLayout() const;

    //==================================================================== 1. borrowed
    LarimonAudioProcessor& processor;
    const Context context;
    juce::SharedResourcePointer<mirel::platform::WindowTitleKeeper> windowTitles; // every window's whole title

    //==================================================================== 2. look and feel
    std::unique_ptr<ModernLookAndFeel> lookAndFeel;
    bool darkPalette = true;
    bool aiKeyActive = false;
    float aiGlowPhase = 0.22f;
    int preferredHeight = 480;

    //==================================================================== 3. window drag
    bool windowDragActive = false;
    juce::Point<int> dragStartWindowPos, dragStartMousePos;

    //==================================================================== 4. device picture
    juce::String currentDeviceTypeName { mainwindow::defaultDeviceTypeName() };
    juce::String inputDisplayName, outputDisplayName;
    juce::String livestreamDeviceName { "VB-CABLE / Loopback" };
    juce::String livestreamCaptureName { "Analogue 1 + 2 (Focusrite Usb Audio)" };
    double deviceSampleRate = 48000.0;
    int deviceBufferSize = 128;
    bool deviceOpen = true;

    //==================================================================== 5. rectangles, hover, header state
    Layout layout;
    LayoutInputs inputs;
    int hoverTarget = -1, hoveredKnob = -1, hoveredEqBadge = -1, hoveredTool = -1;
    bool alwaysOnTop = false;
    bool liveTabActive = false;
    bool updateAvailable = false, updateRequired = false;
    ChildPtr<assistant::AssistantController> assistantController = noChild<assistant::AssistantController>();
    ChildPtr<assistant::UiHost> assistantHost = noChild<assistant::UiHost>();
    bool welcomePending = false;
    int lastPromptHeight = 0;
    int shownSuggestionSemitones = 32767, shownSuggestionSource = 2;
    std::unique_ptr<PresetStarButton> presetStar;

    //==================================================================== 6. combo boxes
    ModalComboBox presetCombo;
    juce::String presetComboKey;
    ModalComboBox keyCombo, scaleCombo, tuneModeCombo, eqPresetCombo, compModeCombo, reverbModeCombo;

    //==================================================================== 7. sliders
    juce::Slider musicVolumeKnob, micVolumeKnob, compAmountKnob, deessAmountKnob, shortReverbKnob, longReverbKnob,
        echoKnob, tuneAmountKnob, retuneSpeedSlider, harmonyLevelKnob;

    //==================================================================== 8. knob value editor
    // Made for the first edit and dropped while the window is not drawn: every TextEditor has
    // JUCE's desktop ask the server where the pointer is ten times a second.
    std::unique_ptr<juce::TextEditor> knobValueEditor;
    juce::TextEditor& knobEditor();
    int editingKnob = -1;

    //==================================================================== 9. extra sliders and button
    juce::Slider gainSlider, monitorLevelSlider;
    juce::TextButton advancedButton { "Advanced" };

    //==================================================================== 10. attachments
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 6> comboAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 12> sliderAttachments;

    //==================================================================== 11. constructor state
    juce::String openedPresetKey, openedSingerId;
    double firstShownSeconds = -1.0;
    int firstDeviceSignature = -1;
    ChildPtr<CommunityLibraryStore> communityLibrary = noChild<CommunityLibraryStore>();

    //==================================================================== 12. children and support objects
    std::unique_ptr<RecordingPanel> recordingPanel;
    ChildPtr<EqGraph> eqGraph = noChild<EqGraph>();
    ChildPtr<CalibrationOverlay> calibrationOverlay = noChild<CalibrationOverlay>();
    std::unique_ptr<StudioModal> studioModal;
    ChildPtr<FloatingRecorder> floatingRecorder = noChild<FloatingRecorder>();
    ChildPtr<EdgeBar> edgeBar = noChild<EdgeBar>();
    bool edgeBarMode = false;
    int settingsSectionShown = -1, settingsRowShown = -1;
    juce::Component::SafePointer<juce::Component> openWindowSlot;
    ChildPtr<KaraokeWindow> karaokeWindow = noChild<KaraokeWindow>();
    std::unique_ptr<karaokescore::ScoreHub> scoreHub;
    int refreshMarker = -1;
    // Made while a window of the program is open (EditorRefresh.cpp).
    std::unique_ptr<ScaledTooltipWindow> tooltipWindow;
    static constexpr int tooltipDelayMs = 60;
    juce::String lastTakeFolder;
    ChildPtr<DeviceGuardian> deviceGuardian = noChild<DeviceGuardian>();
    ChildPtr<UpdateModal> updateModal = noChild<UpdateModal>();
    ChildPtr<UpdatePopover> updatePopover = noChild<UpdatePopover>();
    ChildPtr<NotificationPanel> notificationPanel = noChild<NotificationPanel>();
    ChildPtr<QuickControlsPanel> quickControlsPanel = noChild<QuickControlsPanel>();

    //==================================================================== page tabs and window size
    std::unique_ptr<mrlive::LivePageBase> livePage;
    juce::Rectangle<int> sizeOnSingPage, sizeOnLivePage;
    std::unique_ptr<juce::ResizableBorderComponent> liveResizeBorder;
    int contentHeight = 0;

    //==================================================================== painting and tooltips (EditorPainting*.cpp, EditorTooltips.cpp)
public:
    // The status line's text pieces as painting places them; pointer input hit-tests them.
    struct StatusLine
    {
        std::array<juce::String, 4> texts;                  // device, sample rate, buffer, input channel
        std::array<juce::Rectangle<int>, 4> segments;       // empty when not shown
        std::array<bool, 4> twoLines {};
        juce::Rectangle<int> textArea, musicEqChip;         // the chip is empty when it does not fit
        juce::String musicEqLabel;
    };
    const StatusLine& getStatusLine() const { return statusLine; }
    // Places the status line from the current texts; the layout, the refresh and painting call it.
    void computeStatusLine();

    // The tooltip at a point for a record shortcut (an invalid key: none).
    juce::String tooltipAt (juce::Point<int> position, const juce::KeyPress& recordShortcut);

    // The product logo, decoded once per process; invalid when the picture cannot be decoded.
    static const juce::Image& productLogo();
    static juce::Image decodeLogo (const void* data, size_t size);
    // Replaces the logo for tests (an invalid image draws the fallback square); null restores it.
    static void setLogoForTesting (const juce::Image* image);

    // State that painting reads and input or other parts write.
    struct PaintInputs
    {
        int unreadNotifications = 0;
        int voiceRowPage = 0, hoveredVoiceChoice = -1, hoveredVoiceRowTab = -1, hoveredStatusSegment = -1;
        bool quickControlsHandleHovered = false, micSetupHovered = false, updatePopoverShown = false,
             notificationsShown = false;
        // Milliseconds of the clock the recording pulse and the limiter hold follow; the
        // high-resolution counter when empty.
        std::function<double()> clock;
    };
    PaintInputs& paintInputs() { return paintState; }
    double paintNow() const { return paintState.clock ? paintState.clock() : juce::Time::getMillisecondCounterHiRes(); }

private:
    void paintTitleRow (juce::Graphics&);
    void paintHeaderButtons (juce::Graphics&);
    void paintWindowButtons (juce::Graphics&);
    void paintTabRow (juce::Graphics&);
    void paintKeyRow (juce::Graphics&);
    void paintMusicKeyGroup (juce::Graphics&);
    void paintKnobCard (juce::Graphics&);
    void paintLevelMeters (juce::Graphics&);
    void paintVoiceRow (juce::Graphics&);
    void paintToolRow (juce::Graphics&);
    void paintStatusLine (juce::Graphics&);
    void paintAiKeyLight (juce::Graphics&);
    float heldLimiterReduction();

    StatusLine statusLine;
    PaintInputs paintState;
    float limiterHold = 0.0f;
    double limiterHoldMs = 0.0;

    //==================================================================== periodic refresh (message thread)
    struct RefreshState
    {
        int slowTick = 0, secondTick = 0, popoverTick = 0;
        int scoreStateSeen = -1, killSwitchSeen = 0;
        void* nativeWindowSeen = nullptr;
        juce::String pitchTextCandidate, detectedKeyText;
        int pitchTextRepeats = 0;
        bool voiced = false;
        int meterKeyInput = -1, meterKeyOutput = -1;
        int loadFigure = -1, statusKey = 0, limiterKey = -1;
        std::array<int, 9> knobKeys { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
        int keyRowKey = 0, voiceRowKey = 0, toolRowKey = 0, tabRowKey = 0;
        int stillSteps = 0;           // steps since something shown last moved
        bool repaintOnReturn = false; // a repaint was held while the window was not drawn
        void* restingWindow = nullptr; // native window whose repaint timer runs slower
        int restingHz = 0;             // the rate it was given; -1 when it is to be given again
        int repaintTicks = 0;          // the native repaint timer's ticks since the last refresh call
        double repaintTicksFromMs = 0.0;
        double pointerMs = -1.0e9;     // the last mouse event over the window
        void* watchedWindow = nullptr; // native window whose state changes call windowStateChanged
        juce::Rectangle<int> toastArea;
        int levelAdviceTenths = 0;
        bool dawCableTried = false;
        bool toastWasShowing = false;
        int keptAboveApplied = -1; // keep-on-top state last given to the native window
    } refresh;
    // Mouse events anywhere in the window: a window whose repaint timer runs slower for quiet
    // wakes at the first one.
    struct PointerWatch : juce::MouseListener
    {
        explicit PointerWatch (LarimonAudioProcessorEditor& e) : editor (e) {}
        void seen();
        void mouseMove (const juce::MouseEvent&) override { seen(); }
        void mouseEnter (const juce::MouseEvent&) override { seen(); }
        void mouseExit (const juce::MouseEvent&) override { seen(); }
        void mouseDown (const juce::MouseEvent&) override { seen(); }
        void mouseDrag (const juce::MouseEvent&) override { seen(); }
        void mouseUp (const juce::MouseEvent&) override { seen(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { seen(); }
        void mouseMagnify (const juce::MouseEvent&, float) override { seen(); }
        LarimonAudioProcessorEditor& editor;
    } pointerWatch { *this };
    // Counts the native repaint timer's ticks: one awake again while it should rest (a move,
    // restack or reparenting that the server answers) is rested again at the next refresh call.
    std::unique_ptr<juce::VBlankAttachment> repaintTimerWatch;
    RefreshCounts counts;
    juce::Component::SafePointer<juce::Component> quitDialog;
    juce::Rectangle<int> deviceMenuAnchor; // screen area for the next audio menu; empty when unset


    //==================================================================== pages, popovers, assistant, change glow
    // (EditorPages.cpp, EditorHeader*.cpp, EditorAssistant*.cpp, EditorChangeGlow.cpp)
public:
    void syncNotifications();
    void toggleUpdatePopover();
    void toggleNotificationPanel();
    void handleNotificationAction (const NotificationCenter::Item& item, const juce::String& action);
    // At most three lines: the release's note lines, else the bullets of its text, else its first plain line.
    static juce::StringArray summariseReleaseNotes (const UpdateManager::ReleaseInfo& info);
    void openSupportPage (const juce::String& reportCode);

    void showAssistantPanel (bool show);
    bool isAssistantVisible() const { return inputs.assistantVisible; }
    assistant::AssistantController* getAssistantController() const { return assistantController.get(); }
    assistant::UiHost* getAssistantHost() const { return assistantHost.get(); }
    assistant::AppState makeAppState() const;

    void highlightChangedControls (const juce::StringArray& parameterIds);
    juce::Array<juce::Rectangle<int>> glowAreasForParameters (const juce::StringArray& parameterIds) const;

    bool isLiveTabActive() const { return liveTabActive; }
    mrlive::LivePageBase* getLivePage() const { return livePage.get(); }
    juce::ResizableBorderComponent* getLiveResizeBorder() const { return liveResizeBorder.get(); }

    struct PagesState
    {
        int assistantShift = 0;                    // how far the top-level window moved left for the panel
        juce::Point<int> assistantWindowPosition;  // where it stood right after that move
        int assistantWidthBefore = 0, assistantWidthOpened = 0; // the window's width before and after the panel opened
        juce::String lastUpdateKey;                // update state last passed to the centre
        int bellRepaints = 0, headerRelayouts = 0; // for tests
        std::function<void (const NotificationCenter::Item&)> onNotificationToast; // each toast shown, for tests
        // The usable area of the display that holds a screen rectangle; empty: the system's.
        std::function<juce::Rectangle<int> (juce::Rectangle<int> screenBounds)> userAreaOverride;
        std::unique_ptr<assistant::ui::ChangeGlow> changeGlow;
        std::unique_ptr<juce::Component> assistantShade; // the panel's shadow over the content
    };
    PagesState& pagesState() { return pages; }
    UpdatePopover* getUpdatePopover() const { return updatePopover.get(); }
    NotificationPanel* getNotificationPanel() const { return notificationPanel.get(); }

private:
    juce::Rectangle<int> displayUserAreaFor (juce::Rectangle<int> screenBounds) const;
    void createAssistant();
    void showAssistantWithoutWidening();
    void wireLivePage();
    void repaintHeaderAndTabs();
    PagesState pages;

    //==================================================================== audio devices, menus and routing (EditorAudio*.cpp)
public:
    // 0 all right, 1 warning, 2 fault: read by the status line.
    int audioHealthLevel() const;
    // The window's modal when it is showing on screen, else null; device toasts anchor to it.
    StudioModal* visibleModal() const;

    // The screen area the next audio menu opens at (the clicked element); empty: at the mouse.
    void setAudioMenuAnchor (juce::Rectangle<int> screenArea) { deviceMenuAnchor = screenArea; }
    void showMicrophoneMenu();
    void showSoundCardMenu();
    void showAudioStatusMenu();
    void showMusicSourceMenu();
    // The menus' result handlers; `inputs` / `sources` are the lists the menu was built from.
    void handleMicrophoneMenu (int id, const juce::StringArray& inputs);
    void handleSoundCardMenu (int id);
    void handleAudioStatusMenu (int id);
    void handleMusicSourceMenu (int id, const juce::StringArray& sources);

    // The device choices; each runs the Audio Routing hook of the same choice.
    void chooseInputDevice (const juce::String& name);
    void chooseOutputDevice (const juce::String& name);
    void chooseLivestreamOutput (const juce::String& name); // empty = off
    bool refuseOutputIfMicrophone (const juce::String& name);
    void releaseMusicSourceIfOwnOutput (const juce::String& name);
    void chooseMusicSourceIndex (int index);
    void chooseMusicApp (const juce::String& name);
    void chooseDawCable (const juce::String& name);

    // The device picture beyond the shown names (tests, the speaker guard).
    struct DeviceWatch
    {
        juce::String currentOutputDeviceName, currentInputDeviceName;
        bool outputIsVirtual = false;
        bool virtualOutputMovePending = false;
        juce::StringArray virtualOutputsHandled; // grows only: each virtual output is moved once
        juce::AudioDeviceManager* devicesForTesting = nullptr;
        int moves = 0; // virtual-output moves carried out
        juce::StringPairArray recordingSideNames; // asked of the sound server once per device name
        mainwindow::SoundServerNames serverNames; // the server's last answer
        int namesRequested = 0, namesAnswered = 0; // reads of the server asked for / handed back
    };
    const DeviceWatch& deviceWatch() const { return watch; }
    juce::String deviceTypeShown() const;
    juce::String inputNameShown() const { return inputDisplayName; }
    juce::String outputNameShown() const { return outputDisplayName; }
    juce::String livestreamNameShown() const { return livestreamDeviceName; }
    juce::String livestreamCaptureShown() const { return livestreamCaptureName; }
    bool isDeviceOpenShown() const { return deviceOpen; }
    bool isWelcomePending() const { return welcomePending; }
    void setWelcomePendingForTesting (bool pending) { welcomePending = pending; }
    // Runs the window on this device manager in place of the standalone holder's (tests, gallery).
    void useDeviceManagerForTesting (juce::AudioDeviceManager* manager) { watch.devicesForTesting = manager; }
    // The menus as they would be shown now (tests and the gallery); the inputs / sources they keep.
    juce::PopupMenu buildMicrophoneMenu (juce::StringArray& inputs);
    juce::PopupMenu buildSoundCardMenu();
    juce::PopupMenu buildAudioStatusMenu();
    juce::PopupMenu buildMusicSourceMenu (juce::StringArray& sources);

private:
    juce::AudioDeviceManager* audioDevices() const;
    void moveVirtualOutputToLivestream();
    bool moveOwnStreamToSink (const juce::String& virtualSink, const juce::String& hardwareSink);
    // The device picture from the server names at hand; with askServer a fresh read is requested.
    void updateDevicePicture (bool askServer);
    void takeDeviceNames (const mainwindow::DeviceNamesAnswer& answer);

    DeviceWatch watch;
    std::shared_ptr<mainwindow::DeviceNameReader> deviceNameReader; // made at the first refresh with devices

    //==================================================================== prompt card, speaker guard, confirmations (EditorPrompts*.cpp)
public:
    mainwindow::PromptTexts promptTexts() const;
    int promptHeightForWidth (int width) const;
    // True when the click fell inside the card (then it is consumed); the mouse-down calls it first.
    bool handlePromptClick (juce::Point<int> position);
    void paintPrompt (juce::Graphics&);

    bool isSpeakerModeOn() const;
    void setSpeakerMode (bool on);
    void confirmSpeakerMode();
    void confirmRemoveBlockedFrequencies();
    void confirmCameraOff();

    // The guardian on the window's device manager (program only; tests give a clock).
    void startDeviceGuardian (std::function<double()> clock = {});
    DeviceGuardian* getDeviceGuardian() const { return deviceGuardian.get(); }

    struct PromptState
    {
        bool speakerGuardActive = false;       // this window paused the microphone for loudspeakers
        bool speakerWarningOverridden = false; // the guard is off for the rest of this window's life
        bool loudspeakers = false;             // the latest evaluation's result
    };
    const PromptState& promptState() const { return prompt; }
    int promptKindShown() const { return inputs.promptKind; }

private:
    mainwindow::PromptSubjects promptSubjects() const;
    // Teardown: a pause this window's guard holds goes with the window.
    void releaseSpeakerGuardPause();
    PromptState prompt;
    // The last loudspeaker judgement of an output by the sound server's devices, kept while the
    // server's watcher hears no change (changes -1: judged again at every look).
    struct SpeakerVerdict
    {
        juce::String output;
        int changes = -1;
        bool speakers = false;
    } speakerVerdict;
    bool judgeLoudspeakers (const juce::String& output);

    //==================================================================== Audio Rec, tracks guide, after a take, take tools
    // (EditorRecording*.cpp)
public:
    void showRecordMenu();
    // The record menu as it would be shown now (tests and the gallery).
    juce::PopupMenu buildRecordMenu();
    void handleRecordMenuResult (int id);
    void setFloatingRecorderMode (int mode);
    juce::File nameTakeAfterSong (const juce::File& takeFolder);
    void showTracksGuide (int stemMask);
    // The guide's text for a mask at a sample rate.
    static juce::AttributedString tracksGuideText (int stemMask, double sampleRate, const ThemePalette& palette);
    void optOutOfTracksGuide();
    void showSavedTake (const juce::File& takeFolder, double seconds, bool karaokeContext);
    void confirmDeleteTake (const juce::File& takeFolder, double seconds, bool karaokeContext);
    void deleteTake (const juce::File& takeFolder, bool karaokeContext);
    void handleSavedTakeAction (int action, const juce::File& takeFolder);
    void openRecordings (const juce::File& takeToSelect, bool justSaved);
    void openTakeEditor (const juce::File& takeFolder);
    void openVideoMaker (const juce::File& takeFolder, juce::Component* anchor);
    FloatingRecorder* getFloatingRecorder() const { return floatingRecorder.get(); }
    const juce::String& getLastTakeFolder() const { return lastTakeFolder; }

    // Hooks of the take flow (message thread).
    struct TakeFlow
    {
        // Free bytes of a folder's volume; the system's when empty.
        std::function<juce::int64 (const juce::File&)> freeBytes;
        // Opens a folder or shows a take selected; the platform's when empty.
        std::function<void (const juce::File&)> openFolder, revealTake;
        bool karaokeShowing = false; // counts as a showing karaoke window (tests)
    };
    TakeFlow& takeFlow() { return takeHooks; }

private:
    void createFloatingRecorder();
    bool startTake (bool forKaraoke);
    SessionRecorder::TakeInfo stopTake();
    void showTakeToast (int kind, const juce::String& title, const juce::String& message, int ms, bool inKaraoke);
    // The karaoke window exists and is visible (or the hook says it shows).
    bool karaokeWindowShowing() const;
    // The title ("Saved 01:05") and message (files and size) that report a saved take.
    std::pair<juce::String, juce::String> savedTakeReport (const juce::File& takeFolder, double seconds) const;
    // Where the take cards open: over the karaoke window while it shows in karaoke context.
    juce::Component* takeCardAnchor (bool karaokeContext);
    TakeFlow takeHooks;

    //==================================================================== input, voice choices, opened windows
    // (EditorInput*.cpp, EditorVoiceChoices.cpp, EditorWindows.cpp)
public:
    bool isClickableAt (juce::Point<int> point);
    juce::Rectangle<int> eqBadgeBounds (int index);
    int statusSegmentAt (juce::Point<int> point) const;
    void beginKnobValueEdit (int knob);
    bool isEditingKnob() const { return editingKnob >= 0; }
    juce::TextEditor& getKnobValueEditor() { return knobEditor(); }
    // The hover members painting reads (tests).
    struct HoverState
    {
        int target = -1, knob = -1, eqBadge = -1, voiceRowTab = -1, voiceChoice = -1, tool = -1, statusSegment = -1;
        bool micSetup = false, quickControlsHandle = false;
    };
    HoverState hoverState() const;
    // "v" and the latest version the update manager knows.
    juce::String versionChipText() const;
    bool isWindowDragActive() const { return windowDragActive; }
    bool isAlwaysOnTop() const { return alwaysOnTop; }

    bool isVoiceChoiceActive (int cell) const;
    void chooseVoiceChoice (int cell, bool rightButton);
    void showKeyScaleMenu();
    // What a key and scale menu result does (0 or less: nothing).
    void applyKeyScaleMenuResult (int result);
    juce::PopupMenu buildKeyScaleMenu() const;
    static juce::String scaleShortName (int key, int scale);
    juce::String currentKeyScaleText() const;

    // request: 0 last tab, 1 Voice, 2 Music, 3 Tools (others Voice).
    void openEqWindow (int request);
    void openTunePage();
    void openTunePageForSinger (const juce::String& singerId);
    void openCommunityPage (int startFlag);
    void openKaraokeWindow();
    void openMicSetup();
    juce::String musicEqChipText() const;
    void togglePkEffectsWindow();
    KaraokeWindow* getKaraokeWindow() const { return karaokeWindow.get(); }
    // Makes the karaoke window (tests: content with a web view helper of their own); the editor
    // owns what it returns. Empty: the window with its own content.
    std::function<KaraokeWindow* (LarimonAudioProcessor&, ModernLookAndFeel&)> karaokeWindowMaker;
    SoundEffectsWindow* getSoundEffectsWindow() const { return soundEffectsWindow.get(); }
    QuickControlsPanel* getQuickControlsPanel() const { return quickControlsPanel.get(); }
    CalibrationOverlay* getCalibrationOverlay() const { return calibrationOverlay.get(); }
    // True when MIREL_OPEN_KARAOKE asks the program to open the karaoke window on start.
    static bool opensKaraokeOnStart (const juce::String& variable, bool program);

    // The actions clicks asked for through the window's named steps, in order (tests).
    juce::StringArray& pendingActions() { return inputSeams.calls; }

private:
    void dispatchClick (const juce::MouseEvent& e, juce::Point<int> p, bool right);
    bool dispatchFallback (const juce::MouseEvent& e, juce::Point<int> p, bool right);
    void beginWindowDragAtScreen (juce::Point<int> screenPoint);
    void dragWindowToScreen (juce::Point<int> screenPoint);
    juce::DocumentWindow* documentWindow() const;
    void minimiseWindow();
    void togglePin();
    void stepMusicKey (int how);
    void switchToPairedTheme();
    void setParameterPlain (const char* id, float value);
    void setQuickSwitchOn (int toggle);
    void createQuickControlsPanel();
    void setUpInputChildren();
    // Clicks whose code comes later; each records its name and does nothing else.
    void pendingAction (const char* name);

    struct InputSeams
    {
        juce::StringArray calls;
    } inputSeams;
    ChildPtr<SoundEffectsWindow> soundEffectsWindow = noChild<SoundEffectsWindow>();
    ChildPtr<CommunityLibrary> communityStore = noChild<CommunityLibrary>();
    bool karaokeDeletionPending = false;

    //==================================================================== preset list and user presets
    // (EditorPresets.cpp, EditorPresetFlows.cpp)
public:
    // Re-reads the stores whose file changed (all when forced) and the catalogue when its revision
    // or the language changed; refills the combo and the open picker when anything was read.
    void refreshPresetSources (bool force);
    void fillPresetCombo();
    // Entries of the picker and the edge bar's preset flyout: built-in, online, user.
    std::vector<PresetPicker::Entry> buildPresetEntries() const;
    // Applies a preset id (1..17, 1001 + user, 2001 + online) or runs an actions-menu command (900..902).
    void choosePreset (int id);
    juce::String presetKeyForId (int id) const;
    bool isFavouritePresetId (int id) const;
    // The star beside the combo: toggles the shown preset's favourite mark.
    void toggleShownPresetFavourite();
    // A described choice menu for a combo: its items with the descriptions on a second line.
    juce::PopupMenu buildDescribedMenu (ModalComboBox& combo, const std::function<juce::String (int)>& describe);
    juce::PopupMenu buildPresetActionsMenu();

    void showSavePresetDialog (juce::String suggested);
    void saveUserPresetNamed (juce::String name, bool replaceConfirmed);
    void confirmReplacePreset (const UserPreset& existing, std::function<void()> onReplace,
                               std::function<void()> onChooseAnother);
    void showRenamePresetDialog (juce::String suggested, juce::String oldName);
    void renameUserPresetTo (juce::String newName, bool replaceConfirmed, juce::String oldName);
    void confirmDeletePreset (juce::String name);
    void deleteUserPresetNamed (juce::String name);
    // The first "My preset N" that no user preset has (any case).
    juce::String freeUserPresetName() const;

    // What the window holds of the preset sources (tests).
    struct PresetSources
    {
        UserPresetList users;
        juce::StringArray favourites;
        mirel::platform::FileStamp usersStamp, favouritesStamp;
        std::shared_ptr<const serverpresets::Catalog> catalogue; // the snapshot the online list comes from
        std::vector<serverpresets::OnlinePreset> online;        // its presets that are not hidden
        int catalogueRevision = -1;
        bool catalogueEnglish = false;
        bool changedShown = false;  // the sound differed from the preset reference at the last check
        juce::String comboLastText; // the combo's text at the last layout of the cell
        int reloads = 0;            // store and catalogue reads, counted
    };
    const PresetSources& presetSources() const { return presetList; }
    ModalComboBox& getPresetCombo() { return presetCombo; }
    PresetStarButton& getPresetStar() { return *presetStar; }
    PresetPicker* getPresetPicker() const { return presetPicker.get(); }
    // 0 tune mode, 1 EQ preset, 2 compressor mode, 3 reverb type.
    ModalComboBox& getModeCombo (int which);

private:
    void showPresetDialog (const juce::String& title, const juce::String& subtitle, int width,
                           std::unique_ptr<juce::Component> content);
    PresetSources presetList;
    std::unique_ptr<PresetPicker> presetPicker;

    //==================================================================== music key suggestion strip and singers menu
    // (EditorKeySuggestion.cpp, EditorSingersMenu.cpp)
public:
    // "MUSIC_TRANSPOSE" to the value limited to -12..12, as one gesture.
    void setMusicTranspose (int semitones);
    // The caption, singer button and suggestion chip over the music key cell.
    void layoutKeyStrip();
    void paintKeyStrip (juce::Graphics&);
    // The processor's suggestion into the karaoke song or "MUSIC_TRANSPOSE", with a toast.
    void applyKeySuggestion();
    // Repaints the strip while its chip animates or the suggestion changed (the refresh tick).
    void refreshKeyStrip();

    // The singers menu at a screen area (empty: at the singer button); nothing without an active singer.
    void showSingersMenu (juce::Rectangle<int> screenArea);
    // The menu as it would be shown now.
    ChoiceMenu buildSingersMenu() const;
    // A menu choice; `singerId` is the singer that was active when the menu opened.
    void onSingersMenuChoice (int id, const juce::String& singerId);
    void renameSingerDialog (const juce::String& singerId);
    void commitSingerRename (const juce::String& singerId, const juce::String& typed);
    void confirmRemoveSinger (const juce::String& singerId);

    struct KeyStripState
    {
        juce::Rectangle<int> musicKeyCaption;
        double suggestionAppearTime = 0.0, suggestionChangeTime = 0.0; // ms of the clock
        // Milliseconds of a monotonic clock; the high-resolution counter when empty.
        std::function<double()> clock;
        // Replaces the popup (tests): gets the menu and the callback it would call.
        std::function<void (const ChoiceMenu&, std::function<void (int)>)> showMenu;
        bool animating = false; // the last paint drew a fade or a ring
    };
    KeyStripState& keyStrip() { return keyStripState; }
    const juce::Rectangle<int>& musicKeyCaption() const { return keyStripState.musicKeyCaption; }
    int shownSuggestion() const { return shownSuggestionSemitones; }

private:
    double keyStripNow() const;
    KeyStripState keyStripState;

    //==================================================================== File menu, session file, About page, support report
    // (EditorFileMenu.cpp, EditorAbout.cpp, EditorSupportReport.cpp)
public:
    // Item ids of the File menu; the Settings page's Session rows use the same numbers.
    enum FileMenuItem : int
    {
        recordingsFolder = 1,
        recordingsBrowser = 2,
        saveState = 20,
        loadState = 21,
        factoryReset = 22
    };
    // The File menu as it would be shown now (tests and the gallery).
    juce::PopupMenu buildFileMenu() const;
    // What a File menu choice does; nothing when the window is gone or the id is 0.
    static void fileMenuItemChosen (juce::Component::SafePointer<LarimonAudioProcessorEditor> window, int itemId);
    // The report's text from the user's answers; sample as the support page hands it over.
    juce::String buildSupportReport (const support::UserInput& input, bool includeLastTake, const juce::var& sample);
    // The About page's update line: "New version v1.2.3", "Checking...", "Latest version installed" or empty.
    static juce::String aboutUpdateStatus (juce::Component::SafePointer<LarimonAudioProcessorEditor> window);

    struct SessionHooks
    {
        // Stands in for the file chooser (tests): whether it saves, the start file, and the answer
        // (an empty file: cancelled). Saving then writes the blob here instead of through the holder.
        std::function<void (bool save, const juce::File& start, std::function<void (const juce::File&)> done)>
            chooseFile;
        // Stands in for the application's quit request after a confirmed factory reset (tests).
        std::function<void()> requestQuit;
    };
    SessionHooks& sessionHooks() { return session; }

private:
    void openRecordingsFolder();
    // Opens a folder, or shows an item selected in its folder, in the file manager (the take
    // hooks' when set); a toast says where it is when no file manager could show it.
    void showInFileManager (const juce::File& item, bool selected);
    void saveSessionState();
    void loadSessionState();
    void loadSessionStateFrom (const juce::File& file);
    SessionHooks session;
    std::unique_ptr<juce::FileChooser> stateFileChooser;

    //==================================================================== Settings page: sections, rows and their
    // reactions (EditorSettingsSections.cpp, EditorSettingsReactions.cpp, EditorSettingsCompact.cpp)
public:
    using WeakEditor = juce::Component::SafePointer<LarimonAudioProcessorEditor>;
    // Shows a component as a sub-page of one section; opens the page on that section first when
    // none is showing. Without a page afterwards the component is deleted.
    void showSettingsSection (int section, const juce::String& title, std::unique_ptr<juce::Component> page);
    // The sections as they are now; empty when the window is gone. Records the two indices below.
    static std::vector<SettingsPanel::Tab> buildSettingsSections (WeakEditor window);
    static void settingsRowClicked (WeakEditor window, int rowId, juce::Rectangle<int> areaOnScreen);
    static void settingsChoiceMade (WeakEditor window, int rowId, int index);
    static void settingsSliderMoved (WeakEditor window, int rowId, float value);
    // The panel shown last while it is still on screen, else null.
    SettingsPanel* getShownSettingsPanel() const;
    int getCompactModeSection() const { return settingsPage.compactModeSection; }
    int getAboutSection() const { return settingsPage.aboutSection; }

private:
    std::vector<SettingsPanel::Row> audioSettingsRows() const;
    std::vector<SettingsPanel::Row> appearanceSettingsRows() const;
    std::vector<SettingsPanel::Row> recordButtonSettingsRows() const;
    std::vector<SettingsPanel::Row> compactModeSettingsRows() const;
    bool compactSettingsChoice (int rowId, int index);
    bool compactSettingsSlider (int rowId, float value);
    void restartMicSetup (bool feedbackTest);
    void refreshEdgeBarSettings();
    struct SettingsPageState
    {
        juce::Component::SafePointer<SettingsPanel> panel;
        int compactModeSection = -1, aboutSection = -1;
    } settingsPage;

    //==================================================================== compact mode and the edge bar (EditorCompactMode.cpp)
public:
    // Shows the main window (leaving compact mode first), un-minimised and focused.
    void bringToFront();
    // Runs a bar action that opens something of the main window; its modal stays a window of its own.
    void runFromCompactMode (std::function<void()> action);
    // The Recordings browser on the last take, marked as just saved.
    void openLastTakeFromBar();
    EdgeBar* getEdgeBar() const { return edgeBar.get(); }

private:
    void makeEdgeBar();
    void customiseEdgeBar();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarimonAudioProcessorEditor)
};
