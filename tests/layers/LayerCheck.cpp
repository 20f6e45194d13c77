/*
 * Checks the source tree against the build description. Each listed source and every header found
 * under the root gets owning targets, and quoted includes are followed and resolved to files under
 * the root. TChecker holds all state for one run, and Run calls its steps in a fixed order:
 * indexing fills the maps that Add needs for ownership, the scan adds headers, ReadAllIncludes
 * drains the queue that Add fills, FindIncluders needs the includes, and the reports read all of
 * it. It reports headers without a single owner, includes from a target that neither owns nor
 * transitively links the header's owner, include loops between top-level folders, and no-Qt
 * targets whose links reach a Qt name. Each violation has a key without line numbers, for the
 * known list, and a text with them.
 */
#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace tessaro::layers {
namespace {

const std::vector<std::string> kSourceExtensions = {".cpp", ".cc", ".cxx", ".c"};
const std::vector<std::string> kHeaderExtensions = {".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp"};

// Only a dot after the last slash counts: "dir/file.h" gives ".h", while "a.b/c" gives "".
std::string ExtensionOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot);
}

bool IsHeader(const std::string& path)
{
    std::string extension = ExtensionOf(path);
    for (const std::string& e : kHeaderExtensions)
        if (extension == e)
            return true;
    return false;
}

// "core/Core.cpp" gives "core"; a file at the root gives ".".
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Takes the part before the first slash: "core/x/y.h" gives "core", and files at the root share
// the folder ".".
std::string TopFolderOf(const std::string& path)
{
    size_t slash = path.find('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Tests and benchmarks take what helpers they need of tests/support (many of
// them header-only) without being held to link its library.
bool MayIncludeTestSupport(const std::string& file, const std::string& header)
{
    return header.starts_with("tests/support/") && (file.starts_with("tests/") || file.starts_with("bench/"));
}

// Accepts "Qt", optional digits, then "::": "Qt6::Core" and "Qt::Widgets" match, while "QtFoo"
// does not.
bool IsQt(const std::string& name)
{
    if (!name.starts_with("Qt"))
        return false;
    size_t i = 2;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    return name.compare(i, 2, "::") == 0;
}

// The last separator is the one before the final name: {"a", "b", "c"} with " and " gives "a, b
// and c", and two names give "a and b".
std::string Joined(const std::set<std::string>& names, const std::string& last = ", ")
{
    std::string text;
    size_t i = 0;
    for (const std::string& name : names) {
        if (i > 0)
            text += i + 1 == names.size() ? last : ", ";
        text += name;
        ++i;
    }
    return text;
}

// The spelled name of an #include "..." line, or empty.
std::string QuotedInclude(const std::string& line)
{
    // Spaces may come before and after '#' and after "include"; an angle-bracket include or
    // "#includes" yields an empty result.
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return "";
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"')
        return "";
    // The name ends at the next quote, so a line with no closing quote yields nothing.
    size_t end = line.find('"', i + 1);
    if (end == std::string::npos)
        return "";
    return line.substr(i + 1, end - i - 1);
}

// One resolved quoted include; Line is 1-based, counted as the file is read.
struct TInclude {
    int Line = 0;
    std::string File;  // resolved, relative to the root
};

struct TFile {
    // Canonical target names; empty when Problem is set or no rule found an owner.
    std::set<std::string> Owners;
    // Owned by programs only: checked as part of each owner that includes it.
    bool ProgramOwned = false;
    // The owners as a violation names them: "library L", "programs of F/".
    std::string OwnerText;
    // Set instead of Owners; the file is reported once through this text, and includes of it are
    // not checked.
    std::string Problem;  // why it belongs to no target
    // Only includes resolved to files under the root, in file order.
    std::vector<TInclude> Includes;
};

// The first include seen for a pair of top-level folders; it is quoted as the evidence in a
// folder-loop message.
struct TWitness {
    std::string File;
    int Line = 0;
    std::string Header;
};

// Meant for one Run: state builds up across the steps, and Run moves the report out.
class TChecker {
public:
    explicit TChecker(const TBuildTargets& build) : build_(build) {}

    TLayerReport Run()
    {
        // Each step needs the ones before it, so the order must not change.
        IndexTargets();
        ScanHeaders();
        ReadAllIncludes();
        FindIncluders();
        ReportHeaderProblems();
        ReportIncludes();
        ReportFolderLoops();
        ReportQt();
        // Counts every file reached: listed sources, scanned headers and anything an include
        // resolved to.
        report_.Files = static_cast<int>(files_.size());
        return std::move(report_);
    }

private:
    const TBuildTargets& build_;
    TLayerReport report_;
    // Relative to the root, such as "build"; left empty when the build tree is outside the root.
    std::string buildFolder_;              // the build tree inside the root, if it is there
    std::vector<std::string> skipped_;     // folders of the root that hold no project files
    // Headers listed as sources are included, so a listed header is owned by its targets directly.
    std::map<std::string, std::set<std::string>> compiledBy_;   // source -> targets
    // Folder -> libraries that compile a non-header source there, plus header-only libraries
    // declared there.
    std::map<std::string, std::set<std::string>> folderLibraries_;
    std::map<std::string, std::set<std::string>> folderPrograms_;
    // A std::map, so references into it stay valid while Add inserts; ReadAllIncludes keeps one
    // across Add calls.
    std::map<std::string, TFile> files_;
    // Files added but not yet read for includes.
    std::deque<std::string> pending_;
    // Caches filesystem lookups, which Resolve repeats for every search folder.
    std::map<std::string, bool> isFile_;
    // Caches Closure results; the map keeps returned references valid as more are added.
    std::map<std::string, std::set<std::string>> closures_;
    // Which programs reach each program-owned file from their own sources.
    std::map<std::string, std::set<std::string>> includers_;   // program-owned file -> programs

    bool IsProgram(const std::string& target) const
    {
        const TBuildTarget* t = build_.Find(target);
        return t && t->IsProgram();
    }

    // Resolves an alias to its target's name and leaves names that are not targets, such as system
    // libraries, as they are.
    std::string Canonical(const std::string& name) const
    {
        const TBuildTarget* t = build_.Find(name);
        return t ? t->Name : name;
    }

    bool Skipped(const std::string& path) const
    {
        // The trailing slash keeps "build" from also skipping "buildtools".
        for (const std::string& folder : skipped_)
            if (path == folder || path.starts_with(folder + "/"))
                return true;
        return false;
    }

    bool IsFile(const std::string& path)
    {
        auto it = isFile_.find(path);
        if (it != isFile_.end())
            return it->second;
        std::error_code error;
        // A failed lookup counts as not a file.
        bool file = !Skipped(path) && fs::is_regular_file(build_.Root / path, error);
        isFile_.emplace(path, file);
        return file;
    }

    // Every name the target links, directly or through other targets.
    const std::set<std::string>& Closure(const std::string& target)
    {
        auto it = closures_.find(target);
        if (it != closures_.end())
            return it->second;
        std::set<std::string> closure;
        std::deque<std::string> queue;
        // Breadth-first over link names, canonicalized so that an alias and its target count as
        // one name; the target itself is in the result only if a link cycle leads back to it.
        if (const TBuildTarget* t = build_.Find(target))
            queue.assign(t->Links.begin(), t->Links.end());
        while (!queue.empty()) {
            std::string name = Canonical(queue.front());
            queue.pop_front();
            // Stops at names already seen, so link cycles end.
            if (!closure.insert(name).second)
                continue;
            if (const TBuildTarget* t = build_.Find(name))
                queue.insert(queue.end(), t->Links.begin(), t->Links.end());
        }
        return closures_.emplace(target, std::move(closure)).first->second;
    }

    bool Reaches(const std::string& target, const std::set<std::string>& owners)
    {
        // The target owns the header itself, or one of the header's owners is in its link closure;
        // owner names are canonical, as closure names are.
        if (owners.contains(target))
            return true;
        const std::set<std::string>& closure = Closure(target);
        for (const std::string& owner : owners)
            if (closure.contains(owner))
                return true;
        return false;
    }

    void IndexTargets()
    {
        std::error_code error;
        // Errors are ignored, leaving whatever path weakly_canonical returns.
        fs::path build = build_.Build.empty() ? fs::path() : fs::weakly_canonical(build_.Build, error);
        fs::path root = fs::weakly_canonical(build_.Root, error);
        if (!build.empty()) {
            fs::path relative = build.lexically_relative(root);
            // With root /src and build /src/build this gives "build", which is skipped; a build
            // tree outside, which gives "../...", is not.
            if (!relative.empty() && *relative.begin() != "..") {
                buildFolder_ = relative.generic_string();
                skipped_.push_back(buildFolder_);
            }
        }
        for (const auto& [name, target] : build_.Targets) {
            // Imported targets have no sources in the tree.
            if (target.Imported)
                continue;
            for (const std::string& source : target.Sources) {
                compiledBy_[source].insert(name);
                // A listed header still gets its owners from compiledBy_, but it does not put its
                // folder into the folder maps.
                if (IsHeader(source))
                    continue;
                (target.IsProgram() ? folderPrograms_ : folderLibraries_)[FolderOf(source)].insert(name);
            }
            // A header-only library owns the headers of the folder it is declared in.
            if (target.Type == "INTERFACE_LIBRARY")
                folderLibraries_[target.Folder].insert(name);
        }
        // Only listed sources that exist are added, so a wrong root leaves none and is reported
        // here instead of giving an empty result.
        bool any = false;
        for (const auto& [source, targets] : compiledBy_) {
            if (IsFile(source)) {
                Add(source);
                any = true;
            }
        }
        if (!any)
            throw std::runtime_error("no source file of any target found under " + build_.Root.string());
    }

    void ScanHeaders()
    {
        std::error_code error;
        // Permission errors on folders are skipped; any other iteration error ends the loop and is
        // thrown below.
        fs::recursive_directory_iterator it(build_.Root, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::string path = it->path().lexically_relative(build_.Root).generic_string();
            std::error_code entryError;
            // Errors on a single entry are ignored, and the entry counts as neither a folder nor a
            // file.
            if (it->is_directory(entryError)) {
                // Hidden folders, the build tree and other build trees hold no project files.
                if (it->path().filename().string().starts_with(".") || path == buildFolder_ ||
                    fs::exists(it->path() / "CMakeCache.txt", entryError)) {
                    skipped_.push_back(path);
                    it.disable_recursion_pending();
                }
                continue;
            }
            // Only headers are picked up here; source files enter only through targets or
            // includes.
            if (it->is_regular_file(entryError) && IsHeader(path))
                Add(path);
        }
        if (error)
            throw std::runtime_error("cannot read the source tree " + build_.Root.string() + ": " + error.message());
    }

    void Add(const std::string& path)
    {
        // Each path is owned and queued once, however often it is reached.
        auto [it, added] = files_.try_emplace(path);
        if (!added)
            return;
        AssignOwners(path, it->second);
        pending_.push_back(path);
    }

    // Rules tried in order, and the first that applies wins: listed as a source of targets; a
    // source with the same stem; the single library of the folder; several libraries, which is a
    // problem; the programs of the folder; otherwise no owner.
    void AssignOwners(const std::string& path, TFile& file)
    {
        auto allPrograms = [&](const std::set<std::string>& targets) {
            for (const std::string& target : targets)
                if (!IsProgram(target))
                    return false;
            return true;
        };
        // Owned directly as a listed source; ProgramOwned stays false here even for a program's
        // source.
        if (auto it = compiledBy_.find(path); it != compiledBy_.end()) {
            file.Owners = it->second;
            return;
        }
        // For "core/Core.h" the stem is "core/Core", tried as "core/Core.cpp", then ".cc", ".cxx"
        // and ".c".
        std::string stem = path.substr(0, path.size() - ExtensionOf(path).size());
        for (const std::string& extension : kSourceExtensions) {
            if (auto it = compiledBy_.find(stem + extension); it != compiledBy_.end()) {
                file.Owners = it->second;
                file.ProgramOwned = allPrograms(file.Owners);
                if (file.ProgramOwned && file.Owners.size() > 1)
                    file.OwnerText = "programs compiling " + stem + extension;
                return;
            }
        }
        // Libraries are tried before programs, so a library's folder never gives its headers to
        // programs.
        std::string folder = FolderOf(path);
        const std::set<std::string>& libraries = folderLibraries_[folder];
        if (libraries.size() == 1) {
            file.Owners = libraries;
            return;
        }
        if (libraries.size() > 1) {
            file.Problem = "header of several libraries: " + Joined(libraries, " and ") +
                           " compile sources in " + folder + "/";
            return;
        }
        // Program-owned headers are checked for each program that reaches them, not for every
        // owner.
        const std::set<std::string>& programs = folderPrograms_[folder];
        if (!programs.empty()) {
            file.Owners = programs;
            file.ProgramOwned = true;
            if (programs.size() > 1)
                file.OwnerText = "programs of " + folder + "/";
            return;
        }
        // The message names only the .cpp stem, though all four source extensions were tried.
        file.Problem = "header of no target: none compiles " + stem + ".cpp or a source in " + folder + "/";
    }

    // Where an #include "..." of the file is looked for: its own folder, then
    // the include folders its targets compile with.
    std::vector<std::string> SearchFolders(const std::string& path, const TFile& file)
    {
        // The file's own folder always comes first, so a header beside the includer wins.
        std::vector<std::string> folders = {FolderOf(path)};
        // Duplicates are dropped, so the first place a folder appears fixes its rank in the
        // search.
        auto add = [&](const std::vector<std::string>& more) {
            for (const std::string& folder : more)
                if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                    folders.push_back(folder);
        };
        for (const std::string& owner : file.Owners) {
            const TBuildTarget* t = build_.Find(owner);
            if (!t)
                continue;
            add(t->IncludeDirs);
            add(t->InterfaceIncludeDirs);
            // Linked targets contribute only their interface include folders.
            for (const std::string& linked : Closure(owner))
                if (const TBuildTarget* l = build_.Find(linked))
                    add(l->InterfaceIncludeDirs);
        }
        // A file without owners is searched from its own folder and the root only.
        if (file.Owners.empty())
            add({"."});
        return folders;
    }

    std::string Resolve(const std::string& spelled, const std::vector<std::string>& folders)
    {
        // Absolute includes are never resolved, and their targets are not checked.
        if (fs::path(spelled).is_absolute())
            return "";
        for (const std::string& folder : folders) {
            // Normalizing folds "..": from folder "core", "../util/U.h" gives "util/U.h", while
            // from the root "../x.h" stays outside and is passed over.
            std::string path = (fs::path(folder) / spelled).lexically_normal().generic_string();
            if (path == ".." || path.starts_with("../"))
                continue;
            if (IsFile(path))
                return path;
        }
        return "";
    }

    void ReadAllIncludes()
    {
        while (!pending_.empty()) {
            std::string path = pending_.front();
            pending_.pop_front();
            // Add below may insert into files_; the map keeps this reference valid.
            TFile& file = files_.at(path);
            // Read in binary mode, so lines keep a trailing '\r', which QuotedInclude ignores once
            // the closing quote is found.
            std::ifstream in(build_.Root / path, std::ios::binary);
            if (!in)
                throw std::runtime_error("cannot read " + (build_.Root / path).string());
            // Computed once per file, because its owners are already fixed.
            std::vector<std::string> folders = SearchFolders(path, file);
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::string spelled = QuotedInclude(line);
                if (spelled.empty())
                    continue;
                // Not found in the source tree: a generated or a system header.
                std::string resolved = Resolve(spelled, folders);
                if (resolved.empty())
                    continue;
                // Adding the resolved file queues it for reading, so includes are followed
                // transitively, whatever the file's extension.
                file.Includes.push_back({number, resolved});
                Add(resolved);
            }
        }
    }

    // Which of its programs compile each program-owned header.
    void FindIncluders()
    {
        // Walks each program's include graph depth-first from its sources; a program-owned file is
        // credited only to programs among its owners.
        for (const auto& [name, target] : build_.Targets) {
            if (target.Imported || !target.IsProgram())
                continue;
            std::set<std::string> seen;
            std::vector<std::string> stack;
            // Only sources that were added, which means they exist and are not skipped, start the
            // walk.
            for (const std::string& source : target.Sources)
                if (files_.contains(source))
                    stack.push_back(source);
            while (!stack.empty()) {
                std::string path = stack.back();
                stack.pop_back();
                if (!seen.insert(path).second)
                    continue;
                const TFile& file = files_.at(path);
                if (file.ProgramOwned && file.Owners.contains(name))
                    includers_[path].insert(name);
                for (const TInclude& include : file.Includes)
                    stack.push_back(include.File);
            }
        }
    }

    // The targets from whose side a file's includes are checked: its owners, or for a
    // program-owned file the programs that reach it, which is empty when none does, leaving its
    // includes unchecked.
    std::set<std::string> Contexts(const std::string& path, const TFile& file)
    {
        if (!file.ProgramOwned)
            return file.Owners;
        auto it = includers_.find(path);
        return it == includers_.end() ? std::set<std::string>() : it->second;
    }

    void ReportHeaderProblems()
    {
        for (const auto& [path, file] : files_) {
            if (file.Problem.empty())
                continue;
            std::string text = path + ": " + file.Problem;
            report_.Violations.push_back({text, text});
        }
    }

    // Raises one violation for each include and each context target that neither owns nor links
    // the header.
    void ReportIncludes()
    {
        for (const auto& [path, file] : files_) {
            std::set<std::string> contexts = Contexts(path, file);
            for (const TInclude& include : file.Includes) {
                // Counted before the skips, so the total covers every resolved include.
                ++report_.Includes;
                const TFile& header = files_.at(include.File);
                // Ownerless headers were already reported as problems, and tests and bench may use
                // tests/support freely.
                if (header.Owners.empty() || MayIncludeTestSupport(path, include.File))
                    continue;
                for (const std::string& target : contexts) {
                    if (Reaches(target, header.Owners))
                        continue;
                    std::string message = "includes " + include.File + " (" + OwnerText(header) + ") but " +
                                          (IsProgram(target) ? "program " : "library ") + target + " " +
                                          Missing(header);
                    // The key leaves out the line number, so a listed violation stays matched when
                    // lines move: "a.cpp: includes x" against "a.cpp:3: includes x".
                    report_.Violations.push_back(
                        {path + ": " + message, path + ":" + std::to_string(include.Line) + ": " + message});
                }
            }
        }
    }

    // A stored text for several program owners is preferred; otherwise, for example, "library
    // core" or "programs a, b".
    std::string OwnerText(const TFile& header) const
    {
        if (!header.OwnerText.empty())
            return header.OwnerText;
        bool several = header.Owners.size() > 1;
        if (header.ProgramOwned)
            return (several ? "programs " : "program ") + Joined(header.Owners);
        return (several ? "libraries " : "library ") + Joined(header.Owners);
    }

    // What the including target lacks: a library to link, or, for a header
    // of programs (which nothing links), being one of them.
    static std::string Missing(const TFile& header)
    {
        // Gives, for example, "does not link core", or "is not app" for one program owner.
        bool several = header.Owners.size() > 1;
        if (header.ProgramOwned)
            return several ? "is none of them" : "is not " + *header.Owners.begin();
        return several ? "links none of them" : "does not link " + *header.Owners.begin();
    }

    // Builds a graph of top-level folders from cross-folder includes, takes its transitive reach,
    // and reports each edge whose target reaches back to its source.
    void ReportFolderLoops()
    {
        std::map<std::pair<std::string, std::string>, TWitness> edges;
        std::map<std::string, std::set<std::string>> next;
        for (const auto& [path, file] : files_) {
            for (const TInclude& include : file.Includes) {
                std::string from = TopFolderOf(path), to = TopFolderOf(include.File);
                if (from == to)
                    continue;
                // try_emplace keeps the first witness, which is the earliest include in path
                // order, then line order.
                edges.try_emplace({from, to}, TWitness{path, include.Line, include.File});
                next[from].insert(to);
            }
        }
        // reach[f] holds every folder reachable from f in one or more steps.
        std::map<std::string, std::set<std::string>> reach;
        for (const auto& [folder, targets] : next) {
            std::set<std::string>& seen = reach[folder];
            std::vector<std::string> stack(targets.begin(), targets.end());
            while (!stack.empty()) {
                std::string f = stack.back();
                stack.pop_back();
                if (!seen.insert(f).second)
                    continue;
                for (const std::string& n : next[f])
                    stack.push_back(n);
            }
        }
        // An edge lies on a loop exactly when its end reaches its start, so a and b including each
        // other give two violations, "a -> b" and "b -> a".
        for (const auto& [edge, witness] : edges) {
            const auto& [from, to] = edge;
            if (!reach[to].contains(from))
                continue;
            // The loop is the start folder plus every folder it reaches that reaches it back.
            std::set<std::string> loop = {from};
            for (const std::string& f : reach[from])
                if (reach[f].contains(from))
                    loop.insert(f);
            std::string key = "folder loop: " + from + " -> " + to;
            report_.Violations.push_back(
                {key, key + " (" + Joined(loop, " and ") + " include each other): " + witness.File + ":" +
                          std::to_string(witness.Line) + " includes " + witness.Header});
        }
    }

    // Breadth-first over link names from each target marked no-Qt, recording each name's parent so
    // the path to the first Qt name found can be printed.
    void ReportQt()
    {
        for (const auto& [name, target] : build_.Targets) {
            if (target.Imported || !target.NoQt)
                continue;
            std::map<std::string, std::string> parent;
            std::deque<std::string> queue;
            // The parent of a direct link is the target itself, which is where the path printing
            // stops.
            for (const std::string& link : target.Links)
                if (parent.try_emplace(link, name).second)
                    queue.push_back(link);
            while (!queue.empty()) {
                std::string linked = queue.front();
                queue.pop_front();
                // IsQt is checked before Find, so Qt targets are never followed into.
                if (IsQt(linked)) {
                    std::string path = linked;
                    // With core linking util and util linking Qt6::Core, the parents give "core ->
                    // util -> Qt6::Core".
                    for (std::string p = parent.at(linked); ; p = parent.at(p)) {
                        path = p + " -> " + path;
                        if (p == name)
                            break;
                    }
                    std::string key = name + " is marked as having no Qt but links " + linked;
                    report_.Violations.push_back({key, key + " (" + path + ")"});
                    // Only the first Qt name found is reported, so each target gives at most one
                    // violation.
                    break;
                }
                const TBuildTarget* t = build_.Find(linked);
                if (!t)
                    continue;
                // Names are followed as spelled, and Find resolves aliases; the target's own name
                // is never queued again.
                for (const std::string& link : t->Links)
                    if (link != name && parent.try_emplace(link, linked).second)
                        queue.push_back(link);
            }
        }
    }
};

}  // namespace

// A new checker for each call, since TChecker keeps state and is used for one run.
TLayerReport CheckLayers(const TBuildTargets& build)
{
    return TChecker(build).Run();
}

}  // namespace tessaro::layers
