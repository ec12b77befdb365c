// Private-profile (INI) files: sections of key=value lines.
//
// A file name without a directory is the file of that name in the Windows
// directory of the machine root (found without regard to case when the exact name
// is missing). Section and key names are matched exactly, case included. Keys are
// enumerated in file order, identical keys as often as they stand in the file (a
// look-up by key finds the first of them); values arrive with surrounding blanks
// removed and one pair of enclosing quotes stripped. A missing file or section reads
// as empty. Lines beginning with ';' are comments. A parsed file is kept until its
// size, times, inode or (while it is younger than two seconds) its text change.
//
// The buffer conventions are those of the platform calls: results are NUL
// terminated; lists are NUL-separated and end with an extra NUL; the return value
// is the number of characters copied without the final NUL, size-1 (a value) or
// size-2 (a list) when the buffer was too small.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel/last_error.h"

namespace platform {

// The path a profile file name stands for.
std::filesystem::path ProfilePath(const char* file);

// section and key given: the value (or `default_value`). key nullptr: the key names
// of the section. section nullptr: the section names.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                              char* out, DWORD size, const char* file);
// The value read as a decimal number (leading digits), else `default_value`.
unsigned GetPrivateProfileInt(const char* section, const char* key, int default_value,
                              const char* file);
// The "key=value" lines of a section, NUL-separated, with a final extra NUL.
DWORD GetPrivateProfileSection(const char* section, char* out, DWORD size, const char* file);
// The section names, NUL-separated, with a final extra NUL.
DWORD GetPrivateProfileSectionNames(char* out, DWORD size, const char* file);

// Sets a key (creating section and file as needed); value nullptr deletes the key,
// key nullptr deletes the whole section. False with the last error on failure.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// A parsed file: its sections in file order, each with its lines as they stand. The
// names and values are views of the profile's own copy of the text.
struct ProfileSection {
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> entries;  // in file order
};
struct ParsedProfile {
  std::vector<ProfileSection> sections;
  std::unique_ptr<const std::string> text;  // what the views point into
};

// The reader without the file system: the calls above parse a file's bytes with
// ParseProfile and answer from the result with the look-ups below, which follow the
// same rules (section nullptr, key nullptr, buffers) on a profile already parsed.
ParsedProfile ParseProfile(std::string_view text);
DWORD LookUpProfileString(const ParsedProfile& profile, const char* section, const char* key,
                          const char* default_value, char* out, DWORD size);
unsigned LookUpProfileInt(const ParsedProfile& profile, const char* section, const char* key,
                          int default_value);
DWORD LookUpProfileSection(const ParsedProfile& profile, const char* section, char* out, DWORD size);
// The text of a file after WritePrivateProfileString made that change to it.
std::string EditProfileText(std::string_view text, const char* section, const char* key,
                            const char* value);

// Settings that come from memory rather than a file: while one of these lives, every
// call above given exactly the file name `file` reads (and changes) `text`, parsed
// once, instead of the file system. One per name at a time.
class ProfileInMemory {
 public:
  ProfileInMemory(std::string file, std::string_view text);
  ~ProfileInMemory();
  ProfileInMemory(const ProfileInMemory&) = delete;
  ProfileInMemory& operator=(const ProfileInMemory&) = delete;

 private:
  std::string file_;
};

}  // namespace platform
