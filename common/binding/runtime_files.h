// Where the binding layer finds the runtime's libraries.
//
// The folder is QRVLX_RUNTIME_DIR when that is set, else the folder of the installed
// libraries: the one the platform library was loaded from, beside which the product
// libraries and the runtimes are installed. A build tree keeps them together in lib/,
// so a program started by hand finds the simulated runtime as it does under ctest.
#pragma once

#include <filesystem>

std::filesystem::path DialAPIRuntimeDirectory();
// The file a family's library is loaded from: its file name in Linux form in the
// runtime folder ("LIBDXXMT.DLL" -> <folder>/libdxxmt.so).
std::filesystem::path DialAPIRuntimePath(const char* name);
