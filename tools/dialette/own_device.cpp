// The simulator's own sound device.
#include "tools/dialette/own_device.h"

#include <algorithm>

namespace dialette {

using namespace platform;

OwnPlayer::OwnPlayer(HWND window, Report report) : window_(window), report_(std::move(report)) {}

// The reset hands back the buffer still playing, so its header can be unprepared before the device
// closes.
OwnPlayer::~OwnPlayer() {
  if (out_ != nullptr) {
    waveOutReset(out_);
    waveOutUnprepareHeader(out_, &header_, sizeof header_);
    waveOutClose(out_);
  }
}

// Streams wait in order. A new one starts at once only when no device is open; otherwise the
// completion of the current stream starts it.
void OwnPlayer::Play(WaveData stream) {
  queue_.push_back(std::move(stream));
  if (out_ == nullptr) StartNext();
}

void OwnPlayer::StartNext() {
  // A device is opened for each stream with that stream's own format, so streams of different
  // formats can follow one another. A stream the device refuses is dropped, and the next one is
  // tried.
  while (out_ == nullptr && !queue_.empty()) {
    WaveData& stream = queue_.front();
    const MMRESULT opened = waveOutOpen(&out_, WAVE_MAPPER, &stream.format, window_, 0, CALLBACK_WINDOW);
    if (opened != MMSYSERR_NOERROR) {
      out_ = nullptr;
      report_("own device refused the stream (error " + std::to_string(opened) + ")");
      queue_.pop_front();
      continue;
    }
    header_ = WAVEHDR{};
    // The header points into the front stream's data, so that element must stay where it is until
    // Finish pops it. Pushing onto a deque keeps references to existing elements valid.
    header_.lpData = reinterpret_cast<char*>(stream.data.data());
    header_.dwBufferLength = static_cast<DWORD>(stream.data.size());
    // When preparing or writing fails, Finish closes the device and drops the stream, and the loop
    // goes on with the next one.
    if (waveOutPrepareHeader(out_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
        waveOutWrite(out_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
      report_("own device failed to play the stream");
      Finish();
    }
  }
}

void OwnPlayer::Finish() {
  waveOutUnprepareHeader(out_, &header_, sizeof header_);
  waveOutClose(out_);
  out_ = nullptr;
  queue_.pop_front();
}

bool OwnPlayer::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Open and close notifications are claimed but change nothing. Only a done message for the
  // current device and header ends a stream.
  if (message != MM_WOM_DONE && message != MM_WOM_OPEN && message != MM_WOM_CLOSE) return false;
  if (message == MM_WOM_DONE && out_ != nullptr && wparam == reinterpret_cast<WPARAM>(out_) &&
      lparam == reinterpret_cast<LPARAM>(&header_)) {
    Finish();
    StartNext();
  }
  return true;
}

Microphone::Microphone(HWND window, std::function<void(const std::string&)> report)
    : window_(window), report_(std::move(report)) {
  // 8000 Hz mono 16-bit PCM: 2 bytes per frame, 16000 bytes per second, the rate seconds() divides
  // by.
  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = 1;
  format_.nSamplesPerSec = 8000;
  format_.wBitsPerSample = 16;
  format_.nBlockAlign = 2;
  format_.nAvgBytesPerSec = 16000;
}

Microphone::~Microphone() {
  if (recording()) (void)Stop();
}

bool Microphone::Start() {
  if (recording()) return true;
  // Each recording starts from nothing.
  heard_.clear();
  oldest_ = 0;
  if (MMRESULT rc = waveInOpen(&in_, WAVE_MAPPER, &format_, window_, 0, CALLBACK_WINDOW); rc != MMSYSERR_NOERROR) {
    in_ = nullptr;
    report_("the input device does not open (error " + std::to_string(rc) + ")");
    return false;
  }
  // All the buffers are queued before the start, so the device can fill one while the window
  // handles another.
  for (std::size_t i = 0; i < kBuffers; ++i) {
    headers_[i] = WAVEHDR{};
    headers_[i].lpData = memory_[i].data();
    headers_[i].dwBufferLength = kBufferBytes;
    waveInPrepareHeader(in_, &headers_[i], sizeof headers_[i]);
    waveInAddBuffer(in_, &headers_[i], sizeof headers_[i]);
  }
  waveInStart(in_);
  return true;
}

bool Microphone::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != MM_WIM_DATA && message != MM_WIM_OPEN && message != MM_WIM_CLOSE) return false;
  if (message != MM_WIM_DATA || !recording() || wparam != reinterpret_cast<WPARAM>(in_)) return true;
  auto* header = reinterpret_cast<WAVEHDR*>(lparam);
  // Finds which of our headers came back; a header that is not ours gives kBuffers and is ignored.
  const auto index = static_cast<std::size_t>(std::ranges::find_if(headers_, [&](const WAVEHDR& h) { return &h == header; }) -
                                              headers_.begin());
  if (index == kBuffers || header->dwBytesRecorded == 0) return true;
  heard_.insert(heard_.end(), header->lpData, header->lpData + header->dwBytesRecorded);
  header->dwBytesRecorded = 0;
  // Since buffers come back in the order they were added, the next to return is the one after this
  // one; Stop begins its walk there.
  oldest_ = (index + 1) % kBuffers;
  // The emptied buffer goes back to the end of the device's queue.
  waveInAddBuffer(in_, header, sizeof *header);
  return true;
}

WaveData Microphone::Stop() {
  // When not recording, the result has the format but no samples.
  if (!recording()) return WaveData{format_, {}};
  waveInReset(in_);
  // The buffers the reset handed back hold the last part: their messages come after
  // the device is closed, when they are no longer ours.
  for (std::size_t k = 0; k < kBuffers; ++k) {
    WAVEHDR& header = headers_[(oldest_ + k) % kBuffers];
    if (header.dwBytesRecorded != 0) heard_.insert(heard_.end(), header.lpData, header.lpData + header.dwBytesRecorded);
    waveInUnprepareHeader(in_, &header, sizeof header);
  }
  waveInClose(in_);
  in_ = nullptr;
  return WaveData{format_, std::move(heard_)};
}

}  // namespace dialette
