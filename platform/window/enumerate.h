// Every window of a class across the root.
//
// FindWindow answers with one window; a program that speaks to all windows of a class
// (the line simulator announcing itself to every line control) asks for the list.
#pragma once

#include <string_view>
#include <vector>

#include "platform/window/types.h"

namespace platform {

// The live windows of the class (compared without regard to case) in every process
// of the root, this one included, in handle order. Entries that windows of dead
// processes left behind are removed on the way. The windows of a stopped process
// are listed without asking it (it could not answer).
std::vector<HWND> FindWindowsOfClass(std::string_view class_name);

}  // namespace platform
