// The tool's problem record: read back from the library's located texts and rendered as the same
// line again.

#include <gtest/gtest.h>

#include "game_objects_serialization/host/debug_message.h"
#include "tools/gos/problem.h"

namespace
{

using gos::Problem;
using gos::Severity;

// One case: the text handed to problemFromText, and the fields and message it must give back; the
// uuid is compared only when a game object name is given.
struct LocatedText
{
    const char* text;
    unsigned int line;
    unsigned int column;
    const char* gameObjectName; // null: no game object
    const char* gameObjectUuid;
    // Component and property are "" when the text names none.
    const char* component;
    const char* property;
    const char* message;
};

class ProblemFromText : public testing::TestWithParam<LocatedText>
{
};

// Each text is read as a problem of the file "a/f.prefab" at warning severity, so the file and
// severity checks are the same in every case.
TEST_P(ProblemFromText, FieldsRead_TextRenderedAsItWas)
{
    const LocatedText& expected = GetParam();
    const Problem problem = gos::problemFromText("a/f.prefab", expected.text, Severity::Warning);
    EXPECT_EQ(problem.file, "a/f.prefab");
    EXPECT_EQ(problem.line, expected.line);
    EXPECT_EQ(problem.column, expected.column);
    // ASSERT stops the case when the presence of a game object disagrees with the expectation, so
    // the name and uuid are compared only when both sides have one.
    ASSERT_EQ(problem.gameObject.has_value(), expected.gameObjectName != nullptr);
    if (problem.gameObject)
    {
        // The name is optional because a game object can be known only by its uuid; wrapping the
        // expected text compares it as a present name.
        EXPECT_EQ(problem.gameObject->name, std::optional<std::string>(expected.gameObjectName));
        EXPECT_EQ(problem.gameObject->uuid, expected.gameObjectUuid);
    }
    EXPECT_EQ(problem.component, expected.component);
    EXPECT_EQ(problem.property, expected.property);
    EXPECT_EQ(problem.severity, Severity::Warning);
    EXPECT_EQ(problem.message, expected.message);
    // A located text comes back as it was; any other is the message of a line about the file.
    const std::string whole = expected.text;
    // When the message is the whole text, the text was not located and gains the file as a prefix:
    // "Failed to resolve link for property Parent" renders as "a/f.prefab: Failed to resolve link
    // for property Parent". A located text such as "a/f.prefab:19:9: game object 'Gate' (3b0c):
    // ..." must render as the input unchanged.
    EXPECT_EQ(problem.text(), problem.message == whole ? "a/f.prefab: " + whole : whole);
}

INSTANTIATE_TEST_SUITE_P(
    LibraryTexts, ProblemFromText,
    testing::Values(
        LocatedText{"a/f.prefab:19:9: game object 'Gate' (3b0c): component 'Door': property 'locked': 'TRUE' does "
                    "not convert to bool",
                    19, 9, "Gate", "3b0c", "Door", "locked",
                    "component 'Door': property 'locked': 'TRUE' does not convert to bool"},
        LocatedText{"a/f.prefab:7:7: game object 'Lamp' (fc4b): component 'Light'. Property 'armour' is presented "
                    "in the config",
                    7, 7, "Lamp", "fc4b", "Light", "armour",
                    "component 'Light'. Property 'armour' is presented in the config"},
        LocatedText{"a/f.prefab:8:7: component 'MeshRenderer' has \"objectIndex\" 3", 8, 7, nullptr, nullptr,
                    "MeshRenderer", "", "component 'MeshRenderer' has \"objectIndex\" 3"},
        LocatedText{"a/f.prefab:7:7: game object 'Tower' (7c30): component type 'Cannon' is not registered", 7, 7,
                    "Tower", "7c30", "Cannon", "", "component type 'Cannon' is not registered"},
        // A name may hold the label's own punctuation: the uuid, which cannot, is found from the end.
        LocatedText{"a/f.prefab:2:3: game object 'a' (b' (u-1): component 'T' is gone", 2, 3, "a' (b", "u-1", "T", "",
                    "component 'T' is gone"},
        LocatedText{"a/f.prefab:5:5: game object 'Nameless' (): the game object has no \"UUID\"", 5, 5, "Nameless", "",
                    "", "", "the game object has no \"UUID\""},
        LocatedText{"a/f.prefab: Property sections nested deeper than 128 levels are not read", 0, 0, nullptr, nullptr,
                    "", "", "Property sections nested deeper than 128 levels are not read"},
        LocatedText{"a/f.prefab:3:5: game object 'G' (u): component 'Spawner': nested prefab 'x.prefab' is missing", 3,
                    5, "G", "u", "Spawner", "", "component 'Spawner': nested prefab 'x.prefab' is missing"},
        // Texts not in the located form are the message, about the file.
        LocatedText{"Failed to resolve link for property Parent", 0, 0, nullptr, nullptr, "", "",
                    "Failed to resolve link for property Parent"},
        LocatedText{"property 'scale': 'abc' does not convert", 0, 0, nullptr, nullptr, "", "scale",
                    "property 'scale': 'abc' does not convert"},
        LocatedText{"a/f.prefabs:1:1: another file", 0, 0, nullptr, nullptr, "", "", "a/f.prefabs:1:1: another file"},
        LocatedText{"a/f.prefab:12 without a column", 0, 0, nullptr, nullptr, "", "",
                    "a/f.prefab:12 without a column"}));

// A game object with no name adds no label to the text, so the uuid appears only where the message
// itself says it.
TEST(Problem, GameObjectOfUnknownName_NamedByTheMessageOnly)
{
    Problem problem;
    problem.file = "o.overrides.xml";
    problem.gameObject = gos::GameObjectRef{std::nullopt, "1111"};
    problem.message = "game object 1111 is not in p.prefab";
    EXPECT_EQ(problem.text(), "o.overrides.xml: game object 1111 is not in p.prefab");
}

// With no file set there is no "file: " prefix. A named game object puts its "game object 'G' (u):
// " label in front of the message.
TEST(Problem, NoFile_TextIsTheMessageAfterTheGameObject)
{
    Problem problem;
    problem.message = "nested prefab 'x.prefab' is missing";
    EXPECT_EQ(problem.text(), "nested prefab 'x.prefab' is missing");
    problem.gameObject = gos::GameObjectRef{std::string("G"), "u"};
    EXPECT_EQ(problem.text(), "game object 'G' (u): nested prefab 'x.prefab' is missing");
}

// Each of the three message priorities maps to the severity of the same rank, and each severity
// has a lower-case name.
TEST(Problem, Severity_NamedAndTakenFromMessagePriorities)
{
    EXPECT_STREQ(gos::severityName(Severity::Warning), "warning");
    EXPECT_STREQ(gos::severityName(Severity::Error), "error");
    EXPECT_STREQ(gos::severityName(Severity::Critical), "critical");
    EXPECT_EQ(gos::severityOfPriority(Tarn::MESSAGE_PRIORITY_WARNING), Severity::Warning);
    EXPECT_EQ(gos::severityOfPriority(Tarn::MESSAGE_PRIORITY_ERROR), Severity::Error);
    EXPECT_EQ(gos::severityOfPriority(Tarn::MESSAGE_PRIORITY_CRITICAL), Severity::Critical);
}

} // namespace
