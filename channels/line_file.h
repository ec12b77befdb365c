// A voice file opened through a line's file layer (channels/file_layer.h), owned by one
// object: it closes when the object goes unless its handle was handed to an operation
// that closes it itself (a play or record started with "close when done").
#pragma once

#include <expected>
#include <string>

#include "channels/dxapi.h"
#include "channels/file_layer.h"  // the open modes and seek origins

namespace qrvlx {

class LineOwner;

class LineFile {
 public:
  // The error is the layer's (positive) error number.
  [[nodiscard]] static std::expected<LineFile, int> Open(int line, const std::string& path, int mode);
  // Creates (or empties) the file.
  [[nodiscard]] static std::expected<LineFile, int> Create(int line, const std::string& path, int mode);
  // Takes over a handle the caller was given to close.
  [[nodiscard]] static LineFile Adopt(int line, long handle) { return LineFile(line, handle); }

  LineFile() = default;
  LineFile(LineFile&& other) noexcept;
  LineFile& operator=(LineFile&& other) noexcept;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile();

  [[nodiscard]] long handle() const { return handle_; }
  [[nodiscard]] long Seek(long offset, int origin) const;
  // Hands the handle to whoever closes it now; this object forgets it.
  long Release();
  // Closes now: 0 or the layer's error number.
  int Close();

 private:
  LineFile(int line, long handle) : line_(line), handle_(handle) {}

  int line_ = 0;
  long handle_ = -1;
};

// Opens the file for reading on the line or reports 20023 "FileName=\"%s\" OPEN error %s"
// to the control; the error is the reported number.
[[nodiscard]] std::expected<LineFile, Status> OpenLineFileOrReport(LineOwner* control, int line,
                                                                   const std::string& path, int mode);

}  // namespace qrvlx
