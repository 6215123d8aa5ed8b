// The one stand-in process the stand-in tests share.
#include "StandinFixture.h"

// Registers the shared service before the tests run; it is stopped after the last one.
static ::testing::Environment *const sharedStandin = ::testing::AddGlobalTestEnvironment(new SharedStandin);
