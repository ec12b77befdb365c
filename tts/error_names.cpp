// TTSErrorName: the symbolic names of the codes the layer may leave in the last
// error: Windows codes ("Win32:"), COM and OLE results ("OLE:"), the speech
// library's results ("SAPI:") and the layer's own ("SAPI TTS:"). A value that two
// families share (the speech library reuses some COM results) takes the first name
// in this order.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/kernel/last_error.h"
#include "speech.h"
#include "tts/tts_codes.h"
#include "tts/tts_layer.h"

namespace {

// One row of the name table: a code as a signed 32-bit value and the text shown for it. The name
// is a view of a string literal, so it stays valid for the whole run and NameOf can hand it out
// without copying.
struct CodeName {
  // Signed, so HRESULT failure codes, which have the top bit set, are stored as the negative
  // numbers that TTSErrorName compares against.
  std::int32_t code;
  std::string_view name;
};

// Turns an HRESULT into the table's key type, so COM and speech library results and Windows error
// numbers all compare as the same kind of value; for example E_FAIL, 0x80004005, becomes
// -2147467259.
constexpr std::int32_t Code(platform::HRESULT hr) { return static_cast<std::int32_t>(hr); }

// The rows are searched from the top and the first match wins, so order decides duplicates: code 0
// is listed first as Win32:NO_ERROR, so S_OK, also 0, never shows its OLE name. The size is part
// of the type: more rows than 136 will not compile, and fewer leave trailing rows of code 0 with
// an empty name, which the leading NO_ERROR row hides from every lookup. Adding a row means
// raising the count.
constexpr std::array<CodeName, 136> kNames{{
    {0, "Win32:NO_ERROR"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_FUNCTION), "Win32:ERROR_INVALID_FUNCTION"},
    {static_cast<std::int32_t>(platform::ERROR_FILE_NOT_FOUND), "Win32:ERROR_FILE_NOT_FOUND"},
    {static_cast<std::int32_t>(platform::ERROR_PATH_NOT_FOUND), "Win32:ERROR_PATH_NOT_FOUND"},
    {static_cast<std::int32_t>(platform::ERROR_TOO_MANY_OPEN_FILES), "Win32:ERROR_TOO_MANY_OPEN_FILES"},
    {static_cast<std::int32_t>(platform::ERROR_ACCESS_DENIED), "Win32:ERROR_ACCESS_DENIED"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_HANDLE), "Win32:ERROR_INVALID_HANDLE"},
    {static_cast<std::int32_t>(platform::ERROR_NOT_ENOUGH_MEMORY), "Win32:ERROR_NOT_ENOUGH_MEMORY"},
    {static_cast<std::int32_t>(platform::ERROR_BAD_FORMAT), "Win32:ERROR_BAD_FORMAT"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_DATA), "Win32:ERROR_INVALID_DATA"},
    {static_cast<std::int32_t>(platform::ERROR_OUTOFMEMORY), "Win32:ERROR_OUTOFMEMORY"},
    {static_cast<std::int32_t>(platform::ERROR_NOT_READY), "Win32:ERROR_NOT_READY"},
    {static_cast<std::int32_t>(platform::ERROR_BAD_LENGTH), "Win32:ERROR_BAD_LENGTH"},
    {static_cast<std::int32_t>(platform::ERROR_SEEK), "Win32:ERROR_SEEK"},
    {static_cast<std::int32_t>(platform::ERROR_WRITE_FAULT), "Win32:ERROR_WRITE_FAULT"},
    {static_cast<std::int32_t>(platform::ERROR_READ_FAULT), "Win32:ERROR_READ_FAULT"},
    {static_cast<std::int32_t>(platform::ERROR_GEN_FAILURE), "Win32:ERROR_GEN_FAILURE"},
    {static_cast<std::int32_t>(platform::ERROR_SHARING_VIOLATION), "Win32:ERROR_SHARING_VIOLATION"},
    {static_cast<std::int32_t>(platform::ERROR_LOCK_VIOLATION), "Win32:ERROR_LOCK_VIOLATION"},
    {static_cast<std::int32_t>(platform::ERROR_HANDLE_EOF), "Win32:ERROR_HANDLE_EOF"},
    {static_cast<std::int32_t>(platform::ERROR_HANDLE_DISK_FULL), "Win32:ERROR_HANDLE_DISK_FULL"},
    {static_cast<std::int32_t>(platform::ERROR_NOT_SUPPORTED), "Win32:ERROR_NOT_SUPPORTED"},
    {static_cast<std::int32_t>(platform::ERROR_FILE_EXISTS), "Win32:ERROR_FILE_EXISTS"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_PARAMETER), "Win32:ERROR_INVALID_PARAMETER"},
    {static_cast<std::int32_t>(platform::ERROR_BROKEN_PIPE), "Win32:ERROR_BROKEN_PIPE"},
    {static_cast<std::int32_t>(platform::ERROR_BUFFER_OVERFLOW), "Win32:ERROR_BUFFER_OVERFLOW"},
    {static_cast<std::int32_t>(platform::ERROR_DISK_FULL), "Win32:ERROR_DISK_FULL"},
    {static_cast<std::int32_t>(platform::ERROR_CALL_NOT_IMPLEMENTED), "Win32:ERROR_CALL_NOT_IMPLEMENTED"},
    {static_cast<std::int32_t>(platform::ERROR_SEM_TIMEOUT), "Win32:ERROR_SEM_TIMEOUT"},
    {static_cast<std::int32_t>(platform::ERROR_INSUFFICIENT_BUFFER), "Win32:ERROR_INSUFFICIENT_BUFFER"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_NAME), "Win32:ERROR_INVALID_NAME"},
    {static_cast<std::int32_t>(platform::ERROR_MOD_NOT_FOUND), "Win32:ERROR_MOD_NOT_FOUND"},
    {static_cast<std::int32_t>(platform::ERROR_PROC_NOT_FOUND), "Win32:ERROR_PROC_NOT_FOUND"},
    {static_cast<std::int32_t>(platform::ERROR_NEGATIVE_SEEK), "Win32:ERROR_NEGATIVE_SEEK"},
    {static_cast<std::int32_t>(platform::ERROR_DIR_NOT_EMPTY), "Win32:ERROR_DIR_NOT_EMPTY"},
    {static_cast<std::int32_t>(platform::ERROR_BAD_PATHNAME), "Win32:ERROR_BAD_PATHNAME"},
    {static_cast<std::int32_t>(platform::ERROR_BUSY), "Win32:ERROR_BUSY"},
    {static_cast<std::int32_t>(platform::ERROR_ALREADY_EXISTS), "Win32:ERROR_ALREADY_EXISTS"},
    {static_cast<std::int32_t>(platform::ERROR_BAD_EXE_FORMAT), "Win32:ERROR_BAD_EXE_FORMAT"},
    {static_cast<std::int32_t>(platform::ERROR_FILENAME_EXCED_RANGE), "Win32:ERROR_FILENAME_EXCED_RANGE"},
    {static_cast<std::int32_t>(platform::ERROR_NO_MORE_ITEMS), "Win32:ERROR_NO_MORE_ITEMS"},
    {static_cast<std::int32_t>(platform::ERROR_DIRECTORY), "Win32:ERROR_DIRECTORY"},
    {static_cast<std::int32_t>(platform::ERROR_NOT_OWNER), "Win32:ERROR_NOT_OWNER"},
    {static_cast<std::int32_t>(platform::ERROR_TOO_MANY_POSTS), "Win32:ERROR_TOO_MANY_POSTS"},
    {static_cast<std::int32_t>(platform::ERROR_MR_MID_NOT_FOUND), "Win32:ERROR_MR_MID_NOT_FOUND"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_ADDRESS), "Win32:ERROR_INVALID_ADDRESS"},
    {static_cast<std::int32_t>(platform::ERROR_ABANDONED_WAIT_0), "Win32:ERROR_ABANDONED_WAIT_0"},
    {static_cast<std::int32_t>(platform::ERROR_OPERATION_ABORTED), "Win32:ERROR_OPERATION_ABORTED"},
    {static_cast<std::int32_t>(platform::ERROR_IO_INCOMPLETE), "Win32:ERROR_IO_INCOMPLETE"},
    {static_cast<std::int32_t>(platform::ERROR_IO_PENDING), "Win32:ERROR_IO_PENDING"},
    {static_cast<std::int32_t>(platform::ERROR_NOACCESS), "Win32:ERROR_NOACCESS"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_FLAGS), "Win32:ERROR_INVALID_FLAGS"},
    {static_cast<std::int32_t>(platform::ERROR_KEY_HAS_CHILDREN), "Win32:ERROR_KEY_HAS_CHILDREN"},
    {static_cast<std::int32_t>(platform::ERROR_NOT_FOUND), "Win32:ERROR_NOT_FOUND"},
    {static_cast<std::int32_t>(platform::ERROR_INVALID_WINDOW_HANDLE), "Win32:ERROR_INVALID_WINDOW_HANDLE"},
    {static_cast<std::int32_t>(platform::ERROR_CANNOT_FIND_WND_CLASS), "Win32:ERROR_CANNOT_FIND_WND_CLASS"},
    {static_cast<std::int32_t>(platform::ERROR_CLASS_ALREADY_EXISTS), "Win32:ERROR_CLASS_ALREADY_EXISTS"},
    {static_cast<std::int32_t>(platform::ERROR_CLASS_DOES_NOT_EXIST), "Win32:ERROR_CLASS_DOES_NOT_EXIST"},
    {static_cast<std::int32_t>(platform::ERROR_TIMEOUT), "Win32:ERROR_TIMEOUT"},
    {static_cast<std::int32_t>(platform::ERROR_NOT_ENOUGH_QUOTA), "Win32:ERROR_NOT_ENOUGH_QUOTA"},
    {Code(platform::S_OK), "OLE:S_OK"},
    {Code(platform::S_FALSE), "OLE:S_FALSE"},
    {Code(platform::E_NOTIMPL), "OLE:E_NOTIMPL"},
    {Code(platform::E_NOINTERFACE), "OLE:E_NOINTERFACE"},
    {Code(platform::E_POINTER), "OLE:E_POINTER"},
    {Code(platform::E_ABORT), "OLE:E_ABORT"},
    {Code(platform::E_FAIL), "OLE:E_FAIL"},
    {Code(platform::E_UNEXPECTED), "OLE:E_UNEXPECTED"},
    {Code(platform::E_ACCESSDENIED), "OLE:E_ACCESSDENIED"},
    {Code(platform::E_OUTOFMEMORY), "OLE:E_OUTOFMEMORY"},
    {Code(platform::E_INVALIDARG), "OLE:E_INVALIDARG"},
    {Code(platform::CLASS_E_NOAGGREGATION), "OLE:CLASS_E_NOAGGREGATION"},
    {Code(platform::CLASS_E_CLASSNOTAVAILABLE), "OLE:CLASS_E_CLASSNOTAVAILABLE"},
    {Code(platform::REGDB_E_CLASSNOTREG), "OLE:REGDB_E_CLASSNOTREG"},
    {Code(platform::CO_E_NOTINITIALIZED), "OLE:CO_E_NOTINITIALIZED"},
    {Code(platform::CO_E_DLLNOTFOUND), "OLE:CO_E_DLLNOTFOUND"},
    {Code(platform::CO_E_ERRORINDLL), "OLE:CO_E_ERRORINDLL"},
    {Code(platform::CO_E_CLASSSTRING), "OLE:CO_E_CLASSSTRING"},
    {Code(platform::RPC_E_CHANGED_MODE), "OLE:RPC_E_CHANGED_MODE"},
    {Code(platform::DISP_E_UNKNOWNINTERFACE), "OLE:DISP_E_UNKNOWNINTERFACE"},
    {Code(platform::DISP_E_MEMBERNOTFOUND), "OLE:DISP_E_MEMBERNOTFOUND"},
    {Code(platform::DISP_E_PARAMNOTFOUND), "OLE:DISP_E_PARAMNOTFOUND"},
    {Code(platform::DISP_E_TYPEMISMATCH), "OLE:DISP_E_TYPEMISMATCH"},
    {Code(platform::DISP_E_UNKNOWNNAME), "OLE:DISP_E_UNKNOWNNAME"},
    {Code(platform::DISP_E_EXCEPTION), "OLE:DISP_E_EXCEPTION"},
    {Code(platform::DISP_E_OVERFLOW), "OLE:DISP_E_OVERFLOW"},
    {Code(platform::DISP_E_BADPARAMCOUNT), "OLE:DISP_E_BADPARAMCOUNT"},
    {Code(platform::DISP_E_PARAMNOTOPTIONAL), "OLE:DISP_E_PARAMNOTOPTIONAL"},
    {Code(speech::AUDERR_NONE), "SAPI:AUDERR_NONE"},
    {Code(speech::AUDERR_BADDEVICEID), "SAPI:AUDERR_BADDEVICEID"},
    {Code(speech::AUDERR_NEEDWAVEFORMAT), "SAPI:AUDERR_NEEDWAVEFORMAT"},
    {Code(speech::AUDERR_NOTSUPPORTED), "SAPI:AUDERR_NOTSUPPORTED"},
    {Code(speech::AUDERR_NOTENOUGHDATA), "SAPI:AUDERR_NOTENOUGHDATA"},
    {Code(speech::AUDERR_NOTIMPLEMENTED), "SAPI:AUDERR_NOTIMPLEMENTED"},
    {Code(speech::AUDERR_WAVEFORMATNOTSUPPORTED), "SAPI:AUDERR_WAVEFORMATNOTSUPPORTED"},
    {Code(speech::AUDERR_WAVEDEVICEBUSY), "SAPI:AUDERR_WAVEDEVICEBUSY"},
    {Code(speech::AUDERR_INVALIDPARAM), "SAPI:AUDERR_INVALIDPARAM"},
    {Code(speech::AUDERR_INVALIDNOTIFYSINK), "SAPI:AUDERR_INVALIDNOTIFYSINK"},
    {Code(speech::AUDERR_ALREADYCLAIMED), "SAPI:AUDERR_ALREADYCLAIMED"},
    {Code(speech::AUDERR_NOTCLAIMED), "SAPI:AUDERR_NOTCLAIMED"},
    {Code(speech::AUDERR_ALREADYSTARTED), "SAPI:AUDERR_ALREADYSTARTED"},
    {Code(speech::AUDERR_NOTSTARTED), "SAPI:AUDERR_NOTSTARTED"},
    {Code(speech::TTSERR_NONE), "SAPI:TTSERR_NONE"},
    {Code(speech::TTSERR_INVALIDINTERFACE), "SAPI:TTSERR_INVALIDINTERFACE"},
    {Code(speech::TTSERR_OUTOFDISK), "SAPI:TTSERR_OUTOFDISK"},
    {Code(speech::TTSERR_NOTSUPPORTED), "SAPI:TTSERR_NOTSUPPORTED"},
    {Code(speech::TTSERR_VALUEOUTOFRANGE), "SAPI:TTSERR_VALUEOUTOFRANGE"},
    {Code(speech::TTSERR_INVALIDWINDOW), "SAPI:TTSERR_INVALIDWINDOW"},
    {Code(speech::TTSERR_INVALIDPARAM), "SAPI:TTSERR_INVALIDPARAM"},
    {Code(speech::TTSERR_INVALIDMODE), "SAPI:TTSERR_INVALIDMODE"},
    {Code(speech::TTSERR_INVALIDKEY), "SAPI:TTSERR_INVALIDKEY"},
    {Code(speech::TTSERR_WAVEFORMATNOTSUPPORTED), "SAPI:TTSERR_WAVEFORMATNOTSUPPORTED"},
    {Code(speech::TTSERR_INVALIDCHAR), "SAPI:TTSERR_INVALIDCHAR"},
    {Code(speech::TTSERR_QUEUEFULL), "SAPI:TTSERR_QUEUEFULL"},
    {Code(speech::TTSERR_WAVEDEVICEBUSY), "SAPI:TTSERR_WAVEDEVICEBUSY"},
    {Code(speech::TTSERR_NOTPAUSED), "SAPI:TTSERR_NOTPAUSED"},
    {Code(speech::TTSERR_ALREADYPAUSED), "SAPI:TTSERR_ALREADYPAUSED"},
    {TERR_WRONGOLE, "SAPI TTS:TERR_WRONGOLE"},
    {TERR_OLEINITFAILED, "SAPI TTS:TERR_OLEINITFAILED"},
    {TERR_TTSENUM, "SAPI TTS:TERR_TTSENUM"},
    {TERR_TTSFIND, "SAPI TTS:TERR_TTSFIND"},
    {TERR_TTSCOCREATE, "SAPI TTS:TERR_TTSCOCREATE"},
    {TERR_TTSSELECT, "SAPI TTS:TERR_TTSSELECT"},
    {TERR_NOMODES, "SAPI TTS:TERR_NOMODES"},
    {TERR_NOTENOUGHMEMORY, "SAPI TTS:TERR_NOTENOUGHMEMORY"},
    {TERR_NOSUCHMODE, "SAPI TTS:TERR_NOSUCHMODE"},
    {TERR_BADPARAMETER, "SAPI TTS:TERR_BADPARAMETER"},
    {TERR_BADDEVICETYPE, "SAPI TTS:TERR_BADDEVICETYPE"},
    {TERR_BADDEVICEHANDLE, "SAPI TTS:TERR_BADDEVICEHANDLE"},
    {TERR_CREATEMMAUDIO, "SAPI TTS:TERR_CREATEMMAUDIO"},
    {TERR_ASSIGNMMAUDIO, "SAPI TTS:TERR_ASSIGNMMAUDIO"},
    {TERR_CREATETTS, "SAPI TTS:TERR_CREATETTS"},
    {TERR_BUSY, "SAPI TTS:TERR_BUSY"},
    {TERR_CREATETTSFIND, "SAPI TTS:TERR_CREATETTSFIND"},
    {TERR_TOOLONG, "SAPI TTS:TERR_TOOLONG"},
    {TERR_NOSUCHINTERFACE, "SAPI TTS:TERR_NOSUCHINTERFACE"},
}};

// A linear scan over all 136 rows, cheap for a table this size; the first equal code decides. A
// code in no row, such as a layer code that is not listed or any stray value, gives Unknown Error,
// which TTSErrorName still prints with its number.
std::string_view NameOf(std::int32_t code) {
  for (const CodeName& entry : kNames) {
    if (entry.code == code) return entry.name;
  }
  // A literal, so the returned view stays valid after the call.
  return "Unknown Error";
}

}  // namespace

// Returns the code as decimal, as hexadecimal and by name, for example -2147467259 (0x80004005)
// 'OLE:E_FAIL'. The next call on the same thread overwrites the text, so a caller that needs two
// names in one trace line must copy the first before asking for the second.
const char* TTSErrorName(long code) {
  // One buffer per thread: forms on several threads each read their own text.
  thread_local char text[256];
  // Codes are 32-bit values, whether they came as a Windows error or an HRESULT.
  const auto value =
      code == -1 ? static_cast<std::int32_t>(platform::GetLastError()) : static_cast<std::int32_t>(code);
  // The value -1 is a request, not a code: it reads the thread's current last error, which Fail
  // set, so TTSErrorName(-1) names the reason of the last failed call. A long outside the 32-bit
  // range keeps only its low 32 bits, so 2147500037 and -2147467259 both reach the E_FAIL row.
  const std::string_view name = NameOf(value);
  // %x gets the value as unsigned, so a negative code prints as its bit pattern, 0x80004005 rather
  // than a minus sign; %.*s prints exactly the name's length because a string_view need not end in
  // a terminator. The longest row name fits well within the 256-byte buffer, and snprintf cuts
  // anything longer.
  std::snprintf(text, sizeof text, "%d (0x%x) '%.*s'", value, static_cast<unsigned>(value),
                static_cast<int>(name.size()), name.data());
  // The pointer stays valid for the life of the thread.
  return text;
}
