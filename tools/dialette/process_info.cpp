// Reading an application's process from /proc.
#include "tools/dialette/process_info.h"

#include <fstream>

namespace dialette {

std::string CommandName(std::uint32_t process) {
  std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool Stopped(std::uint32_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  // The state letter follows the command name, which may itself hold ") ".
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  return stat[close + 2] == 'T' || stat[close + 2] == 't';
}

}  // namespace dialette
