// The names a link item stands for, as CMake keeps link items: plain names,
// generator expressions around names, and the markers CMake adds to links
// made from another folder. No Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::layers {

// The names one item of LINK_LIBRARIES or INTERFACE_LINK_LIBRARIES links.
// Wrappers give what they wrap ($<LINK_ONLY:x> is x); a condition gives its
// value whichever way it evaluates ($<$<CONFIG:Debug>:x> is x), so a closure
// is never smaller than the build's. $<INSTALL_INTERFACE:...>, expressions
// that stand for a value (a file, a property) and the "::@(...)" folder
// markers give nothing.
std::vector<std::string> LinkedNames(std::string_view item);

}  // namespace tessaro::layers
