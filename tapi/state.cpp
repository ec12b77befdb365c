// The process-wide TAPI state and the blocks it hands to TAPI.
#include "tapi/state.h"

#include "channels/scchan.h"

namespace qrvlx::tapi {

VariableBlock::VariableBlock() : bytes_(new std::uint64_t[kVariableBlockSize / sizeof(std::uint64_t)]()) {
  // Every variable-size TAPI structure begins with its total size.
  *reinterpret_cast<std::uint32_t*>(bytes_.get()) = static_cast<std::uint32_t>(kVariableBlockSize);
}

TapiState& Tapi() {
  static TapiState state;
  return state;
}

ScChan* TapiRecord() { return Chan(TapiRecordIndex()); }

int OwnerLogLevel() {
  const LineOwner* owner = Tapi().Owner;
  return owner != nullptr ? owner->LogLevel() : 0;
}

LINECALLPARAMS* CallParams() {
  TapiState& t = Tapi();
  return t.CallParams ? t.CallParams->As<LINECALLPARAMS>() : nullptr;
}

}  // namespace qrvlx::tapi
