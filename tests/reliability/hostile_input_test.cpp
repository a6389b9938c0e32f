// Broken and hostile files through the public entry points that read them: override sets from XML
// text, prefab documents (with each component's configuration read into a sample config), nested
// asset collection from a prefab file, and catalogue files. Each case states what the caller gets
// back and which messages are reported; none may crash, hang or leak.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "tests/common/message_capture.h"
#include "tests/common/round_trip_config.h"
#include "tests/common/section_text.h"
#include "tests/common/temp_folder.h"

using Tarn::DataSectionPtr;
using Tarn::Kiln::PrefabFormat;

namespace
{

// Number of object levels deepObject nests; the override case's expected depth of 200001 counts
// one object and one property section per level, plus the innermost name section that ends the
// walk.
constexpr size_t DEEP_LEVELS = 100000;
// Character count of hugeValue's text, which the summaries report back as 50000000, or as
// "<50000000 chars>" once shortText shortens it.
constexpr size_t HUGE_TEXT = 50 * 1000 * 1000;
// Children written by unknownChildren; the catalogue case expects each one to count as an entry,
// giving "entries 5000".
constexpr size_t UNKNOWN_CHILDREN = 5000;

// The text the prefab summaries expect for the game object's uuid when its UUID element is empty
// or of the wrong length.
const std::string NIL_UUID = "00000000-0000-0000-0000-000000000000";
// One character short of a full uuid; UUID_35 + "e" makes the 36-character form that the override
// cases accept.
const std::string UUID_35 = "0f8fad5b-d9cb-469f-a165-70867728950";
const std::string UUID_37 = "0f8fad5b-d9cb-469f-a165-70867728950ee";
// Reported once for each read of a configuration that goes past the depth limit, so a case that
// reads the same configuration twice expects it twice.
const std::string DEPTH_MESSAGE =
    "5||Property sections nested deeper than 128 levels are not read; their sub-properties are skipped";

// ---- inputs ---------------------------------------------------------------------------------

/// Bytes of every value, NUL included, from a fixed seed: never well-formed XML.
std::string binaryGarbage()
{
    // A fixed seed makes every run produce the same bytes, so each expected outcome always holds
    // for the same input; the mask keeps one byte of each draw.
    std::mt19937 random(20261213);
    std::string bytes(4096, '\0');
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random() & 0xFF); });
    return bytes;
}

/// `levels` object levels, each a named sub-property holding the next.
std::string deepObject(size_t levels)
{
    std::string xml;
    xml.reserve(levels * 48);
    // All openers come first and all closers follow, so the levels nest inside each other rather
    // than sit side by side; each property's name comes before the next object.
    for (size_t i = 0; i < levels; ++i) xml += "<object><property><name>offset</name>";
    // Closes the levels in reverse order, leaving the text well-formed whatever `levels` is.
    for (size_t i = 0; i < levels; ++i) xml += "</property></object>";
    return xml;
}

std::string hugeValue()
{
    return "<value>" + std::string(HUGE_TEXT, 'x') + "</value>";
}

/// A "GameObject" overriding "Light.range" with `newValue`'s content.
std::string gameObjectXml(const std::string& uuid, const std::string& newValue)
{
    // `newValue` goes in as raw markup, so callers can pass whole element trees such as
    // deepObject's output, not only text.
    return "<GameObject><UUID>" + uuid + "</UUID><component><type>Light</type><propertyOverride><name>range</name>"
           "<newValue>" + newValue + "</newValue></propertyOverride></component></GameObject>";
}

std::string overridesXml(const std::vector<std::string>& gameObjects)
{
    std::string xml = "<Overrides>";
    for (const std::string& gameObject : gameObjects) xml += gameObject;
    return xml + "</Overrides>";
}

std::string configProperty(const std::string& name, const std::string& content)
{
    return "<property><name>" + name + "</name>" + content + "</property>";
}

std::string value(const std::string& text)
{
    return "<value>" + text + "</value>";
}

/// A prefab with one game object and one component of `config`, and the given document values.
std::string prefabXml(const std::string& config, const std::string& version = "3", const std::string& uuid = "",
                      const std::string& flags = "2", const std::string& objectIndex = "0")
{
    // Version, uuid, flags and object index go in as raw text, so a case can write values that do
    // not fit their fields (for example "4294967296" as the version, which the summary then
    // reports as version 1).
    return "<prefab><version>" + version + "</version><GameObjects><GameObject><name>crate</name><UUID>" + uuid +
           "</UUID><flags>" + flags + "</flags></GameObject></GameObjects><components><ComponentPool><type>Unit</type>"
           "<component><objectIndex>" + objectIndex + "</objectIndex><config>" + config +
           "</config></component></ComponentPool></components></prefab>";
}

/// The warning for a value of the sample configuration that does not convert.
std::string notConverted(const std::string& text, const std::string& path, const std::string& type)
{
    // The expected priority-4 warning; `path` is dotted and indexed for nested fields, as in
    // "group.points[0].x".
    return "4||Value '" + text + "' of 'gos_test::RoundTripConfig." + path + "' does not convert to " + type +
           "; the property keeps its value";
}

std::string assetProperty(const std::string& path)
{
    // isAsset marks the value as a path, which collectNestedAssets gathers from the prefab.
    return configProperty("asset", "<isAsset>true</isAsset>" + value(path));
}

std::string catalogueXml(const std::string& config)
{
    return "<components><component><name>Light</name><serializeName>Light</serializeName>"
           "<visibleForUser>true</visibleForUser><config>" + config + "</config></component></components>";
}

std::string unknownChildren(const std::string& root)
{
    std::string xml = "<" + root + ">";
    // Tags cycle through unknown0 to unknown6 by `i % 7`, so the root has repeated tags that none
    // of the readers know.
    for (size_t i = 0; i < UNKNOWN_CHILDREN; ++i) xml += "<unknown" + std::to_string(i % 7) + ">text</unknown" + std::to_string(i % 7) + ">";
    return xml + "</" + root + ">";
}

// ---- summaries of what each entry point gives back --------------------------------------------

/// A value tree as "<first child's tag>:<its text length>:<depth along last children>".
std::string treeSummary(const DataSectionPtr& section)
{
    // The first child stands for the stored value; a stored section with no children reads as
    // "empty".
    DataSectionPtr first = section->openChild(0);
    if (!first) return "empty";
    const std::string summary = first->sectionName() + ":" + std::to_string(first->asString().size());
    size_t depth = 0;
    // Follows the last child at each level until openChild returns nothing; for deepObject(2) that
    // walk is object, property, object, property, name, giving depth 5.
    for (DataSectionPtr level = first; level; level = level->openChild(level->countChildren() - 1)) ++depth;
    return summary + ":" + std::to_string(depth);
}

std::string shortText(const std::string& text)
{
    // Texts over 40 characters are shown by length only, so a 50 000 000 character value appears
    // as "<50000000 chars>" and the expected strings stay short.
    return text.size() <= 40 ? text : "<" + std::to_string(text.size()) + " chars>";
}

/// The configuration's top-level properties as "name=text", each as serializeProperties writes it.
std::map<std::string, std::string> configTexts(const gos_test::RoundTripConfig& config)
{
    // serializeProperties gets a variant holding a pointer to the object, so the const argument is
    // copied into a local that can be handed over.
    gos_test::RoundTripConfig copy = config;
    DataSectionPtr section = gos_test::makeSection("component");
    Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&copy)));
    Tarn::Kiln::ComponentItem item(section);
    std::map<std::string, std::string> texts;
    std::function<void(Tarn::Kiln::PropertyItem*)> visitor = [&texts](Tarn::Kiln::PropertyItem* property) {
        const std::string name = property->getPropertyName();
        // The first property of each name is kept, and unnamed ones are skipped; a later property
        // with the same name does not overwrite it.
        if (!name.empty() && !texts.count(name))
        {
            // Simple values compare by their text; any other kind compares by its whole rendered
            // section, so a change anywhere inside an object or collection shows up.
            texts[name] = property->getType() == Tarn::Kiln::PropertyItem::PropertyType::Simple
                              ? property->getSimpleValue()
                              : gos_test::renderSection(property->getRawData());
        }
    };
    item.iterateConfigProperties(visitor);
    return texts;
}

/// The properties that differ from a default config, "name=text" each; "defaults" when none does.
std::string configChanges(const gos_test::RoundTripConfig& config)
{
    gos_test::RoundTripConfig defaultConfig;
    // Both configurations go through the same writer and reader, so only real differences remain
    // after the comparison.
    const std::map<std::string, std::string> defaults = configTexts(defaultConfig);
    std::string changes;
    for (const auto& [name, text] : configTexts(config))
    {
        // The map keeps names in sorted order, so the changes come out in a fixed order, separated
        // by single spaces.
        if (defaults.at(name) != text) changes += (changes.empty() ? "" : " ") + name + "=" + shortText(text);
    }
    return changes.empty() ? "defaults" : changes;
}

std::string readOverrides(const std::string& input, const gos_test::TempFolder&)
{
    const Tarn::SmartPointer<Tarn::OverrideRecords> records = Tarn::OverrideRecords::create(input);
    // Any failed parse collapses to "null"; no partial set is reported.
    if (!records) return "null";
    std::vector<std::string> entries;
    for (const auto& [uuid, gameObject] : *records)
    {
        for (const auto& [type, component] : gameObject)
        {
            for (const auto& [name, stored] : component)
            {
                // Each stored override becomes "uuid Type.name=summary", the summary coming from
                // treeSummary.
                entries.push_back(uuid.toString() + " " + type + "." + name + "=" + treeSummary(stored));
            }
        }
    }
    // Sorting keeps the summary independent of the order the records are visited in.
    std::sort(entries.begin(), entries.end());
    // The count is of game objects in the set, not of properties, so a root with only unknown
    // children gives "records 0".
    std::string summary = "records " + std::to_string(records->size());
    for (const std::string& entry : entries) summary += "; " + entry;
    return summary;
}

/// The document's values, then each component's configuration read into a sample config.
std::string readPrefab(const std::string& input, const gos_test::TempFolder&)
{
    const DataSectionPtr section = Tarn::XMLSection::createFromText("prefab", input);
    // Text that does not parse as XML, empty text included, stops here before any document is
    // built.
    if (!section) return "no section";
    const PrefabFormat document(section);
    std::string summary = "version " + std::to_string(document.getFormatVersion());
    if (const Tarn::Kiln::GameObjectPool* pool = document.getGameObjects())
    {
        for (size_t index = 0; index < pool->gameObjectsCount(); ++index)
        {
            const Tarn::SmartPointer<Tarn::GameObjectDescriptor> descriptor = pool->getDescriptor(index);
            // Flags are shown as a number through the bitset's to_ulong, so an out-of-range flags
            // text that is not read shows as 0.
            summary += "; object " + descriptor->getName() + " " + descriptor->getUuid().toString() + " flags " +
                       std::to_string(pool->gameObjectData(index)->getFlags().to_ulong());
        }
    }
    if (const Tarn::Kiln::ComponentPoolStorage* storage = document.getComponents())
    {
        for (size_t poolIndex = 0; poolIndex < storage->poolsCount(); ++poolIndex)
        {
            const Tarn::Kiln::ComponentPool& pool = *storage->getComponentPool(poolIndex);
            summary += "; pool " + pool.getComponentType() + " v" + std::to_string(pool.getComponentVersion());
            for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
            {
                const Tarn::Kiln::ComponentItem& item = *pool.getComponentItem(itemIndex);
                // Each component is read into its own fresh config, so values from one component
                // never reach the summary of another.
                gos_test::RoundTripConfig config;
                lumo::ReflectedObject object{stel::Variant(&config)};
                Tarn::deserializeProperties(item.getRawData(), object, nullptr);
                // Each component reports the game object index it holds; configChanges then gives
                // only the fields that deserializeProperties changed.
                summary += "; component of " + std::to_string(item.getGameObjectIndex()) + ": " + configChanges(config);
            }
        }
    }
    return summary;
}

/// Writes the input as "main.prefab" ("{dir}" in it standing for the folder) and collects from it.
std::string collectAssets(const std::string& input, const gos_test::TempFolder& folder)
{
    // The folder path with an empty name gives the folder's prefix, which is then put in place of
    // every "{dir}" in the input.
    const std::string directory = folder.path("");
    std::string text = input;
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
    {
        // The search continues from the start of the inserted text, so the loop ends as long as
        // the folder path does not itself contain "{dir}".
        text.replace(at, 5, directory);
    }
    std::vector<std::string> assets;
    PrefabFormat::collectNestedAssets(folder.write("main.prefab", text), assets);
    std::string summary = "assets " + std::to_string(assets.size());
    for (std::string asset : assets)
    {
        // Turns the folder prefix back into "{dir}", so the expected strings don't depend on where
        // the temporary folder was made.
        if (asset.rfind(directory, 0) == 0) asset.replace(0, directory.size(), "{dir}");
        summary += "; " + shortText(asset);
    }
    return summary;
}

/// Writes the input as "catalogue.xml", reads it and visits every entry and group.
std::string readCatalogue(const std::string& input, const gos_test::TempFolder& folder)
{
    SerializeXML::ComponentSerializer serializer;
    // A file that cannot be read stops here, before deSerializeComponents is called.
    if (!serializer.readFromFile(folder.write("catalogue.xml", input))) return "not read";
    serializer.deSerializeComponents();
    size_t entries = 0;
    std::string first;
    serializer.visitComponents([&](const SerializeXML::VseComponentItem* entry) {
        // Every entry is counted, but only the first one is described; the post-increment makes
        // the first call the only one that goes on.
        if (entries++ > 0) return;
        size_t config = 0;
        size_t others = 0;
        std::string firstValue;
        std::function<void(Tarn::Kiln::PropertyItem*)> countConfig = [&](Tarn::Kiln::PropertyItem* item) {
            // Only the first config property's simple value is kept, and shortText shortens it.
            if (config++ == 0) firstValue = shortText(item->getSimpleValue());
        };
        // Properties, events and methods all share one counter, since the cases expect none of
        // them.
        const std::function<void(Tarn::Kiln::PropertyItem*)> countOthers = [&](Tarn::Kiln::PropertyItem*) { ++others; };
        entry->visitComponentConfig(countConfig);
        entry->visitComponentProps(countOthers);
        entry->visitComponentEvents(countOthers);
        entry->visitComponentMethods(countOthers);
        first = "'" + entry->getName() + "' config " + std::to_string(config) + " (" + firstValue + ") others " +
                std::to_string(others);
    });
    // With no entries, the "first" part is left out of the summary.
    return "entries " + std::to_string(entries) + (entries ? "; first " + first : "");
}

// ---- the table --------------------------------------------------------------------------------

using EntryPoint = std::function<std::string(const std::string&, const gos_test::TempFolder&)>;

struct HostileCase
{
    // Shown through SCOPED_TRACE, so a failure names its case.
    std::string name;
    EntryPoint entryPoint;
    // The input is built only when the case runs, so the large inputs of all cases are not held in
    // memory together.
    std::function<std::string()> input;
    std::string expected;
    /// Messages as "priority|category|text"; "{dir}" stands for the case's folder.
    std::vector<std::string> messages;
};

std::vector<HostileCase> hostileCases()
{
    // Each number lies just outside its field's range (for example 300 for int8, 65536 for uint16,
    // 1e39 for float); the plain text property afterwards shows that reading goes on past the
    // failures.
    const std::string outOfRange =
        configProperty("flag", value("2")) + configProperty("int8", value("300")) +
        configProperty("uint8", value("-1")) + configProperty("int16", value("40000")) +
        configProperty("uint16", value("65536")) + configProperty("int32", value("2147483648")) +
        configProperty("uint32", value("4294967296")) + configProperty("int64", value("9223372036854775808")) +
        configProperty("uint64", value("18446744073709551616")) + configProperty("ratio", value("1e39")) +
        configProperty("precise", value("1e309")) + configProperty("mode", value("256")) +
        configProperty("text", value("still read"));
    // The path holds "{dir}", which the test replaces with the case's own folder.
    const std::string catalogueReadError = "5||readFromFile: Failed to open xml section of file: {dir}catalogue.xml";
    return {
        // Override sets from XML text.
        {"overrides: empty text", readOverrides, [] { return std::string(); }, "null", {}},
        {"overrides: binary garbage", readOverrides, binaryGarbage, "null", {}},
        {"overrides: value nested 100 000 levels", readOverrides,
         [] { return overridesXml({gameObjectXml(UUID_35 + "e", deepObject(DEEP_LEVELS))}); },
         "records 1; 0f8fad5b-d9cb-469f-a165-70867728950e Light.range=object:0:200001", {}},
        {"overrides: 50 MB value", readOverrides, [] { return overridesXml({gameObjectXml(UUID_35 + "e", hugeValue())}); },
         "records 1; 0f8fad5b-d9cb-469f-a165-70867728950e Light.range=value:50000000:1", {}},
        // A malformed uuid fails the whole set: its overrides would belong to no game object.
        {"overrides: uuids of wrong length", readOverrides,
         [] { return overridesXml({gameObjectXml(UUID_35, value("1")), gameObjectXml(UUID_37, value("22"))}); },
         "null", {"5||UUID '" + UUID_35 + "' is not a valid uuid"}},
        {"overrides: root with thousands of unknown children", readOverrides,
         [] { return unknownChildren("Overrides"); }, "records 0", {}},

        // Prefab documents and their configurations.
        {"prefab: empty text", readPrefab, [] { return std::string(); }, "no section", {}},
        {"prefab: binary garbage", readPrefab, binaryGarbage, "no section", {}},
        // Each read of the configuration (the document's, then deserializeProperties) reports once.
        {"prefab: config property nested 100 000 levels", readPrefab,
         [] { return prefabXml(configProperty("nested", deepObject(DEEP_LEVELS))); },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: defaults",
         {DEPTH_MESSAGE, DEPTH_MESSAGE}},
        {"prefab: 50 MB text value", readPrefab, [] { return prefabXml(configProperty("text", hugeValue())); },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: text=<50000000 chars>", {}},
        // Numbers that do not fit their property or field leave the defaults, each property's
        // reported; the rest is read.
        {"prefab: numbers out of range", readPrefab,
         [outOfRange] { return prefabXml(outOfRange, "4294967296", "", "4294967296", "-1"); },
         "version 1; object crate " + NIL_UUID + " flags 0; pool Unit v1; component of 0: text=still read",
         {notConverted("2", "flag", "bool"), notConverted("300", "int8", "signed char"),
          notConverted("-1", "uint8", "unsigned char"), notConverted("40000", "int16", "short"),
          notConverted("65536", "uint16", "unsigned short"), notConverted("2147483648", "int32", "int"),
          notConverted("4294967296", "uint32", "unsigned int"), notConverted("9223372036854775808", "int64", "long"),
          notConverted("18446744073709551616", "uint64", "unsigned long"), notConverted("1e39", "ratio", "float"),
          notConverted("1e309", "precise", "double"), notConverted("256", "mode", "gos_test::SampleMode")}},
        // Texts a person might write for a number or a bool, and values of the wrong kind: the
        // property keeps its value and each is reported with its path; white space around a
        // number is allowed, as the data sections read it.
        {"prefab: values of the wrong form or kind", readPrefab,
         [] {
             // Covers texts a person might write for a number or a bool, scalar text where a list
             // or object is expected, an object where text is expected, and a bad field inside a
             // collection item of a nested object; only " 120 " converts.
             return prefabXml(configProperty("int32", value("abc")) + configProperty("int16", value("120.0")) +
                              configProperty("uint32", value(" 120 ")) + configProperty("flag", value("TRUE")) +
                              configProperty("ratio", value("1,5")) + configProperty("numbers", value("5")) +
                              configProperty("nested", value("5")) + configProperty("text", "<object/>") +
                              configProperty("group", "<object>" + configProperty("points", std::string("<collection><item>") +
                                                                  "<object>" + configProperty("x", value("yes")) +
                                                                  "</object></item></collection>") + "</object>"));
         },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: group=<626 chars> points=<403 chars> uint32=120",
         {notConverted("abc", "int32", "int"), notConverted("120.0", "int16", "short"),
          notConverted("TRUE", "flag", "bool"), notConverted("1,5", "ratio", "float"),
          notConverted("5", "numbers", "std::vector<int>"), notConverted("5", "nested", "gos_test::SampleNested"),
          notConverted("<object>", "text", "std::string"), notConverted("yes", "group.points[0].x", "float")}},
        // Entities of a document type are not expanded: the reference stays as text.
        {"prefab: entity expansion (billion laughs)", readPrefab,
         [] {
             // Builds ten entity levels, each holding ten references to the one below, so lol9
             // would expand to 10^9 copies of "lol", about three billion characters; the expected
             // text keeps "&lol9;" as written.
             std::string doctype = "<!DOCTYPE prefab [<!ENTITY lol0 \"lol\">";
             for (int level = 1; level <= 9; ++level)
             {
                 doctype += "<!ENTITY lol" + std::to_string(level) + " \"";
                 for (int copy = 0; copy < 10; ++copy) doctype += "&lol" + std::to_string(level - 1) + ";";
                 doctype += "\">";
             }
             return doctype + "]>" + prefabXml(configProperty("text", value("&lol9;")));
         },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: text=&lol9;", {}},
        {"prefab: uuids of wrong length", readPrefab,
         [] {
             // Neither uuid value converts, so both properties keep their defaults, and the
             // document's 37-character uuid appears as the nil text.
             return prefabXml(configProperty("id", value(UUID_35)) + configProperty("target", "<link>" + UUID_37 + "</link>"),
                              "3", UUID_37);
         },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: defaults",
         {notConverted(UUID_35, "id", "Tarn::Uuid"),
          notConverted(UUID_37, "target", "Tarn::Uuid")}},

        // Nested assets of a prefab file.
        {"nested assets: empty file", collectAssets, [] { return std::string(); }, "assets 0", {}},
        {"nested assets: binary garbage", collectAssets, binaryGarbage, "assets 0", {}},
        {"nested assets: a prefab that nests itself", collectAssets,
         [] { return prefabXml(assetProperty("{dir}main.prefab") + assetProperty("{dir}model.model")); },
         "assets 2; {dir}main.prefab; {dir}model.model", {}},

        // Catalogue files.
        {"catalogue: empty file", readCatalogue, [] { return std::string(); }, "not read", {catalogueReadError}},
        {"catalogue: binary garbage", readCatalogue, binaryGarbage, "not read", {catalogueReadError}},
        // Every child of the root is an entry, whatever its tag.
        {"catalogue: root with thousands of unknown children", readCatalogue,
         [] { return unknownChildren("components"); }, "entries 5000; first '' config 0 () others 0", {}},
        {"catalogue: config property nested 100 000 levels", readCatalogue,
         [] { return catalogueXml(configProperty("nested", deepObject(DEEP_LEVELS))); },
         "entries 1; first 'Light' config 1 () others 0", {DEPTH_MESSAGE}},
        {"catalogue: 50 MB value", readCatalogue, [] { return catalogueXml(configProperty("text", hugeValue())); },
         "entries 1; first 'Light' config 1 (<50000000 chars>) others 0", {}},
    };
}

class HostileInputTest : public ::testing::Test
{
protected:
    // Constructed before the test body runs and held until it ends, so every case runs with this
    // registration in place.
    gos_test::RoundTripTypesRegistration m_types;
};

TEST_F(HostileInputTest, EveryCase_GivesItsDocumentedOutcome)
{
    for (const HostileCase& c : hostileCases())
    {
        SCOPED_TRACE(c.name);
        // A new folder and message capture for each case keep files and reported messages from
        // reaching the next case.
        const gos_test::TempFolder folder("gos_hostile_");
        gos_test::MessageCapture capture;
        // The input is built only now, inside the case's trace, so a crash or failure while
        // building it is still tied to the case.
        EXPECT_EQ(c.entryPoint(c.input(), folder), c.expected);
        std::vector<std::string> expectedMessages = c.messages;
        for (std::string& message : expectedMessages)
        {
            // Only the first "{dir}" in each message is replaced, which is enough for the messages
            // listed, since each holds at most one.
            if (const size_t at = message.find("{dir}"); at != std::string::npos) message.replace(at, 5, folder.path(""));
        }
        // Compared as a whole list, so an extra, missing or reordered message fails the case just
        // as a wrong summary does.
        EXPECT_EQ(capture.lines(), expectedMessages);
    }
}

} // namespace
