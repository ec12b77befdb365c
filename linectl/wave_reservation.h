// The machine-wide reservation of a sound-card wave device by its id: the named
// mutex "Quorvel Wave Mutex ID=<id>", owned while the reservation is held, so no
// control of any process can reserve the same device meanwhile.
#pragma once

#include <optional>
#include <string>

#include "platform/kernel/mutex.h"

namespace qrvlx {

class WaveReservation {
 public:
  enum class Outcome { kTaken, kHeldElsewhere, kNotCreated };

  WaveReservation() = default;
  ~WaveReservation() { Release(); }
  WaveReservation(const WaveReservation&) = delete;
  WaveReservation& operator=(const WaveReservation&) = delete;

  static std::string MutexName(int deviceId);

  // Takes the device's mutex; a reservation already held is released first. Must be
  // called on the thread that releases it.
  Outcome Take(int deviceId);
  // Gives the device back; nothing when none is held.
  void Release();
  bool Held() const { return mutex_.has_value(); }

 private:
  std::optional<platform::Mutex> mutex_;
};

}  // namespace qrvlx
