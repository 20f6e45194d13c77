// The main of every test program that needs windows: the application object on
// Qt's offscreen platform, and a script that fails the test on any message,
// prompt or modal form the test did not expect.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Application.h"
#include "platform/ui/UiScript.h"
#include "platform/ui/Unexpected.h"

int main(int argc, char** argv)
{
    // Test discovery runs without the tests' environment; no test needs a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    tessaro::TApplication app(argc, argv);
    tessaro::SetUnexpectedReporter([](const std::string& what) { ADD_FAILURE() << what; });
    int result;
    {
        tessaro::TUiScript strict;
        result = RUN_ALL_TESTS();
    }
    tessaro::SetUnexpectedReporter({});
    return result;
}
