// libqrvlx.so registers the hub control and its property page beside the line
// control, and unregisters them again.
#include <gtest/gtest.h>

#include "platform/com/com.h"

namespace {

TEST(HubRegistration, TheModuleRegistersAllItsClasses) {
  ASSERT_EQ(platform::RegisterServerLibrary(QRVLX_LIBRARY_PATH), platform::S_OK);
  for (const char* progId : {"QRVLX.QrvlxCtrl.2", "QHUB.QhubCtrl.2", "QHUB.QhubPropPage.2"}) {
    SCOPED_TRACE(progId);
    platform::CLSID clsid{};
    EXPECT_EQ(platform::CLSIDFromProgID(progId, &clsid), platform::S_OK);
  }
  ASSERT_EQ(platform::UnregisterServerLibrary(QRVLX_LIBRARY_PATH), platform::S_OK);
  platform::CLSID gone{};
  EXPECT_NE(platform::CLSIDFromProgID("QHUB.QhubCtrl.2", &gone), platform::S_OK);
}

}  // namespace
