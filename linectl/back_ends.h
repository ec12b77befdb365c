// The line back ends the control carries.
#pragma once

namespace qrvlx {

// Each back end puts its operations into the channel layer's tables (and provides
// what else it serves, such as its runtime's files); the first instance calls this
// at start-up, before the channel table is allocated.
void ProvideBackEnds();

}  // namespace qrvlx
