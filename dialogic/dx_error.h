// Texts shared by the Dialogic back end's error reports.
//
// Every "Dialogic API error" message ends with a hint that tells the application what
// the most common runtime error means: a voice channel already busy with another
// operation.
#pragma once

namespace dialogic {

// Runtime error number of a channel that is already running an operation.
inline constexpr long kErrBusy = 9;

// " Voice channel is already busy ..." for error 9, else "".
const char* DxHint(long runtime_error);

}  // namespace dialogic
