// Inputs that the fuzz targets and the hostile-input probes found to crash, hang or misread, each
// with the behaviour chosen.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "game_objects_serialization/detail/xml_serialize_components_items.h"
#include "tests/common/message_capture.h"
#include "tests/common/section_text.h"
#include "tests/common/temp_folder.h"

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
TEST(Findings, EventSignatures_LongTextsParseWithoutRecursionAndLinesBoundTheList)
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

// A directory opened as a file reads as a stream of the largest size, and the parser asked for
// that much memory (an abort under the address sanitizer); a pipe would block the reader for
// good. Only regular files are opened now: the others are files that do not open.
TEST(Findings, DirectoriesAndPipesNamedAsFiles_DoNotOpen)
{
    const gos_test::TempFolder folder("gos_findings_");
    const std::string directory = folder.path("folder.prefab");
    const std::string pipe = folder.path("pipe.prefab");
    std::filesystem::create_directory(directory);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string prefab = folder.write(
        "main.prefab", "<prefab><GameObjects/><components><ComponentPool><component><config>"
                       "<property><isAsset>true</isAsset><value>" + directory + "</value></property>"
                       "<property><isAsset>true</isAsset><value>" + pipe + "</value></property>"
                       "</config></component></ComponentPool></components></prefab>");
    gos_test::MessageCapture capture;

    for (const std::string& path : {directory, pipe})
    {
        EXPECT_FALSE(Tarn::FS::Utils::openXmlSection(path, true)) << path;
        SerializeXML::ComponentSerializer serializer;
        EXPECT_FALSE(serializer.readFromFile(path)) << path;
    }
    std::vector<std::string> assets;
    Tarn::Kiln::PrefabFormat::collectNestedAssets(prefab, assets);

    EXPECT_EQ(assets, (std::vector<std::string>{directory, pipe}));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "5||readFromFile: Failed to open xml section of file: " + directory,
                                   "5||readFromFile: Failed to open xml section of file: " + pipe,
                               }));
}

} // namespace
