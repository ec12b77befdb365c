// The line devices of the simulated provider, as <root>/windows/tapi.ini describes them.
//
// Each section whose name starts with "Line" is one device, numbered in file order:
//
//   [Line1]
//   Name=Simulated line 1            line name (dwLineName)
//   ProviderInfo=Quorvel simulator   provider text (dwProviderInfo)
//   SwitchInfo=Simulated switch      switch text (dwSwitchInfo)
//   Address=2001                     the line's own number on the switch (required)
//   MediaModes=0x1C                  dwMediaModes of the capabilities (default 0x4)
//   OpenMediaModes=0x0C              the media modes lineOpen accepts (default MediaModes)
//   MonitorDigitModes=0x2            dwMonitorDigitModes (default 0x2, DTMF)
//   WaveClasses=wave/in,wave/out     the classes lineGetID answers (of wave/in, wave/out,
//                                    wave, comm; default wave/in,wave/out)
//   IdSize=4                         bytes of the ids lineGetID returns, 1 to 4 (default 4)
//   Rings=1                          lineGetNumRings until lineSetNumRings (default 1)
//   ToneGeneration=yes               whether lineGenerateTone works (default yes)
//
// A section with a value that does not parse is reported on the debug output and left
// out; the devices after it move up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapisim {

struct DeviceConfig {
  std::string name;
  std::string provider_info;
  std::string switch_info;
  std::string address;
  std::uint32_t media_modes = 0x4;
  std::uint32_t open_media_modes = 0x4;
  std::uint32_t monitor_digit_modes = 0x2;
  std::vector<std::string> wave_classes;
  std::uint32_t id_size = 4;
  std::uint32_t rings = 1;
  bool tone_generation = true;
};

// The devices of the current machine root (none without tapi.ini).
std::vector<DeviceConfig> ReadDeviceConfigs();

}  // namespace tapisim
