// Starting a program by command line, the WinExec way.
//
// The first word of the command line (or its quoted text) names the program; the
// rest is split into arguments at blanks and tabs, with double quotes grouping.
// A name without a folder is looked up as Windows looks it up: the folder of the
// program that calls, then the current folder, then each folder of PATH. A Windows
// program name maps to the Linux file as library names do: lower case, and the
// ".EXE" extension dropped ("SETUP.EXE" -> setup).
//
// The program starts detached in a session of its own and is never waited for; an
// intermediate process that ends at once makes init its parent, so no zombie is
// left behind whoever the caller is. It inherits standard input, output and error
// and the environment, and no other descriptor.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/last_error.h"

namespace platform {

using UINT = unsigned int;

// Show states (recorded only: programs here have no windows).
inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOW = 5;

// Starts the program. Returns a value above 31 when it started; otherwise 0 (no
// resources), ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (a folder in the name does
// not exist) or ERROR_BAD_FORMAT (the file cannot be run).
UINT WinExec(const char* command_line, UINT show);

// The pieces WinExec is made of, for tests and for callers that want them.
// The words of a command line: program name first.
std::vector<std::string> SplitCommandLine(std::string_view command_line);
// The Linux file name of a program name ("SETUP.EXE" -> "setup").
std::string ProgramFileName(std::string_view name);
// The file WinExec would start for `name`, or nothing.
std::optional<std::filesystem::path> FindProgram(std::string_view name);

}  // namespace platform
