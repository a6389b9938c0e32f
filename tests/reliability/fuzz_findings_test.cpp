// Inputs that the fuzz targets found to crash, hang or misread, each with the behaviour chosen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/xml_serialize_components_items.h"
#include "tests/common/section_text.h"

namespace
{

struct SignatureCase
{
    std::string name;
    std::string signature;
    /// The argument type texts, in order.
    std::vector<std::string> arguments;
};

std::vector<std::string> argumentTypes(const SerializeXML::VsePropertyItem& item)
{
    std::vector<std::string> types;
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        types.push_back(item.getSubItem(index)->getPropertyType());
    }
    return types;
}

// The parser matched signatures with the standard library's regular expressions, whose matcher
// recurses once per character: a signature of some ten thousand characters overflowed the stack.
// It now scans the text once; the line cases pin the rule the patterns had (the list ends at the
// line's last ")", and a "(" without a ")" on its line starts no list).
TEST(FuzzFindings, EventSignatures_LongTextsParseWithoutRecursionAndLinesBoundTheList)
{
    const std::string longType(60000, 'a');
    const std::vector<SignatureCase> cases = {
        {"one long argument", "std::function<void (" + longType + ")>", {longType}},
        {"an opening parenthesis never closed", "std::function<void (" + longType, {}},
        {"thousands of nested parentheses", std::string(30000, '(') + "int, float" + std::string(30000, ')'),
         {"int", " float"}},
        {"a list broken by a line end", "std::function<void (a\n, b)>", {}},
        {"a list on a later line", "x)\r(a, b)\n(c)", {"a", " b"}},
    };
    for (const SignatureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Tarn::DataSectionPtr section = gos_test::makeSection("property");
        section->openSection("event", true);
        SerializeXML::VsePropertyItem item(section);
        item.parseEventSignature(c.signature);
        EXPECT_EQ(argumentTypes(item), c.arguments);
    }
}

} // namespace
