/*
 * Exercises ComponentSerializer and the SerializeXML free functions end to end. The tests build a
 * catalogue from registered component types, write it, read files back and visit the resulting
 * VseComponentItem entries. Each test compares entry descriptions, written text and the log lines
 * captured by the fixture. A serializer holds one tree and an entry list. serializeComponents and
 * deSerializeComponents append entries. readFromFile replaces the tree but keeps the entries, and
 * a failed read leaves no tree, so writing and deserializing then fail. Hostile and missing-meta
 * cases at the end send broken files and unreflected types through the same paths.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "tests/common/hostile_inputs.h"
#include "tests/common/message_capture.h"
#include "tests/common/missing_meta.h"
#include "tests/common/section_text.h"
#include "tests/common/temp_folder.h"
#include "tests/xml_serialize_components/catalogue_fixture.h"

namespace gos_test
{
namespace
{

using SerializeXML::ComponentSerializer;
using SerializeXML::VseComponentItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The source path expected in the file field of the messages the free functions log when they
// fail; see FreeFunctionFailures.
constexpr const char* SOURCE_FILE = "game_objects_serialization/xml_serialize_components";

// Collects describeEntry's lines for each entry, one inner vector per entry, in visit order, so
// that whole catalogues can be compared with one EXPECT_EQ.
std::vector<std::vector<std::string>> describeAll(const ComponentSerializer& serializer)
{
    std::vector<std::vector<std::string>> result;
    serializer.visitComponents([&](const VseComponentItem* entry) { result.push_back(describeEntry(*entry)); });
    return result;
}

// Serialize names only, in visit order; the cheapest way to check which entries exist and how many
// times each appears.
std::vector<std::string> serializeNames(const ComponentSerializer& serializer)
{
    std::vector<std::string> names;
    serializer.visitComponents([&](const VseComponentItem* entry) { names.push_back(entry->getSerializeName()); });
    return names;
}

/// A serializer whose tree is the one read from `xml`.
ComponentSerializer serializerReading(const std::string& xml, const ScopedFile& file)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before readFromFile opens it.
    std::ofstream(file.path(), std::ios::binary) << xml;
    ComponentSerializer serializer;
    // A failed read is reported here, but the serializer is still returned, so the caller's own
    // expectations show what it holds.
    EXPECT_TRUE(serializer.readFromFile(file.path()));
    return serializer;
}

class ComponentSerializerTest : public CatalogueFixture
{
};

// Golden-file test: any change to element order, indentation or header fields of the built
// catalogue breaks the comparison with GOS_CATALOGUE_EXPECTED_FILE.
TEST_F(ComponentSerializerTest, RegistryCatalogue_MatchesExpectedFileText)
{
    registerCatalogueTypes();
    ComponentSerializer serializer;
    ASSERT_TRUE(serializer.serializeComponents());
    const ScopedFile file(tempPath("catalogue.xml"));
    ASSERT_TRUE(serializer.writeToFile(file.path()));

    const std::string expected = readTextFile(GOS_CATALOGUE_EXPECTED_FILE);
    // An empty expected text means the reference file is empty or could not be read; failing here
    // names that path instead of reporting a text mismatch.
    ASSERT_FALSE(expected.empty()) << GOS_CATALOGUE_EXPECTED_FILE;
    EXPECT_EQ(readTextFile(file.path()), expected);
    // The record without a factory is reported by the registry and written with its header only;
    // the script type's event member is described without its event.
    EXPECT_THAT(m_capture.lines(), ElementsAre("5||Cannot create component descriptor for Bare",
                                               "4||Events from python don't supported now"));
    // The Bare record still has an entry, although its descriptor could not be created.
    EXPECT_THAT(serializeNames(serializer), ElementsAre("Turret", "Convoy", "Bare", "ScriptedDrone"));
}

TEST_F(ComponentSerializerTest, WrittenCatalogue_ReadsBackAsTheSameEntriesInOrder)
{
    registerCatalogueTypes();
    std::vector<std::vector<std::string>> built;
    // Entries as built in memory, described before any file is involved.
    SerializeXML::serializeComponentsWithCallback([&](const VseComponentItem* entry)
                                                  { built.push_back(describeEntry(*entry)); });
    const ScopedFile file(tempPath("round_trip.xml"));
    // Builds a second catalogue from the same registry and writes it; the read below must
    // reproduce the description of the first one exactly.
    SerializeXML::serializeKilnComponentsAndWrite(file.path());
    std::vector<std::vector<std::string>> read;
    SerializeXML::readAndDeserializeKilnComponents(
        [&](const VseComponentItem* entry) { read.push_back(describeEntry(*entry)); }, file.path());

    // Four entries, one per catalogue type, including the header-only Bare.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read, built);
    // Bare has only its header line, because its descriptor could not be created.
    EXPECT_THAT(read[2], ElementsAre("BareComponent|Bare|visible"));
    EXPECT_EQ(read[1][0], "gos_test::CatalogueConvoyComponent|Convoy|hidden");
    // Read-back collections list their element type entry (type 5) after the elements.
    EXPECT_EQ(read[1][1], "config waypoints|std::vector<gos_test::SampleVector>|2["
                          "|gos_test::SampleVector|1[x|float|0, y|float|0, z|float|0], "
                          "|gos_test::SampleVector|1[x|float|0, y|float|0, z|float|0], "
                          "gos_test_SampleVector|gos_test::SampleVector|5[x|float|0, y|float|0, z|float|0]]");
    // Events: an argument list, a registered type's members, a collection, and an event member
    // without a signature list, which reads back as a plain item.
    const std::vector<std::string>& turret = read[0];
    // describeEntry lists events last (header, config, props, methods, events, as the
    // VseComponentItem test shows), so the last five lines of the Turret entry are its events.
    const auto events = std::vector<std::string>(turret.end() - 5, turret.end());
    EXPECT_THAT(events, ElementsAre("event onHit|std::function<void (int, float)>|4[arg#0|int|0, arg#1| float|0]",
                                    "event onMove|gos_test::SampleVector|1[x|float|0, y|float|0, z|float|0]",
                                    "event onVolley|std::vector<int>|0", "event onPing|int|0",
                                    "event onSignal|int|4[arg#0|bool|0, arg#1| char|0]"));
}

TEST_F(ComponentSerializerTest, EmptyRegistry_WritesRootWithoutChildren)
{
    ComponentSerializer serializer;
    EXPECT_TRUE(serializer.serializeComponents());
    const ScopedFile file(tempPath("empty.xml"));
    ASSERT_TRUE(serializer.writeToFile(file.path()));
    // With no registered types the root is written as a self-closing element followed by a
    // newline.
    EXPECT_EQ(readTextFile(file.path()), "<components />\n");
    EXPECT_THAT(serializeNames(serializer), IsEmpty());
    // An empty registry is not an error: nothing is logged.
    EXPECT_THAT(m_capture.lines(), IsEmpty());
}

/// A native type with an unreflected, empty configuration and no meta object of its own.
class MemberlessComponent : public Tarn::Kiln::IComponent
{
public:
    // Empty and unreflected, so there are no configuration members to describe for this type.
    struct Config
    {
    };
    explicit MemberlessComponent(const Config&) {}
    // Answers the id that NativeComponent assigns to this class.
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<MemberlessComponent>::getType(); }
};

TEST_F(ComponentSerializerTest, ComponentWithoutMembers_IsWrittenWithItsHeaderOnly)
{
    // Without a meta object the descriptor itself is described, and its own editor properties are
    // hidden from the catalogue.
    registerNative<MemberlessComponent>("Memberless", "Memberless");
    ComponentSerializer serializer;
    serializer.serializeComponents();
    const ScopedFile file(tempPath("memberless.xml"));
    ASSERT_TRUE(serializer.writeToFile(file.path()));
    // Only the three header elements appear; no empty config, properties, methods or events group
    // is written for a type without members.
    EXPECT_EQ(readTextFile(file.path()), R"(<components>
  <component>
    <name>Memberless</name>
    <serializeName>Memberless</serializeName>
    <visibleForUser>true</visibleForUser>
  </component>
</components>
)");
    EXPECT_THAT(m_capture.lines(), IsEmpty());
}

TEST_F(ComponentSerializerTest, SerializingTwice_ListsEveryComponentTwiceInTwoRuns)
{
    registerNative<CatalogueConvoyComponent>("Convoy", "Convoy");
    // Registered through a record of its own rather than through registerNative, so both
    // registration paths feed the same catalogue.
    Tarn::ComponentRecord second(std::in_place_type<CatalogueTurretComponent>, "Turret");
    Tarn::registerNativeComponent<CatalogueTurretComponent>(second);
    ComponentSerializer serializer;
    serializer.serializeComponents();
    // A second build does not clear anything: every type is added to the tree and the entry list
    // again.
    serializer.serializeComponents();
    EXPECT_THAT(serializeNames(serializer), ElementsAre("Convoy", "Turret", "Convoy", "Turret"));

    // The list mirrors the tree: reading the tree again gives the same entries once more.
    const auto built = describeAll(serializer);
    // The tree now holds the components of both runs, so reading it appends four more entries in
    // the order in which they were built.
    serializer.deSerializeComponents();
    const auto all = describeAll(serializer);
    ASSERT_EQ(all.size(), 8u);
    // The last four entries, which were read from the tree, must equal the four built ones line
    // for line.
    EXPECT_EQ(std::vector(all.begin() + 4, all.end()), built);
}

TEST_F(ComponentSerializerTest, RecordsSharingAName_AreDescribedByTheFirstOfThatName)
{
    // The registry makes descriptors by name: a later record with the same name gets the
    // members of the first one, under its own header values.
    registerNative<CatalogueConvoyComponent>("Other", "Other");
    // Same name, different serialize names; because descriptors are resolved by name, the Turret
    // record below is described with Convoy's members.
    registerNative<CatalogueConvoyComponent>("Same", "First");
    registerNative<CatalogueTurretComponent>("Same", "Second");
    ComponentSerializer serializer;
    serializer.serializeComponents();
    const auto all = describeAll(serializer);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1][0], "First|Same|visible");
    EXPECT_EQ(all[2][0], "Second|Same|visible");
    // Everything after the header line, which means every member line, is identical for both
    // entries.
    EXPECT_EQ(std::vector(all[2].begin() + 1, all[2].end()), std::vector(all[1].begin() + 1, all[1].end()));
}

TEST_F(ComponentSerializerTest, ScriptParameterBaseChangedBetweenCatalogues_IsSeenByTheNext)
{
    // Whether a field's type is a script parameter is a fact of the registered base classes; a
    // change of them between two catalogues shows in the second.
    registerNative<CatalogueConvoyComponent>("Convoy", "Convoy");
    // Returns the speed config line of the first entry, or an empty string when there is none;
    // rfind(..., 0) == 0 matches only at the start of a line, and at(0) throws if the catalogue
    // has no entries.
    const auto speedOf = [](const ComponentSerializer& serializer)
    {
        const auto entries = describeAll(serializer);
        for (const std::string& line : entries.at(0))
        {
            if (line.rfind("config speed|", 0) == 0) return line;
        }
        return std::string();
    };
    ComponentSerializer wrapped;
    wrapped.serializeComponents();
    // Without the base-class link the field is described as its own registered type with a value
    // member, instead of as a plain float.
    lumo::unregisterBaseClass<ScriptFloatParameter, Tarn::Kiln::IScriptParameter>();
    ComponentSerializer plain;
    plain.serializeComponents();
    // Restores the link so that the third catalogue sees the wrapped form again.
    lumo::registerBaseClass<ScriptFloatParameter, Tarn::Kiln::IScriptParameter>();
    ComponentSerializer wrappedAgain;
    wrappedAgain.serializeComponents();

    // Each serializer keeps the form that was current when it was built; a later change to the
    // base classes does not alter an earlier catalogue.
    EXPECT_EQ(speedOf(wrapped), "config speed|float|0");
    EXPECT_EQ(speedOf(plain), "config speed|gos_test::ScriptFloatParameter|1[value|float|0]");
    EXPECT_EQ(speedOf(wrappedAgain), speedOf(wrapped));
}

TEST_F(ComponentSerializerTest, RootChildrenWithOtherTags_AreEntriesAllTheSame)
{
    const ScopedFile file(tempPath("tags.xml"));
    // Neither the root tag nor the child tags are checked: a component, a widget and an empty x
    // element each become an entry.
    ComponentSerializer serializer = serializerReading(
        "<catalogue><component><serializeName>A</serializeName></component><widget><serializeName>B</serializeName>"
        "<visibleForUser>true</visibleForUser></widget><x /></catalogue>",
        file);
    EXPECT_TRUE(serializer.deSerializeComponents());
    // A child without visibleForUser reads as hidden, and one without name or serializeName gets
    // empty header fields.
    EXPECT_THAT(describeAll(serializer),
                ElementsAre(ElementsAre("|A|hidden"), ElementsAre("|B|visible"), ElementsAre("||hidden")));
}

TEST_F(ComponentSerializerTest, ReadingAnotherFile_ReplacesTheTreeButKeepsEntries)
{
    const ScopedFile first(tempPath("first.xml"));
    const ScopedFile second(tempPath("second.xml"));
    ComponentSerializer serializer =
        serializerReading("<components><component><serializeName>A</serializeName></component></components>", first);
    serializer.deSerializeComponents();
    std::ofstream(second.path(), std::ios::binary)
        << "<components><component><serializeName>B</serializeName></component></components>";
    // The second read replaces the tree; the entry read from the first file stays in the list.
    ASSERT_TRUE(serializer.readFromFile(second.path()));
    serializer.deSerializeComponents();
    EXPECT_THAT(serializeNames(serializer), ElementsAre("A", "B"));

    const ScopedFile written(tempPath("written.xml"));
    ASSERT_TRUE(serializer.writeToFile(written.path()));
    // Only the second file's tree is written, although both entries remain.
    EXPECT_EQ(readTextFile(written.path()),
              "<components>\n  <component>\n    <serializeName>B</serializeName>\n  </component>\n</components>\n");
}

TEST_F(ComponentSerializerTest, BuiltThenRead_EntriesKeepTheirOrderAndTheBuiltTree)
{
    // Entries of a built catalogue come before those read from a file afterwards, and still
    // describe the built tree, which the file replaced.
    registerNative<CatalogueConvoyComponent>("Convoy", "Convoy");
    const ScopedFile file(tempPath("other.xml"));
    std::ofstream(file.path(), std::ios::binary)
        << "<components><component><serializeName>B</serializeName></component></components>";
    ComponentSerializer reference;
    // A separately built reference, used to check the built entry after the read below has
    // replaced this serializer's tree.
    reference.serializeComponents();

    ComponentSerializer serializer;
    serializer.serializeComponents();
    // Replaces the built tree with the file's; the Convoy entry built before stays first and still
    // describes the built tree.
    ASSERT_TRUE(serializer.readFromFile(file.path()));
    serializer.deSerializeComponents();
    const auto all = describeAll(serializer);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], describeAll(reference).at(0));
    EXPECT_GT(all[0].size(), 1u) << "the built entry has its members";
    EXPECT_THAT(serializeNames(serializer), ElementsAre("Convoy", "B"));
}

TEST_F(ComponentSerializerTest, RelativePath_IsJoinedToTheCurrentDirectoryAsItStands)
{
    const std::string name = SerializeXML::CATALOGUE_FILE_NAME;
    // Pins the default file name, so the scoped file below covers exactly what the serializer
    // writes.
    ASSERT_EQ(name, "kiln_components.xml");
    // The expected full path is the current directory string followed directly by the name, with
    // no separator added and no normalisation.
    const std::string full = Tarn::FS::Utils::getCurrentDirectory() + name;
    {
        const ScopedFile written(full);
        ComponentSerializer serializer;
        // A new serializer already holds an empty root, so writing succeeds without building
        // anything.
        ASSERT_TRUE(serializer.writeToFile(name));
        EXPECT_EQ(readTextFile(full), "<components />\n");
        EXPECT_TRUE(serializer.readFromFile(name));
    }
    // The scope has ended and the file is expected to be gone, so the read fails, and the message
    // carries the joined full path.
    ComponentSerializer serializer;
    EXPECT_FALSE(serializer.readFromFile(name));
    EXPECT_THAT(m_capture.lines(), ElementsAre("5||readFromFile: Failed to open xml section of file: " + full));
}

TEST_F(ComponentSerializerTest, FailedRead_LeavesNoTreeForWriting)
{
    const ScopedFile malformed(tempPath("malformed.xml"));
    // The component element is never closed, so parsing fails.
    std::ofstream(malformed.path(), std::ios::binary) << "<components><component></components>";
    ComponentSerializer serializer;
    EXPECT_FALSE(serializer.readFromFile(malformed.path()));
    // The failed read left no tree, so writing fails too, and it logs no message of its own.
    EXPECT_FALSE(serializer.writeToFile(malformed.path() + ".out"));
    EXPECT_FALSE(serializer.deSerializeComponents());
    EXPECT_THAT(m_capture.lines(),
                ElementsAre("5||readFromFile: Failed to open xml section of file: " + malformed.path(),
                            "5||Expected valid DataSection"));
    EXPECT_THAT(serializeNames(serializer), IsEmpty());

    // Building a catalogue starts a new tree.
    registerNative<CatalogueConvoyComponent>("Convoy", "Convoy");
    // Building works again after a failed read and starts a new tree.
    EXPECT_TRUE(serializer.serializeComponents());
    const ScopedFile written(tempPath("rebuilt.xml"));
    EXPECT_TRUE(serializer.writeToFile(written.path()));
    // rfind(..., 0) == 0 checks that the written text begins with the root and the Convoy entry.
    EXPECT_EQ(readTextFile(written.path()).rfind("<components>\n  <component>\n    <name>Convoy</name>", 0), 0u);
}

TEST_F(ComponentSerializerTest, UnwritablePath_ReportsTheFullPath)
{
    // A directory that is expected not to exist, so opening the file for writing fails.
    const std::string path = "/nonexistent_gos_directory/catalogue.xml";
    ComponentSerializer serializer;
    EXPECT_FALSE(serializer.writeToFile(path));
    // The message carries the path as given, which is already absolute.
    EXPECT_THAT(m_capture.lines(), ElementsAre("5||Failed to write file " + path));
}

TEST_F(ComponentSerializerTest, FreeFunctionFailures_AreCriticalWithTheCallersPath)
{
    const std::string relative = "nonexistent_gos_directory/catalogue.xml";
    // The serializer's messages carry the path joined to the current directory; the free functions
    // add their own messages with the caller's relative path and a trailing separator.
    const std::string full = Tarn::FS::Utils::getCurrentDirectory() + relative;
    SerializeXML::serializeKilnComponentsAndWrite(relative);
    bool called = false;
    // The file could not be written, so reading it fails and the callback never runs.
    SerializeXML::readAndDeserializeKilnComponents([&](const VseComponentItem*) { called = true; }, relative);

    EXPECT_FALSE(called);
    EXPECT_THAT(m_capture.lines(),
                ElementsAre("5||Failed to write file " + full, "6||Failed to write components to " + relative + ", ",
                            "5||readFromFile: Failed to open xml section of file: " + full,
                            "6||Failed to read components to " + relative + ", "));
    // The source location is checked only for the free functions' own messages, at indices 1 and
    // 3.
    ASSERT_EQ(m_capture.messages().size(), 4u);
    EXPECT_EQ(m_capture.messages()[1].file, SOURCE_FILE);
    EXPECT_GT(m_capture.messages()[1].line, 0);
    EXPECT_EQ(m_capture.messages()[3].file, SOURCE_FILE);
}

TEST_F(ComponentSerializerTest, EmptyCallback_ThrowsOnlyWhenThereIsAnEntry)
{
    ComponentSerializer empty;
    // An empty callback does no harm while there is no entry to call it for.
    EXPECT_NO_THROW(empty.visitComponents(nullptr));
    EXPECT_NO_THROW(SerializeXML::serializeComponentsWithCallback(nullptr));

    registerNative<CatalogueConvoyComponent>("Convoy", "Convoy");
    // Once there is an entry, the empty std::function is invoked, and std::bad_function_call
    // propagates out of the free function.
    EXPECT_THROW(SerializeXML::serializeComponentsWithCallback(nullptr), std::bad_function_call);
    const ScopedFile file(tempPath("callback.xml"));
    SerializeXML::serializeKilnComponentsAndWrite(file.path());
    // The read-back path behaves the same once the written file contains an entry.
    EXPECT_THROW(SerializeXML::readAndDeserializeKilnComponents(nullptr, file.path()), std::bad_function_call);
}

TEST_F(ComponentSerializerTest, Move_TransfersTreeAndEntries)
{
    registerNative<CatalogueConvoyComponent>("Convoy", "Convoy");
    ComponentSerializer source;
    source.serializeComponents();
    ComponentSerializer moved(std::move(source));
    EXPECT_THAT(serializeNames(moved), ElementsAre("Convoy"));

    ComponentSerializer assigned;
    assigned = std::move(moved);
    EXPECT_THAT(serializeNames(assigned), ElementsAre("Convoy"));
    ComponentSerializer& self = assigned;
    // Self-move assignment must leave the tree and the entries in place.
    assigned = std::move(self);
    EXPECT_THAT(serializeNames(assigned), ElementsAre("Convoy"));

    // A moved-from serializer has nothing: it visits nothing and refuses the rest.
    EXPECT_THAT(serializeNames(moved), IsEmpty());
    // Unlike a serializer whose read failed, a moved-from one refuses to build a new tree.
    EXPECT_FALSE(moved.serializeComponents());
    EXPECT_FALSE(moved.deSerializeComponents());
}

// Directories and pipes named as catalogue files do not open (a directory read as a stream of the
// largest size, a pipe blocked the reader): one message each, nothing read.
TEST(ComponentSerializerFiles, DirectoriesAndPipesNamedAsFiles_DoNotOpen)
{
    const TempFolder folder("gos_findings_");
    // One path is a directory and the other a pipe, both carrying the given extension.
    const std::vector<std::string> paths = folder.directoryAndPipe(".prefab");
    ASSERT_EQ(paths.size(), 2u);
    // A local capture, because this test has no fixture.
    MessageCapture capture;
    for (const std::string& path : paths)
    {
        // A fresh serializer for each path, so the failure on one path cannot affect the other.
        ComponentSerializer serializer;
        EXPECT_FALSE(serializer.readFromFile(path)) << path;
    }
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "5||readFromFile: Failed to open xml section of file: " + paths[0],
                                   "5||readFromFile: Failed to open xml section of file: " + paths[1],
                               }));
}

} // namespace
} // namespace gos_test

namespace gos_missing_meta
{

TEST_F(MissingMetaTest, Catalogue_WritesTheTypeWithoutConfigurationAndReportsIt)
{
    registerType<UnreflectedComponent>("Unreflected");
    SerializeXML::ComponentSerializer serializer;
    // The build still succeeds although the type has no meta object; the type gets an entry
    // without configuration.
    EXPECT_TRUE(serializer.serializeComponents());
    size_t entries = 0;
    serializer.visitComponents(
        [&entries](const SerializeXML::VseComponentItem* entry)
        {
            ++entries;
            EXPECT_EQ(entry->getSerializeName(), "Unreflected");
            size_t config = 0;
            std::function<void(Tarn::Kiln::PropertyItem*)> count = [&config](Tarn::Kiln::PropertyItem*) { ++config; };
            // No config item is visited for the unreflected type.
            entry->visitComponentConfig(count);
            EXPECT_EQ(config, 0u);
        });
    EXPECT_EQ(entries, 1u);
    // Two messages: one for the missing meta object and one for the descriptor that could not be
    // created.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Unreflected': " + NO_META,
                                                         "5||Cannot create component descriptor for Unreflected"}));
}

} // namespace gos_missing_meta

// Broken and hostile inputs (see tests/common/hostile_inputs.h).
namespace catalogue_hostile
{
using namespace gos_test::hostile;

// Wraps config XML in a single Light component with name, serialize name and visibility, so
// hostile content sits exactly where config properties are read.
std::string catalogueXml(const std::string& config)
{
    return "<components><component><name>Light</name><serializeName>Light</serializeName>"
           "<visibleForUser>true</visibleForUser><config>" +
           config + "</config></component></components>";
}

/// Writes the input as "catalogue.xml", reads it and visits every entry and group.
std::string readCatalogue(const std::string& input, const gos_test::TempFolder& folder)
{
    SerializeXML::ComponentSerializer serializer;
    // A failed read short-circuits to the fixed outcome text "not read".
    if (!serializer.readFromFile(folder.write("catalogue.xml", input))) return "not read";
    serializer.deSerializeComponents();
    size_t entries = 0;
    std::string first;
    serializer.visitComponents(
        [&](const SerializeXML::VseComponentItem* entry)
        {
            // Every entry is counted, but only the first is inspected.
            if (entries++ > 0) return;
            size_t config = 0;
            size_t others = 0;
            std::string firstValue;
            std::function<void(Tarn::Kiln::PropertyItem*)> countConfig = [&](Tarn::Kiln::PropertyItem* item)
            {
                // Keeps the shortened simple value of the first config item only.
                if (config++ == 0) firstValue = shortText(item->getSimpleValue());
            };
            // Properties, events and methods are summed into a single count.
            const std::function<void(Tarn::Kiln::PropertyItem*)> countOthers = [&](Tarn::Kiln::PropertyItem*)
            { ++others; };
            entry->visitComponentConfig(countConfig);
            entry->visitComponentProps(countOthers);
            entry->visitComponentEvents(countOthers);
            entry->visitComponentMethods(countOthers);
            first = "'" + entry->getName() + "' config " + std::to_string(config) + " (" + firstValue + ") others " +
                    std::to_string(others);
        });
    // The first-entry part is appended only when there is an entry, so an empty catalogue gives
    // just "entries 0".
    return "entries " + std::to_string(entries) + (entries ? "; first " + first : "");
}

TEST(ComponentSerializerFiles, HostileInputs_GiveTheirDocumentedOutcomes)
{
    // The expected log line for every catalogue input that cannot be read.
    const std::string catalogueReadError = "5||readFromFile: Failed to open xml section of file: {dir}catalogue.xml";
    // Each case gives a label, the reader, a generator for the input text, the expected outcome
    // text and the expected log lines.
    expectOutcomes({
        // Catalogue files.
        {"catalogue: empty file", readCatalogue, [] { return std::string(); }, "not read", {catalogueReadError}},
        {"catalogue: binary garbage", readCatalogue, binaryGarbage, "not read", {catalogueReadError}},
        // Every child of the root is an entry, whatever its tag.
        {"catalogue: root with thousands of unknown children",
         readCatalogue,
         [] { return unknownChildren("components"); },
         "entries 5000; first '' config 0 () others 0",
         {}},
        {"catalogue: config property nested 100 000 levels",
         readCatalogue,
         [] { return catalogueXml(configProperty("nested", deepObject(DEEP_LEVELS))); },
         "entries 1; first 'Light' config 1 () others 0",
         {DEPTH_MESSAGE}},
        {"catalogue: 50 MB value",
         readCatalogue,
         [] { return catalogueXml(configProperty("text", hugeValue())); },
         "entries 1; first 'Light' config 1 (<50000000 chars>) others 0",
         {}},
    });
}

} // namespace catalogue_hostile
