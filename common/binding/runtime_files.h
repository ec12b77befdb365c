// Where the binding layer finds the runtime's libraries.
//
// The folder is QRVLX_RUNTIME_DIR when that is set, else the product's private folder
// "qrvlx" under the folder of the installed libraries (the one the platform library
// was loaded from). A build tree lays them out alike (lib/ and lib/qrvlx/), so a
// program started by hand finds the simulated runtime as an installed one does.
#pragma once

#include <filesystem>

// The private folder's name, under the product's library folder.
inline constexpr const char* kPrivateLibraryFolder = "qrvlx";

std::filesystem::path DialAPIRuntimeDirectory();
// The file a family's library is loaded from: its file name in Linux form in the
// runtime folder ("LIBDXXMT.DLL" -> <folder>/libdxxmt.so).
std::filesystem::path DialAPIRuntimePath(const char* name);
