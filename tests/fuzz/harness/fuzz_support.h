// What every harness needs around the code under test: a machine root of its own,
// error boxes and dialogs answered silently, and input bytes turned into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// Points QRVLX_ROOT at a fresh temporary folder (once per process) and installs a
// prompter that takes every dialog's default answer without printing it. Returns the
// root.
const std::filesystem::path& Setup();

// Replaces the file at path with the bytes.
void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// The bytes as text, NUL bytes included.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at the first occurrence of the separator; the second part is empty
// when there is none. Lets one input carry two files or a file and a command.
std::pair<std::string_view, std::string_view> Split(std::string_view input, std::string_view separator);

}  // namespace fuzz
