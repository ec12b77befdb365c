// Digit types, the digit buffer count and clearing.
#include <array>

#include "channels/line_checks.h"
#include "channels/line_owner.h"
#include "channels/scchan.h"
#include "dialogic/digits.h"
#include "dialogic/dx_error.h"
#include "dialogic/dx_runtime.h"

namespace dialogic {

using qrvlx::LineOwner;
using qrvlx::Status;

namespace {

// Error number of every report from ChangeDigitType and SetOnly, both for an out-of-range type and
// for a failing dx_setdigtyp.
constexpr unsigned kErrDigitType = 20084;
// These equal DigitTypeBit(1) and DigitTypeBit(4), so MFDisable and MFEnable each leave exactly
// one detected type.
constexpr unsigned short kDtmfOnly = 0x01;
constexpr unsigned short kMfOnly = 0x08;

Status ChangeDigitType(LineOwner* control, int line, int type, bool enable) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  const char* op = enable ? "EnableDigitType()" : "DisableDigitType()";
  const unsigned short bit = DigitTypeBit(type);
  // A type outside 1..6 is refused before the channel record or the board is touched.
  if (bit == 0)
    return static_cast<Status>(
        qrvlx::ReportError(control, kErrDigitType, "%s: %d is not a valid digit type.", op, type));
  qrvlx::ScChan& ch = *qrvlx::Chan(line);
  // The record keeps the cumulative set: enabling type 1 and then type 4 sends 0x01 and then 0x09
  // to the board, and disabling 1 afterwards sends 0x08.
  ch.DigitTypes = static_cast<std::uint16_t>(enable ? (ch.DigitTypes | bit) : (ch.DigitTypes & ~bit));
  if (dx_setdigtyp(vox.handle, ch.DigitTypes) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrDigitType, "%s:Dialogic API error dx_setdigtyp(%d, 0x%x)=%ld '%s'%s", op,
        vox.handle, ch.DigitTypes, err, ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

// Writes the mask straight to the board and leaves ch.DigitTypes as it was.
Status SetOnly(LineOwner* control, int line, unsigned short mask) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  if (dx_setdigtyp(vox.handle, mask) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(
        control, kErrDigitType, "Dialogic API error dx_setdigtyp(%d)=%ld '%s'%s", vox.handle, err,
        ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

}  // namespace

unsigned short DigitTypeBit(int type) {
  constexpr std::array<unsigned short, 6> kBits{0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
  // Type 3 gives kBits[2] = 0x04; 0 or 7 gives 0, which ChangeDigitType treats as an invalid type.
  return type >= 1 && type <= 6 ? kBits[static_cast<std::size_t>(type - 1)] : 0;
}

Status EnableDigitType(LineOwner* control, int line, int type) {
  return ChangeDigitType(control, line, type, true);
}
Status DisableDigitType(LineOwner* control, int line, int type) {
  return ChangeDigitType(control, line, type, false);
}
Status MFEnable(LineOwner* control, int line) { return SetOnly(control, line, kMfOnly); }
Status MFDisable(LineOwner* control, int line) { return SetOnly(control, line, kDtmfOnly); }

Status ClearDigits(LineOwner* control, int line) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  // Discards the digits waiting in the voice device's buffer; a failure is reported as 20020.
  if (dx_clrdigbuf(vox.handle) == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20020, "Dialogic API error clrdtmf(%d)=%ld '%s'%s", vox.handle, err,
        ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  return 0;
}

Status GetNrDigits(LineOwner* control, int line, short* count) {
  qrvlx::CheckedDevice vox;
  if (Status st = qrvlx::CheckVox(control, line, &vox)) return st;
  // The runtime returns the count of digits waiting in the buffer, or -1 when the call fails.
  const long n = ATDX_BUFDIGS(vox.handle);
  if (n == -1) {
    const long err = ATDV_LASTERR(vox.handle);
    return static_cast<Status>(qrvlx::ReportError(
        control, 20033, "Dialogic API error ATDX_BUFDIGS(%d)=%ld '%s'%s", vox.handle, err,
        ATDV_ERRMSGP(vox.handle), DxHint(err)));
  }
  // count may be null, in which case the call only checks the line and the buffer.
  if (count != nullptr) *count = static_cast<short>(n);
  return 0;
}

}  // namespace dialogic
