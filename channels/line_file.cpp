// The owned line file and the open that reports its failure.
#include "channels/line_file.h"

#include <utility>

#include "channels/file_errors.h"
#include "channels/file_layer.h"
#include "channels/line_owner.h"

namespace qrvlx {

namespace {

// The code ReportError logs and records when an open fails; OpenLineFileOrReport returns it as the
// Status.
constexpr unsigned kErrOpen = 20023;

// A negative layer result is the negated error number (-2 becomes error 2). A result of 0 or more
// is a handle that the new object owns and will close.
std::expected<LineFile, int> Opened(int line, long result) {
  if (result < 0) return std::unexpected(static_cast<int>(-result));
  return LineFile::Adopt(line, result);
}

}  // namespace

std::expected<LineFile, int> LineFile::Open(int line, const std::string& path, int mode) {
  return Opened(line, LineFileOpen(line, path.c_str(), mode));
}

std::expected<LineFile, int> LineFile::Create(int line, const std::string& path, int mode) {
  return Opened(line, LineFileCreate(line, path.c_str(), mode));
}

LineFile::LineFile(LineFile&& other) noexcept
    : line_(other.line_), handle_(std::exchange(other.handle_, -1)) {}

// The self check keeps x = std::move(x) from closing the handle it would then keep. Otherwise the
// current handle is closed first so it does not leak.
LineFile& LineFile::operator=(LineFile&& other) noexcept {
  if (this != &other) {
    (void)Close();  // nobody asks a replaced file how its close went
    line_ = other.line_;
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

// A destructor cannot report: callers that care about the close call Close().
LineFile::~LineFile() { (void)Close(); }

long LineFile::Seek(long offset, int origin) const { return LineFileSeek(line_, handle_, offset, origin); }

// After Release, Close and the destructor see -1 and do nothing, so only the receiver closes the
// handle.
long LineFile::Release() { return std::exchange(handle_, -1); }

// The handle is taken out before closing. A second Close, the destructor or a move-assign then
// returns 0 without closing twice, and a failing close still leaves the object empty.
int LineFile::Close() {
  if (handle_ < 0) return 0;
  const long result = LineFileClose(line_, std::exchange(handle_, -1));
  return result < 0 ? static_cast<int>(-result) : 0;
}

// The status returned is ReportError's result, kErrOpen. The layer's error number reaches only the
// message text, through FileErrorText.
std::expected<LineFile, Status> OpenLineFileOrReport(LineOwner* control, int line, const std::string& path,
                                                     int mode) {
  auto file = LineFile::Open(line, path, mode);
  if (!file)
    return std::unexpected(static_cast<Status>(ReportError(control, kErrOpen, "FileName=\"%s\" OPEN error %s",
                                                           path.c_str(), FileErrorText(file.error()).c_str())));
  return std::move(*file);
}

}  // namespace qrvlx
