/*
 * Reduces one CMake link item to the names it links by reading generator expressions, never
 * evaluating them. Collect does the work recursively. It trims the item, drops folder markers and
 * passes plain names through. For an expression it unwraps known wrappers, takes the value of a
 * condition, or takes the arguments after the first for IF, LINK_LIBRARY and LINK_GROUP; anything
 * else gives nothing. ExpressionEnd and Arguments both count "$<" openings against '>' to find
 * nesting.
 */
#include "tests/layers/LinkItems.h"

namespace tessaro::layers {
namespace {

// Only spaces and tabs are removed, as in " dl ".
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The index of the '>' that closes the expression opening at s[at] ("$<"),
// or npos when it is not closed.
size_t ExpressionEnd(std::string_view s, size_t at)
{
    // Example: in "$<LINK_ONLY:$<BUILD_INTERFACE:m>>" depth rises to 2 at the two openings. The
    // first '>' brings it to 1 and the last to 0, whose index is returned. The ++i skips the '<'
    // of each opening.
    int depth = 0;
    for (size_t i = at; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (s[i] == '>' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Splits on the commas outside nested expressions.
std::vector<std::string_view> Arguments(std::string_view s)
{
    // Example: "WHOLE_ARCHIVE,a,$<LINK_ONLY:b>" gives three parts. An empty body still gives one
    // empty part, which Collect drops.
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (s[i] == '>' && depth > 0) {
            --depth;
        } else if (s[i] == ',' && depth == 0) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

void Collect(std::string_view item, std::vector<std::string>& names)
{
    item = Trim(item);
    // Items starting with "::@" are the markers around links made from another folder, with or
    // without the parenthesised part.
    if (item.empty() || item.starts_with("::@"))
        return;
    if (!item.starts_with("$<")) {
        // A name with an expression inside it cannot be read without evaluating.
        if (item.find("$<") == std::string_view::npos)
            names.emplace_back(item);
        return;
    }
    // The expression must close at the last character: "$<LINK_ONLY:a>b" and the unclosed
    // "$<LINK_ONLY:unclosed" give nothing.
    if (ExpressionEnd(item, 0) != item.size() - 1)
        return;
    // inner drops the leading "$<" and the closing '>'.
    std::string_view inner = item.substr(2, item.size() - 3);
    if (inner.starts_with("$<")) {
        // $<$<condition>:value>
        size_t conditionEnd = ExpressionEnd(inner, 0);
        if (conditionEnd != std::string_view::npos && conditionEnd + 1 < inner.size() &&
            inner[conditionEnd + 1] == ':')
            Collect(inner.substr(conditionEnd + 2), names);
        return;
    }
    // The first colon ends the expression's name, so "LINK_ONLY:CURL::libcurl" keeps CURL::libcurl
    // whole. "$<CONFIG>" has no colon and gives nothing.
    size_t colon = inner.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string_view name = inner.substr(0, colon);
    std::string_view body = inner.substr(colon + 1);
    // "1" always holds its value. "0" and unlisted names such as INSTALL_INTERFACE or TARGET_FILE
    // fall through every branch and give nothing.
    if (name == "LINK_ONLY" || name == "BUILD_INTERFACE" || name == "BUILD_LOCAL_INTERFACE" ||
        name == "TARGET_NAME_IF_EXISTS" || name == "TARGET_NAME" || name == "COMPILE_ONLY" ||
        name == "1") {
        Collect(body, names);
    } else if (name == "LINK_LIBRARY" || name == "LINK_GROUP") {
        // The first argument is the feature.
        std::vector<std::string_view> args = Arguments(body);
        for (size_t i = 1; i < args.size(); ++i)
            Collect(args[i], names);
    } else if (name == "IF") {
        // Both branches are taken and the condition is skipped, so "$<IF:$<BOOL:ON>,first,second>"
        // gives first and second.
        std::vector<std::string_view> args = Arguments(body);
        for (size_t i = 1; i < args.size(); ++i)
            Collect(args[i], names);
    }
}

}  // namespace

// Names come in the order found, with duplicates kept.
std::vector<std::string> LinkedNames(std::string_view item)
{
    std::vector<std::string> names;
    Collect(item, names);
    return names;
}

}  // namespace tessaro::layers
