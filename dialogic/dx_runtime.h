// The Dialogic runtime as the back end sees it: the vendor interface (functions,
// structures, constants) reached through the binding layer's wrappers, which carry the
// runtime's own names. The back end includes this header and never links the runtime.
#pragma once

#include "common/binding/dialapi.h"
