// Wave formats as the service checks them: well-formed PCM, the formats a codec
// stands behind, and the bytes-per-second arithmetic the drivers pace by.
#pragma once

#include <cstdint>

#include "platform/wave/wave.h"

namespace platform::wave_internal {

inline constexpr DWORD kMinRate = 1000;
inline constexpr DWORD kMaxRate = 192000;

// PCM with 1 or 2 channels of 8 or 16 bits, its block alignment and byte rate
// consistent with them, at a rate the service handles.
bool IsWellFormedPcm(const WAVEFORMATEX& format);
// A mono stream of an installed codec's tag at a rate the service handles.
bool IsCodecFormat(const WAVEFORMATEX& format);

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits);

// Microseconds that `bytes` of the format last (0 for a format without a byte rate).
std::int64_t DurationUs(const WAVEFORMATEX& format, std::uint64_t bytes);
// Bytes of the format in `us` microseconds, whole blocks, at least one block.
std::uint64_t BytesFor(const WAVEFORMATEX& format, std::int64_t us);

}  // namespace platform::wave_internal
