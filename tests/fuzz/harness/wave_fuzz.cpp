// WAVE reading: open for play (chunk search, format record), the data reader to the
// end, the log description, the classification a board needs, and the conversion of
// a PCM WAVE to each VOX type. The input is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "audio/wave_file.h"
#include "audio/wave_format.h"
#include "audio/wave_to_vox.h"
#include "tests/fuzz/harness/fuzz_support.h"

namespace {

// The input as an open file without touching the disk.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("wave", MFD_CLOEXEC)) {
    if (fd_ < 0) return;
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  if (file.fd() < 0) return 0;
  (void)audio::ClassifyWaveFile(file.path());

  ::lseek(file.fd(), 0, SEEK_SET);
  auto reader = audio::WaveReader::Open(file.fd());
  if (!reader) return 0;
  (void)audio::DescribeWaveFormat("fuzz", reader->format());
  std::array<std::uint8_t, 1000> block;
  for (;;) {
    std::size_t got = 0;
    bool end = false;
    if (reader->Read(block, got, end) != 0 || end || got == 0) break;
  }
  for (int fileType = 0; fileType <= 3; ++fileType) {
    if (!audio::CheckPcmForVox(reader->format(), fileType).empty()) continue;
    ::lseek(file.fd(), 0, SEEK_SET);
    auto again = audio::WaveReader::Open(file.fd());
    if (!again) break;
    (void)audio::WaveToVox(*again, fileType, fileType == 3, [](std::span<const std::uint8_t>) { return true; });
  }
  return 0;
}
