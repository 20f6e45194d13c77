/*
 * Feeds LinkedNames one item per case and compares the whole list of names, order included,
 * printing the item on failure.
 */
#include <gtest/gtest.h>

#include "tests/layers/LinkItems.h"

namespace tessaro::layers {
namespace {

// The expected names, in order; an empty list means the item links nothing.
struct LinkCase {
    const char* item;
    std::vector<std::string> names;
};

class LinkedNamesTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkedNamesTest, GivesTheNamesTheItemLinks)
{
    EXPECT_EQ(LinkedNames(GetParam().item), GetParam().names) << GetParam().item;
}

// Words that are no targets, such as -pthread, pass through as names. Only "$<1:" counts as always
// true. An item with text after its expression, or with no closing '>', gives nothing.
INSTANTIATE_TEST_SUITE_P(Items, LinkedNamesTest, ::testing::Values(
    LinkCase{"tessaro_engine", {"tessaro_engine"}},
    LinkCase{"Qt6::Widgets", {"Qt6::Widgets"}},
    LinkCase{"-pthread", {"-pthread"}},
    LinkCase{" dl ", {"dl"}},
    LinkCase{"", {}},
    // A static library's private links, as its interface holds them.
    LinkCase{"$<LINK_ONLY:CURL::libcurl>", {"CURL::libcurl"}},
    LinkCase{"$<LINK_ONLY:$<BUILD_INTERFACE:tessaro_media>>", {"tessaro_media"}},
    // Links made from another folder come between these markers.
    LinkCase{"::@(0x55d0c8f0a2b0)", {}},
    LinkCase{"::@", {}},
    LinkCase{"$<$<CONFIG:Debug>:debug_helpers>", {"debug_helpers"}},
    LinkCase{"$<$<NOT:$<BOOL:OFF>>:Qt6::Core>", {"Qt6::Core"}},
    LinkCase{"$<IF:$<BOOL:ON>,first,second>", {"first", "second"}},
    LinkCase{"$<LINK_LIBRARY:WHOLE_ARCHIVE,a,$<LINK_ONLY:b>>", {"a", "b"}},
    LinkCase{"$<TARGET_NAME_IF_EXISTS:maybe>", {"maybe"}},
    LinkCase{"$<1:always>", {"always"}},
    LinkCase{"$<0:never>", {}},
    LinkCase{"$<INSTALL_INTERFACE:installed>", {}},
    LinkCase{"$<TARGET_FILE:tool>", {}},
    LinkCase{"lib$<CONFIG>.a", {}},
    LinkCase{"$<LINK_ONLY:unclosed", {}},
    LinkCase{"$<LINK_ONLY:a>b", {}}));

}  // namespace
}  // namespace tessaro::layers
