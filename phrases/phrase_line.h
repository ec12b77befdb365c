// The phrase player on a line of the channel table: the entry point of the PlayPhrase
// method and the phrase action. It plays each run through the line's back end
// (PlayFileList of its operation table), opens files through the line's file layer
// and reports errors to the control that owns the line.
#pragma once

#include "channels/dxapi.h"

namespace qrvlx {

class LineOwner;

// Plays `phrase` on `line` with the stop-tone selection and text and the control's
// VoxFileType for files the phrase gives no type. Returns 0, or the hang-up error
// (20102, recorded in the control) when the caller hung up while OnHangupErr is on
// and HangupDefer off. Every other failure is reported as it happens.
Status PlayPhraseOnLine(LineOwner* control, int line, const char* phrase, int stopSelect,
                        const char* stopTones, int voxFileType);

}  // namespace qrvlx
