// Device parameter stores of the simulated boards and the far end's reading of them.
#include "runtimes/dialogic/src/parm_store.h"

#include <cerrno>
#include <cstdlib>

namespace dlgsim {

namespace {

// A channel with a voice part keeps its parameters there; one without uses its time slot's store
// and must have a line.
ParamStore& ParamsOfChan(Chan& c) { return c.voice ? c.voice->params : c.line->params; }

}  // namespace

ParamStore& ParamsOf(Device& d) {
  // A board device uses the board's store; otherwise the device must have a channel.
  if (d.board != nullptr) return d.board->params;
  return ParamsOfChan(*d.chan);
}

ParamStore* ParamsOfName(Runtime& rt, const std::string& name) {
  if (Board* b = rt.FindBoard(name); b != nullptr) return &b->params;
  if (Chan* c = rt.FindChan(name); c != nullptr) return &ParamsOfChan(*c);
  return nullptr;
}

long ParamValue(const ParamStore& store, unsigned long parm) {
  auto it = store.find(parm);
  if (it != store.end()) return it->second;
  // Unset parameters read as the runtime's defaults.
  return parm == DXCH_RINGCNT ? 1 : 0;
}

std::string ParmReply(Runtime& rt, const std::string& device, const std::string& number) {
  ParamStore* store = ParamsOfName(rt, device);
  if (store == nullptr) return "ERR no device " + device;
  char* end = nullptr;
  // errno is cleared so that ERANGE can only come from this conversion.
  errno = 0;
  // Base 0 takes decimal, 0x hexadecimal and leading-0 octal, so "010" reads parameter 8.
  const unsigned long parm = std::strtoul(number.c_str(), &end, 0);
  // A leading '-' is rejected explicitly because strtoul would accept it and negate the value.
  if (number.empty() || number[0] == '-' || *end != '\0' || errno == ERANGE) return "ERR bad parameter number " + number;
  return "OK " + std::to_string(ParamValue(*store, parm));
}

}  // namespace dlgsim
