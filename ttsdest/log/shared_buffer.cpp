// The machine-wide output buffer of the audio destination's log writer.
#include "ttsdest/log/shared_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace ttsdest {
namespace {

// The mutex name is fixed, so every CSharedBuffer that runs this code serialises on this one named
// mutex, whatever block name it opens.
constexpr const char* kMutexName = "class CSharedBuffer mutex";

// The block for `size` characters: the header and four bytes per character.
std::size_t BlockBytes(std::uint32_t size) { return 4 * static_cast<std::size_t>(size) + 8; }

}  // namespace

CSharedBuffer::~CSharedBuffer() {
  if (open_) Close();
}

bool CSharedBuffer::Fail(std::string text) {
  last_error_ = std::move(text);
  return false;
}

bool CSharedBuffer::Open(const char* name, std::uint32_t size, std::uint32_t* actual_size) {
  if (open_) return Fail("Open() called twice without Close()ing between.");
  auto mutex = platform::CreateMutex(kMutexName, false);
  if (!mutex) return Fail("CreateMutex in CSharedBuffer object returned NULL");
  m_hMutex = std::move(*mutex);
  // The mutex is held from before the block is created until its header has been read, so one user
  // cannot read a header while another is still setting it up.
  if (m_hMutex->Wait(platform::INFINITE) == platform::WAIT_FAILED) {
    m_hMutex.reset();
    return Fail("WaitForSingleObject() in CSharedBuffer object failed");
  }
  // The initialiser sets an empty length and the requested size; a block that already exists keeps
  // its own header, so the size read below can differ from the one requested.
  auto block = platform::SharedMemory::Create(name, BlockBytes(size), [size](void* data) {
    auto* h = static_cast<Header*>(data);
    h->length = 0;
    h->size = size;
  });
  if (!block) {
    (void)m_hMutex->Release();
    m_hMutex.reset();
    return Fail("CreateFileMapping() returned NULL");
  }
  m_hFileMap = std::move(*block);
  // An existing block was made by another user, perhaps for another size; a size
  // that the mapping cannot hold is not believed.
  std::uint32_t own = header()->size;
  // The example asks for 0x8000 characters, which needs 4 x 0x8000 + 8 = 131080 bytes; if the
  // header's size would need more bytes than the mapping has, the requested size is reported
  // instead.
  if (BlockBytes(own) > m_hFileMap.size()) own = size;
  if (actual_size != nullptr) *actual_size = own;
  (void)m_hMutex->Release();
  open_ = true;
  return true;
}

// Any access still held is released first so the mutex is not left owned; later steps still run
// after a failure, and the last failing step's text becomes the last error.
bool CSharedBuffer::Close() {
  if (!open_) return Fail("Close() called without calling Open() first");
  bool ok = true;
  if (exclusive_) ok = ReleaseExclusiveAccess();
  if (m_hFileMap.close() != 0) ok = Fail("::CloseHandle(file map) failed");
  if (m_hMutex && m_hMutex->close() != 0) ok = Fail("::CloseHandle(mutex) failed");
  m_hMutex.reset();
  open_ = false;
  return ok;
}

bool CSharedBuffer::GetExclusiveAccess() {
  if (!open_) return Fail("Open() must be called before GetExclusiveAccess()");
  if (m_hMutex->Wait(platform::INFINITE) == platform::WAIT_FAILED)
    return Fail("WaitForSingleObject() in CSharedBuffer object failed");
  ++mutex_count_;
  // When there is no view, the mutex is given back at once so a failed call does not block other
  // users.
  if (m_hFileMap.data() == nullptr) {
    (void)m_hMutex->Release();
    --mutex_count_;
    return Fail("MapViewOfFile() returned NULL in GetExclusiveAccess()");
  }
  // The data starts right after the 8-byte header and is reachable through m_buffer only until
  // access is released.
  m_buffer = static_cast<char*>(m_hFileMap.data()) + sizeof(Header);
  exclusive_ = true;
  return true;
}

bool CSharedBuffer::ReleaseExclusiveAccess() {
  if (!exclusive_) return Fail("ReleaseExclusiveAccess() called before GetExclusiveAccess()");
  m_buffer = nullptr;
  exclusive_ = false;
  --mutex_count_;
  if (!m_hMutex->Release()) return Fail("ReleaseMutex() failed in CSharedBuffer object");
  return true;
}

// Every data accessor passes through this check; without access it records a message naming the
// function, and the accessor then returns nullptr, 0 or false.
bool CSharedBuffer::NeedAccess(const char* function) {
  if (exclusive_) return true;
  char text[128];
  std::snprintf(text, sizeof text, "Cannot call %s without calling GetExclusiveAccess() first", function);
  return Fail(text);
}

char* CSharedBuffer::GetDataPtr() { return NeedAccess("GetDataPtr()") ? m_buffer : nullptr; }

std::uint32_t CSharedBuffer::GetDataLength() {
  if (!NeedAccess("GetDataLength()")) return 0;
  // A length beyond the size (a damaged or foreign block) is read as the size, so no
  // reader or writer ever goes past the data.
  return std::min(header()->length, header()->size);
}

std::uint32_t CSharedBuffer::GetSize() { return NeedAccess("GetSize()") ? header()->size : 0; }

bool CSharedBuffer::AddString(const char* text) {
  if (!NeedAccess("AddString()")) return false;
  const std::uint32_t size = header()->size;
  const std::uint32_t length = GetDataLength();
  const std::size_t n = std::strlen(text);
  // GetDataLength caps length at size, so the unsigned subtraction cannot wrap. The free space
  // must also hold the terminating zero: with size 0x8000 and length 32760, an 8-character string
  // needs 9 bytes but only 8 remain, so it is refused.
  if (size - length < n + 1) {
    char message[512];
    std::snprintf(message, sizeof message,
                  "The string '%.300s' will not fit in the remaining space in the CSharedBuffer. Size=%d, "
                  "Length=%d, Strlen=%d",
                  text, static_cast<int>(size), static_cast<int>(length), static_cast<int>(n));
    return Fail(message);
  }
  std::memcpy(m_buffer + length, text, n + 1);
  // The length leaves out the zero, so the next string starts on top of it and the data stays one
  // NUL-terminated text.
  header()->length = length + static_cast<std::uint32_t>(n);
  return true;
}

bool CSharedBuffer::Clear() {
  if (!NeedAccess("Clear()")) return false;
  // Only the used part is zeroed; bytes past the old length are not touched.
  std::memset(m_buffer, 0, GetDataLength());
  header()->length = 0;
  return true;
}

}  // namespace ttsdest
