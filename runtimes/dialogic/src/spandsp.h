// The parts of spandsp the simulated board uses: tone and DTMF generation for what the
// board sends, the supervisory tone detector of call progress analysis, and the G.711
// and OKI ADPCM coders of the bus's mixing.
//
// spandsp.h itself pulls in libtiff for the fax modules; the modules used here need
// only these headers.
#pragma once

#include <memory>

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/logging.h>
#include <spandsp/complex.h>
#include <spandsp/tone_detect.h>
#include <spandsp/tone_generate.h>
#include <spandsp/super_tone_rx.h>
#include <spandsp/dtmf.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/oki_adpcm.h>
// The detector's descriptor tells which filter watches which frequency only through
// its structure.
#include <spandsp/private/tone_detect.h>
#include <spandsp/private/super_tone_rx.h>
}

namespace dlgsim {

// spandsp objects owned through their own free functions.
template <typename T, auto Free>
struct SpanFree {
  void operator()(T* p) const { Free(p); }
};
template <typename T, auto Free>
using SpanPtr = std::unique_ptr<T, SpanFree<T, Free>>;

using ToneGenDescriptor = SpanPtr<tone_gen_descriptor_t, tone_gen_descriptor_free>;
using ToneGen = SpanPtr<tone_gen_state_t, tone_gen_free>;
using DtmfTx = SpanPtr<dtmf_tx_state_t, dtmf_tx_free>;
using SuperToneDescriptor = SpanPtr<super_tone_rx_descriptor_t, super_tone_rx_free_descriptor>;
using SuperToneRx = SpanPtr<super_tone_rx_state_t, super_tone_rx_free>;
using OkiAdpcm = SpanPtr<oki_adpcm_state_t, oki_adpcm_free>;

}  // namespace dlgsim
