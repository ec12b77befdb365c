// The wave device reservation: its named mutex taken and given back.
#include "linectl/wave_reservation.h"

#include <cstdio>

namespace qrvlx {

std::string WaveReservation::MutexName(int deviceId) {
  char name[64];
  std::snprintf(name, sizeof name, "Quorvel Wave Mutex ID=%d", deviceId);
  return name;
}

WaveReservation::Outcome WaveReservation::Take(int deviceId) {
  Release();
  auto created = platform::Mutex::Create(MutexName(deviceId), true);
  if (!created) return Outcome::kNotCreated;
  if (!created->created()) {
    // Someone holds a handle to it: the device is reserved elsewhere. Our handle goes.
    (void)created->close();
    return Outcome::kHeldElsewhere;
  }
  mutex_ = std::move(*created);
  return Outcome::kTaken;
}

void WaveReservation::Release() {
  if (!mutex_) return;
  // The creator owns it; closing an owned handle would keep the name alive.
  (void)mutex_->Release();
  (void)mutex_->close();
  mutex_.reset();
}

}  // namespace qrvlx
