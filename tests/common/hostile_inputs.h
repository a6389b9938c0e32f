#pragma once

// Broken and hostile inputs for the entry points that read files or text (override sets, prefab
// documents, nested asset collection, catalogue files), and the runner of a table of them: each
// unit's tests hold the cases of its own entry point. Each case states what the caller gets back
// and which messages are reported; none may crash, hang or leak.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/common/message_capture.h"
#include "tests/common/temp_folder.h"

namespace gos_test::hostile
{

constexpr size_t DEEP_LEVELS = 100000;
constexpr size_t HUGE_TEXT = 50 * 1000 * 1000;
constexpr size_t UNKNOWN_CHILDREN = 5000;

inline const std::string NIL_UUID = "00000000-0000-0000-0000-000000000000";
inline const std::string UUID_35 = "0f8fad5b-d9cb-469f-a165-70867728950";
inline const std::string UUID_37 = "0f8fad5b-d9cb-469f-a165-70867728950ee";
inline const std::string DEPTH_MESSAGE =
    "5||Property sections nested deeper than 128 levels are not read; their sub-properties are skipped";

/// Bytes of every value, NUL included, from a fixed seed: never well-formed XML.
inline std::string binaryGarbage()
{
    std::mt19937 random(20261213);
    std::string bytes(4096, '\0');
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random() & 0xFF); });
    return bytes;
}

/// `levels` object levels, each a named sub-property holding the next.
inline std::string deepObject(size_t levels)
{
    std::string xml;
    xml.reserve(levels * 48);
    for (size_t i = 0; i < levels; ++i) xml += "<object><property><name>offset</name>";
    for (size_t i = 0; i < levels; ++i) xml += "</property></object>";
    return xml;
}

inline std::string hugeValue()
{
    return "<value>" + std::string(HUGE_TEXT, 'x') + "</value>";
}

inline std::string configProperty(const std::string& name, const std::string& content)
{
    return "<property><name>" + name + "</name>" + content + "</property>";
}

inline std::string value(const std::string& text)
{
    return "<value>" + text + "</value>";
}

/// A prefab with one game object and one component of `config`, and the given document values.
inline std::string prefabXml(const std::string& config, const std::string& version = "3", const std::string& uuid = "",
                             const std::string& flags = "2", const std::string& objectIndex = "0")
{
    return "<prefab><version>" + version + "</version><GameObjects><GameObject><name>crate</name><UUID>" + uuid +
           "</UUID><flags>" + flags +
           "</flags></GameObject></GameObjects><components><ComponentPool><type>Unit</type>"
           "<component><objectIndex>" +
           objectIndex + "</objectIndex><config>" + config +
           "</config></component></ComponentPool></components></prefab>";
}

inline std::string unknownChildren(const std::string& root)
{
    std::string xml = "<" + root + ">";
    for (size_t i = 0; i < UNKNOWN_CHILDREN; ++i)
        xml += "<unknown" + std::to_string(i % 7) + ">text</unknown" + std::to_string(i % 7) + ">";
    return xml + "</" + root + ">";
}

inline std::string shortText(const std::string& text)
{
    return text.size() <= 40 ? text : "<" + std::to_string(text.size()) + " chars>";
}

/// What an entry point gives back for `input`, as a summary; files it writes go into the folder.
using EntryPoint = std::function<std::string(const std::string& input, const TempFolder& folder)>;

struct HostileCase
{
    std::string name;
    EntryPoint entryPoint;
    std::function<std::string()> input;
    std::string expected;
    /// Messages as "priority|category|text"; "{dir}" stands for the case's folder.
    std::vector<std::string> messages;
};

/// Runs each case in a folder of its own and checks what it gives back and reports.
inline void expectOutcomes(const std::vector<HostileCase>& cases)
{
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TempFolder folder("gos_hostile_");
        MessageCapture capture;
        EXPECT_EQ(c.entryPoint(c.input(), folder), c.expected);
        std::vector<std::string> expectedMessages = c.messages;
        for (std::string& message : expectedMessages)
        {
            if (const size_t at = message.find("{dir}"); at != std::string::npos)
                message.replace(at, 5, folder.path(""));
        }
        EXPECT_EQ(capture.lines(), expectedMessages);
    }
}

} // namespace gos_test::hostile
