/*
 * Turns a camera's caps into a flat list of concrete modes and picks one of them for a requested
 * size and rate. listNativeModes resolves the ranges of a caps structure through sizeOf and
 * ratesOf and makes one mode for each pairing of format and rate. pickCameraMode then searches
 * that list in up to three passes, each looser than the last, and returns an index into it. No
 * state is kept between calls.
 */
#include "camera/linux/CameraMode.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace mrcam::lx
{
namespace
{
struct Rate
{
    int num = 0;
    int den = 1;
};

// A zero denominator counts as rate 0, which avoids the division.
double rateValue (Rate r) { return r.den == 0 ? 0.0 : (double) r.num / (double) r.den; }

// A size from a field: fixed, or a range taken at the request clamped into it.
int sizeOf (const GValue* v, int requested)
{
    // Size 0 means unknown, and eligible() later refuses such a mode.
    if (v == nullptr)
        return 0;
    if (G_VALUE_HOLDS_INT (v))
        return g_value_get_int (v);
    if (GST_VALUE_HOLDS_INT_RANGE (v))
    {
        const int lo = gst_value_get_int_range_min (v), hi = gst_value_get_int_range_max (v);
        const int step = std::max (1, gst_value_get_int_range_step (v));
        // std::clamp needs its upper bound at or above the lower one, hence the inner max.
        const int clamped = std::clamp (requested, lo, std::max (lo, hi));
        // Rounds down to the step grid, which starts at lo: with lo 100, step 16 and a request of
        // 650, 550 / 16 gives 34 steps and the size 644.
        return lo + ((clamped - lo) / step) * step;
    }
    // A list is represented by its first entry, resolved by the same rules.
    if (GST_VALUE_HOLDS_LIST (v) && gst_value_list_get_size (v) > 0)
        return sizeOf (gst_value_list_get_value (v, 0), requested);
    return 0;
}

// The result has at least one entry, with 0/1 for an unknown rate, so the caller's loop still
// makes a mode for a structure without a frame rate.
std::vector<Rate> ratesOf (const GValue* v, double requested)
{
    if (v == nullptr)
        return { Rate {} };
    if (GST_VALUE_HOLDS_FRACTION (v))
        return { Rate { gst_value_get_fraction_numerator (v), gst_value_get_fraction_denominator (v) } };
    if (GST_VALUE_HOLDS_FRACTION_RANGE (v))
    {
        const GValue* lo = gst_value_get_fraction_range_min (v);
        const GValue* hi = gst_value_get_fraction_range_max (v);
        const Rate low { gst_value_get_fraction_numerator (lo), gst_value_get_fraction_denominator (lo) };
        const Rate high { gst_value_get_fraction_numerator (hi), gst_value_get_fraction_denominator (hi) };
        // For a range of 5/1 to 60/1, a request of 30.0 gives 30/1, while 90.0 and 2.0 both give
        // 60/1.
        if (requested >= rateValue (low) && requested <= rateValue (high))
        {
            int num = 0, den = 1;
            gst_util_double_to_fraction (requested, &num, &den);
            return { Rate { num, den } };
        }
        return { high };
    }
    if (GST_VALUE_HOLDS_LIST (v))
    {
        std::vector<Rate> out;
        // The recursion lets a list hold ranges as well as plain fractions.
        for (guint i = 0; i < gst_value_list_get_size (v); ++i)
            for (auto r : ratesOf (gst_value_list_get_value (v, i), requested))
                out.push_back (r);
        return out.empty() ? std::vector<Rate> { Rate {} } : out;
    }
    return { Rate {} };
}

// As with the rates, the result is not left empty: one empty string stands for "no format", as for
// image/jpeg.
std::vector<juce::String> formatsOf (const GstStructure* s)
{
    const GValue* v = gst_structure_get_value (s, "format");
    if (v == nullptr)
        return { {} };
    if (G_VALUE_HOLDS_STRING (v))
        return { juce::String::fromUTF8 (g_value_get_string (v)) };
    std::vector<juce::String> out;
    if (GST_VALUE_HOLDS_LIST (v))
        for (guint i = 0; i < gst_value_list_get_size (v); ++i)
            if (const GValue* item = gst_value_list_get_value (v, i); G_VALUE_HOLDS_STRING (item))
                out.push_back (juce::String::fromUTF8 (g_value_get_string (item)));
    return out.empty() ? std::vector<juce::String> { {} } : out;
}

CameraMode::Kind kindOf (const juce::String& mediaType, const juce::String& format, bool systemMemory)
{
    // Pictures outside system memory count as other whatever their format, so they are listed but
    // not picked.
    if (! systemMemory)
        return CameraMode::other;
    if (mediaType == "image/jpeg")
        return CameraMode::MJPG;
    if (mediaType == "video/x-raw" && format == "NV12")
        return CameraMode::NV12;
    if (mediaType == "video/x-raw" && format == "YUY2")
        return CameraMode::YUY2;
    return CameraMode::other;
}

// Lower is better. The rank is the enum value itself, so renumbering Kind changes which format
// wins a tie.
int rankOf (CameraMode::Kind k) { return k == CameraMode::other ? 3 : (int) k; } // NV12, MJPG, YUY2

bool eligible (const CameraMode& m) { return m.kind != CameraMode::other && m.width > 0 && m.height > 0; }

// Computed in double so that a large size cannot overflow an int.
double area (const CameraMode& m) { return (double) m.width * (double) m.height; }
} // namespace

juce::String subtypeLabel (const juce::String& mediaType, const juce::String& format)
{
    if (mediaType == "image/jpeg")
        return "MJPG";
    if (mediaType == "video/x-raw" && format.isNotEmpty())
        return format;
    // "video/x-h264" becomes "H264"; raw video without a format ends up here too, as "RAW".
    if (mediaType.startsWith ("video/x-"))
        return mediaType.fromFirstOccurrenceOf ("video/x-", false, false).toUpperCase();
    return mediaType;
}

std::vector<CameraMode> listNativeModes (const GstCaps* caps, int requestedWidth, int requestedHeight, double requestedFps)
{
    std::vector<CameraMode> modes;
    if (caps == nullptr || gst_caps_is_any (caps))
        return modes;
    // The limit is tested between structures, so one already begun is still listed in full.
    for (guint i = 0; i < gst_caps_get_size (caps) && modes.size() < 512; ++i)
    {
        const GstStructure* s = gst_caps_get_structure (caps, i);
        const GstCapsFeatures* features = gst_caps_get_features (caps, i);
        // Missing or ANY features are taken as system memory.
        const bool systemMemory = features == nullptr || gst_caps_features_is_any (features)
                                  || gst_caps_features_is_equal (features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY);
        const juce::String mediaType = juce::String::fromUTF8 (gst_structure_get_name (s));
        const int width = sizeOf (gst_structure_get_value (s, "width"), requestedWidth);
        const int height = sizeOf (gst_structure_get_value (s, "height"), requestedHeight);
        const auto rates = ratesOf (gst_structure_get_value (s, "framerate"), requestedFps);
        for (const auto& format : formatsOf (s))
            for (auto rate : rates)
            {
                CameraMode m;
                m.kind = kindOf (mediaType, format, systemMemory);
                m.width = width;
                m.height = height;
                m.rateNumerator = rate.num;
                m.rateDenominator = rate.den;
                m.frameRate = rateValue (rate);
                // Read before push_back, so it equals the mode's place in the list.
                m.index = (int) modes.size();
                m.label = subtypeLabel (mediaType, format);
                juce::String text = mediaType;
                if (format.isNotEmpty())
                    text << ",format=" << format;
                if (width > 0 && height > 0)
                    text << ",width=" << width << ",height=" << height;
                if (rate.den != 0 && (rate.num != 0 || gst_structure_has_field (s, "framerate")))
                    text << ",framerate=" << rate.num << "/" << rate.den;
                m.caps = text;
                modes.push_back (m);
            }
    }
    return modes;
}

int pickCameraMode (const std::vector<CameraMode>& modes, int W, int H, double R)
{
    const int n = (int) modes.size();
    int chosen = -1;
    // Pass 1: within the size at the rate, the largest area; a better kind wins a tie.
    for (int i = 0; i < n; ++i)
    {
        const auto& m = modes[(size_t) i];
        // The tolerance of 0.5 lets 30000/1001 (29.97) pass for a request of 30.
        if (! eligible (m) || m.width > W || m.height > H || std::abs (m.frameRate - R) > 0.5)
            continue;
        if (chosen < 0)
        {
            chosen = i;
            continue;
        }
        const auto& c = modes[(size_t) chosen];
        // Size goes before kind: 1920x1080 MJPG beats 1280x720 NV12, but loses to NV12 at
        // 1920x1080. On a full tie the earlier mode stays.
        if (area (m) > area (c) || (area (m) == area (c) && rankOf (m.kind) < rankOf (c.kind)))
            chosen = i;
    }
    if (chosen >= 0)
        return chosen;
    // Pass 2: within the size at any rate, the highest rate, then the larger area.
    for (int i = 0; i < n; ++i)
    {
        const auto& m = modes[(size_t) i];
        if (! eligible (m) || m.width > W || m.height > H)
            continue;
        if (chosen < 0)
        {
            chosen = i;
            continue;
        }
        const auto& c = modes[(size_t) chosen];
        // Rates at most 0.5 apart count as equal: 1920x1080 at 29.97 replaces 1280x720 at 30
        // through its area.
        if (m.frameRate > c.frameRate + 0.5 || (std::abs (m.frameRate - c.frameRate) <= 0.5 && area (m) > area (c)))
            chosen = i;
    }
    if (chosen >= 0)
        return chosen;
    // Pass 3: the smallest of all.
    for (int i = 0; i < n; ++i)
    {
        // Every eligible mode left here exceeds the requested width or height, or pass 2 would
        // have taken it. -1 remains when none is eligible.
        const auto& m = modes[(size_t) i];
        if (eligible (m) && (chosen < 0 || area (m) < area (modes[(size_t) chosen])))
            chosen = i;
    }
    return chosen;
}

juce::String noUsableModeText (const std::vector<CameraMode>& modes)
{
    juce::StringArray labels;
    for (const auto& m : modes)
        labels.addIfNotAlreadyThere (m.label);
    return "the camera sends no MJPG / NV12 / YUY2 picture (it offers: " + labels.joinIntoString (", ") + ")";
}

juce::String colourText (bool fullRange, bool bt601)
{
    return juce::String (bt601 ? "BT.601" : "BT.709") + (fullRange ? " full range" : " limited range");
}
} // namespace mrcam::lx
