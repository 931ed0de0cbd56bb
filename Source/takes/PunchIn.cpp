/*
 * Keeps the one punch-in request in a function-local static, so every caller changes the same
 * object.
 */
#include "takes/PunchIn.h"

PunchInRequest& pendingPunchIn()
{
    static PunchInRequest request;
    return request;
}
