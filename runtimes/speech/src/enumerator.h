// The engine enumerator (CLSID_TTSEnumerator): ITTSEnumA and ITTSFindA over the modes.
#pragma once

#include "runtimes/speech/include/speech.h"

namespace speech {

// A new enumerator positioned at the first mode, with one reference, as `iid`.
HRESULT CreateEnumerator(REFIID iid, void** object);

}  // namespace speech
