// The "Overrides" data-section form of the override records, at all three levels, and the
// factories that read it from a section or from XML text.

#include <gtest/gtest.h>

#include "game_objects_serialization/override_records/override_records.h"
#include "tests/common/hostile_inputs.h"
#include "tests/common/message_capture.h"
#include "tests/common/nasty_values.h"
#include "tests/common/section_text.h"
#include "tests/override_records/override_records_test_util.h"
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using gos_test::ComponentContent;
using gos_test::componentRecord;
using gos_test::contentOf;
using gos_test::LINK;
using gos_test::OverridesContent;
using gos_test::render;
using gos_test::section;
using Tarn::ComponentOverrideRecords;
using Tarn::DataSectionPtr;
using Tarn::GameObjectOverrideRecords;
using Tarn::OverrideRecords;
using Tarn::SmartPointer;
using Tarn::Uuid;

namespace
{
const std::string U1 = "11111111-1111-4111-8111-111111111111";
const std::string U2 = "22222222-2222-4222-8222-222222222222";
const std::string U3 = "33333333-3333-4333-8333-333333333333";

// Property item data of every kind.
const char* const PLAIN = "<root><value>1 2 3</value></root>";
const char* const EMPTY_PLAIN = "<root><value></value></root>";
const char* const OBJECT = "<root><object>"
                           "<property><name>color</name><value>#ff0000</value></property>"
                           "<property><name>range</name><value>12.5</value></property>"
                           "</object></root>";
const char* const COLLECTION = "<root><collection>"
                               "<item><value>sword</value></item>"
                               "<item><value>shield</value></item>"
                               "</collection></root>";
const char* const NESTED = "<root><collection><item><object>"
                           "<property><name>x</name><value>1</value></property>"
                           "<property><name>target</name><link>6b1f0c52-52a3-4cf1-9d8e-0d2b1f4c7a10</link></property>"
                           "</object></item></collection></root>";

Uuid uuid(const std::string& text)
{
    return Uuid::parse(text);
}

/// A full override set: several game objects and components, values of every kind.
SmartPointer<OverrideRecords> everyKindOfValue()
{
    SmartPointer<OverrideRecords> records(new OverrideRecords());
    records->setComponentRecord(uuid(U1), "Transform",
                                componentRecord("Transform", {{"position", PLAIN}, {"parent", LINK}}));
    records->setComponentRecord(uuid(U1), "Light", componentRecord("Light", {{"settings", OBJECT}}));
    records->setComponentRecord(uuid(U2), "Inventory", componentRecord("Inventory", {{"items", COLLECTION}}));
    records->setComponentRecord(uuid(U2), "Script",
                                componentRecord("Script", {{"owner", LINK}, {"label", EMPTY_PLAIN}, {"path", NESTED}}));
    records->setComponentRecord(uuid(U3), "Hierarchy", componentRecord("Hierarchy", {{"Parent", LINK}}));
    return records;
}

/// `<Overrides>` holding one game object per entry of `gameObjects` (already formed XML).
std::string overridesXml(std::initializer_list<std::string> gameObjects)
{
    std::string xml = "<Overrides>";
    for (const std::string& gameObject : gameObjects)
    {
        xml += gameObject;
    }
    return xml + "</Overrides>";
}

std::string gameObjectXml(const std::string& uuidText, const std::string& components)
{
    return "<GameObject><UUID>" + uuidText + "</UUID>" + components + "</GameObject>";
}

std::string componentXml(const std::string& type, const std::string& properties)
{
    return "<component><type>" + type + "</type>" + properties + "</component>";
}

std::string propertyXml(const std::string& name, const std::string& valueChildren)
{
    return "<propertyOverride><name>" + name + "</name><newValue>" + valueChildren + "</newValue></propertyOverride>";
}

std::string value(const std::string& children)
{
    return render(section("<root>" + children + "</root>"));
}
} // namespace

// ---- round trip ---------------------------------------------------------------------------------

TEST(OverrideRecordsFormat, RoundTripThroughXmlText_GivesEqualRecords)
{
    const SmartPointer<OverrideRecords> written = everyKindOfValue();
    const DataSectionPtr document(new Tarn::XMLSection("document"));
    written->serialize(document);
    const std::string text(document->asBinary()->view());

    gos_test::MessageCapture messages;
    const SmartPointer<OverrideRecords> read = OverrideRecords::create(text);

    ASSERT_TRUE(read) << text;
    EXPECT_EQ(contentOf(*read), contentOf(*written));
    EXPECT_EQ(read->size(), 3u);
    EXPECT_EQ(read->getRecord(uuid(U2))->size(), 2u);
    EXPECT_EQ(read->getComponentRecord(uuid(U2), "Script")->size(), 3u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST(OverrideRecordsFormat, Serialize_WritesExactFormAndReadsBackToSameText)
{
    OverrideRecords records;
    records.setComponentRecord(uuid(U1), "Hierarchy", componentRecord("Hierarchy", {{"Parent", OBJECT}}));
    const DataSectionPtr document = section("<document><keep>1</keep></document>");

    records.serialize(document);

    const std::string expected = R"(<document>
  <keep>1</keep>
  <Overrides>
    <GameObject>
      <UUID>11111111-1111-4111-8111-111111111111</UUID>
      <component>
        <type>Hierarchy</type>
        <propertyOverride>
          <name>Parent</name>
          <newValue>
            <object>
              <property>
                <name>color</name>
                <value>#ff0000</value>
              </property>
              <property>
                <name>range</name>
                <value>12.5</value>
              </property>
            </object>
          </newValue>
        </propertyOverride>
      </component>
    </GameObject>
  </Overrides>
</document>
)";
    EXPECT_EQ(render(document), expected);

    const SmartPointer<OverrideRecords> read = OverrideRecords::create(expected);
    ASSERT_TRUE(read);
    const DataSectionPtr rewritten = section("<document><keep>1</keep></document>");
    read->serialize(rewritten);
    EXPECT_EQ(render(rewritten), expected);
}

TEST(OverrideRecordsFormat, Serialize_SameContentFilledInDifferentOrders_GivesIdenticalBytes)
{
    // Game objects by uuid, components by type name, properties by name, each ascending: the order
    // of filling the hash maps never shows in the text.
    struct Entry
    {
        std::string uuid;
        std::string component;
        std::string property;
        const char* value;
    };
    const std::vector<Entry> entries{
        {U3, "Light", "range", gos_test::ONE},     {U1, "Transform", "scale", gos_test::TWO},
        {U3, "Light", "color", gos_test::TWO},     {U2, "Hierarchy", "Parent", LINK},
        {U1, "Light", "intensity", gos_test::ONE}, {U1, "Transform", "position", gos_test::ONE},
        {U3, "Door", "locked", gos_test::ONE},     {U1, "Transform", "rotation", gos_test::TWO},
    };
    const auto written = [](const std::vector<Entry>& order)
    {
        OverrideRecords records;
        for (const Entry& entry : order)
        {
            ComponentOverrideRecords* existing = records.getComponentRecord(uuid(entry.uuid), entry.component);
            ComponentOverrideRecords record = existing ? *existing : ComponentOverrideRecords(entry.component);
            record.setRecord(entry.property, section(entry.value));
            records.setComponentRecord(uuid(entry.uuid), entry.component, record);
        }
        const DataSectionPtr target = section("<Overrides />");
        records.serialize(target);
        return render(target);
    };
    const std::string forward = written(entries);
    const std::string backward = written(std::vector<Entry>(entries.rbegin(), entries.rend()));
    EXPECT_EQ(forward, backward);

    // The order itself: each level ascending.
    std::vector<std::string> keys;
    const DataSectionPtr read = section(forward);
    for (const DataSectionPtr& gameObject : *read)
    {
        keys.push_back(gameObject->readString("UUID"));
        for (const DataSectionPtr& component : *gameObject)
        {
            if (component->sectionName() != "component")
            {
                continue;
            }
            keys.push_back("  " + component->readString("type"));
            for (const DataSectionPtr& property : *component)
            {
                if (property->sectionName() == "propertyOverride")
                {
                    keys.push_back("    " + property->readString("name"));
                }
            }
        }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{U1, "  Light", "    intensity", "  Transform", "    position",
                                              "    rotation", "    scale", U2, "  Hierarchy", "    Parent", U3,
                                              "  Door", "    locked", "  Light", "    color", "    range"}));
}

// ---- reading ------------------------------------------------------------------------------------

TEST(OverrideRecordsFormat, Deserialize_FindsElementInSectionOrAsSection)
{
    const std::string overrides =
        overridesXml({gameObjectXml(U1, componentXml("Light", propertyXml("range", "<value>3</value>")))});
    const OverridesContent expected{{U1, {{"Light", {{"range", value("<value>3</value>")}}}}}};

    for (const std::string& xml : {overrides, "<document><other/>" + overrides + "</document>"})
    {
        SCOPED_TRACE(xml);
        OverrideRecords records;
        EXPECT_EQ(records.deserialize(section(xml)), std::make_pair(true, std::string()));
        EXPECT_EQ(contentOf(records), expected);
    }

    const std::string gameObject = gameObjectXml(U1, componentXml("Light", propertyXml("range", "<value>3</value>")));
    for (const std::string& xml : {gameObject, "<Overrides>" + gameObject + "</Overrides>"})
    {
        SCOPED_TRACE(xml);
        GameObjectOverrideRecords record;
        EXPECT_EQ(record.deserialize(section(xml)), std::make_pair(true, std::string()));
        EXPECT_EQ(record.getUuid(), uuid(U1));
        EXPECT_EQ(contentOf(record), expected.at(U1));
    }

    const std::string component = componentXml("Light", propertyXml("range", "<value>3</value>"));
    for (const std::string& xml : {component, "<GameObject>" + component + "</GameObject>"})
    {
        SCOPED_TRACE(xml);
        ComponentOverrideRecords record;
        EXPECT_EQ(record.deserialize(section(xml)), std::make_pair(true, std::string()));
        EXPECT_EQ(record.getComponent(), "Light");
        EXPECT_EQ(contentOf(record), expected.at(U1).at("Light"));
    }
}

TEST(OverrideRecordsFormat, Deserialize_WithoutOverrides_IsEmptyValidSet)
{
    OverrideRecords records;
    EXPECT_EQ(records.deserialize(section("<document><GameObject/></document>")), std::make_pair(true, std::string()));
    EXPECT_EQ(records.deserialize(nullptr), std::make_pair(true, std::string()));
    EXPECT_TRUE(records.empty());

    gos_test::MessageCapture messages;
    const SmartPointer<OverrideRecords> created = OverrideRecords::create(section("<document/>"));
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST(OverrideRecordsFormat, Deserialize_RepeatedEntries_Merge)
{
    // Game object U1 twice (one component in both, "b" overridden in both), component "Light"
    // twice within U2, property "a" twice within one component: the later value wins everywhere.
    const std::string xml = overridesXml({
        gameObjectXml(
            U1, componentXml("Light", propertyXml("a", "<value>1</value>") + propertyXml("b", "<value>1</value>"))),
        gameObjectXml(
            U2, componentXml("Light", propertyXml("a", "<value>1</value>") + propertyXml("a", "<value>2</value>")) +
                    componentXml("Light", propertyXml("c", "<link>" + U3 + "</link>"))),
        gameObjectXml(U1, componentXml("Light", propertyXml("b", "<value>2</value>")) +
                              componentXml("Mesh", propertyXml("m", "<value>x</value>"))),
    });
    OverrideRecords records;
    records.setComponentRecord(uuid(U2), "Light", componentRecord("Light", {{"d", "<root><value>old</value></root>"}}));

    EXPECT_EQ(records.deserialize(section(xml)), std::make_pair(true, std::string()));

    const OverridesContent expected{
        {U1,
         {{"Light", {{"a", value("<value>1</value>")}, {"b", value("<value>2</value>")}}},
          {"Mesh", {{"m", value("<value>x</value>")}}}}},
        {U2,
         {{"Light",
           {{"a", value("<value>2</value>")},
            {"c", value("<link>" + U3 + "</link>")},
            {"d", value("<value>old</value>")}}}}},
    };
    EXPECT_EQ(contentOf(records), expected);
}

TEST(OverrideRecordsFormat, Deserialize_EmptyAndRepeatedTags)
{
    // A game object without components and a component without property overrides are kept as
    // empty records; an empty "newValue" is a value; of repeated single tags the first one counts.
    const std::string xml = overridesXml({
        gameObjectXml(U1, ""),
        gameObjectXml(U2,
                      componentXml("Empty", "") +
                          componentXml("Light", propertyXml("a", "") + "<propertyOverride><name>b</name><name>c</name>"
                                                                       "<newValue><value>1</value></newValue>"
                                                                       "<newValue><value>2</value></newValue>"
                                                                       "</propertyOverride>")),
        "<GameObject><UUID>" + U3 + "</UUID><UUID>" + U1 + "</UUID><ignored/>" + componentXml("Mesh", "") +
            "</GameObject>",
    });

    OverrideRecords records;
    EXPECT_EQ(records.deserialize(section(xml)), std::make_pair(true, std::string()));

    EXPECT_EQ(contentOf(records),
              (OverridesContent{
                  {U1, {}},
                  {U2, {{"Empty", {}}, {"Light", {{"a", value("")}, {"b", value("<value>1</value>")}}}}},
                  {U3, {{"Mesh", {}}}},
              }));
}

TEST(OverrideRecordsFormat, Deserialize_ReadsValueTextButNeverWritesIt)
{
    ComponentOverrideRecords record;
    ASSERT_TRUE(record.deserialize(section(componentXml("Light", propertyXml("a", "text<value>1</value>")))).first);
    EXPECT_EQ(record.getRecord("a")->asString(), "text");

    const DataSectionPtr parent = section("<GameObject/>");
    record.serialize(parent);
    EXPECT_EQ(render(parent->openSection("component")->openSection("propertyOverride")->openSection("newValue")),
              render(section("<newValue><value>1</value></newValue>")));
}

TEST(OverrideRecordsFormat, Deserialize_Errors_KeepWhatWasReadBefore)
{
    struct Case
    {
        const char* name;
        std::string failing; // the third of five game objects
        std::string message;
    };
    const std::string good = componentXml("Light", propertyXml("a", "<value>1</value>"));
    const Case cases[] = {
        {"empty UUID", gameObjectXml("", good), "UUID can't be empty"},
        {"missing UUID", "<GameObject>" + good + "</GameObject>", "UUID can't be empty"},
        {"malformed UUID", gameObjectXml("not-a-uuid", good), "UUID 'not-a-uuid' is not a valid uuid"},
        {"empty type", gameObjectXml(U3, good + componentXml("", "")), "Component type can't be empty"},
        {"missing type", gameObjectXml(U3, "<component/>"), "Component type can't be empty"},
        {"empty name", gameObjectXml(U3, componentXml("Light", propertyXml("", "<value>1</value>"))),
         "Property name can't be empty"},
        {"missing newValue",
         gameObjectXml(U3, componentXml("Light", "<propertyOverride><name>color</name></propertyOverride>")),
         "Value section of 'color' can't be empty"},
    };
    const std::string u4 = "44444444-4444-4444-8444-444444444444";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string xml = overridesXml({gameObjectXml(U1, good), gameObjectXml(U2, good), c.failing,
                                              gameObjectXml(U3, good), gameObjectXml(u4, good)});
        OverrideRecords records;

        EXPECT_EQ(records.deserialize(section(xml)), std::make_pair(false, c.message));

        const ComponentContent light{{"a", value("<value>1</value>")}};
        EXPECT_EQ(contentOf(records), (OverridesContent{{U1, {{"Light", light}}}, {U2, {{"Light", light}}}}));
    }
}

TEST(OverrideRecordsFormat, Deserialize_LowerLevelErrors_KeepEarlierEntriesOfThatLevel)
{
    GameObjectOverrideRecords gameObject;
    EXPECT_EQ(gameObject.deserialize(section(gameObjectXml(
                  U1, componentXml("Light", propertyXml("a", "<value>1</value>")) + componentXml("", "")))),
              std::make_pair(false, std::string("Component type can't be empty")));
    EXPECT_EQ(gameObject.getUuid(), uuid(U1));
    EXPECT_EQ(contentOf(gameObject), (gos_test::GameObjectContent{{"Light", {{"a", value("<value>1</value>")}}}}));

    ComponentOverrideRecords component;
    EXPECT_EQ(component.deserialize(section(componentXml(
                  "Mesh", propertyXml("a", "<value>1</value>") + "<propertyOverride><name>b</name></propertyOverride>" +
                              propertyXml("c", "<value>3</value>")))),
              std::make_pair(false, std::string("Value section of 'b' can't be empty")));
    EXPECT_EQ(component.getComponent(), "Mesh");
    EXPECT_EQ(contentOf(component), (ComponentContent{{"a", value("<value>1</value>")}}));

    EXPECT_EQ(GameObjectOverrideRecords().deserialize(section("<Overrides/>")),
              std::make_pair(false, std::string("DataSection does not contain 'GameObject' tag")));
    EXPECT_EQ(ComponentOverrideRecords().deserialize(section("<GameObject><UUID>" + U1 + "</UUID></GameObject>")),
              std::make_pair(false, std::string("DataSection does not contain 'component' tag")));
    EXPECT_EQ(ComponentOverrideRecords().deserialize(nullptr),
              std::make_pair(false, std::string("DataSection does not contain 'component' tag")));
}

// ---- factories ----------------------------------------------------------------------------------

TEST(OverrideRecordsFormat, Create_Failure_ReportsMessageVerbatimAndGivesNull)
{
    const struct
    {
        std::string xml;
        std::string report;
    } cases[] = {
        {overridesXml(
             {gameObjectXml(U1, componentXml("Light", "<propertyOverride><name>%s%n%d</name></propertyOverride>"))}),
         "5||Value section of '%s%n%d' can't be empty"},
        {overridesXml({gameObjectXml("%s%n", "")}), "5||UUID '%s%n' is not a valid uuid"},
        {overridesXml({gameObjectXml(U1, componentXml("", ""))}), "5||Component type can't be empty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        gos_test::MessageCapture fromText;
        EXPECT_FALSE(OverrideRecords::create(c.xml));
        EXPECT_EQ(fromText.lines(), std::vector<std::string>{c.report});

        gos_test::MessageCapture fromSection;
        EXPECT_FALSE(OverrideRecords::create(section(c.xml)));
        EXPECT_EQ(fromSection.lines(), std::vector<std::string>{c.report});
    }
}

TEST(OverrideRecordsFormat, CreateFromText_MalformedText_GivesNullSilently)
{
    const std::string cases[] = {
        "",
        "not xml at all",
        "<Overrides><GameObject></Overrides>",
        "<Overrides><GameObject><UUID>" + U1 + "</UUID></GameObject></Overrides",
        "<Overrides attr=\"unterminated><GameObject/></Overrides>",
    };
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text);
        gos_test::MessageCapture messages;
        EXPECT_FALSE(OverrideRecords::create(text));
        EXPECT_TRUE(messages.messages().empty());
    }
}

TEST(OverrideRecordsFormat, CreateFromText_EveryTruncation_GivesNullSilently)
{
    const DataSectionPtr document(new Tarn::XMLSection("Overrides"));
    everyKindOfValue()->serialize(document);
    const std::string text(document->asBinary()->view());
    const size_t rootClosed = text.rfind('>') + 1;

    gos_test::MessageCapture messages;
    for (size_t length = 1; length < rootClosed; ++length)
    {
        ASSERT_FALSE(OverrideRecords::create(text.substr(0, length))) << text.substr(0, length);
    }
    EXPECT_TRUE(messages.messages().empty());
    const SmartPointer<OverrideRecords> whole = OverrideRecords::create(text.substr(0, rootClosed));
    ASSERT_TRUE(whole);
    EXPECT_EQ(contentOf(*whole), contentOf(*everyKindOfValue()));
}

TEST(OverrideRecordsFormat, CreateFromText_AnyRootElement_ReadsAsOverrides)
{
    const std::string gameObject = gameObjectXml(U1, componentXml("Light", propertyXml("a", "<value>1</value>")));
    const OverridesContent expected{{U1, {{"Light", {{"a", value("<value>1</value>")}}}}}};

    for (const std::string& text :
         {"<Overrides>" + gameObject + "</Overrides>", "<instance>" + gameObject + "</instance>",
          "<?xml version=\"1.0\"?>\n<document><Overrides>" + gameObject + "</Overrides></document>"})
    {
        SCOPED_TRACE(text);
        const SmartPointer<OverrideRecords> records = OverrideRecords::create(text);
        ASSERT_TRUE(records);
        EXPECT_EQ(contentOf(*records), expected);
    }
}

// ---- writing ------------------------------------------------------------------------------------

TEST(OverrideRecordsFormat, Serialize_ReplacesPreviousGameObjectsOnly)
{
    const std::string previous = overridesXml(
        {gameObjectXml(U2, componentXml("Old", propertyXml("x", "<value>0</value>"))), gameObjectXml(U3, "")});
    const DataSectionPtr document = section("<document><before/>" + previous + "<after>1</after></document>");
    OverrideRecords records;
    records.setComponentRecord(uuid(U1), "Light", componentRecord("Light", {{"a", PLAIN}}));

    records.serialize(document);

    EXPECT_EQ(render(document),
              render(section(
                  "<document><before/>" +
                  overridesXml({gameObjectXml(U1, componentXml("Light", propertyXml("a", "<value>1 2 3</value>")))}) +
                  "<after>1</after></document>")));
}

TEST(OverrideRecordsFormat, Serialize_EmptySet_TouchesNothing)
{
    const std::string text = "<document>" + overridesXml({gameObjectXml(U2, "")}) + "</document>";
    const DataSectionPtr withOverrides = section(text);
    const DataSectionPtr withoutOverrides = section("<document><other/></document>");

    OverrideRecords().serialize(withOverrides);
    OverrideRecords().serialize(withoutOverrides);
    OverrideRecords().serialize(nullptr);

    EXPECT_EQ(render(withOverrides), render(section(text)));
    EXPECT_EQ(render(withoutOverrides), render(section("<document><other/></document>")));
}

TEST(OverrideRecordsFormat, Serialize_IntoOverridesTarget_WritesDirectlyAndSkipsEmptyRecords)
{
    OverrideRecords records;
    records.setComponentRecord(uuid(U1), "Light", componentRecord("Light", {{"a", PLAIN}}));
    records.setComponentRecord(uuid(U1), "Mesh", componentRecord("Mesh", {{"b", PLAIN}}));
    records.getComponentRecord(uuid(U1), "Mesh")->removeRecord("b");                        // an empty component record
    ASSERT_TRUE(records.deserialize(section(overridesXml({gameObjectXml(U2, "")}))).first); // an empty game object
    const DataSectionPtr target = section(overridesXml({gameObjectXml(U3, "")}));

    records.serialize(target);

    EXPECT_EQ(render(target),
              render(section(
                  overridesXml({gameObjectXml(U1, componentXml("Light", propertyXml("a", "<value>1 2 3</value>")))}))));
    EXPECT_EQ(records.size(), 2u);
}

TEST(OverrideRecordsFormat, Serialize_LeavesStoredRecordsUnchanged)
{
    const SmartPointer<OverrideRecords> records = everyKindOfValue();
    const OverridesContent before = contentOf(*records);
    const DataSectionPtr stored = records->getComponentRecord(uuid(U1), "Light")->getRecord("settings");
    const DataSectionPtr document(new Tarn::XMLSection("document"));

    records->serialize(document);
    records->serialize(document);

    EXPECT_EQ(contentOf(*records), before);
    EXPECT_EQ(records->getComponentRecord(uuid(U1), "Light")->getRecord("settings").get(), stored.get());
    // The written tree is not tied to the stored one: editing it leaves the record alone.
    document->openSection("Overrides")->delChildren();
    EXPECT_EQ(contentOf(*records), before);
    EXPECT_EQ(render(stored), render(section(OBJECT)));
}

namespace
{
/// The records' text as a tree gives it: serialized into a new "Overrides" section, rendered.
std::string textThroughTree(const OverrideRecords& records)
{
    const DataSectionPtr overrides(new Tarn::XMLSection("Overrides"));
    records.serialize(overrides);
    return std::string(overrides->asBinary()->view());
}

/// asBinary writes what the tree gives, byte for byte, and reports what the tree reports.
void expectTextAsTreeGives(const OverrideRecords& records)
{
    gos_test::MessageCapture treeMessages;
    const std::string expected = textThroughTree(records);
    const std::vector<std::string> expectedLines = treeMessages.lines();
    treeMessages.clear();

    gos_test::MessageCapture directMessages;
    const Tarn::BinaryPtr text = records.asBinary();
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->view()), expected);
    EXPECT_EQ(directMessages.lines(), expectedLines);
}

/// A value `depth` elements deep, each level with a text beside its child.
std::string deepValue(size_t depth)
{
    std::string xml = "<root>";
    for (size_t i = 0; i < depth; ++i) xml += "<d>t";
    xml += "leaf";
    for (size_t i = 0; i < depth; ++i) xml += "</d>";
    return xml + "</root>";
}
} // namespace

TEST(OverrideRecordsFormat, AsBinary_WritesWhatTheSerializedTreeRenders)
{
    // Values of every shape the renderer treats apart: plain, nested, empty, white space only
    // (alone and beside children), text beside children, CDATA, attributes, comments, escapes,
    // several children, none; names that need escaping, an empty type.
    const std::string shapes[] = {
        "<root/>",
        "<root>own text only</root>",
        "<root><value>  </value></root>",
        "<root><value>a &amp; b &lt;c&gt; \"q\" 'a'</value></root>",
        "<root><object>text<property><name>x</name><value>1</value></property>tail</object></root>",
        "<root><object> <property><name>x</name></property></object></root>",
        "<root><value><![CDATA[<raw> & ]]>after</value></root>",
        "<root><value a=\"1\" b=\"x&amp;&#9;y\">v</value><link/></root>",
        "<root><value><!-- note -->v<?pi x?></value></root>",
        "<root><value>line1&#13;&#10;line2</value><value>2</value><item><value/></item></root>",
    };
    OverrideRecords records;
    ComponentOverrideRecords component("Light & <Shade>");
    for (size_t i = 0; i < std::size(shapes); ++i)
    {
        component.setRecord("p" + std::to_string(i) + (i % 2 ? "&<>" : ""), section(shapes[i]));
    }
    records.setComponentRecord(uuid(U2), "Light & <Shade>", component);
    records.setComponentRecord(uuid(U1), "", componentRecord("", {{"a", PLAIN}}));
    records.merge(*everyKindOfValue());

    expectTextAsTreeGives(records);
    expectTextAsTreeGives(*everyKindOfValue());
    expectTextAsTreeGives(OverrideRecords());
    EXPECT_EQ(std::string(OverrideRecords().asBinary()->view()), "<Overrides />\n");
}

TEST(OverrideRecordsFormat, AsBinary_RefusedNamesAndDeepValues_AsTheTreeGivesThem)
{
    const std::string refused = std::string("bad") + '\x01' + "name";
    OverrideRecords withRefusedNames;
    withRefusedNames.setComponentRecord(uuid(U1), refused, componentRecord(refused, {{refused, PLAIN}, {"b", PLAIN}}));
    expectTextAsTreeGives(withRefusedNames);

    // Values whose deepest node lies on either side of the depth the text is indented to, below
    // the five levels above a value; a refused name beside them is told once, whichever way the
    // text is written.
    for (const size_t depth : {249u, 250u, 251u, 252u, 300u})
    {
        SCOPED_TRACE(depth);
        OverrideRecords deep;
        deep.setComponentRecord(
            uuid(U1), "Light",
            componentRecord("Light", {{"a", PLAIN}, {refused, PLAIN}, {"deep", deepValue(depth).c_str()}}));
        deep.setComponentRecord(uuid(U2), "Light", componentRecord("Light", {{"a", PLAIN}}));
        expectTextAsTreeGives(deep);
    }
}

TEST(OverrideRecordsFormat, AsBinary_GeneratedRecords_WriteWhatTheTreeRenders)
{
    std::mt19937 random(20261213);
    const std::string pieces[] = {"a", "Zed", "_x", " ", "&", "<", ">", "\"", "\r", "\n", "\t", "\u00e9", "7"};
    const auto text = [&](size_t maxPieces)
    {
        std::string result;
        for (size_t n = random() % (maxPieces + 1); n > 0; --n) result += pieces[random() % std::size(pieces)];
        return result;
    };
    const std::string tags[] = {"value", "link", "object", "collection", "item", "property", "name"};
    for (int round = 0; round < 20; ++round)
    {
        OverrideRecords records;
        for (int gameObject = 0; gameObject < 5; ++gameObject)
        {
            const Uuid id = Uuid::generate();
            for (int type = 0; type < 3; ++type)
            {
                ComponentOverrideRecords component;
                for (int property = 0; property < 4; ++property)
                {
                    // A small random tree: values, mixed text and nested children.
                    const DataSectionPtr stored(new Tarn::XMLSection("root"));
                    std::vector<DataSectionPtr> open{stored};
                    for (size_t node = random() % 7; node > 0; --node)
                    {
                        const DataSectionPtr child =
                            open[random() % open.size()]->newSection(tags[random() % std::size(tags)]);
                        child->setString(text(3));
                        open.push_back(child);
                    }
                    component.setRecord(text(2) + "p" + std::to_string(property), stored);
                }
                records.setComponentRecord(id, "Type" + text(2), component);
            }
        }
        expectTextAsTreeGives(records);
    }
}

namespace
{
/// `value` as an override value's "value" child: serialized, rendered and read by
/// OverrideRecords::create.
std::string throughOverrides(const std::string& value)
{
    const Uuid u1 = Uuid::parse(U1);
    const DataSectionPtr stored = gos_test::makeSection("root");
    EXPECT_TRUE(stored->writeString("value", value));
    ComponentOverrideRecords component("Light");
    component.setRecord("a", stored);
    GameObjectOverrideRecords gameObject(u1);
    gameObject.setRecord("Light", component);
    OverrideRecords records;
    records.setRecord(u1, gameObject);
    const DataSectionPtr document = gos_test::makeSection("document");
    records.serialize(document);
    const std::string text = gos_test::renderSection(document);
    const SmartPointer<OverrideRecords> read = OverrideRecords::create(text);
    EXPECT_TRUE(read) << text;
    const ComponentOverrideRecords* readComponent = read ? read->getComponentRecord(u1, "Light") : nullptr;
    const DataSectionPtr readValue = readComponent ? readComponent->getRecord("a") : nullptr;
    EXPECT_TRUE(readValue) << text;
    return readValue ? readValue->readString("value") : std::string();
}
} // namespace

// Override values come back byte for byte after the records are written as text and read again.
TEST(OverrideRecordsFormat, CarriageReturnAndNastyValues_SurviveTheRoundTrip)
{
    gos_test::MessageCapture messages;
    EXPECT_EQ(throughOverrides("line1\r\nline2"), "line1\r\nline2");
    for (const std::string& value : gos_test::nastyValues())
    {
        SCOPED_TRACE(::testing::PrintToString(value));
        EXPECT_EQ(throughOverrides(value), value);
    }
    EXPECT_TRUE(messages.lines().empty());
}

// Broken and hostile inputs (see tests/common/hostile_inputs.h).
namespace overrides_hostile
{
using namespace gos_test::hostile;
// Ahead of the helpers of the same name above.
using gos_test::hostile::value;

/// A "GameObject" overriding "Light.range" with `newValue`'s content.
std::string gameObjectXml(const std::string& uuid, const std::string& newValue)
{
    return "<GameObject><UUID>" + uuid +
           "</UUID><component><type>Light</type><propertyOverride><name>range</name>"
           "<newValue>" +
           newValue + "</newValue></propertyOverride></component></GameObject>";
}

std::string overridesXml(const std::vector<std::string>& gameObjects)
{
    std::string xml = "<Overrides>";
    for (const std::string& gameObject : gameObjects) xml += gameObject;
    return xml + "</Overrides>";
}

/// A value tree as "<first child's tag>:<its text length>:<depth along last children>".
std::string treeSummary(const DataSectionPtr& section)
{
    DataSectionPtr first = section->openChild(0);
    if (!first) return "empty";
    const std::string summary = first->sectionName() + ":" + std::to_string(first->asString().size());
    size_t depth = 0;
    for (DataSectionPtr level = first; level; level = level->openChild(level->countChildren() - 1)) ++depth;
    return summary + ":" + std::to_string(depth);
}

std::string readOverrides(const std::string& input, const gos_test::TempFolder&)
{
    const Tarn::SmartPointer<Tarn::OverrideRecords> records = Tarn::OverrideRecords::create(input);
    if (!records) return "null";
    std::vector<std::string> entries;
    for (const auto& [uuid, gameObject] : *records)
    {
        for (const auto& [type, component] : gameObject)
        {
            for (const auto& [name, stored] : component)
            {
                entries.push_back(uuid.toString() + " " + type + "." + name + "=" + treeSummary(stored));
            }
        }
    }
    std::sort(entries.begin(), entries.end());
    std::string summary = "records " + std::to_string(records->size());
    for (const std::string& entry : entries) summary += "; " + entry;
    return summary;
}

TEST(OverrideRecordsFormat, HostileInputs_GiveTheirDocumentedOutcomes)
{
    expectOutcomes({
        // Override sets from XML text.
        {"overrides: empty text", readOverrides, [] { return std::string(); }, "null", {}},
        {"overrides: binary garbage", readOverrides, binaryGarbage, "null", {}},
        {"overrides: value nested 100 000 levels",
         readOverrides,
         [] { return overridesXml({gameObjectXml(UUID_35 + "e", deepObject(DEEP_LEVELS))}); },
         "records 1; 0f8fad5b-d9cb-469f-a165-70867728950e Light.range=object:0:200001",
         {}},
        {"overrides: 50 MB value",
         readOverrides,
         [] { return overridesXml({gameObjectXml(UUID_35 + "e", hugeValue())}); },
         "records 1; 0f8fad5b-d9cb-469f-a165-70867728950e Light.range=value:50000000:1",
         {}},
        // A malformed uuid fails the whole set: its overrides would belong to no game object.
        {"overrides: uuids of wrong length",
         readOverrides,
         [] {
             return overridesXml({gameObjectXml(UUID_35, value("1")), gameObjectXml(UUID_37, value("22"))});
         },
         "null",
         {"5||UUID '" + UUID_35 + "' is not a valid uuid"}},
        {"overrides: root with thousands of unknown children",
         readOverrides,
         [] { return unknownChildren("Overrides"); },
         "records 0",
         {}},
    });
}

} // namespace overrides_hostile

TEST(OverrideRecordsFormat, ValuesHeldPastTheReadSet_StayWholeAndChangeable)
{
    // The values of a read set are released together with it; one held elsewhere outlives it, in
    // a set moved away, copied into another set or held by itself.
    const SmartPointer<OverrideRecords> written = everyKindOfValue();
    const DataSectionPtr document(new Tarn::XMLSection("document"));
    written->serialize(document);
    const std::string text(document->asBinary()->view());
    const auto expected = contentOf(*written);

    SmartPointer<OverrideRecords> read = OverrideRecords::create(text);
    ASSERT_TRUE(read);
    const ComponentOverrideRecords* script = read->getComponentRecord(uuid(U2), "Script");
    ASSERT_NE(script, nullptr);
    std::vector<std::pair<std::string, std::string>> heldTexts;
    std::vector<DataSectionPtr> held;
    for (const auto& [name, value] : *script)
    {
        held.push_back(value);
        heldTexts.emplace_back(name, std::string(value->asBinary()->view()));
    }
    ASSERT_FALSE(held.empty());
    OverrideRecords copied;
    copied.merge(*read);
    SmartPointer<OverrideRecords> moved(new OverrideRecords(std::move(*read)));
    read = nullptr;
    EXPECT_EQ(contentOf(*moved), expected);
    moved = nullptr;

    EXPECT_EQ(contentOf(copied), expected);
    for (size_t i = 0; i < held.size(); ++i)
    {
        EXPECT_EQ(std::string(held[i]->asBinary()->view()), heldTexts[i].second) << heldTexts[i].first;
        held[i]->writeString("added", "after the set went");
        EXPECT_EQ(held[i]->readString("added"), "after the set went");
    }
    // A set read again, on top of the values still held, reads the same.
    const SmartPointer<OverrideRecords> again = OverrideRecords::create(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(contentOf(*again), expected);
}

TEST(OverrideRecordsFormat, ReadSetOfManyGameObjects_ReleasedWithSomeValuesHeld_KeepsThoseWhole)
{
    // Enough game objects that the map's order is not the file's; values held from some of them,
    // records stored after the read beside the read ones, one of them replacing a read record.
    constexpr int GAME_OBJECTS = 300;
    std::string xml = "<Overrides>";
    std::vector<std::string> uuids;
    for (int i = 0; i < GAME_OBJECTS; ++i)
    {
        char text[37];
        std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", 0x10000000 + i * 7919, i);
        uuids.emplace_back(text);
        const std::string number = std::to_string(i);
        xml += gameObjectXml(text, componentXml("Light", propertyXml("range", "<value>" + number + "</value>") +
                                                             propertyXml("color", "<value>c" + number + "</value>")) +
                                       componentXml("Body", propertyXml("mass", "<value>m" + number + "</value>")));
    }
    xml += "</Overrides>";

    SmartPointer<OverrideRecords> read = OverrideRecords::create(xml);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), static_cast<uint64_t>(GAME_OBJECTS));
    read->setComponentRecord(uuid(U1), "Later", componentRecord("Later", {{"settings", OBJECT}}));
    read->setComponentRecord(uuid(uuids[5]), "Light", componentRecord("Light", {{"range", PLAIN}}));
    const OverridesContent expected = contentOf(*read);

    std::vector<std::pair<DataSectionPtr, std::string>> held;
    for (int i = 0; i < GAME_OBJECTS; i += 3)
    {
        const DataSectionPtr mass = read->getComponentRecord(uuid(uuids[i]), "Body")->getRecord("mass");
        ASSERT_TRUE(mass);
        held.emplace_back(mass, value("<value>m" + std::to_string(i) + "</value>"));
    }
    held.emplace_back(read->getComponentRecord(uuid(uuids[5]), "Light")->getRecord("range"), render(section(PLAIN)));
    held.emplace_back(read->getComponentRecord(uuid(U1), "Later")->getRecord("settings"), render(section(OBJECT)));
    read = nullptr;

    for (const auto& [section, text] : held)
    {
        EXPECT_EQ(render(section), text);
        section->writeString("added", "after the set went");
        EXPECT_EQ(section->readString("added"), "after the set went");
    }
    // The same text read again, over the memory of the set that went, reads the same.
    const SmartPointer<OverrideRecords> again = OverrideRecords::create(xml);
    ASSERT_TRUE(again);
    again->setComponentRecord(uuid(U1), "Later", componentRecord("Later", {{"settings", OBJECT}}));
    again->setComponentRecord(uuid(uuids[5]), "Light", componentRecord("Light", {{"range", PLAIN}}));
    EXPECT_EQ(contentOf(*again), expected);
}
