#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

// Sending a support report and the files of its audio sample to the web service, and the last
// support codes with their upload tokens (settings key "supportCodes"). Completions run on the
// message thread, exactly once each; a caller that may be gone by then guards its callback.
namespace support
{
struct SendResult
{
    bool ok = false;
    juce::String code, error, uploadToken;
    bool duplicate = false, acceptsSamples = false;
    int status = 0;
};

struct SupportCode
{
    juce::String code, token;
    juce::int64 at = 0; // ms since 1970, UTC
};

constexpr juce::int64 maxSampleFileBytes = 20 * 1024 * 1024;
constexpr int maxReportUploadBytes = 128 * 1024;
constexpr int maxAnswerBytes = 64 * 1024;
constexpr int maxRememberedCodes = 5;

// Whole-call limits; connection limits are 10 s (report) and 30 s (sample).
struct UploadTimeouts
{
    int reportTotalMs = 60000;
    int sampleTotalMs = 600000;
};

void sendReport (const juce::String& reportText, std::function<void (const SendResult&)> completion,
                 UploadTimeouts timeouts = {});

// The token travels in the "X-Upload-Token" header, never in the address.
void sendSample (const juce::String& code, const juce::File& file, const juce::String& token,
                 const juce::String& name, std::function<void (bool accepted, const juce::String& error)> completion,
                 UploadTimeouts timeouts = {});

std::vector<SupportCode> loadSupportCodes();
void saveSupportCodes (const SupportCode& entry);

// Parsing of the stored list and the answers, for the above and their tests.
std::vector<SupportCode> parseSupportCodes (const juce::String& text);
SendResult readReportAnswer (int status, const juce::String& body, bool answered);
} // namespace support
