// The thread's last error, errno mapping, and the message table.
#include "platform/kernel/last_error.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Each thread has its own copy, starting at ERROR_SUCCESS, so a value set on one thread is never
// seen by GetLastError on another.
thread_local DWORD last_error = ERROR_SUCCESS;

// One row of the message table: a code and the text FormatMessage gives for it; the text views
// string literals, so the table is built at compile time with no allocation.
struct Message {
  DWORD code;
  std::string_view text;
};

// Texts for the codes above, worded as the system reports them.
constexpr Message kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_BAD_LENGTH, "The program issued a command but the command length is incorrect."},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a valid application."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {WAIT_TIMEOUT_ERROR, "The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_ABANDONED_WAIT_0,
     "The wait was satisfied because a mutex was abandoned by the thread that owned it."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
};

// Several errno values share one code: EACCES, EPERM, EROFS and EISDIR all read as access denied,
// and ENOSPC, EDQUOT and EFBIG as disk full. The mapping therefore cannot be reversed. EXDEV, a
// move across file systems, reads as not supported. Errno 0 maps to ERROR_SUCCESS.
constexpr std::pair<int, DWORD> kErrnoMap[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {EAGAIN, ERROR_LOCK_VIOLATION},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {EIO, ERROR_GEN_FAILURE},
    {ESPIPE, ERROR_SEEK},
    {EFAULT, ERROR_NOACCESS},
    {ELOOP, ERROR_BAD_PATHNAME},
    {EXDEV, ERROR_NOT_SUPPORTED},
};

}  // namespace

// Reading the value does not reset it; it stays until the same thread sets another.
DWORD GetLastError() { return last_error; }

// The code is stored as given, with no check against the message table.
void SetLastError(DWORD code) { last_error = code; }

// A linear scan of the table where the first matching row wins. An errno with no row, for example
// ECONNREFUSED, gives ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err) {
  for (const auto& [e, code] : kErrnoMap) {
    if (e == err) return code;
  }
  return ERROR_GEN_FAILURE;
}

// The code is both stored for this thread and returned, so a caller can set the last error and
// return its negative in one step. For example, ENOENT stores and returns ERROR_FILE_NOT_FOUND.
DWORD SetLastErrorFromErrno(int err) {
  DWORD code = ErrorFromErrno(err);
  last_error = code;
  return code;
}

// out is written only when the code has a text and is left as it was otherwise. The scan is linear
// over the table.
DWORD FormatMessage(DWORD code, std::string& out) {
  for (const Message& m : kMessages) {
    if (m.code == code) {
      out.assign(m.text);
      // Every text handed out ends with CR LF, so a caller that prints it gets the line end with
      // it.
      out += "\r\n";
      return ERROR_SUCCESS;
    }
  }
  // ERROR_MR_MID_NOT_FOUND has no row of its own, so formatting this result gives the same answer
  // again.
  return ERROR_MR_MID_NOT_FOUND;
}

}  // namespace platform
