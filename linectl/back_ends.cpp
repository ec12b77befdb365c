// The list of back ends: a new back end adds its provider here, one line.
#include "linectl/back_ends.h"

#include "dialogic/dialogic.h"

namespace qrvlx {

namespace {

constexpr void (*kBackEndProviders[])() = {
    &dialogic::ProvideDialogicOperations,
};

}  // namespace

void ProvideBackEnds() {
  for (auto provide : kBackEndProviders) provide();
}

}  // namespace qrvlx
