#pragma once

#include "PrivateXServer.h"

// The process's private X server, without a window manager or its atoms (as a plain Xvfb),
// started at namespace scope before JUCE opens a display. The test files of one executable
// include the same one of these headers.
namespace
{
mireltest::PrivateXServer& xserver = mireltest::processXServer (false, true);
} // namespace
