/*
 * Tests PrefabFormat, which reads and writes a prefab document held in a data section, by
 * building, parsing, rendering, copying and clearing documents and comparing the rendered text
 * exactly. A document may hold a GameObjects pool of GameObjectData entries and a components
 * storage of ComponentPool objects, each holding ComponentItem entries. getGameObjects and
 * getComponents return null until a pool is created or found in the section. Message captures
 * check the exact warnings for a null section, for repeated uuids and for values that do not
 * convert. The second namespace passes broken inputs through readPrefab, which turns a parsed
 * document into a one-line summary compared against each expected outcome.
 */
#include "game_objects_serialization/prefab_format/prefab_format.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "tests/common/hostile_inputs.h"
#include "tests/common/message_capture.h"
#include "tests/common/round_trip_config.h"
#include "tests/common/sample_types.h"
#include "tests/common/section_text.h"

using gos_test::parseSection;
using gos_test::renderSection;
using Tarn::DataSectionPtr;
using Tarn::GameObjectDescriptor;
using Tarn::Uuid;
using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentOption;
using Tarn::Kiln::ComponentPool;
using Tarn::Kiln::ComponentPoolStorage;
using Tarn::Kiln::GameObjectData;
using Tarn::Kiln::GameObjectPool;
using Tarn::Kiln::PrefabFormat;

namespace
{

// The first object's uuid in the built document; it appears in lowercase in BUILT_PREFAB and in
// the repeat warnings.
const std::string HERO_UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
// The text a nil uuid renders to. Entries with no uuid, or with one that does not parse, read back
// as this.
const std::string NIL_UUID = "00000000-0000-0000-0000-000000000000";

/// What the document built in BuiltDocument_RendersExactTextAndRebuildsToTheSameDocument writes.
const std::string BUILT_PREFAB = R"(<prefab>
  <version>3</version>
  <GameObjects>
    <GameObject>
      <name>Hero</name>
      <UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID>
      <flags>10</flags>
    </GameObject>
    <GameObject>
      <name />
      <UUID>00000000-0000-0000-0000-000000000000</UUID>
      <flags>0</flags>
    </GameObject>
  </GameObjects>
  <components>
    <ComponentPool>
      <type>Vector</type>
      <component>
        <objectIndex>0</objectIndex>
        <config>
          <property>
            <name>x</name>
            <value>1.5</value>
          </property>
          <property>
            <name>y</name>
            <value>-2</value>
          </property>
          <property>
            <name>z</name>
            <value>0</value>
          </property>
        </config>
      </component>
      <version>2</version>
      <component>
        <objectIndex>1</objectIndex>
        <flags>33</flags>
      </component>
    </ComponentPool>
    <ComponentPool>
      <type>Empty</type>
    </ComponentPool>
  </components>
</prefab>
)";

// Shared fixture for the unnamed-namespace tests; the hostile test registers its own types
// instead.
class PrefabFormatTest : public ::testing::Test
{
protected:
    // Kept alive for the whole test; constructing it is the only setup the fixture does.
    gos_test::SampleTypesRegistration m_types;
};

// Builds a document through the API, asserts its exact text, then parses that text and checks
// every value against what was built. It finally checks that copies of both documents render
// alike.
TEST_F(PrefabFormatTest, BuiltDocument_RendersExactTextAndRebuildsToTheSameDocument)
{
    // An empty "prefab" section. setFormatVersion then writes the first child, so
    // <version>3</version> leads BUILT_PREFAB.
    DataSectionPtr section = gos_test::makeSection("prefab");
    PrefabFormat prefab(section);
    prefab.setFormatVersion(PrefabFormat::FORMAT_VERSION);

    // Creating the pool writes the GameObjects tag after version. Entries are appended in the
    // order addGameObject is called.
    GameObjectPool* objects = prefab.createGameObjectPool();
    auto hero = Tarn::makeSmart<GameObjectDescriptor>();
    hero->setName("Hero");
    hero->setUuid(Uuid::parse(HERO_UUID));
    // All seven positions are set, yet the entry written from this descriptor stores 10.
    // BUILT_PREFAB and the read-back of 0x0A below both show this.
    hero->setFlags(std::bitset<7>(0x7F));
    // addGameObject returns the entry it appended, which is the same object later reached by index
    // 0.
    GameObjectData* added = objects->addGameObject(hero);
    EXPECT_EQ(added, objects->gameObjectData(0));
    // A null descriptor still appends an entry, with an empty name, a nil uuid and flags 0, as the
    // second GameObject in BUILT_PREFAB shows.
    objects->addGameObject(nullptr);

    // Writes the components tag after GameObjects. Each createComponentPool call then appends a
    // ComponentPool with its type tag.
    ComponentPoolStorage* storage = prefab.createComponentPoolStorage();
    ComponentPool* vectors = storage->createComponentPool("Vector");
    gos_test::SampleVector vector{1.5F, -2.0F, 0.0F};
    // The component for object 0 gets a config of reflected properties x, y and z. The values 1.5,
    // -2.0 and 0.0 render as 1.5, -2 and 0.
    vectors->addComponent(0)->setConfig(lumo::ReflectedObject(stel::Variant(&vector)));
    // The version goes where it is first written: after the components already added.
    vectors->setComponentVersion(2);
    // Options 0x21 render in the flags tag as 33. The version tag written just before sits between
    // the two components.
    vectors->addComponent(1)->setInstanceOptions(quor::Flags<ComponentOption>(0x21U));
    // A pool with no components renders as nothing but its type.
    storage->createComponentPool("Empty");
    // ASSERT rather than EXPECT, because everything after this compares against the same text.
    ASSERT_EQ(renderSection(section), BUILT_PREFAB);

    // Round trip: the rendered text is parsed into a new section, and the constructor finds the
    // pools and entries in it.
    PrefabFormat rebuilt(parseSection(renderSection(section)));
    // The rebuilt document renders unchanged, so reading keeps tag order, including the version
    // tag placed between the two components.
    EXPECT_EQ(renderSection(rebuilt.getRawData()), BUILT_PREFAB);
    EXPECT_EQ(rebuilt.getFormatVersion(), PrefabFormat::FORMAT_VERSION);
    ASSERT_NE(rebuilt.getGameObjects(), nullptr);
    ASSERT_EQ(rebuilt.getGameObjects()->gameObjectsCount(), 2U);
    GameObjectData* first = rebuilt.getGameObjects()->gameObjectData(0);
    EXPECT_EQ(first->getName(), "Hero");
    EXPECT_EQ(first->getUuid(), Uuid::parse(HERO_UUID));
    // The stored 10 reads back as 0x0A, not the 0x7F set on the descriptor.
    EXPECT_EQ(first->getFlags().to_ulong(), 0x0AU);
    // The entry added with a null descriptor reads back a nil uuid.
    EXPECT_TRUE(rebuilt.getGameObjects()->gameObjectData(1)->getUuid().isNil());

    ASSERT_NE(rebuilt.getComponents(), nullptr);
    ASSERT_EQ(rebuilt.getComponents()->poolsCount(), 2U);
    ComponentPool* pool = rebuilt.getComponents()->findComponentPool("Vector");
    // Lookup by type and lookup by index give the same pointer, so both reach one stored pool
    // object.
    ASSERT_EQ(pool, rebuilt.getComponents()->getComponentPool(0));
    EXPECT_EQ(pool->getComponentVersion(), 2U);
    // The Empty pool has no version tag, so it reads the default component version.
    EXPECT_EQ(rebuilt.getComponents()->getComponentPool(1)->getComponentVersion(),
              PrefabFormat::DEFAULT_COMPONENT_VERSION);
    ASSERT_EQ(pool->itemsCount(), 2U);
    EXPECT_EQ(pool->getComponentItem(1)->getGameObjectIndex(), 1U);
    EXPECT_EQ(pool->getComponentItem(1)->getInstanceOptions().value(), 0x21U);

    gos_test::SampleVector read;
    lumo::ReflectedObject object{stel::Variant(&read)};
    // Reads the component's config back into a fresh SampleVector through the reflected object,
    // with no second argument given.
    pool->getComponentItem(0)->constructConfig(object, nullptr);
    EXPECT_EQ(read, vector);

    // Copies of the built and of the rebuilt document are equal, and a copy of a copy is the same
    // again (a copy writes every tag, defaults included, in its own order).
    PrefabFormat fromBuilt(gos_test::makeSection("prefab"));
    PrefabFormat fromRebuilt(gos_test::makeSection("prefab"));
    prefab.copyTo(fromBuilt);
    rebuilt.copyTo(fromRebuilt);
    EXPECT_EQ(renderSection(fromBuilt.getRawData()), renderSection(fromRebuilt.getRawData()));
    // This copy goes through text first (render, parse, copy), so equality shows a copy's output
    // is stable across a round trip.
    PrefabFormat twice(gos_test::makeSection("prefab"));
    PrefabFormat(parseSection(renderSection(fromRebuilt.getRawData()))).copyTo(twice);
    EXPECT_EQ(renderSection(twice.getRawData()), renderSection(fromRebuilt.getRawData()));
}

// Only the first GameObjects and first components children are used, and unknown tags between
// entries are skipped. Within a pool, the first type tag wins and an empty component tag still
// counts as an item.
TEST_F(PrefabFormatTest, Constructor_TakesFirstPoolsAndOnlyEntryTags)
{
    PrefabFormat prefab(parseSection(R"(<prefab>
        <components><ComponentPool><type>A</type><version>4</version><other /><component />
            <component><objectIndex>2</objectIndex></component><type>B</type></ComponentPool>
          <junk /><ComponentPool><type>C</type></ComponentPool></components>
        <GameObjects><GameObject><name>a</name></GameObject><Other /><GameObject><name>b</name></GameObject></GameObjects>
        <GameObjects><GameObject><name>ignored</name></GameObject></GameObjects>
        <components><ComponentPool><type>ignored</type></ComponentPool></components>
    </prefab>)"));
    ASSERT_NE(prefab.getGameObjects(), nullptr);
    ASSERT_EQ(prefab.getGameObjects()->gameObjectsCount(), 2U);
    EXPECT_EQ(prefab.getGameObjects()->gameObjectData(1)->getName(), "b");
    ASSERT_NE(prefab.getComponents(), nullptr);
    // A and C count as pools; junk is skipped, and the pool typed "ignored" sits in the second
    // components tag, which is never read.
    ASSERT_EQ(prefab.getComponents()->poolsCount(), 2U);
    ComponentPool* pool = prefab.getComponents()->getComponentPool(0);
    EXPECT_EQ(pool->getComponentType(), "A");
    // The version is read even though it comes before the pool's components.
    EXPECT_EQ(pool->getComponentVersion(), 4U);
    ASSERT_EQ(pool->itemsCount(), 2U);
    // The empty first component counts as item 0, so the one with objectIndex 2 is item 1.
    EXPECT_EQ(pool->getComponentItem(1)->getGameObjectIndex(), 2U);
    EXPECT_EQ(prefab.getComponents()->findComponentPool("ignored"), nullptr);
}

// A section with no children gives no pools and the default format version. Creating a pool writes
// only its own tag.
TEST_F(PrefabFormatTest, EmptySection_HasNoPoolsAndDefaultVersion)
{
    DataSectionPtr section = gos_test::makeSection("prefab");
    PrefabFormat prefab(section);
    EXPECT_EQ(prefab.getGameObjects(), nullptr);
    EXPECT_EQ(prefab.getComponents(), nullptr);
    EXPECT_EQ(prefab.getFormatVersion(), PrefabFormat::DEFAULT_FORMAT_VERSION);
    // Neither pool tag is present, so the section does not count as a prefab.
    EXPECT_FALSE(PrefabFormat::isPrefabDataSection(section));

    GameObjectPool* objects = prefab.createGameObjectPool();
    EXPECT_EQ(objects, prefab.getGameObjects());
    EXPECT_EQ(objects->gameObjectsCount(), 0U);
    // No version tag is written on construction or on pool creation; only the empty GameObjects
    // tag appears.
    EXPECT_EQ(renderSection(section), "<prefab>\n  <GameObjects />\n</prefab>\n");
}

// A document built over a null section reports once and then turns every read into a default and
// every write into nothing.
TEST_F(PrefabFormatTest, NullSection_FailsClearlyAndEveryOperationDoesNothing)
{
    // What openXmlSection gives for a file that is missing, passed straight on.
    gos_test::MessageCapture capture;
    // A path that cannot exist, so openXmlSection gives no section.
    PrefabFormat prefab(Tarn::FS::Utils::openXmlSection("/nonexistent/folder/none.prefab", true));
    // Exactly one message, and it comes from the constructor.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "5||Cannot build a prefab document: there is no data section (was the file opened?)"}));
    EXPECT_FALSE(prefab.isValid());
    EXPECT_EQ(prefab.getGameObjects(), nullptr);
    EXPECT_EQ(prefab.getComponents(), nullptr);
    EXPECT_EQ(prefab.getFormatVersion(), PrefabFormat::DEFAULT_FORMAT_VERSION);
    // Ignored: the next read of the version would still give the default.
    prefab.setFormatVersion(3);
    EXPECT_EQ(prefab.createGameObjectPool(), nullptr);
    EXPECT_EQ(prefab.createComponentPoolStorage(), nullptr);
    EXPECT_TRUE(prefab.findRepeatedUuids().empty());
    // Clearing an invalid document must not crash.
    prefab.clear();

    // Copying into it changes nothing; copying from it empties the target as any empty document.
    DataSectionPtr section = parseSection("<prefab><GameObjects><GameObject/></GameObjects><components/></prefab>");
    PrefabFormat sound(section);
    EXPECT_TRUE(sound.isValid());
    // Copying into the invalid document is a no-op. The reverse copy then treats the invalid
    // document as empty and clears the target.
    sound.copyTo(prefab);
    prefab.copyTo(sound);
    // Both pools and the entry are removed, leaving an empty prefab element.
    EXPECT_EQ(renderSection(section), "<prefab />\n");
    // Neither copy adds a message beyond the one from construction.
    EXPECT_EQ(capture.lines().size(), 1U);
}

// On load, each entry whose uuid was already seen is warned about once, naming the first entry
// with that uuid.
TEST_F(PrefabFormatTest, RepeatedGameObjectUuids_WarnedOncePerRepeatOnLoad)
{
    // Two entries copied from one, a third with the same uuid, and entries without a uuid (which
    // no link can reach) that repeat nothing.
    const DataSectionPtr section = parseSection(R"(<prefab><GameObjects>
      <GameObject><name>A</name><UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID></GameObject>
      <GameObject><name>B</name><UUID>7c9e6679-7425-40de-944b-e07fc1f90ae7</UUID></GameObject>
      <GameObject><name>A</name><UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID></GameObject>
      <GameObject><name>none</name></GameObject>
      <GameObject><name>nil</name><UUID>00000000-0000-0000-0000-000000000000</UUID></GameObject>
      <GameObject><name>A</name><UUID>0F8FAD5B-D9CB-469F-A165-70867728950E</UUID></GameObject>
    </GameObjects><components/></prefab>)");
    gos_test::MessageCapture capture;
    const PrefabFormat prefab(section);
    // Entry 5 is written in uppercase yet still counts as a repeat, and its uuid is reported in
    // lowercase. The unique B, the entry with no uuid and the nil one produce no warning.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "4||Game object 'A' (entry 2) repeats the uuid 0f8fad5b-d9cb-469f-a165-70867728950e of game "
                  "object 'A' (entry 0); links to that uuid reach only the last of them",
                  "4||Game object 'A' (entry 5) repeats the uuid 0f8fad5b-d9cb-469f-a165-70867728950e of game "
                  "object 'A' (entry 0); links to that uuid reach only the last of them",
              }));
    // Each RepeatedUuid pairs the index of the first holder with the index of the repeat, in entry
    // order, so element 1 is entry 5 against entry 0.
    const std::vector<PrefabFormat::RepeatedUuid> repeated = prefab.findRepeatedUuids();
    ASSERT_EQ(repeated.size(), 2U);
    EXPECT_EQ(repeated[1].first, 0U);
    EXPECT_EQ(repeated[1].repeated, 5U);

    // A sound prefab loads without a word.
    capture.clear();
    // BUILT_PREFAB holds one real uuid and one nil one, so loading it warns about nothing.
    const PrefabFormat sound(parseSection(BUILT_PREFAB));
    EXPECT_TRUE(capture.lines().empty());
}

// A section counts as a prefab only when both GameObjects and components are direct children.
// Their order, other children and letter case are each tested, along with null.
TEST_F(PrefabFormatTest, IsPrefabDataSection_NeedsBothPools)
{
    struct Case
    {
        const char* xml;
        bool prefab;
    };
    const Case cases[] = {
        {"<p><GameObjects /></p>", false},
        {"<p><components /></p>", false},
        {"<p><GameObjects /><components /></p>", true},
        {"<p><components><x /></components><version>3</version><GameObjects /></p>", true},
        {"<p><gameobjects /><components /></p>", false},
        {"<p><x><GameObjects /><components /></x></p>", false},
    };
    // Each case's xml is streamed into its failure message so the failing input is named.
    for (const Case& c : cases)
    {
        EXPECT_EQ(PrefabFormat::isPrefabDataSection(parseSection(c.xml)), c.prefab) << c.xml;
    }
    // A null section is not a prefab and must not be dereferenced.
    EXPECT_FALSE(PrefabFormat::isPrefabDataSection(nullptr));
}

// Lookup by type is exact and case-sensitive, and returns the first match in pool order.
// createComponentPool may make two pools of one type.
TEST_F(PrefabFormatTest, FindComponentPool_ReturnsFirstExactTypeMatch)
{
    PrefabFormat prefab(gos_test::makeSection("prefab"));
    ComponentPoolStorage* storage = prefab.createComponentPoolStorage();
    ComponentPool* first = storage->createComponentPool("Mesh");
    ComponentPool* second = storage->createComponentPool("Mesh");
    first->addComponent(0);
    // Two pools of the same type are still distinct objects.
    EXPECT_NE(first, second);
    EXPECT_EQ(storage->findComponentPool("Mesh"), first);
    EXPECT_EQ(storage->findComponentPool("mesh"), nullptr);
    EXPECT_EQ(storage->findComponentPool("Mes"), nullptr);

    // A pool whose type is renamed is found under its new name at once.
    first->setComponentType("Light");
    // With first renamed, second is now the first pool typed Mesh.
    EXPECT_EQ(storage->findComponentPool("Mesh"), second);
    EXPECT_EQ(storage->findComponentPool("Light"), first);
}

// Each case gives the entry's raw values and the flags that reach a descriptor built from it.
// Missing or malformed tags fall back to an empty name, a nil uuid and 0.
TEST_F(PrefabFormatTest, GameObjectData_ReadsDefaultsForMissingOrMalformedTags)
{
    struct Case
    {
        const char* xml;
        const char* name;
        std::string uuid;
        unsigned long flags;
        unsigned long descriptorFlags;
    };
    // 4294967295 keeps only seven positions (127). 4294967296 is past the unsigned 32-bit range
    // and reads as 0, like negative and non-numeric text.
    const Case cases[] = {
        {"<GameObject><name>A</name><UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID><flags>127</flags></GameObject>",
         "A", HERO_UUID, 127, 0x0A},
        {"<GameObject />", "", NIL_UUID, 0, 0},
        {"<GameObject><UUID>not-a-uuid</UUID><flags>abc</flags></GameObject>", "", NIL_UUID, 0, 0},
        {"<GameObject><UUID>0f8fad5b-d9cb-469f-a165-70867728950</UUID><flags>-8</flags></GameObject>", "", NIL_UUID, 0,
         0},
        // Stored flags keep all seven positions; only the user flags reach a descriptor.
        {"<GameObject><flags>4294967295</flags></GameObject>", "", NIL_UUID, 127, 0x0A},
        {"<GameObject><flags>8</flags></GameObject>", "", NIL_UUID, 8, 8},
        {"<GameObject><flags>4294967296</flags></GameObject>", "", NIL_UUID, 0, 0},
    };
    for (const Case& c : cases)
    {
        // An entry built straight from its own section, outside any pool.
        const GameObjectData entry(parseSection(c.xml));
        EXPECT_EQ(entry.getName(), c.name) << c.xml;
        EXPECT_EQ(entry.getUuid().toString(), c.uuid) << c.xml;
        EXPECT_EQ(entry.getFlags().to_ulong(), c.flags) << c.xml;

        // getDescriptor makes a descriptor from the entry's name, uuid and flags, with no
        // components, as the last check shows.
        const Tarn::SmartPointer<GameObjectDescriptor> descriptor = entry.getDescriptor();
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->getName(), c.name) << c.xml;
        // The entry's uuid replaces the fresh one, even when it is nil.
        EXPECT_EQ(descriptor->getUuid().toString(), c.uuid) << c.xml;
        // A raw 127 gives 0x0A and a raw 8 gives 8, so only some positions pass into the
        // descriptor.
        EXPECT_EQ(descriptor->getFlags().to_ulong(), c.descriptorFlags) << c.xml;
        EXPECT_TRUE(descriptor->getComponents().empty());
    }
}

// setDescriptor rewrites name, uuid and flags where their tags already sit and appends any that
// are missing. It leaves unknown tags alone.
TEST_F(PrefabFormatTest, SetDescriptor_OverwritesTagsInPlaceAndKeepsOthers)
{
    DataSectionPtr section = parseSection("<GameObject><flags>5</flags><extra>x</extra><name>old</name></GameObject>");
    GameObjectData entry(section);
    // A null descriptor writes the defaults. flags and name stay in place, extra is untouched, and
    // the missing UUID tag is appended at the end.
    entry.setDescriptor(nullptr);
    EXPECT_EQ(renderSection(section), R"(<GameObject>
  <flags>0</flags>
  <extra>x</extra>
  <name />
  <UUID>00000000-0000-0000-0000-000000000000</UUID>
</GameObject>
)");

    auto descriptor = Tarn::makeSmart<GameObjectDescriptor>();
    descriptor->setName("Door & Frame");
    // Inactive by default is the flag that renders as 8 below.
    descriptor->setInactiveByDefault(true);
    entry.setDescriptor(descriptor);
    // The name is escaped in the text. The uuid is whatever the new descriptor generated, so the
    // expected text is built from it.
    EXPECT_EQ(renderSection(section),
              "<GameObject>\n  <flags>8</flags>\n  <extra>x</extra>\n  <name>Door &amp; Frame</name>\n"
              "  <UUID>" +
                  descriptor->getUuid().toString() + "</UUID>\n</GameObject>\n");
    // The uuid written is the descriptor's own, not a fresh one.
    EXPECT_EQ(entry.getDescriptor()->getUuid(), descriptor->getUuid());
    EXPECT_TRUE(entry.getDescriptor()->isInactiveByDefault());

    // Flags are written unmasked and read back masked to seven positions.
    entry.setFlags(std::bitset<7>(0x55));
    // 0x55 fits in seven positions, so it reads back whole.
    EXPECT_EQ(entry.getFlags().to_ulong(), 0x55U);
}

/// A prefab whose entries and pools carry values every level of a copy must carry, and children
/// a copy leaves behind ("version", "note", "extra").
const char* const COPY_SOURCE = R"(<prefab>
  <version>3</version>
  <extra>kept only in the source</extra>
  <GameObjects>
    <GameObject><flags>255</flags><name>Root</name><note>x</note><UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID></GameObject>
    <GameObject><UUID>broken</UUID></GameObject>
  </GameObjects>
  <components>
    <ComponentPool>
      <version>7</version><type>Unit</type>
      <component><flags>3</flags><objectIndex>1</objectIndex>
        <config><property><name>speed</name><value>2.5</value></property>
          <property><name>path</name><isAsset>true</isAsset><value>a.model</value></property></config>
      </component>
      <component />
    </ComponentPool>
    <ComponentPool />
  </components>
</prefab>
)";

/// COPY_SOURCE after a copy: only the pools, every tag in the order of writing, defaults written.
const std::string COPIED_PREFAB = R"(<prefab>
  <GameObjects>
    <GameObject>
      <name>Root</name>
      <UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID>
      <flags>127</flags>
    </GameObject>
    <GameObject>
      <name />
      <UUID>00000000-0000-0000-0000-000000000000</UUID>
      <flags>0</flags>
    </GameObject>
  </GameObjects>
  <components>
    <ComponentPool>
      <type>Unit</type>
      <version>7</version>
      <component>
        <objectIndex>1</objectIndex>
        <flags>3</flags>
        <config>
          <property>
            <name>speed</name>
            <value>2.5</value>
          </property>
          <property>
            <name>path</name>
            <isAsset>true</isAsset>
            <value>a.model</value>
          </property>
        </config>
      </component>
      <component>
        <objectIndex>0</objectIndex>
        <flags>0</flags>
      </component>
    </ComponentPool>
    <ComponentPool>
      <type />
      <version>1</version>
    </ComponentPool>
  </components>
</prefab>
)";

// After a copy, the target's section holds only what the source's pools give. Version, extra and
// the target's old pools and entries are gone.
TEST_F(PrefabFormatTest, CopyTo_ReplacesEverythingTheTargetHeld)
{
    DataSectionPtr sourceSection = parseSection(COPY_SOURCE);
    const std::string sourceText = renderSection(sourceSection);
    // The source is const, so copying must not change it; the text check below confirms this.
    const PrefabFormat source(sourceSection);

    DataSectionPtr targetSection = parseSection(R"(<prefab>
        <version>2</version><extra>old</extra>
        <components><ComponentPool><type>Old</type><component><objectIndex>4</objectIndex></component></ComponentPool>
          <ComponentPool><type>Older</type></ComponentPool><ComponentPool><type>Oldest</type></ComponentPool></components>
        <GameObjects><GameObject><name>a</name></GameObject><GameObject /><GameObject /></GameObjects>
    </prefab>)");
    PrefabFormat target(targetSection);
    source.copyTo(target);

    // Source values are normalised on the way: flags 255 become 127, the broken uuid becomes nil,
    // and the empty component gets objectIndex 0 and flags 0. The typeless pool gets an empty type
    // and version 1.
    EXPECT_EQ(renderSection(targetSection), COPIED_PREFAB);
    EXPECT_EQ(renderSection(sourceSection), sourceText);
    // No version tag is copied, so the target reads the default.
    EXPECT_EQ(target.getFormatVersion(), PrefabFormat::DEFAULT_FORMAT_VERSION);

    // The target's lists are in step with its section.
    ASSERT_NE(target.getGameObjects(), nullptr);
    EXPECT_EQ(target.getGameObjects()->gameObjectsCount(), 2U);
    // The entry's raw section is the target's own new child, which now holds Root.
    EXPECT_EQ(target.getGameObjects()->gameObjectData(0)->getRawData()->readString("name"), "Root");
    ASSERT_NE(target.getComponents(), nullptr);
    ASSERT_EQ(target.getComponents()->poolsCount(), 2U);
    ComponentPool* pool = target.getComponents()->findComponentPool("Unit");
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->itemsCount(), 2U);
    ASSERT_NE(pool->getComponentItem(0)->findProperty("path"), nullptr);
    // The isAsset marker on a config property survives the copy.
    EXPECT_TRUE(pool->getComponentItem(0)->findProperty("path")->isAsset());
    // None of the target's three old pools is left.
    EXPECT_EQ(target.getComponents()->findComponentPool("Old"), nullptr);

    // A source without pools leaves a target without them.
    PrefabFormat(gos_test::makeSection("prefab")).copyTo(target);
    EXPECT_EQ(target.getGameObjects(), nullptr);
    EXPECT_EQ(target.getComponents(), nullptr);
    EXPECT_EQ(renderSection(targetSection), "<prefab />\n");
}

// Copying any level into itself leaves the text exactly as parsed. Copying between two documents
// over one section still moves the whole content.
TEST_F(PrefabFormatTest, CopyTo_IntoItselfOrOntoItsOwnSection_KeepsTheContent)
{
    DataSectionPtr section = parseSection(COPY_SOURCE);
    PrefabFormat prefab(section);
    // Each level's copy into itself is a no-op. Otherwise clearing the target first would wipe the
    // source it reads from.
    prefab.copyTo(prefab);
    prefab.getGameObjects()->copyTo(*prefab.getGameObjects());
    prefab.getGameObjects()->gameObjectData(0)->copyTo(*prefab.getGameObjects()->gameObjectData(0));
    prefab.getComponents()->copyTo(*prefab.getComponents());
    prefab.getComponents()->getComponentPool(0)->copyTo(*prefab.getComponents()->getComponentPool(0));
    // The text is unchanged, not rewritten into COPIED_PREFAB's form with defaults added.
    EXPECT_EQ(renderSection(section), renderSection(parseSection(COPY_SOURCE)));

    // Two documents over one section: clearing the target detaches what the source reads from,
    // which must still be copied whole.
    PrefabFormat other(section);
    prefab.copyTo(other);
    // Unlike the self-copies, this copy rewrites the section in copied form: version and extra are
    // dropped and defaults are written.
    EXPECT_EQ(renderSection(section), COPIED_PREFAB);
    // The target's lists are rebuilt over the new section, not left pointing at children that were
    // removed.
    EXPECT_EQ(other.getGameObjects()->gameObjectsCount(), 2U);
    EXPECT_EQ(other.getComponents()->getComponentPool(0)->itemsCount(), 2U);
}

// Each level's clear empties its own section and its list, from a single pool up to the whole
// document.
TEST_F(PrefabFormatTest, Clear_EmptiesSectionsAtEveryLevel)
{
    DataSectionPtr section = parseSection(COPY_SOURCE);
    PrefabFormat prefab(section);
    ComponentPool* pool = prefab.getComponents()->getComponentPool(0);
    // A pool's clear removes type and version too, so the type reads empty and the version reads
    // the default.
    pool->clear();
    EXPECT_EQ(pool->itemsCount(), 0U);
    EXPECT_EQ(pool->getComponentType(), "");
    EXPECT_EQ(pool->getComponentVersion(), PrefabFormat::DEFAULT_COMPONENT_VERSION);
    EXPECT_EQ(renderSection(pool->getRawData()), "<ComponentPool />\n");

    // The GameObjects tag stays, empty, and the pool object stays valid.
    prefab.getGameObjects()->clear();
    EXPECT_EQ(prefab.getGameObjects()->gameObjectsCount(), 0U);
    EXPECT_EQ(renderSection(prefab.getGameObjects()->getRawData()), "<GameObjects />\n");

    prefab.getComponents()->clear();
    EXPECT_EQ(prefab.getComponents()->poolsCount(), 0U);

    // A document clear removes every child, version and extra included, and drops both pools.
    prefab.clear();
    EXPECT_EQ(prefab.getGameObjects(), nullptr);
    EXPECT_EQ(prefab.getComponents(), nullptr);
    EXPECT_EQ(renderSection(section), "<prefab />\n");
}

// Creating a pool where one already exists replaces the old tag in the section rather than adding
// a second one.
TEST_F(PrefabFormatTest, CreatePoolOverExistingOne_ReplacesItInTheSection)
{
    DataSectionPtr section = parseSection(COPY_SOURCE);
    PrefabFormat prefab(section);
    // The new pool starts empty, so the fresh entry is its only one.
    prefab.createGameObjectPool()->addGameObject(nullptr)->setName("fresh");
    prefab.createComponentPoolStorage()->createComponentPool("Fresh");

    // The tree holds what the document shows, so a document built anew finds the same pools.
    const PrefabFormat rebuilt(section);
    ASSERT_EQ(rebuilt.getGameObjects()->gameObjectsCount(), 1U);
    EXPECT_EQ(rebuilt.getGameObjects()->gameObjectData(0)->getName(), "fresh");
    ASSERT_EQ(rebuilt.getComponents()->poolsCount(), 1U);
    EXPECT_EQ(rebuilt.getComponents()->getComponentPool(0)->getComponentType(), "Fresh");
    // Replacing the pools leaves other children of the section as they were.
    EXPECT_EQ(section->readString("extra"), "kept only in the source");
    // The version tag is not touched by creating pools.
    EXPECT_EQ(prefab.getFormatVersion(), 3U);
}

} // namespace

// Broken and hostile inputs (see tests/common/hostile_inputs.h).
namespace prefab_hostile
{
using namespace gos_test::hostile;
// Ahead of the helpers of the same name above.
using gos_test::hostile::NIL_UUID;

using Tarn::DataSectionPtr;
using Tarn::Kiln::PrefabFormat;

/// The warning for a value of the sample configuration that does not convert.
std::string notConverted(const std::string& text, const std::string& path, const std::string& type)
{
    // The line a value of RoundTripConfig that fails to convert produces. path is dotted below the
    // type name, as in group.points[0].x, and type is the C++ type named in the message.
    return "4||Value '" + text + "' of 'gos_test::RoundTripConfig." + path + "' does not convert to " + type +
           "; the property keeps its value";
}

/// The configuration's top-level properties as "name=text", each as serializeProperties writes it.
std::map<std::string, std::string> configTexts(const gos_test::RoundTripConfig& config)
{
    // Serialized into a fresh component section and read back as a ComponentItem, so each
    // property's text is what the writer produced.
    gos_test::RoundTripConfig copy = config;
    DataSectionPtr section = gos_test::makeSection("component");
    Tarn::serializeProperties(section, lumo::ReflectedObject(stel::Variant(&copy)));
    Tarn::Kiln::ComponentItem item(section);
    std::map<std::string, std::string> texts;
    std::function<void(Tarn::Kiln::PropertyItem*)> visitor = [&texts](Tarn::Kiln::PropertyItem* property)
    {
        const std::string name = property->getPropertyName();
        // Keys are bare names without their path, so the first property visited under a name wins
        // and nameless ones are skipped.
        if (!name.empty() && !texts.count(name))
        {
            // Simple properties compare by value text. Any other kind compares by its whole
            // rendered section, so a compound value shows as one text.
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
    // A default-constructed config gives the baseline texts each name is compared against.
    gos_test::RoundTripConfig defaultConfig;
    const std::map<std::string, std::string> defaults = configTexts(defaultConfig);
    std::string changes;
    for (const auto& [name, text] : configTexts(config))
    {
        // Both maps come from the same type, so at finds every name. Changes are joined by spaces
        // in name order, with long texts shortened, as in text=<50000000 chars>.
        if (defaults.at(name) != text) changes += (changes.empty() ? "" : " ") + name + "=" + shortText(text);
    }
    return changes.empty() ? "defaults" : changes;
}

/// The document's values, then each component's configuration read into a sample config.
std::string readPrefab(const std::string& input, const gos_test::TempFolder&)
{
    // Empty or unparsable text gives no section, which the first two outcomes expect.
    const DataSectionPtr section = Tarn::XMLSection::createFromText("prefab", input);
    if (!section) return "no section";
    const PrefabFormat document(section);
    // The summary starts with the format version, which is the default when the tag is absent or
    // unreadable.
    std::string summary = "version " + std::to_string(document.getFormatVersion());
    if (const Tarn::Kiln::GameObjectPool* pool = document.getGameObjects())
    {
        for (size_t index = 0; index < pool->gameObjectsCount(); ++index)
        {
            // Name and uuid come from the descriptor, but the flags come from the entry, so they
            // show the stored value rather than the descriptor's narrower one.
            const Tarn::SmartPointer<Tarn::GameObjectDescriptor> descriptor = pool->getDescriptor(index);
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
                // Listed as an editor lists them: the document's items over the configuration are
                // gathered at this first use.
                static_cast<void>(item.propertiesCount());
                // Each item's raw section is read into a fresh default config, so configChanges
                // lists only what this item set.
                gos_test::RoundTripConfig config;
                lumo::ReflectedObject object{stel::Variant(&config)};
                Tarn::deserializeProperties(item.getRawData(), object, nullptr);
                summary += "; component of " + std::to_string(item.getGameObjectIndex()) + ": " + configChanges(config);
            }
        }
    }
    return summary;
}

TEST(PrefabFormat, HostileInputs_GiveTheirDocumentedOutcomes)
{
    // Keeps the round-trip types registered while the outcomes run.
    const gos_test::RoundTripTypesRegistration types;
    // Each integer value is one step outside its property's range, such as 300 for int8 or 65536
    // for uint16. 1e39 and 1e309 are past float and double.
    const std::string outOfRange =
        configProperty("flag", value("2")) + configProperty("int8", value("300")) +
        configProperty("uint8", value("-1")) + configProperty("int16", value("40000")) +
        configProperty("uint16", value("65536")) + configProperty("int32", value("2147483648")) +
        configProperty("uint32", value("4294967296")) + configProperty("int64", value("9223372036854775808")) +
        configProperty("uint64", value("18446744073709551616")) + configProperty("ratio", value("1e39")) +
        configProperty("precise", value("1e309")) + configProperty("mode", value("256")) +
        configProperty("text", value("still read"));
    // Each outcome gives a name, the reader, a maker of the input text, the expected summary and
    // the expected messages in order.
    expectOutcomes({
        // Prefab documents and their configurations.
        {"prefab: empty text", readPrefab, [] { return std::string(); }, "no section", {}},
        {"prefab: binary garbage", readPrefab, binaryGarbage, "no section", {}},
        // Each walk of the configuration (the gather of the document's items, then
        // deserializeProperties) reports once.
        {"prefab: config property nested 100 000 levels",
         readPrefab,
         [] { return prefabXml(configProperty("nested", deepObject(DEEP_LEVELS))); },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: defaults",
         {DEPTH_MESSAGE, DEPTH_MESSAGE}},
        {"prefab: 50 MB text value",
         readPrefab,
         [] { return prefabXml(configProperty("text", hugeValue())); },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: text=<50000000 chars>",
         {}},
        // Numbers that do not fit their property or field leave the defaults, each property's
        // reported; the rest is read.
        {"prefab: numbers out of range",
         readPrefab,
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
        {"prefab: values of the wrong form or kind",
         readPrefab,
         []
         {
             // " 120 " is the one value read, since white space around a number is accepted. Each
             // other value warns under its own path, down to group.points[0].x inside a collection
             // item.
             return prefabXml(
                 configProperty("int32", value("abc")) + configProperty("int16", value("120.0")) +
                 configProperty("uint32", value(" 120 ")) + configProperty("flag", value("TRUE")) +
                 configProperty("ratio", value("1,5")) + configProperty("numbers", value("5")) +
                 configProperty("nested", value("5")) + configProperty("text", "<object/>") +
                 configProperty("group", "<object>" +
                                             configProperty("points", std::string("<collection><item>") + "<object>" +
                                                                          configProperty("x", value("yes")) +
                                                                          "</object></item></collection>") +
                                             "</object>"));
         },
         "version 3; object crate " + NIL_UUID +
             " flags 2; pool Unit v1; component of 0: group=<626 chars> points=<403 chars> uint32=120",
         {notConverted("abc", "int32", "int"), notConverted("120.0", "int16", "short"),
          notConverted("TRUE", "flag", "bool"), notConverted("1,5", "ratio", "float"),
          notConverted("5", "numbers", "std::vector<int>"), notConverted("5", "nested", "gos_test::SampleNested"),
          notConverted("<object>", "text", "std::string"), notConverted("yes", "group.points[0].x", "float")}},
        // Entities of a document type are not expanded: the reference stays as text.
        {"prefab: entity expansion (billion laughs)",
         readPrefab,
         []
         {
             // Ten levels of entities, each holding ten references to the level below. Expanding
             // lol9 would give a billion copies of "lol", but the outcome expects the reference
             // kept as plain text.
             std::string doctype = "<!DOCTYPE prefab [<!ENTITY lol0 \"lol\">";
             for (int level = 1; level <= 9; ++level)
             {
                 doctype += "<!ENTITY lol" + std::to_string(level) + " \"";
                 for (int copy = 0; copy < 10; ++copy) doctype += "&lol" + std::to_string(level - 1) + ";";
                 doctype += "\">";
             }
             return doctype + "]>" + prefabXml(configProperty("text", value("&lol9;")));
         },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: text=&lol9;",
         {}},
        {"prefab: uuids of wrong length",
         readPrefab,
         []
         {
             // The id value and the link text use UUID_35 and UUID_37, and each warns that it does
             // not convert to Tarn::Uuid. The object's uuid reads nil.
             return prefabXml(configProperty("id", value(UUID_35)) +
                                  configProperty("target", "<link>" + UUID_37 + "</link>"),
                              "3", UUID_37);
         },
         "version 3; object crate " + NIL_UUID + " flags 2; pool Unit v1; component of 0: defaults",
         {notConverted(UUID_35, "id", "Tarn::Uuid"), notConverted(UUID_37, "target", "Tarn::Uuid")}},
    });
}

} // namespace prefab_hostile
