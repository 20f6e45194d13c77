#include <gtest/gtest.h>

#include "JobTestSupport.h"

namespace tessaro {
int OptionNameCount();
namespace {

using test::JobTest;
using test::MessageOf;

TEST_F(JobTest, OptionVocabularyHas112Names) { EXPECT_EQ(OptionNameCount(), 112); }

}  // namespace
}  // namespace tessaro
