// Ownership of libre objects: libre counts references itself, and mem_deref drops ours.
#pragma once

#include "runtimes/dialogic/src/sip/libre.h"

#include <memory>

namespace dlgsim::sip {

struct ReDeref {
  void operator()(void* object) const { mem_deref(object); }
};
template <typename T>
using RePtr = std::unique_ptr<T, ReDeref>;

}  // namespace dlgsim::sip
