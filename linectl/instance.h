// Process-wide state of the line-control module: the running-instance counter, the
// VOX resource pool mapping and the sound-card owner.
#pragma once

namespace qrvlx {

class LineOwner;

// Opens or creates the machine-wide VOX resource pool (one entry per voice line of
// the device map, -1 = free) and logs which; the process keeps one mapping.
void OpenVoxResourcePool(int instance);
// The pool's entries (nullptr without a pool) and their count.
int* VoxResourcePool();
int VoxResourcePoolSize();

// The control that selected the sound card (PHONELINE_WAV), or none.
LineOwner* SoundCardOwner();
void SetSoundCardOwner(LineOwner* owner);

}  // namespace qrvlx
