// A fixture on the probe's libraries, bound from the program folder.
#pragma once

#include <gtest/gtest.h>

#include "BoundLibraries.h"

namespace tessaro::test {

class LoadedLibraries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BindProbeLibraries(); }
};

}  // namespace tessaro::test
