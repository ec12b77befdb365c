// Following the application's file back end.
#include "tools/dialette/line_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dialette {
namespace {

namespace fs = std::filesystem;

// A descriptor closed on every path.
class Fd {
 public:
  // Takes ownership of fd; a negative value means nothing is open.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the close reported an error (data may not be on disk).
  bool close() {
    const int fd = fd_;
    // fd_ is cleared before closing, so the destructor cannot close the descriptor a second time.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Repeats write until every byte is out, because a write may take only part of the data. EINTR is
// retried, and a return of 0 counts as failure so the loop cannot spin forever.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

LineAudio::LineAudio(fs::path folder, Model& model, Finished finished)
    : folder_(std::move(folder)), model_(model), finished_(std::move(finished)) {
  std::error_code ec;
  // Starting at the log's present size skips what was logged before the simulator started. A
  // missing log starts at 0.
  log_offset_ = fs::file_size(folder_ / "wave.log", ec);
  if (ec) log_offset_ = 0;
}

void LineAudio::Poll() {
  // The log is reopened on each call, and a missing log is simply skipped.
  std::ifstream log(folder_ / "wave.log", std::ios::binary);
  if (log) {
    log.seekg(static_cast<std::streamoff>(log_offset_));
    // Reads everything from the saved offset to the end of the file.
    std::string chunk((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    log_offset_ += chunk.size();
    // partial_ holds an unfinished last line until its newline arrives, so each complete line is
    // handled exactly once.
    partial_ += chunk;
    std::size_t newline;
    while ((newline = partial_.find('\n')) != std::string::npos) {
      HandleLine(partial_.substr(0, newline));
      partial_.erase(0, newline + 1);
    }
  }
  const auto& playing = model_.state().playing;
  // Progress needs a known format with a nonzero byte rate, since the rate is the divisor below.
  if (playing && playing_format_ && playing_format_->nAvgBytesPerSec != 0) {
    std::error_code ec;
    const auto size = fs::file_size(folder_ / playing->name, ec);
    // The first 44 bytes are taken as the WAVE header. At 88200 bytes per second, a file of 88244
    // bytes gives 1.0 second.
    if (!ec && size >= 44) model_.StreamProgress(static_cast<double>(size - 44) / playing_format_->nAvgBytesPerSec);
  }
}

void LineAudio::HandleLine(const std::string& line) {
  // "<time> open out/0001.wav <format>" and "<time> close out/0001.wav bytes=<n>".
  std::istringstream in(line);
  std::string time, verb, name;
  // Lines with fewer than three words, or with a name outside out/, are ignored.
  if (!(in >> time >> verb >> name) || !name.starts_with("out/")) return;
  if (verb == "open") {
    std::string format;
    // The rest of the line after the name, without its leading blanks, is the format text.
    std::getline(in >> std::ws, format);
    playing_format_ = ReadWaveFormat(folder_ / name);
    model_.StreamOpened(name, format);
  } else if (verb == "close") {
    auto stream = ReadWave(folder_ / name);
    // The final length comes from the data actually read, not from the file size.
    if (stream && playing_format_ && playing_format_->nAvgBytesPerSec != 0) {
      model_.StreamProgress(static_cast<double>(stream->data.size()) / playing_format_->nAvgBytesPerSec);
    }
    model_.StreamClosed(name);
    // Clearing the format stops Poll from reporting progress for the closed stream.
    playing_format_.reset();
    // The stream is handed on only after the model has been told it closed.
    if (stream && finished_) finished_(std::move(*stream));
  }
}

std::expected<void, std::string> LineAudio::Queue(const std::vector<std::uint8_t>& image) {
  std::error_code ec;
  fs::create_directories(folder_ / "in", ec);
  if (ec) return std::unexpected("cannot make " + (folder_ / "in").string() + ": " + ec.message());
  // The temporary name lies beside in/, not in it: the application takes every file
  // of in/, and one still being written must not be among them.
  std::string temporary = (folder_ / ".speaking-XXXXXX").string();
  // O_CLOEXEC keeps the descriptor out of any child process.
  Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected("cannot create a file in " + folder_.string() + ": " + std::strerror(errno));
  // fsync comes before the rename, so the file that appears in in/ already has its data on disk.
  if (!WriteAll(fd.get(), image) || ::fsync(fd.get()) != 0 || !fd.close()) {
    // errno is saved before remove can overwrite it.
    const std::string why = std::strerror(errno);
    fs::remove(temporary, ec);
    return std::unexpected("cannot write " + temporary + ": " + why);
  }
  // Named by time, then a count: the application takes in/ in name order.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  char name[64];
  // Zero-padding the milliseconds to 15 digits makes names sort by time as text. The counter, kept
  // to four digits, separates files made in the same millisecond: 1234 ms and count 7 give
  // spoken-000000000001234-0007.wav.
  std::snprintf(name, sizeof name, "spoken-%015lld-%04u.wav", static_cast<long long>(ms), ++spoken_ % 10000);
  const fs::path target = folder_ / "in" / name;
  // The rename makes the complete file appear in in/ in one step.
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return std::unexpected("cannot move the spoken file to " + target.string());
  }
  return {};
}

}  // namespace dialette
