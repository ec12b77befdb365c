// The table of installed codecs.
#include "platform/wave/codecs.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

struct CodecTable {
  std::mutex mutex;
  std::map<WORD, WaveCodec> codecs;
};

CodecTable& Codecs() {
  static CodecTable table;
  return table;
}

}  // namespace

// A codec with a tag already present replaces the earlier one. The tag is read before the move,
// because codec is moved from.
void InstallWaveCodec(WaveCodec codec) {
  CodecTable& table = Codecs();
  std::lock_guard lock(table.mutex);
  const WORD tag = codec.tag;
  table.codecs.insert_or_assign(tag, std::move(codec));
}

namespace wave_internal {

// Returns a copy, so the caller can run the factories after the lock is released. A codec lacking
// either factory counts as not installed.
std::optional<WaveCodec> FindCodec(WORD tag) {
  CodecTable& table = Codecs();
  std::lock_guard lock(table.mutex);
  auto it = table.codecs.find(tag);
  if (it == table.codecs.end() || !it->second.make_decoder || !it->second.make_encoder) return std::nullopt;
  return it->second;
}

}  // namespace wave_internal
}  // namespace platform
