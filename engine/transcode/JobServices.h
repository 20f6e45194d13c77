// What the job needs of the loader: whether the converter's libraries are bound.
#pragma once

namespace tessaro {

bool ConverterLibrariesBound();

}  // namespace tessaro
