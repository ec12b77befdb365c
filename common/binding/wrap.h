// The shape of one wrapper: bind, trace, call the runtime function of the same name.
#pragma once

#include "common/binding/binding_internal.h"

// DIALAPI_CALL(family, group, device, failure value, function, text chain, dumps, args...)
#define DIALAPI_CALL(family, group, dev, fail, name, TEXT, DUMP, ...)                          \
  return ::dialapi::Invoke<decltype(&::name)>(                                                \
      ::dialapi::Family::family, #name, ::dialapi::Group::group, static_cast<long>(dev), fail, \
      [&] { return ::dialapi::Text(#name) TEXT.Done(); }, [&] { DUMP; },                       \
      [&](decltype(&::name) fn_) { return fn_(__VA_ARGS__); })
