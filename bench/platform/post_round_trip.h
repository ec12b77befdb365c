// The cross-thread post round trip other benches measure themselves against: this
// thread posts to a window of another thread, whose procedure posts back, and this
// thread dispatches the answer.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

void PostRoundTrip(benchmark::State& state);

}  // namespace bench
