#include "takes/PunchIn.h"
#include "I18n.h"

PunchInRequest& pendingPunchIn()
{
    static PunchInRequest request;
    return request;
}

bool compStretchFromTake (const PunchInRequest&, const juce::File&, TakeEdit::Comp&, AlignResult& result,
                          juce::String& error)
{
    // The take editor's comp step is not in the program yet.
    error = TRANS ("Putting a phrase into a take is not available yet");
    result = {};
    result.error = error;
    return false;
}
