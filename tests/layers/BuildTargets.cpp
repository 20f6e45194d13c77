/*
 * Reads a tab-separated targets file into TBuildTargets, where each non-empty line is a record
 * whose first field names its kind. Find resolves a name through Aliases before looking it up in
 * Targets. Records that add a no-qt mark, sources, include folders or links refer to a target by
 * name, so that target's "target" or "imported" record must come earlier in the file. Each bad
 * line throws a runtime_error with its line number and text, and a file with no root record is
 * refused at the end.
 */
#include "tests/layers/BuildTargets.h"

#include <stdexcept>

#include "tests/layers/LinkItems.h"

namespace tessaro::layers {
namespace {

std::vector<std::string> Fields(const std::string& line)
{
    // Every tab splits, so adjacent tabs give an empty field and a line without tabs gives one
    // field, e.g. "a\t\tb" becomes a, "", b.
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

}  // namespace

const TBuildTarget* TBuildTargets::Find(const std::string& name) const
{
    // Only one alias step is taken; an alias naming another alias is not followed further.
    auto alias = Aliases.find(name);
    auto it = Targets.find(alias == Aliases.end() ? name : alias->second);
    return it == Targets.end() ? nullptr : &it->second;
}

TBuildTargets ReadBuildTargets(std::istream& in)
{
    TBuildTargets build;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The CR of a CRLF line is removed before the empty check, so a line holding only CR is
        // skipped too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> f = Fields(line);
        auto fail = [&](const std::string& why) {
            throw std::runtime_error("targets file, line " + std::to_string(number) + ": " + why + ": " + line);
        };
        // f always holds at least one field, because Fields returns one even without tabs.
        const std::string& kind = f[0];
        auto need = [&](size_t count) {
            // The count includes the kind, so need(3) means two fields after it, which is the
            // count - 1 in the message.
            if (f.size() != count)
                fail("expected " + std::to_string(count - 1) + " fields after \"" + kind + "\"");
        };
        auto target = [&]() -> TBuildTarget& {
            auto it = build.Targets.find(f[1]);
            // fail throws, so the return below is reached only when the target exists.
            if (it == build.Targets.end())
                fail("no target \"" + f[1] + "\" before this record");
            return it->second;
        };
        if (kind == "root") {
            need(2);
            build.Root = f[1];
        } else if (kind == "build") {
            need(2);
            build.Build = f[1];
        } else if (kind == "target" || kind == "imported") {
            // A target record carries a folder as its fourth field; an imported record has only a
            // name and a type.
            need(kind == "target" ? 4 : 3);
            if (build.Targets.contains(f[1]))
                fail("target listed twice");
            TBuildTarget t;
            t.Name = f[1];
            t.Type = f[2];
            t.Imported = kind == "imported";
            if (!t.Imported)
                t.Folder = f[3];
            build.Targets.emplace(t.Name, std::move(t));
        } else if (kind == "no-qt") {
            need(2);
            target().NoQt = true;
        } else if (kind == "source") {
            need(3);
            target().Sources.push_back(f[2]);
        } else if (kind == "include") {
            need(3);
            target().IncludeDirs.push_back(f[2]);
        } else if (kind == "interface-include") {
            need(3);
            target().InterfaceIncludeDirs.push_back(f[2]);
        } else if (kind == "link") {
            need(3);
            TBuildTarget& t = target();
            // Every name that LinkedNames returns for the field is appended, in order.
            for (std::string& name : LinkedNames(f[2]))
                t.Links.push_back(std::move(name));
        } else if (kind == "alias") {
            need(3);
            // A later alias of the same name replaces the earlier one, and an alias needs no
            // target to exist yet.
            build.Aliases[f[1]] = f[2];
        } else {
            fail("unknown record");
        }
    }
    // Only root is required; build may stay empty.
    if (build.Root.empty())
        throw std::runtime_error("targets file: no root record");
    return build;
}

}  // namespace tessaro::layers
