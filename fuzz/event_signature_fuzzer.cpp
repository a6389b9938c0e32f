// The event signature parser over any text. Each argument it adds is one comma-separated piece of
// the text between the first "(" and the last ")" of that line, so an argument's type text is
// never longer than the signature and there are never more arguments than commas plus one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game_objects_serialization/xml_serialize_components_items.h"

namespace
{
using gos_fuzz::check;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gos_fuzz::silenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string signature(gos_fuzz::asText(data, size));
    // Signatures are type names: text without NUL, which a data section could not hold either.
    if (signature.find('\0') != std::string::npos)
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
    return 0;
}
