// The play sources of the sound card.
#include "audio/play_sources.h"

#include <unistd.h>

#include <cerrno>

#include "audio/wave_errors.h"

namespace audio {

// Clears done_ so the source can play again after Close.
int VoxPlaySource::Init(const VoxFormat& format, SourceReader reader, std::span<std::uint8_t> ioBuffer) {
  done_ = false;
  return converter_.VoxToWavInit(format, std::move(reader), ioBuffer);
}

std::size_t VoxPlaySource::Read(std::span<std::uint8_t> out) {
  if (done_) return 0;
  std::size_t produced = 0;
  bool done = false;
  // A nonzero result from fill also ends the source, but the bytes it produced are still returned.
  if (converter_.fill(out, produced, done) != 0) done = true;
  done_ = done;
  return produced;
}

void VoxPlaySource::Close() {
  converter_.Deactivate();
  done_ = true;
}

// Retries reads interrupted by a signal. Because the reader always returns 0 and marks both 0 and
// errors as the end, a read error looks like the end of the file.
SourceReader FileReader(int fd) {
  return [fd](std::span<uint8_t> buffer, size_t& got, bool& end) -> int {
    ssize_t n;
    do {
      n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    got = n > 0 ? static_cast<size_t>(n) : 0;
    end = n <= 0;
    return 0;
  };
}

// Any earlier list is closed first. The code is taken from errno before Close, because the closes
// could change errno.
unsigned VoxRegionList::Attach(std::span<const VoxRegion> regions) {
  Close();
  for (const VoxRegion& r : regions) {
    const int fd = ::dup(r.fd);
    if (fd < 0) {
      const unsigned code = FileErrorFromErrno(errno);
      Close();
      return code;
    }
    regions_.push_back(Attached{fd, r.offset, r.length, 0});
  }
  current_ = 0;
  return 0;
}

void VoxRegionList::Release(Attached& region) {
  if (region.fd >= 0) ::close(region.fd);
  region.fd = -1;
}

// pread at offset plus taken leaves each descriptor's file position alone. For example, offset
// 100, length 500 and a 4096-byte buffer read 500 bytes from 100; taken then equals length, so the
// region is released and the next call moves on.
int VoxRegionList::Read(std::span<std::uint8_t> buffer, std::size_t& got, bool& end) {
  got = 0;
  end = false;
  while (current_ < regions_.size()) {
    Attached& r = regions_[current_];
    const long remaining = r.length - r.taken;
    if (r.fd < 0 || remaining <= 0) {
      Release(r);
      ++current_;
      continue;
    }
    const std::size_t want = std::min(buffer.size(), static_cast<std::size_t>(remaining));
    ssize_t n;
    do {
      n = ::pread(r.fd, buffer.data(), want, r.offset + r.taken);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {  // unreadable or cut short: on to the next region
      Release(r);
      ++current_;
      continue;
    }
    r.taken += n;
    if (r.taken >= r.length) {
      Release(r);
      ++current_;
    }
    got = static_cast<std::size_t>(n);
    return 0;
  }
  // All regions are done: got stays 0.
  end = true;
  return 0;
}

void VoxRegionList::Close() {
  for (Attached& r : regions_) Release(r);
  regions_.clear();
  current_ = 0;
}

std::size_t WavePlaySource::Read(std::span<std::uint8_t> out) {
  if (closed_) return 0;
  std::size_t got = 0;
  bool end = false;
  // A reader error gives 0 bytes, the same as the end of the data.
  if (reader_.Read(out, got, end) != 0) return 0;
  return got;
}

void WavePlaySource::Close() {
  if (closed_) return;
  closed_ = true;
  (void)reader_.Close();  // a reader of a file it does not own has nothing to close
}

}  // namespace audio
