// Binding TAPI32.DLL function by function: a missing library or function answers
// LINEERR_OPERATIONUNAVAIL, and the failure is remembered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tapi/tapi_api.h"
#include "tapi_runtime_dir.h"

namespace {

namespace fs = std::filesystem;
using qrvlx::tapi::kOperationUnavail;

TEST(TapiBinding, MissingLibraryFailsEveryFunctionForGood) {
  tapi_test::RuntimeDir dir(false);
  qrvlx::tapi::ResetBinding();
  HLINEAPP app = 0;
  std::uint32_t devices = 7;
  EXPECT_EQ(qrvlx::tapi::lineInitialize(&app, nullptr, nullptr, "Quorvel", &devices), kOperationUnavail);
  EXPECT_EQ(devices, 7u);  // nothing was called
  EXPECT_EQ(qrvlx::tapi::lineShutdown(app), kOperationUnavail);
  // The library appearing later changes nothing until the binding is forgotten.
  dir.AddStub();
  EXPECT_EQ(qrvlx::tapi::lineShutdown(app), kOperationUnavail);
  EXPECT_EQ(qrvlx::tapi::lineInitialize(&app, nullptr, nullptr, "Quorvel", &devices), kOperationUnavail);
  qrvlx::tapi::ResetBinding();
}

TEST(TapiBinding, MissingFunctionFailsAloneAndTheOthersWork) {
  tapi_test::RuntimeDir dir(true);
  qrvlx::tapi::ResetBinding();
  HLINEAPP app = 0;
  std::uint32_t devices = 0;
  EXPECT_EQ(qrvlx::tapi::lineInitialize(&app, nullptr, nullptr, "Quorvel", &devices), 0);
  EXPECT_EQ(app, 0x51u);
  EXPECT_EQ(devices, 2u);
  EXPECT_EQ(qrvlx::tapi::lineSwapHold(1u, 2u), kOperationUnavail);
  EXPECT_EQ(qrvlx::tapi::lineHold(1u), kOperationUnavail);
  EXPECT_EQ(qrvlx::tapi::lineShutdown(app), 0);
  qrvlx::tapi::ResetBinding();
}

}  // namespace
