// File layer error texts.
#include "audio/wave_errors.h"

#include <array>
#include <cerrno>

namespace audio {

const char* FileErrorText(unsigned code) {
  // The texts follow codes 257 to 272 in order, so the index is code minus 257 and the array must
  // keep sixteen entries.
  static constexpr std::array<const char*, 16> kTexts = {
      "file not found",          // 257
      "out of memory",           // 258
      "cannot open",             // 259
      "cannot close",            // 260
      "cannot read",             // 261
      "cannot write",            // 262
      "cannot seek",             // 263
      "cannot expand file",      // 264
      "chunk not found",         // 265
      "",                        // 266
      "path incorrect",          // 267
      "file was protected",      // 268
      "file in use",             // 269
      "network not responding",  // 270
      "no more file handles ",   // 271, the trailing blank is part of the text
      "default error file error",  // 272
  };
  // Codes outside 257..272 get the generic text; a negative number converted to unsigned lands
  // here too.
  if (code >= 257 && code <= 272) return kTexts[code - 257];
  return "default error";
}

// Several errno values share one code: EACCES, EPERM and EROFS all become 268 (protected).
unsigned FileErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileErrNotFound;
    case ENOMEM:
      return kFileErrOutOfMemory;
    case EACCES:
    case EPERM:
    case EROFS:
      return kFileErrProtected;
    case EMFILE:
    case ENFILE:
      return kFileErrNoHandles;
    case ENOTDIR:
    case ENAMETOOLONG:
      // 267 and 269 have no named constant, so these literals must stay in step with the text
      // table.
      return 267;  // path incorrect
    case EBUSY:
    case ETXTBSY:
      return 269;  // file in use
    default:
      // Any errno not listed, including 0, reports the general cannot-open code 259.
      return kFileErrCannotOpen;
  }
}

}  // namespace audio
