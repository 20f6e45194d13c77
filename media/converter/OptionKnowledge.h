// Whether anything in the libraries could take an option of a given name, so
// that a line of option text that nothing knows is reported, not lost.
#pragma once

#include <string>

namespace tessaro {

// A generic option of the codec, format or scaler contexts (also with a
// one-letter "a", "v" or "s" kind prefix), or a private option of some
// encoder, decoder, muxer or demuxer. Needs the converter's libraries bound.
bool GenericOptionKnown(const std::string& name);

}  // namespace tessaro
