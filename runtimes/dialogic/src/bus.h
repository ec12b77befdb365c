// The SC bus of the simulated boards: every voice channel and every line interface
// transmits on one time slot and listens to at most one. Audio goes only where the
// routes say: what a voice channel plays, tones or dials reaches every line listening
// to its slot, and what it plays every voice channel recording from it; what a caller
// says, presses, sends or tones reaches every voice channel listening to the line's
// slot, and every other line listening to it (a far end hears a caller it is connected
// to). A device that listens to nothing hears silence.
//
// A route changed while a play runs counts from the moment of the change: the play's
// captures are brought up to that moment first, then follow the new routes.
#pragma once

#include <string>
#include <vector>

#include "runtimes/dialogic/src/runtime.h"

namespace dlgsim {

// (Lock held.) Listeners and the transmitter of a slot.
std::vector<Line*> LinesHearing(int slot);
std::vector<Voice*> VoicesHearing(int slot);
Line* LineOnSlot(int slot);
Voice* VoiceOnSlot(int slot);
// True for a slot some device transmits on.
bool SlotExists(int slot);

// (Lock held.) Sets what a line or a voice channel listens to (-1: nothing), keeping
// running plays' captures in step with the change.
void SetListen(Line* line, int slot);
void SetListen(Voice* voice, int slot);

// (Lock held.) The caller on `line` starts speaking: every other line listening to it
// captures what it hears (NNNN-heard.wav, "heard line<N> NNNN-heard.wav <bytes>").
void SpeechHeard(Line* line);

// "heard=<slot> from=<device>" for STATUS: the slot the line listens to and the device
// transmitting on it ("none" for either when there is nothing).
std::string RouteStatus(const Line* line);

// Play captures of a running play, one per line hearing it (voice_ops.cpp).
void OpenPlayCaptures(Voice* v);
void SyncPlayCaptures(Voice* v);
void ClosePlayCaptures(Voice* v);
void WritePlayCaptures(Op& op, const std::uint8_t* data, long n);
// Hands the bytes a play moves, the first due at `begin`, to every recording of a voice
// channel listening to the player's slot; the recording writes them when their time
// comes (play_capture.cpp).
void PassPlayToVoices(Voice* player, SimTime begin, const std::uint8_t* data, long n);
// Writes the bytes of recording positions [from, from + n) that a play heard covers,
// and drops the slices heard before them.
void FillFromPlays(Op& op, long from, long n, std::uint8_t* out);
// Brings a running play's data transfer up to now, as far as it has been read ahead,
// and a recording's unless the application writes it (voice_ops.cpp).
void TransferNow(Voice* v);

}  // namespace dlgsim
