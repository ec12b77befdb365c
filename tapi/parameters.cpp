// The numeric call parameters: fields of the call parameters every lineMakeCall uses.
#include "tapi/operations.h"
#include "tapi/state.h"

namespace qrvlx::tapi {

namespace {

// Ties a parameter id to the LINECALLPARAMS field it addresses. The pointer-to-member lets one
// lookup serve both the get and the set operation.
struct Parameter {
  long id;
  std::uint32_t LINECALLPARAMS::*field;
};
// Ids 220, 221 and 222 are the only ones known. Any other id makes both operations report their
// own error.
constexpr Parameter kParameters[] = {
    {220, &LINECALLPARAMS::dwBearerMode},
    {221, &LINECALLPARAMS::dwMediaMode},
    {222, &LINECALLPARAMS::dwCallParamFlags},
};

// Returns the field's address inside the shared call-parameter block, so a set changes what every
// later lineMakeCall uses. Gives nullptr when the id is unknown or when the block is absent, which
// is before TapiInit allocates it or after TapiShutdown frees it.
std::uint32_t* Field(long id) {
  LINECALLPARAMS* params = CallParams();
  if (params == nullptr) return nullptr;
  for (const Parameter& p : kParameters)
    if (p.id == id) return &(params->*p.field);
  return nullptr;
}

}  // namespace

Status GetNumericParameter(LineOwner* control, int line, long parameterId, long* value) {
  if (Status st = CheckOpenLine(control, line)) return st;
  const std::uint32_t* field = Field(parameterId);
  if (field == nullptr)
    return static_cast<Status>(ReportError(control, kErrGetParameter,
                                           "Error on GetNumericParameter(%d), Unknown Parameter Type.\n",
                                           static_cast<int>(parameterId)));
  // A null value pointer is accepted: the id is still checked and 0 is returned.
  if (value != nullptr) *value = static_cast<long>(*field);
  return 0;
}

Status SetNumericParameter(LineOwner* control, int line, long parameterId, long value) {
  if (Status st = CheckOpenLine(control, line)) return st;
  std::uint32_t* field = Field(parameterId);
  // The message carries both the id and the value. On success the long is stored as its low 32
  // bits, so -1 becomes 0xFFFFFFFF.
  if (field == nullptr)
    return static_cast<Status>(ReportError(control, kErrSetParameter,
                                           "Error on SetNumericParameter(%d), Unknown Parameter Type, Value = %d.\n",
                                           static_cast<int>(parameterId), static_cast<int>(value)));
  *field = static_cast<std::uint32_t>(value);
  return 0;
}

}  // namespace qrvlx::tapi
