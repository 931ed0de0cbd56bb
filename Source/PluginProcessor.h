#pragma once

#include "EqualiserBands.h"
#include "MixOutRing.h"
#include "MusicInputRing.h"
#include "ParameterLayout.h"
#include "dsp/VoiceChain.h"
#include "karaoke/ScoreSettings.h"
#include "dsp/SungNoteTracker.h"
#include "dsp/BeatTracker.h"
#include "dsp/KeyDetector.h"
#include "dsp/VoiceRangeHistogram.h"
#include "audio/MixOutSink.h"
#include "audio/SystemAudioLoopbackCapture.h"
#include "camera/AudioLatencySource.h"
#include "dsp/AudioLoadMeter.h"
#include "dsp/ClapDetector.h"
#include "dsp/FeedbackSuppressor.h"
#include "dsp/MusicEqStage.h"
#include "dsp/PeakLimiter.h"
#include "dsp/RestingBlocks.h"
#include "dsp/SmallSpeakers.h"
#include "dsp/SongLeveller.h"
#include "dsp/VocalReducer.h"
#include "dsp/VocalSpace.h"
#include "dsp/VoiceOverMusicMeter.h"
#include "dsp/SfxEngine.h"
#include "dsp/MusicTransposer.h"
#include "karaoke/ScoreOverlayServer.h"
#include "presets/StudioPresetCatalog.h"
#include "presets/VoiceProfiles.h"
#include "quick/QuickActions.h"
#include "services/NotificationCenter.h"
#include "services/SupportMonitor.h"
#include "services/UpdateManager.h"
#include "takes/SessionRecorder.h"
#include "takes/TakePlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

// The audio processor of the program and the plug-in, and the owner of the services that live
// as long as it does. Members are public: the pages and services reach them directly.
class LarimonAudioProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    static constexpr int maxBlock = 4096;           // longest slice the block body sees
    static constexpr int musicRingSize = MusicInputRing::ringSize;
    static constexpr int musicAnalysisSize = 65536; // decimated music for key detection
    static constexpr int numMusicBars = 14;
    static constexpr int micTapSize = 131072;
    static constexpr int cameraRingSize = 65536;
    static constexpr double maxMusicInputRate = 384000.0;

    class CameraAudioLink;

    LarimonAudioProcessor();
    ~LarimonAudioProcessor() override;

    //==================================================================== juce::AudioProcessor
    const juce::String getName() const override { return "Mirel Studio"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    //==================================================================== properties
    // Stem mask of the take recorder: 1 Mix (always), 2 Vocal (processed), 4 Vocal (dry), 8 Backing.
    int getRecordStems() const;
    void setRecordStems (int mask);

    // 0 Auto (In 1 + 2), 1 In 1, 2 In 2.
    void setInputChannelMode (int mode);

    // Raw microphone copy for the automatic microphone set-up.
    void setMicTapEnabled (bool on);

    //==================================================================== music input
    // The one entry through which music reaches the processor (capture thread or karaoke page).
    // Never called on the audio thread.
    void writeMusicInput (const float* left, const float* right, int count, double sampleRate);

    //==================================================================== routing
    void setAudioDeviceNames (const juce::String& input, const juce::String& output, const juce::String& typeName);
    juce::String getInputDeviceName() const;
    juce::String getOutputDeviceName() const;
    juce::String getDeviceTypeName() const;
    void selectMusicCaptureDevice (int index);
    juce::StringArray getMusicCaptureDevices() const;
    juce::String getMusicCaptureDeviceName() const;
    juce::String getSystemOutputName() const;
    void setMusicApp (const juce::String& name);
    juce::String getMusicApp() const;
    bool setDawMusicCable (const juce::String& name, juce::String& error);
    juce::String getDawMusicCable() const;
    bool setMixOutDevice (const juce::String& name, juce::String& error);
    juce::String getMixOutDeviceName() const;
    bool isMixOutRunning() const;
    float getMixOutBufferMs() const;
    bool isDeviceInUseAsOutput (const juce::String& name) const;
    // Also called by the capture thread, with the sink's id when it knows it.
    bool isOwnOutputEndpoint (const juce::String& name, const juce::String& sinkId = {}) const;

    //==================================================================== singers
    void reloadSingers();

    // How audio is routed now; stored with every take.
    juce::var buildRoutingSnapshot() const;

    // Made by a plug-in or the standalone wrapper / by the standalone wrapper.
    bool madeByWrapper() const { return wrapperType != wrapperType_Undefined; }
    bool madeByStandalone() const { return wrapperType == wrapperType_Standalone; }

    static juce::String captureStatusName (int status);
    juce::String getPublishedSingerId() const;

    // What the audio-health monitor reads (PluginProcessorSupport.cpp); message thread.
    juce::String audioDeviceSummary() const;
    juce::String musicCaptureStateName() const { return captureStatusName (captureStatus.load()); }
    int musicDropoutCount() const { return musicRing.musicDropouts.load(); }
    int mixOutUnderrunCount() const;

    //==================================================================== stored codes
    // autoChannelMode: what the input's two channels were found to carry.
    enum AutoChannelMode : int
    {
        channelsUnmeasured = 0,
        channelsDiffer = 1, // both used, mixed by the channel gains
        leftOnly = 2,
        rightOnly = 3,
        channelsEqual = 4   // the same signal twice
    };

    // outputRoute: where the device output's music comes from.
    enum OutputRoute : int
    {
        routeThroughProgram = 0,
        routeMusicDirect = 1, // the singer hears the music straight from its source
        routeStream = 2       // the device output is the stream mix itself
    };

    // Positions in musicParams.
    enum MusicParam : int
    {
        musicEqOn,
        musicSpaceOn,
        musicSpaceDb,
        musicLevelOn,
        musicLevelTarget,
        musicVoxOn,
        musicVoxAmount,
        musicSpkOn,
        musicSpkBass,
        musicSpkWidth,
        numMusicParams
    };

    //==================================================================== state, grouped by owner
    // Written by the audio thread, one point per slice; displays read up to writeIndex (acquire).
    // The values are relaxed atomics: a reader may see one frame mixed from two slices.
    struct PitchHistory
    {
        static constexpr int size = 1024;
        std::atomic<float> detected[size] {}, corrected[size] {}, target[size] {};
        std::atomic<int> writeIndex { 0 };
    } pitchHistory;

    // Scope rings for the EQ graph: the audio thread writes, displays read without a lock.
    struct VoiceAnalysisRing
    {
        std::atomic<float> samples[maxBlock] {};
        std::atomic<int> count { 0 };
    } voiceAnalysisRing;

    struct MusicAnalysisRing
    {
        std::atomic<float> samples[maxBlock] {};
        std::atomic<int> writeIndex { 0 };
    } musicAnalysisRing;

    juce::AudioProcessorValueTreeState parameters;

    // Set by the message thread (pages, services, device guardian); the audio thread reads them
    // at the start of each slice.
    struct Controls
    {
        std::atomic<bool> karaokeScoring { false };
        std::atomic<bool> musicCompareHeld { false };
        std::atomic<int> inputChannelMode { 0 };
        std::atomic<bool> micMuted { false }, inputMutedByGuardian { false }, outputMutedByGuardian { false };
        std::atomic<bool> musicMuted { false }, musicMixedIn { true };
        std::atomic<bool> selfCaptureGuard { false }, heardDirectlyAuto { false };
        std::atomic<int> monitorMusicMode { 0 }; // 0 automatic, 1 through the program, 2 from the sound card
        std::atomic<bool> karaokeActive { false }, karaokePaused { false };
        std::atomic<int> webTapKind { 0 };
        std::atomic<float> webPacketMaxGapMs { 0.0f };
        std::atomic<bool> tapSilencesOriginal { false };
        std::atomic<bool> outputIsStream { false };
        std::atomic<int> deviceRoundTripSamples { 0 };
        std::atomic<int> streamMusicDelay { 0 };
        std::atomic<int> outputRoute { routeThroughProgram }; // OutputRoute
    } controls;

    // Levels for the displays: written by the audio thread (the music meters and bars by the
    // music producer in writeMusicInput); any thread reads.
    struct Meters
    {
        std::atomic<float> micMeter { 0.0f }, micMeterSoft { 0.0f };
        std::atomic<float> musicMeterLeft { 0.0f }, musicMeterRight { 0.0f };
        std::atomic<float> outputMeterLeft { 0.0f }, outputMeterRight { 0.0f };
        std::atomic<float> dspLoad { 8.0f };
        std::atomic<float> pitchHz { 0.0f };
        std::array<std::atomic<float>, numMusicBars> musicSpectrum {};
        std::atomic<float> streamMeter { 0.0f };
        std::atomic<float> gateGainMeter { 1.0f }, compressorReductionMeter { 0.0f };
        std::atomic<float> limiterGain { 0.0f };
        std::atomic<float> voiceRmsDb { -100.0f };
    } meters;

    // What the audio block found: written by the audio thread (musicPresent by the music
    // producer); any thread reads.
    struct BlockStatus
    {
        std::atomic<int> blockCounter { 0 };
        std::atomic<bool> voiceSignalPresent { false }, musicPresent { false };
        std::atomic<bool> transposeApplies { true };
        std::atomic<bool> musicPathActive { false };
        // The delay the music transposer adds while it shifts the key, 0 while it is dry.
        std::atomic<float> musicTransposeLatencyMs { 0.0f };
    } blockStatus;

    TakePlayer takePlayer;

    struct StreamPeakHistory
    {
        static constexpr int size = 1024;
        // Written by the audio thread, read by the message thread's meter: relaxed slots, the
        // index published with release.
        std::atomic<float> peaks[size] {};
        static_assert (std::atomic<float>::is_always_lock_free);
        std::atomic<int> writeIndex { 0 };
        int period = 480;
        float runningPeak = 0.0f;
        int samplesAccumulated = 0;
    } streamPeakHistory;

    SfxEngine sfxEngine;

    std::atomic<double> sampleRate { 48000.0 }; // set by prepareToPlay

    std::unique_ptr<SystemAudioLoopbackCapture> musicCapture;
    std::atomic<int> captureStatus { 1 }; // written by the capture thread

    // Device and endpoint names: written and read on the message thread under routingLock (the
    // capture thread reads them under it too).
    struct RoutingNames
    {
        juce::CriticalSection routingLock;
        juce::String inputDeviceName, outputDeviceName, deviceTypeName;
        juce::String dawMusicCable, musicApp;
        juce::String mixOutDeviceName;
    } routing;

    // Music ring, clock and reader (MusicInputRing.h says which side writes what).
    MusicInputRing musicRing;

    SungNoteTracker sungNotes;

    // Mono music near 12 kHz for key detection: low-passed twice, then decimated.
    struct MusicAnalysisFifo
    {
        juce::AbstractFifo fifo { musicAnalysisSize };
        float samples[musicAnalysisSize] {};
        std::atomic<double> decimatedRate { 12000.0 };
        juce::IIRFilter sections[2];
        double lastInputRate = 0.0;
        std::atomic<int> decimation { 4 };
        int counter = 0;
    } musicAnalysisFifo;

    karaoke::ScoreOverlayServer scoreOverlay;
    ScoreSettings scoreSettings;   // guarded by routing.routingLock while it is loaded
    int scoreSettingsChangeCount = 0;

    VoiceProfiles singers;

    // The active singer: message thread; publishedSingerId is swapped atomically and read from any thread.
    struct SingerState
    {
        juce::String activeSingerId;
        std::shared_ptr<const juce::String> publishedSingerId;
        int singersChangeCount = 0;
    } singerState;

    MusicTransposer musicTransposer;

    // The calibrator (message thread) sets calibrationSpeakerSelect, calibrationActive and
    // calibrationGainDb; calibrationGain and calibrationLimiterEnvelope are the audio thread's own.
    struct Calibration
    {
        int calibrationSpeakerSelect = 1;
        std::atomic<bool> calibrationActive { false };
        std::atomic<float> calibrationGainDb { 0.0f };
        float calibrationGain = 1.0f, calibrationLimiterEnvelope = 0.0f;
    } calibration;

    // Raw parameter values, looked up once by their ParamIDs when the processor is made
    // (findParamPointers) and never changed; the audio thread reads through them.
    struct ParamPointers
    {
        // The voice EQ (6 bands) and Music EQ (8 bands): ON, TYPE, FREQ, GAIN, Q.
        std::atomic<float>* voiceEqParams[numVoiceEqBands][5] {};
        std::atomic<float>* musicEqParams[numMusicEqBands][5] {};
        // The music stages' switches and amounts, by MusicParam.
        std::atomic<float>* musicParams[numMusicParams] {};

        std::atomic<float>* bypassParam = nullptr;
        std::atomic<float>* micVolumeParam = nullptr;
        std::atomic<float>* musicVolumeParam = nullptr;
        std::atomic<float>* gainParam = nullptr;
        std::atomic<float>* monitorLevelParam = nullptr;
        std::atomic<float>* inputTrimParam = nullptr;
        std::atomic<float>* speakerModeParam = nullptr;
        std::atomic<float>* feedbackSensitivityParam = nullptr;
        std::atomic<float>* musicTransposeParam = nullptr;
        std::atomic<float>* sfxVolumeParam = nullptr;
        VoiceParamPointers voiceParamPointers {};
    };
    static ParamPointers findParamPointers (const juce::AudioProcessorValueTreeState& tree);
    const ParamPointers paramPointers = findParamPointers (parameters);

    // Input stage: the audio thread's own; autoChannelMode is read by any thread.
    struct InputStageState
    {
        float inputTrimGain = 1.0f, channelGainLeft = 1.0f, channelGainRight = 1.0f;
        float energyLeft = 0.0f, energyRight = 0.0f, energyCross = 0.0f;
        std::atomic<int> autoChannelMode { channelsUnmeasured }; // AutoChannelMode
        int autoChannelCandidate = 0;
        double autoChannelCandidateSeconds = 0.0;
    } inputStage;
    // Factors of a block worked out from a parameter or the rate: the audio thread's own.
    struct BlockFactors
    {
        mirel::dsp::FactorOf trimGain, channelFollow, channelEnergyFollow, masterGain;
    } blockFactors;

    // Raw microphone copy: the audio thread pushes while micTapEnabled (set by the message
    // thread); the microphone set-up pops on its own thread.
    struct MicTap
    {
        juce::AbstractFifo micTapFifo { micTapSize };
        std::unique_ptr<float[]> micTapBuffer { new float[micTapSize] {} };
        std::atomic<bool> micTapEnabled { false };
    } micTap;

    SessionRecorder recorder;
    // The rate the running take started at; set by every start just before the recorder's start.
    double recordStartSampleRate = 0.0;

    // Work buffers of one slice: the audio thread's own (tests read them after a block).
    struct BlockBuffers
    {
        float voiceBuffer[maxBlock] {};
        float rawInputBuffer[maxBlock] {};
        float dryStemBuffer[maxBlock] {};
        float processedStemLeft[maxBlock] {}, processedStemRight[maxBlock] {};
        float backingStemLeft[maxBlock] {}, backingStemRight[maxBlock] {};
        float previewLeft[maxBlock] {}, previewRight[maxBlock] {};
        float streamLeft[maxBlock] {}, streamRight[maxBlock] {};
        float musicLeft[maxBlock] {}, musicRight[maxBlock] {};
        float musicReference[maxBlock] {};
    } buffers;

    // Delay of the music towards the stream: sized by prepareToPlay, then the audio thread's own.
    struct MusicDelay
    {
        juce::AudioBuffer<float> musicDelayLine;
        int musicDelayWriteIndex = 0;
    } musicDelay;

    // Mix Out: the message thread makes and removes the sink and sets mixOutActive; the audio
    // thread writes mixOutRing while mixOutActive is set.
    struct MixOut
    {
        std::unique_ptr<MixOutRing> mixOutRing { std::make_unique<MixOutRing>() };
        std::unique_ptr<MixOutSink> mixOutSink;
        std::atomic<bool> mixOutActive { false };
        // Makes the renderer (MixOutSink::create; tests put a stand-in here).
        std::function<std::unique_ptr<MixOutSink> (const juce::String&, MixOutRing&, juce::String&)> mixOutSinkFactory {
            &MixOutSink::create
        };
    } mixOut;

    AudioLoadMeter loadMeter;
    ClapDetector clapDetector;

    using CameraAudioRing = mrcam::CameraAudioRing;
    static_assert (CameraAudioRing::size == cameraRingSize);
    CameraAudioRing cameraAudio;

    // Latencies: the message thread writes them when devices change; the camera engine reads.
    struct Latencies
    {
        std::atomic<double> inputExtraLatencyMs { 0.0 }, outputLatencyMs { 0.0 }, deviceBufferMs { 0.0 };
        std::atomic<double> mixOutLatencyMs { 0.0 }, videoDelayMs { 0.0 };
    } latency;

    std::unique_ptr<CameraAudioLink> cameraLink;

    // In a host, from the first editor on: X errors of the plug-in's windows never end the host.
    std::shared_ptr<void> hostXErrorGuard;

    std::unique_ptr<QuickActions> quickActions;
    std::unique_ptr<UpdateManager> updateManager;
    std::unique_ptr<NotificationCenter> notificationCenter;
    std::unique_ptr<support::SupportMonitor> supportMonitor;
    std::shared_ptr<StudioPresetCatalog> studioPresets;

    //==================================================================== audio block
    VoiceChain voiceChain;
    VoiceChainParams voiceChainParams;
    FeedbackSuppressor feedbackSuppressor;
    VoiceOverMusicMeter voiceOverMusicMeter;
    PeakLimiter streamLimiter, outputLimiter;
    MusicEqStage musicEqStage;
    VocalSpaceStage vocalSpaceStage;
    SongLeveller songLeveller;
    VocalReducer vocalReducer;
    SmallSpeakers smallSpeakers;
    EqualiserBands equaliserBands { parameters };

    // Sung and corrected notes for the karaoke scorer: the audio thread pushes, the scorer pops.
    struct PitchNote { float note = 0.0f, seconds = 0.0f; };
    struct PitchFrame { float sungNote = 0.0f, correctedNote = 0.0f, levelDb = 0.0f, seconds = 0.0f; };
    static constexpr int pitchNoteFifoSize = 4096, pitchFrameFifoSize = 8192;
    struct PitchFifos
    {
        juce::AbstractFifo pitchNoteFifo { pitchNoteFifoSize };
        PitchNote pitchNotes[pitchNoteFifoSize] {};
        juce::AbstractFifo pitchFrameFifo { pitchFrameFifoSize };
        PitchFrame pitchFrames[pitchFrameFifoSize] {};
    } pitchFifos;

    //==================================================================== reports
    // Support figures of the audio side; message thread, no side effects.
    juce::var buildAudioDiagnostics() const;
    juce::String captureDiagnosticsText() const;

    // Latencies fixed by prepareToPlay, read by the reports and the camera link on any thread.
    struct PreparedLatencies
    {
        std::atomic<int> reportedSamples { 0 }; // what the host was told
        std::atomic<int> dryLeadSamples { 0 };  // the voice chain's own delay
    } preparedLatencies;

    //==================================================================== key follow and restore
    // The followed transposition and the restore's flags. Written by the state calls (any host
    // thread) and the message-thread tick, whose key steps both run under keyLock; the flags
    // are taken by the message thread (key detection, main window).
    struct StateFollow
    {
        juce::CriticalSection keyLock;
        std::atomic<int> followedTranspose { 0 }; // semitones of MUSIC_TRANSPOSE that KEY and NOTE_ follow
        int lastAppliedKey = -1;                  // key the key detection wrote last; under keyLock
        std::atomic<bool> stateRestored { false };
        std::atomic<bool> stemsNoticePending { false };
    } stateFollow;

    // Key, tune-mode and saved-state calls (PluginProcessorTuneMode.cpp).
    // The knob values of a Tune mode (Classic, Natural, Hard Tune); nothing for any other value.
    void applyTuneModePreset (int mode);
    // Moves KEY and the note switches by the change of the heard MUSIC_TRANSPOSE.
    void followMusicTranspose();

    // Studio presets and the reference they leave in the state (PluginProcessorPresets.cpp).
    // Preset n (clamped to 0..16) of the catalogue, or the built-in one when it has none.
    BuiltinStudioPreset getStudioPreset (int n) const;
    // Applies the catalogue entry with exactly this key and makes it the reference; false when none.
    bool applyStudioPreset (const juce::String& key);
    void applyStudioPresetValues (const BuiltinStudioPreset& preset);
    // The current values of studioPresetParameterIds(), in that order.
    juce::NamedValueSet capturePresetValues() const;
    void setPresetReference();
    void clearPresetReference();
    // False (and the reference made) when there is none; true when it is empty.
    bool hasChangedSincePreset();

    // Set and cleared by the main window (exchange) while the singer sings through the speakers'
    // feedback test; the audio block reads it once and treats the microphone as silent.
    std::atomic<bool> micPausedForSpeakers { false };

    // Saved feedback notches: the state's "FeedbackNotches" child and the suppressor's fixed
    // notches (PluginProcessorFeedbackNotches.cpp). Message thread.
    void setFeedbackNotches (const FeedbackSuppressor::SavedNotches& notches);
    FeedbackSuppressor::SavedNotches getSavedFeedbackNotches() const;

    //==================================================================== key, singers and sung notes
    // The analysis tick's key state (PluginProcessorKeyScale.cpp). Message thread; the steps that
    // write KEY run under stateFollow.keyLock. The published figures are atomics for any reader.
    struct KeyAnalysis
    {
        KeyDetector keyDetector;
        BeatTracker beatTracker;
        std::array<float, KeyDetector::blockSize> musicWindow {}; // the latest decimated music
        int musicWindowFill = 0;                                  // new samples since the last analysis, 0..4096
        bool aiKeyActive = false;                                 // AI_KEY was on at the previous step
        int lastAppliedScale = -1;                                // under keyLock, beside stateFollow.lastAppliedKey
        float tuningReference = std::numeric_limits<float>::quiet_NaN(); // followed tuning; NaN when not following

        std::atomic<int> keyStatus { 0 }; // 0 AI_KEY off, 1 listening, 2 key found
        std::atomic<int> detectedKey { 0 }, detectedScale { 0 };
        std::atomic<float> keyConfidence { 0.0f }, keyProgress { 0.0f }, detectedTuningCents { 0.0f };
        std::atomic<bool> tuningValid { false };
    } keyAnalysis;

    // Singer ranges, the karaoke song and the transposition suggestion (PluginProcessorSingers.cpp).
    // Message thread only.
    struct KeyFit
    {
        VoiceRangeHistogram songRangeHistogram;    // sung over this song, without the followed transposition
        VoiceRangeHistogram rangeMeasureHistogram; // the Tune page's range measurement, raw pitch
        bool rangeMeasureOn = false;

        juce::String karaokeSongId;                      // empty: no karaoke song
        float songMelodyLow = 0.0f, songMelodyHigh = 0.0f; // both 0 when not known
        int songKey = -1;

        float quietSeconds = 0.0f, secondsSinceMusic = 99.0f;
        struct Shift
        {
            bool on = false; // shown / valid
            int semitones = 0;
        };
        Shift suggestion, candidate;
        int suggestionSource = 2; // 0 the singer's singing, 1 the melody range, 2 the key (or none)
        int candidateSource = 2;
        float candidateSeconds = 0.0f;
    } keyFit;

    // The karaoke page's clock and the sung-note feed's clocks (PluginProcessorSungNotes.cpp). Message thread.
    struct SungNoteFeed
    {
        double lastBeatTime = 0.0, lastSungTime = 0.0;
        double pageSongTime = 0.0, pageClockStamp = 0.0; // ms of Time::getMillisecondCounterHiRes
        bool pageClockValid = false;
    } sungNoteFeed;

    // Key, scale and tuning (PluginProcessorKeyScale.cpp).
    void updateAiKey (float elapsedSeconds);
    void seedSongKey (int key, int scale);
    void setTuningOffset (float cents);
    int getAllowedNoteMask() const;
    void setCustomScale (int mask);

    // Singers, the karaoke song and the suggestion (PluginProcessorSingers.cpp). The ranges are
    // MIDI notes; saveSingerRange returns the singer's id, or empty when nothing was saved.
    juce::String saveSingerRange (const juce::String& singerId, const juce::String& name, NoteRange range,
                                  NoteRange comfort);
    bool renameSinger (const juce::String& singerId, const juce::String& newName);
    bool deleteSinger (const juce::String& singerId);
    bool setDefaultSinger (const juce::String& singerId);
    // From the karaoke window: a key outside 0..11 or a melody range that is not 0..127 with low < high counts as not known.
    void startKaraokeSong (const juce::String& songId, float melodyLow, float melodyHigh, int key);
    void clearKaraokeSong();
    // From the karaoke window whenever its page reports the playback position; a time that is not finite is ignored.
    void reportPageSongTime (double seconds);
    // The page's clock no longer counts (an ad, a pause, the window closing).
    void clearPageSongTime() { sungNoteFeed.pageClockValid = false; }
    void updateKeyFit (float elapsedSeconds);
    // Music input peak above 0.02 and the music not muted.
    bool musicPlays() const;

    // The karaoke side of the sung-note tracker (PluginProcessorSungNotes.cpp).
    void updateSungNotes();
    void resetSungNotes();
    void setScoreSettings (const ScoreSettings& newSettings);

    // The Tune page's range measurements: each start adds one, so a page stops only its own. Message thread.
    struct RangeMeasureCount
    {
        int started = 0;
    } rangeMeasureCount;

private:
    // The parameters of studioPresetParameterIds() that exist, with their names; found once
    // (message thread).
    struct PresetParameter
    {
        juce::RangedAudioParameter* parameter;
        juce::Identifier name;
    };
    std::vector<PresetParameter> presetParameters;

    void timerCallback() override;

    // The stages of one slice of the audio block (PluginProcessorBlock.cpp, PluginProcessorOutput.cpp).
    struct InputStage
    {
        bool muted = false;
        float micVolume = 0.0f, trimTarget = 0.0f;
        float peak = 0.0f; // louder input channel, before trim
    };
    struct OutputRouting
    {
        bool toStream = false, direct = false, separateOutput = false;
        float master = 1.0f, monitor = 1.0f, musicToOutput = 1.0f;
        int delay = 0;
    };
    void processSlice (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    InputStage runInputStage (const float* in0, const float* in1, int n, double rate) noexcept;
    void detectInputChannelMode (double sumL, double sumR, double sumLR, int n) noexcept;
    void copyToMicTap (int n) noexcept;
    void runFeedbackSuppressor (int n, bool speaker, bool calibrating, bool bypass) noexcept;
    void applyCalibrationGain (int n, double rate, bool calibrating) noexcept;
    float measureVoiceLevel (int n) noexcept;
    void updateInputMeters (const InputStage& input) noexcept;
    void publishPitchReadouts (const VoiceChainMeters& chainMeters, int n, double rate, bool muted, float levelDb) noexcept;
    void limitCalibrationOutput (float* out0, float* out1, int n, double rate) noexcept;
    void copyProcessedStem (const float* out0, const float* out1, int n) noexcept;
    void processMusicAndOutputs (juce::AudioBuffer<float>& buffer, int numSamples, bool recordingBlock,
                                 bool speakerMode) noexcept;
    bool runMusicStages (const float* voiceLeft, const float* voiceRight, int n, bool direct, bool toStream) noexcept;
    void writeMusicAnalysis (int n) noexcept;
    bool isMusicPathActive (bool transposing) const noexcept;
    void feedMusicReference (int n, bool pathActive) noexcept;
    OutputRouting chooseOutputRouting (bool direct, bool toStream) noexcept;
    void mixStreamAndDevice (float* out0, float* out1, int n, const OutputRouting& routing, bool recordingBlock,
                             bool previewOn) noexcept;
    float limitOutputs (float* out0, float* out1, int n, bool separateOutput) noexcept;
    void writeMixOut (int n, double rate) noexcept;
    void writeCameraAudio (int n, double rate) noexcept;
    void writeDeviceOutput (float* out0, float* out1, int n, const OutputRouting& routing) noexcept;
    void recordStreamPeak (int n, float streamPeak) noexcept;
    void writeRecorderStems (int n, bool stereo) noexcept;
    void readMusicBlock (int numSamples, double rate) noexcept;
    void prepareMusicReader() noexcept;
    void storeKeptSetting (const juce::String& key, const juce::var& value);
    void feedMusicAnalysis (const float* left, const float* right, int count, double rate) noexcept;
    void publishActiveSinger();
    void readKeptSettings();
    support::SupportMonitor::Sources makeSupportSources();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarimonAudioProcessor)
};

// Answers the camera engine's questions about audio timing and levels from the processor
// (PluginProcessorCameraLink.cpp).
class LarimonAudioProcessor::CameraAudioLink : public mrcam::AudioLatencySource
{
public:
    explicit CameraAudioLink (LarimonAudioProcessor& owner) : processor (&owner) {}
    ~CameraAudioLink() override = default;

    double audioLatencyMs() const override;
    double baseLatencyMs() const override;
    bool setVideoDelayMs (double ms) override;
    ClapDetector* peakScanner() override;
    float musicPeak() const override;
    float voicePeak() const override;
    int padHitCount() const override;
    mrcam::CameraAudioRing* audioRing() override;
    double streamLatencyMs() const override;

    LarimonAudioProcessor* const processor;

private:
    double inputPathMs() const;
};
