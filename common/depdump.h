// The dependency dump: a module and every shared library it needs, with their
// dates, written into the log at start-up.
//
// The walk reads the ELF dynamic section (DT_NEEDED entries) of each module and
// finds each needed library the way the dynamic loader would (DT_RPATH/DT_RUNPATH
// with $ORIGIN, LD_LIBRARY_PATH, the system library directories).
#pragma once

// Result codes of a walk.
inline constexpr int kDepNoError = 0;
inline constexpr int kDepFileNotFound = 1;
inline constexpr int kDepNotElf = 2;  // "Not an ELF file"
inline constexpr int kDepGeneralFailure = 3;

// "No error", "File not found", "Not an ELF file", "General failure", else
// "<Error ?}".
const char* DependencyResultText(int result);

// Writes the dump of `path` into the log; returns the result of the walk of the
// first file.
int DumpDependencies(const char* path, bool versions, bool link_time, bool file_time,
                     bool show_path);

// The path of the module (executable or shared library) that holds this code.
const char* OwnModulePath();
