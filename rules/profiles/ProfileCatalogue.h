// Start-up reading of the profiles: "format.dat", then "User.ini", both in
// the program folder.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

constexpr const char* kFormatCatalogueFile = "format.dat";
constexpr const char* kUserProfilesFile = "User.ini";

// Fills Profiles, LastBuiltinProfile and UserSlotProfiles. False when
// "format.dat" is missing, damaged or empty: nothing is read then.
// ProgramFolder ends with "/".
bool LoadProfileCatalogue(const std::string& programFolder);

// Setup.ini [ProFiles] "Default"; an index that names no profile gives 0.
int32_t ReadDefaultProfile(const std::string& setupIniFile);

}  // namespace tessaro
