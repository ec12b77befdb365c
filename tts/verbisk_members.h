// The control's properties and methods, each group added by its own file.
#pragma once

#include "tts/verbisk_ctrl.h"

namespace verbsapi {

struct VerbiskMembers {
  static void AddProperties(CVerbiskCtrl& c);       // verbisk_ctrl.cpp
  static void AddEngineMethods(CVerbiskCtrl& c);    // verbisk_engine_methods.cpp
  static void AddSpeakMethods(CVerbiskCtrl& c);     // verbisk_speak_methods.cpp
  static void AddAttributeMethods(CVerbiskCtrl& c); // verbisk_attribute_methods.cpp
};

}  // namespace verbsapi
