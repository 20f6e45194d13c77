// The built-in catalogue "format.dat": a positional reader of its lines (the
// first line is a header), the stable sort by category and the renumbering
// of the categories to 1, 2, 3 ...
#pragma once

#include <string>
#include <vector>

#include "rules/profiles/TFormat.h"
#include "platform/core/StringList.h"

namespace tessaro {

// Appends the products of Lines to Products. False when the catalogue is
// damaged: a number that does not parse, a product line without its five
// quoted values, or lines that run out before the end marker.
bool ParseFormatCatalogue(const TStringList& lines, std::vector<TFormat>& products);

// Ascending by CategoryId; profiles of one category keep their file order.
void SortProfilesByCategory(std::vector<TFormat>& profiles);

// Numbers the categories densely from the first profile's category on.
void RenumberCategories(std::vector<TFormat>& profiles);

// Reads FileName into Profiles (emptied first), sorts, renumbers and sets
// LastBuiltinProfile. False when the file is missing, damaged or holds no
// product; Profiles is then left empty.
bool ReadFormatCatalogue(const std::string& fileName);

}  // namespace tessaro
