// The event signature parser over any text. Each argument it adds is one comma-separated piece of
// the text between the first "(" and the last ")" of that line, so an argument's type text is
// never longer than the signature and there are never more arguments than commas plus one. On
// texts short enough for the standard library's regular expressions (whose matcher recurses once
// per character), the arguments are those that the three patterns the parser's rules are written
// in give.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "fuzz/fuzz_support.h"
#include "game_objects_serialization/detail/xml_serialize_components_items.h"

namespace
{

using gos_fuzz::check;

/// Texts up to this length are also parsed with the patterns.
constexpr size_t REFERENCE_LENGTH = 512;

/// The argument type texts of `signature` as the patterns give them.
std::vector<std::string> referenceArguments(const std::string& signature)
{
    constexpr auto flags = std::regex::ECMAScript | std::regex::icase;
    static const std::regex listPattern("[(].*[)]", flags);
    static const std::regex piecePattern("([^\"]*\")|[^,]+", flags);
    static const std::regex parenthesisPattern("[(]|[)]", flags);
    std::vector<std::string> arguments;
    std::smatch match;
    if (!std::regex_search(signature, match, listPattern))
    {
        return arguments;
    }
    const std::string inner = std::regex_replace(match.str(), parenthesisPattern, "");
    if (!std::regex_search(inner, match, piecePattern))
    {
        return arguments;
    }
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, inner, boost::is_any_of(","), boost::token_compress_off);
    for (const std::string& piece : pieces)
    {
        if (!piece.empty()) arguments.push_back(piece);
    }
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gos_fuzz::silenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string signature(gos_fuzz::asText(data, size));
    // Signatures are type names: text a data section can hold (no NUL or other control
    // character, UTF-8); the sections refuse anything else, so its pieces could not be written.
    if (!Tarn::XMLSection("probe").setString(signature))
    {
        return 0;
    }
    const Tarn::DataSectionPtr section(new Tarn::XMLSection("property"));
    section->openSection("event", true);
    SerializeXML::VsePropertyItem item(section);
    item.parseEventSignature(signature);

    const size_t commas = static_cast<size_t>(std::count(signature.begin(), signature.end(), ','));
    check(item.subItemsCount() <= commas + 1, "no more arguments than pieces");
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        const Tarn::Kiln::PropertyItem& argument = *item.getSubItem(index);
        const std::string type = argument.getPropertyType();
        check(!type.empty() && type.size() < signature.size(), "an argument is a non-empty part of the signature");
        check(type.find_first_of(",()") == std::string::npos, "an argument holds no comma or parenthesis");
        check(argument.getPropertyName() == "arg#" + std::to_string(index), "arguments are numbered in order");
    }
    if (signature.size() <= REFERENCE_LENGTH)
    {
        const std::vector<std::string> expected = referenceArguments(signature);
        check(expected.size() == item.subItemsCount(), "as many arguments as the patterns give");
        for (size_t index = 0; index < expected.size(); ++index)
        {
            check(item.getSubItem(index)->getPropertyType() == expected[index], "the arguments the patterns give");
        }
    }
    return 0;
}
