#pragma once

#include "AsyncLifetime.h"
#include "services/HttpClient.h"
#include "services/UpdateRules.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <optional>

// Finds newer versions of the program (the product's service first, the release repository as
// fallback), keeps what the interface shows about them, downloads and verifies the installer
// package and hands it to the desktop's package installer. Message thread, except the workers.
class UpdateManager
{
public:
    enum State
    {
        Idle = 0,
        Checking,
        UpToDate,
        UpdateAvailable,
        Downloading,
        Downloaded,
        LaunchingInstaller,
        DownloadFailed,
        CheckFailed // neither source answered and nothing newer was known
    };

    struct ReleaseInfo
    {
        juce::String currentVersion { updateversion::running };
        juce::String latestVersion { updateversion::running };
        juce::String minSupportedVersion { updateversion::oldestSupported };
        juce::String tag { "v" + juce::String (updateversion::running) };
        juce::String title { "Mirel Studio - new version" };
        juce::String publishedDate { updateversion::buildDate };
        juce::StringArray noteLines;
        juce::String notesText;
        juce::String installerUrl, portableUrl;
        juce::StringArray installerSources;
        juce::String releasePageUrl;
        juce::String sha256;
        juce::int64 sizeBytes = 25480000;
        bool hasUpdate = false;
        bool mandatory = false;
        int skipHours = 24;
    };

    using CheckCompletion = std::function<void (bool hasUpdate, bool mandatory, const ReleaseInfo& info)>;
    using ProgressCallback = std::function<void (float fraction)>;
    using Completion = std::function<void (bool ok, const juce::String& message)>;

    // Restores lost settings files from their backup, fills the running version's information
    // and reads the postponement. Checks nothing yet.
    explicit UpdateManager (UpdateEndpoints endpoints = UpdateEndpoints::builtIn());
    ~UpdateManager(); // running workers stop and drop their results

    // manual: the user asked. The completion (may be empty) runs on the message thread.
    void checkAsync (bool manual, CheckCompletion completion);

    ReleaseInfo getReleaseInfo() const;
    const UpdateEndpoints& getEndpoints() const { return endpoints; }
    juce::String getStatusMessage() const;
    juce::File getInstallerFile() const;

    // Applies one release manifest as a check does (automatic: may raise the prompt).
    void applyManifest (const juce::var& manifest, bool automatic);

    // "Later": the offered version stops prompting for skipHours (not for a mandatory one).
    void postponeUpdate();

    void loadSkipState();
    void saveState();
    static juce::File stateFile();

    // Downloads and verifies the installer, then hands it over; ignored while a run is busy.
    void startDownload (ProgressCallback progress, Completion completion);

    // Checks the downloaded installer again and opens it with the desktop's package installer
    // on a worker; the completion gets the outcome. False when it could not even begin
    // (the reason is in the status message).
    bool startInstaller (Completion completion = {});

    std::atomic<int> state { Idle };
    std::atomic<bool> hasUpdate { false }, mandatory { false }, promptPending { false };
    std::atomic<float> downloadProgress { 0.0f };
    std::atomic<double> downloadSpeedMiBps { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (UpdateManager)

private:
    // What the workers keep after the manager has gone.
    struct Shared
    {
        explicit Shared (UpdateEndpoints e) : endpoints (std::move (e)) {}

        const UpdateEndpoints endpoints;
        const std::shared_ptr<HttpClient::CancelToken> cancel = std::make_shared<HttpClient::CancelToken>();
        std::atomic<int> runningWorkers { 0 };
    };
    struct PendingManifest
    {
        juce::var manifest;
        bool automatic = false;
    };

    // Workers get the guard and the shared part from the message thread: the manager may be gone
    // before they run.
    using Life = std::shared_ptr<AsyncLifetime>;
    void runCheck (Life life, std::shared_ptr<Shared> s, bool manual, CheckCompletion completion);
    void applyManifestLocked (const juce::var& manifest, bool automatic, bool keepState);
    void applyPendingManifest();
    void finishCheckWithoutAnswer();
    void setStatus (const juce::String& message);
    void postCompletion (Completion completion, bool ok);
    bool isBusyWithInstaller() const;
    bool startWorker (std::function<void()> work);
    void downloadRun (Life life, std::shared_ptr<Shared> s, ReleaseInfo info, ProgressCallback progress,
                      Completion completion);
    void handOff (Life life, std::shared_ptr<Shared> s, juce::File installer, juce::String expectedSha,
                  Completion completion);

    const UpdateEndpoints endpoints;
    juce::CriticalSection lock;
    ReleaseInfo releaseInfo;
    juce::String skippedVersion;
    juce::int64 skippedUntilEpoch = 0;
    juce::String statusMessage;
    juce::String installerPath, installerSha256;
    ReleaseInfo downloadInfo; // the release the download and hand-off belong to
    std::optional<PendingManifest> pendingManifest; // a check that ended during a run

    std::atomic<bool> cancelRequested { false };
    std::shared_ptr<Shared> shared;
    std::shared_ptr<AsyncLifetime> lifetime = AsyncLifetime::create();
};
