/*
 * Loads the built-in catalogue and then the user profiles, and checks the saved default profile
 * index against the loaded profiles.
 */
#include "rules/profiles/ProfileCatalogue.h"

#include "rules/profiles/FormatCatalogue.h"
#include "rules/profiles/Profiles.h"
#include "rules/profiles/UserProfiles.h"
#include "platform/core/IniFile.h"

namespace tessaro {

bool LoadProfileCatalogue(const std::string& programFolder)
{
    if (!ReadFormatCatalogue(programFolder + kFormatCatalogueFile))
        return false;
    // Runs only when the built-in catalogue loaded; its outcome does not change the answer.
    ReadUserProfiles(programFolder + kUserProfilesFile);
    return true;
}

int32_t ReadDefaultProfile(const std::string& setupIniFile)
{
    int32_t index = TIniFile(setupIniFile).ReadInteger("ProFiles", "Default", 0);
    // A missing key reads as 0; an index outside Profiles falls back to 0.
    return index >= 0 && index < static_cast<int32_t>(Profiles.size()) ? index : 0;
}

}  // namespace tessaro
