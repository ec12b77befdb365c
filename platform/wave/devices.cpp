// The device list over the drivers.
#include "platform/wave/devices.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct DriverTable {
  std::mutex mutex;
  bool chosen = false;
  std::string chosen_for;  // QRVLX_AUDIO and QRVLX_ROOT at the choice
  std::shared_ptr<WaveDriver> sound;
  // Numbers start at 1 and only grow. Map order is therefore registration order, and an
  // unregistered number is never handed out again.
  int next_registration = 1;
  std::map<int, std::shared_ptr<WaveDriver>> registered;  // in registration order
};

DriverTable& Drivers() {
  static DriverTable table;
  return table;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// The returned number is what UnregisterWaveDriver takes. Registering the same driver twice gives
// two entries and lists its devices twice.
int RegisterWaveDriver(std::shared_ptr<WaveDriver> driver) {
  DriverTable& table = Drivers();
  std::lock_guard lock(table.mutex);
  const int registration = table.next_registration++;
  table.registered.emplace(registration, std::move(driver));
  return registration;
}

void UnregisterWaveDriver(int registration) {
  DriverTable& table = Drivers();
  std::lock_guard lock(table.mutex);
  // An unknown number changes nothing.
  table.registered.erase(registration);
}

namespace wave_internal {

std::vector<DeviceRef> ListDevices(WaveDirection direction, bool may_rechoose) {
  DriverTable& table = Drivers();
  std::lock_guard lock(table.mutex);
  // An empty QRVLX_AUDIO counts as unset.
  const std::string audio = Environment("QRVLX_AUDIO");
  // The newline joins the two variables, so a change in either one gives a different key.
  const std::string key = audio + '\n' + Environment("QRVLX_ROOT");
  // The first call always chooses. Later calls choose again only when the caller allows it and the
  // key changed. A nullptr result, from none or an unknown value, still counts as chosen.
  if (!table.chosen || (may_rechoose && key != table.chosen_for)) {
    table.sound = ChooseSoundDriver(audio.empty() ? nullptr : audio.c_str());
    table.chosen = true;
    table.chosen_for = key;
  }
  std::vector<DeviceRef> devices;
  auto add = [&](const std::shared_ptr<WaveDriver>& driver) {
    if (driver == nullptr) return;
    std::size_t index = 0;
    // index is the device's position in its own driver's list. The sound driver's devices come
    // first, then each registered driver's in turn.
    for (WaveDeviceInfo& info : driver->Devices(direction)) devices.push_back({driver, index++, std::move(info)});
  };
  add(table.sound);
  for (const auto& [registration, driver] : table.registered) add(driver);
  return devices;
}

}  // namespace wave_internal
}  // namespace platform
