/*
 * Keeps the feedback notches in the parameter state tree and passes new ones to the suppressor;
 * reading uses the tree alone.
 */
#include "PluginProcessor.h"
#include "FeedbackNotchesState.h"

void LarimonAudioProcessor::setFeedbackNotches (const FeedbackSuppressor::SavedNotches& notches)
{
    feedbacknotches::write (parameters.state, notches);
    feedbackSuppressor.postSavedNotches (notches);
}

FeedbackSuppressor::SavedNotches LarimonAudioProcessor::getSavedFeedbackNotches() const
{
    return feedbacknotches::read (parameters.state);
}
