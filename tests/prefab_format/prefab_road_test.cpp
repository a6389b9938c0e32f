// The road of one prefab instance into a world, starting from a prefab file on disk: the prefab
// read into game object and component descriptors, the instance's overrides read from its
// "Overrides" section, live game objects and components with links resolved and state flags set;
// then an edit made on the instance, written back as its "Overrides" section.

#include "game_objects_serialization/prefab/prefab.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab/prefab_instance.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "tests/common/section_text.h"
#include "tests/common/temp_folder.h"
#include "tests/descriptors/descriptor_fixture.h"

using gos_test::SampleParentComponent;
using gos_test::SampleUnitComponent;
using gos_test::UNIT;
using Tarn::DataSectionPtr;
using Tarn::GameObjectDescriptor;
using Tarn::IComponentDescriptor;
using Tarn::OverrideRecords;
using Tarn::Prefab;
using Tarn::PrefabInstance;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;

namespace
{

// Uuids of the two game objects exactly as PREFAB and the override sections spell them; the tests
// parse them to look up descriptors and live game objects.
const std::string ROOT = "11111111-1111-4111-8111-111111111111";
const std::string CHILD = "22222222-2222-4222-8222-222222222222";

/// A root whose stored flags hold all seven positions, and a child whose unit and parent
/// components link to the root; the pool's "version" and the root unit's instance options are set.
const std::string PREFAB = R"(<prefab>
  <version>3</version>
  <GameObjects>
    <GameObject><name>Root</name><UUID>11111111-1111-4111-8111-111111111111</UUID><flags>127</flags></GameObject>
    <GameObject><name>Child</name><UUID>22222222-2222-4222-8222-222222222222</UUID><flags>0</flags></GameObject>
  </GameObjects>
  <components>
    <ComponentPool><type>SampleUnit</type><version>2</version>
      <component><objectIndex>0</objectIndex><flags>35</flags><config>
        <property><name>health</name><value>150</value></property>
        <property><name>title</name><value>root</value></property>
        <property><name>levels</name><collection><item><value>1</value></item><item><value>2</value></item></collection></property>
      </config></component>
      <component><objectIndex>1</objectIndex><config>
        <property><name>title</name><value>child</value></property>
        <property><name>squad</name><object>
          <property><name>name</name><value>Alpha</value></property>
          <property><name>leader</name><object>
            <property><name>role</name><value>captain</value></property>
            <property><name>target</name><link>11111111-1111-4111-8111-111111111111</link></property>
          </object></property>
        </object></property>
      </config></component>
    </ComponentPool>
    <ComponentPool><type>SampleParent</type>
      <component><objectIndex>1</objectIndex><config>
        <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property>
      </config></component>
    </ComponentPool>
  </components>
</prefab>
)";

// Builds on the descriptor fixture, which supplies the world(), objects() and capture used by
// every test here, and adds a folder for the prefab files the tests write.
class PrefabRoadTest : public gos_test::DescriptorFixture
{
protected:
    // Writes the text under the fixture's folder and returns the path, which the tests hand
    // straight to Prefab::load and compare against the prefab's name and the error texts.
    std::string write(const std::string& name, const std::string& text) const { return m_folder.write(name, text); }

    /// The configuration of the game object's live component of type T.
    template <class T>
    const typename T::Config& live(GameObject gameObject)
    {
        // Returned when the component is missing, so the caller still gets a valid reference and
        // the test goes on with default values after the failed expectation; being static, it
        // outlives the call.
        static const typename T::Config none = typename T::Config();
        const auto* component =
            static_cast<const T*>(objects().getComponent(gameObject, Tarn::Kiln::NativeComponent<T>::getType()));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void; the game object's text shows which lookup failed.
        EXPECT_NE(component, nullptr) << gameObject.toString();
        return component ? component->config() : none;
    }

    // Packs game object states into the bit layout that getGameObjectFlags reports, one bit at
    // each state's enum value, so expected flags compare through to_ulong(); an empty list gives
    // 0.
    static unsigned long flagBits(std::initializer_list<EGameObjectState> states)
    {
        unsigned long bits = 0;
        for (EGameObjectState state : states)
        {
            // 1UL keeps the shift in unsigned long, the type to_ulong() returns.
            bits |= 1UL << static_cast<int>(state);
        }
        return bits;
    }

private:
    // Holds the prefab files that write() creates for this fixture.
    gos_test::TempFolder m_folder{"gos_prefab_road_"};
};

// Follows one prefab from disk into the world and back. The file loads without problems, and an
// instance built with overrides from its own section shows them live. An edit made through the
// instance lands in the instance's overrides, and writing them out gives a section that rebuilds
// the edited instance.
TEST_F(PrefabRoadTest, PrefabFileToWorldAndEditBackToOverrides)
{
    const std::string prefabPath = write("unit.prefab", PREFAB);
    // load reports success through its bool conversion, and keeps an error text and a list of
    // non-fatal problems alongside the prefab.
    const Prefab::LoadResult loaded = Prefab::load(prefabPath);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_TRUE(loaded.problems.empty());
    const Prefab& prefab = *loaded.prefab;
    // Loaded from a file with no context name, the prefab is named by its path.
    EXPECT_EQ(prefab.getName(), prefabPath);
    ASSERT_EQ(prefab.getGameObjects().size(), 2U);
    // Descriptors keep the order of the GameObjects entries, so index 0 is Root and index 1 is
    // Child.
    const GameObjectDescriptor& root = *prefab.getGameObjects()[0];
    EXPECT_EQ(root.getName(), "Root");
    EXPECT_EQ(root.getUuid(), Uuid::parse(ROOT));
    // Only the user flags of the stored seven reach the descriptor.
    EXPECT_EQ(root.getFlags().to_ulong(), 0x0AU);
    ASSERT_EQ(root.getComponents().size(), 1U);
    // The component entry's stored flags, 35, come through unchanged as its instance options.
    EXPECT_EQ(root.getComponents()[0]->getInstanceOptions().value(), 35U);
    // Child gets its SampleUnit and SampleParent components in the order of their pools in the
    // file, so the parent component sits at index 1.
    ASSERT_EQ(prefab.getGameObjects()[1]->getComponents().size(), 2U);
    EXPECT_EQ(prefab.getGameObjects()[1]->getComponents()[1]->getName(), gos_test::PARENT);

    // The instance's own document holds its overrides.
    const DataSectionPtr instanceSection = gos_test::parseSection(R"(<Instance><prefab>unit.prefab</prefab><Overrides>
      <GameObject><UUID>11111111-1111-4111-8111-111111111111</UUID><component><type>SampleUnit</type>
        <propertyOverride><name>health</name><newValue><value>250</value></newValue></propertyOverride>
      </component></GameObject></Overrides></Instance>)");
    // The records are read from the section's Overrides child; here the one record sets the root
    // SampleUnit's health to 250.
    const SmartPointer<OverrideRecords> overrides = OverrideRecords::create(instanceSection);
    ASSERT_TRUE(overrides);

    // Each instantiate call gets a fresh instance uuid, and the override records are applied on
    // top of the prefab's values.
    PrefabInstance instance = prefab.instantiate(world(), Uuid::generate(), overrides);
    // Live game objects are found by their descriptor uuid; by index they follow the descriptor
    // order, as the next two checks show.
    const GameObject liveRoot = instance.getGameObject(Uuid::parse(ROOT));
    const GameObject liveChild = instance.getGameObject(Uuid::parse(CHILD));
    EXPECT_EQ(instance.getGameObjectAt(0), liveRoot);
    EXPECT_EQ(instance.getGameObjectAt(1), liveChild);
    EXPECT_EQ(objects().getName(liveRoot), "Root");
    EXPECT_EQ(objects().getName(liveChild), "Child");
    // The override's 250 wins over the 150 in the prefab, while title and levels, which are not
    // overridden, come from the prefab.
    EXPECT_EQ(live<SampleUnitComponent>(liveRoot).health, 250);
    EXPECT_EQ(live<SampleUnitComponent>(liveRoot).title, "root");
    EXPECT_EQ(live<SampleUnitComponent>(liveRoot).levels, (std::vector<int>{1, 2}));
    // Child's config names no health, so it keeps 100, the value its component starts with.
    EXPECT_EQ(live<SampleUnitComponent>(liveChild).health, 100);
    EXPECT_EQ(live<SampleUnitComponent>(liveChild).squad.name, "Alpha");
    // The link written three levels deep as the root's uuid resolves to the live root created in
    // this instance.
    EXPECT_EQ(live<SampleUnitComponent>(liveChild).squad.leader.target.getGameObject(), liveRoot);
    EXPECT_EQ(live<SampleParentComponent>(liveChild).parent.getGameObject(), liveRoot);
    // A game object that is not inactive by default is activated.
    EXPECT_EQ(objects().getGameObjectFlags(liveRoot).to_ulong(),
              flagBits({EGameObjectState::STATIC, EGameObjectState::INACTIVE_BY_DEFAULT}));
    // Child's stored flags are 0, so it carries only ACTIVE.
    EXPECT_EQ(objects().getGameObjectFlags(liveChild).to_ulong(), flagBits({EGameObjectState::ACTIVE}));

    // The editor raises the root's health once more; the instance keeps its overrides for writing.
    ASSERT_TRUE(instance.setProperty(Uuid::parse(ROOT), UNIT, "health", stel::Variant(std::string("300"))));
    EXPECT_EQ(live<SampleUnitComponent>(instance.getGameObject(Uuid::parse(ROOT))).health, 300);
    // Writes the instance's records into the same section they were read from; the rendering below
    // shows 300 replacing 250 rather than a second record beside it.
    instance.getOverrides().serialize(instanceSection);
    EXPECT_EQ(gos_test::renderSection(instanceSection), R"(<Instance>
  <prefab>unit.prefab</prefab>
  <Overrides>
    <GameObject>
      <UUID>11111111-1111-4111-8111-111111111111</UUID>
      <component>
        <type>SampleUnit</type>
        <propertyOverride>
          <name>health</name>
          <newValue>
            <value>300</value>
          </newValue>
        </propertyOverride>
      </component>
    </GameObject>
  </Overrides>
</Instance>
)");
    // The set given to instantiate is the caller's: the edit went into the instance's own copy.
    EXPECT_EQ(overrides->getComponentRecord(Uuid::parse(ROOT), UNIT)->getRecord("health")->readString("value"), "250");

    // The written section places the edited instance; an instance without overrides is the plain
    // prefab again.
    const PrefabInstance edited =
        prefab.instantiate(world(), Uuid::generate(), OverrideRecords::create(instanceSection));
    // Rebuilding from the rewritten section gives 300 with no further edit, and the deep link
    // still resolves within this new instance.
    EXPECT_EQ(live<SampleUnitComponent>(edited.getGameObjectAt(0)).health, 300);
    EXPECT_EQ(live<SampleUnitComponent>(edited.getGameObjectAt(1)).squad.leader.target.getGameObject(),
              edited.getGameObjectAt(0));
    // With no override records, the instance holds exactly the prefab's values.
    const PrefabInstance plain = prefab.instantiate(world(), Uuid::generate());
    EXPECT_EQ(live<SampleUnitComponent>(plain.getGameObjectAt(0)).health, 150);
    // Nothing on this whole road logged a message.
    EXPECT_TRUE(capture.lines().empty());
}

// A prefab with faults in several places. Loading still succeeds, and each fault becomes one
// problem text that is returned, handed to the handler and logged. What could be read is kept or
// defaulted.
TEST_F(PrefabRoadTest, BrokenEntries_SkippedOrDefaultedAndSoundPartsLoad)
{
    const std::string path = write("broken.prefab", R"(<prefab>
  <GameObjects>
    <GameObject><name>Good</name><UUID>11111111-1111-4111-8111-111111111111</UUID><flags>2</flags></GameObject>
    <GameObject><name>Bad</name><UUID>not-a-uuid</UUID><flags>abc</flags></GameObject>
  </GameObjects>
  <components>
    <ComponentPool><type>Missing</type><component><objectIndex>0</objectIndex></component></ComponentPool>
    <ComponentPool><type>SampleUnit</type>
      <component><objectIndex>7</objectIndex><config><property><name>health</name><value>7</value></property></config></component>
      <component><objectIndex>0</objectIndex><config>
        <property><name>health</name><value>120</value></property>
        <property><name>armour</name><value>5</value></property>
        <property><name>speed</name><value>fast</value></property>
      </config></component>
      <component><objectIndex>1</objectIndex><config><property><name>title</name><value>bad</value></property></config></component>
    </ComponentPool>
  </components>
</prefab>
)");
    // Collects every text the handler receives, in order.
    std::vector<std::string> handled;
    // Only the third member, the callback, is used here; it records each problem text.
    const Tarn::Kiln::DeseriralizeErrorHandler handler{
        "", nullptr, [&handled](const std::string& text) { handled.push_back(text); }};
    // The context name 'broken.prefab' replaces the long temporary path at the start of each
    // problem.
    const Prefab::LoadResult loaded = Prefab::load(path, {"broken.prefab", &handler});
    // Each problem points at the line and column of its component entry, or of the property where
    // the property itself is at fault.
    const std::vector<std::string> expected{
        "broken.prefab:7:40: game object 'Good' (11111111-1111-4111-8111-111111111111): component type 'Missing' is "
        "not "
        "registered by the loaded modules",
        "broken.prefab:9:7: component 'SampleUnit' has \"objectIndex\" 7, but the prefab has 2 game objects",
        "broken.prefab:10:7: game object 'Good' (11111111-1111-4111-8111-111111111111): component 'SampleUnit'. "
        "Property "
        "'armour' is presented in the config but missed in the 'gos_test::SampleUnitComponent::Config'",
        "broken.prefab:13:9: game object 'Good' (11111111-1111-4111-8111-111111111111): component 'SampleUnit': "
        "property "
        "'speed': 'fast' does not convert to float",
    };
    // The same four texts, in file order, are both returned and passed to the handler: the
    // unregistered pool, objectIndex 7 against 2 game objects, the unknown armour property and the
    // unconvertible speed.
    EXPECT_EQ(loaded.problems, expected);
    EXPECT_EQ(handled, expected);
    std::vector<std::string> warnings;
    // Each problem is also logged, and every captured line carries the '4||' prefix.
    for (const std::string& text : expected)
    {
        warnings.push_back("4||" + text);
    }
    EXPECT_EQ(capture.lines(), warnings);
    // Cleared so that the empty check at the end sees only what instantiating logs.
    capture.clear();
    // Problems are not fatal: the load still yields a prefab.
    ASSERT_TRUE(loaded);
    const Prefab& prefab = *loaded.prefab;
    ASSERT_EQ(prefab.getGameObjects().size(), 2U);
    // A uuid that does not parse reads as nil, flags that are no number as none.
    EXPECT_TRUE(prefab.getGameObjects()[1]->getUuid().isNil());
    EXPECT_TRUE(prefab.getGameObjects()[1]->getFlags().none());
    // Good ends with one component, because the unregistered pool and the entry pointing at index
    // 7 add nothing.
    EXPECT_EQ(prefab.getGameObjects()[0]->getComponents().size(), 1U);

    const PrefabInstance instance = prefab.instantiate(world(), Uuid::generate());
    // A value that does not convert leaves the default.
    EXPECT_EQ(live<SampleUnitComponent>(instance.getGameObjectAt(0)).health, 120);
    // 'fast' did not convert, so speed keeps 1.5, the value the component starts with, while
    // health 120 from the same entry was set.
    EXPECT_EQ(live<SampleUnitComponent>(instance.getGameObjectAt(0)).speed, 1.5F);
    // Bad's nil uuid and unreadable flags do not stop its name and component from being placed.
    EXPECT_EQ(live<SampleUnitComponent>(instance.getGameObjectAt(1)).title, "bad");
    EXPECT_EQ(objects().getName(instance.getGameObjectAt(1)), "Bad");
    // Good's stored flags 2, plus the ACTIVE added on placement, give ACTIVE and STATIC.
    EXPECT_EQ(objects().getGameObjectFlags(instance.getGameObjectAt(0)).to_ulong(),
              flagBits({EGameObjectState::ACTIVE, EGameObjectState::STATIC}));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefabRoadTest, ProblemsOfSeveralComponents_EachNamesItsOwnPlaceGameObjectAndType)
{
    // Components of two types on game objects in no order, each with a fault of its own: every
    // report names the component it came from, never the one read before or after it.
    const std::string path = write("several.prefab", R"(<prefab>
  <GameObjects>
    <GameObject><name>First</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
    <GameObject><name>Second one</name><UUID>not-a-uuid</UUID></GameObject>
    <GameObject><name>Third</name><UUID>33333333-3333-4333-8333-333333333333</UUID></GameObject>
  </GameObjects>
  <components>
    <ComponentPool><type>SampleUnit</type>
      <component><objectIndex>2</objectIndex><config>
        <property><name>speed</name><value>slow</value></property>
      </config></component>
      <component><objectIndex>1</objectIndex><config>
        <property><name>health</name><value>12x</value></property>
        <property><name>armour</name><value>5</value></property>
      </config></component>
    </ComponentPool>
    <ComponentPool><type>SampleParent</type>
      <component><objectIndex>0</objectIndex><config>
        <property><name>rank</name><value>3</value></property>
      </config></component>
      <component><objectIndex>2</objectIndex><config>
        <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property>
      </config></component>
    </ComponentPool>
  </components>
</prefab>
)");
    // No handler is given, yet the problems are still gathered in the result.
    const Prefab::LoadResult loaded = Prefab::load(path, {"several.prefab", nullptr});
    // The config type names that the unknown-property reports quote, one for each component type.
    const std::string unitConfig = "'gos_test::SampleUnitComponent::Config'";
    const std::string parentConfig = "'gos_test::SampleParentComponent::Config'";
    const std::vector<std::string> expected{
        "several.prefab:10:9: game object 'Third' (33333333-3333-4333-8333-333333333333): component 'SampleUnit': "
        "property 'speed': 'slow' does not convert to float",
        "several.prefab:13:9: game object 'Second one' (not-a-uuid): component 'SampleUnit': property 'health': "
        "'12x' does not convert to int",
        "several.prefab:12:7: game object 'Second one' (not-a-uuid): component 'SampleUnit'. Property 'armour' is "
        "presented in the config but missed in the " +
            unitConfig,
        "several.prefab:18:7: game object 'First' (11111111-1111-4111-8111-111111111111): component 'SampleParent'. "
        "Property 'rank' is presented in the config but missed in the " +
            parentConfig,
    };
    EXPECT_EQ(loaded.problems, expected);
    ASSERT_TRUE(loaded);
    const Prefab& prefab = *loaded.prefab;
    // The labels hold the name and the uuid as the file writes them, a uuid that does not parse too.
    EXPECT_EQ(prefab.getGameObjectLabel(0), "game object 'First' (11111111-1111-4111-8111-111111111111)");
    EXPECT_EQ(prefab.getGameObjectLabel(1), "game object 'Second one' (not-a-uuid)");
    EXPECT_EQ(prefab.getGameObjectLabel(2), "game object 'Third' (33333333-3333-4333-8333-333333333333)");
    // Components land on the game object their objectIndex names: one each on First and Second
    // one, and two on Third from the first SampleUnit entry and the second SampleParent entry.
    EXPECT_EQ(prefab.getGameObjects()[0]->getComponents().size(), 1U);
    EXPECT_EQ(prefab.getGameObjects()[1]->getComponents().size(), 1U);
    EXPECT_EQ(prefab.getGameObjects()[2]->getComponents().size(), 2U);
    // Clears the messages the load logged.
    capture.clear();
}

// Each unreadable input fails to load with one error text and no problems; that text is handed to
// the handler and logged once.
TEST_F(PrefabRoadTest, UnreadableFiles_LoadNothingWithTheReason)
{
    // A copy of the valid prefab text, cut short below to make broken XML.
    const std::string sound = PREFAB;
    struct Case
    {
        // The path handed to Prefab::load.
        std::string path;
        /// What the error says after the quoted path.
        std::string reason;
    };
    // Suffix of the error for files that cannot be opened or do not parse as XML.
    const std::string unreadable = " as XML";
    // Suffix of the error for XML that parses but lacks one of the two required sections.
    const std::string notPrefab = " is not a prefab: it needs both \"GameObjects\" and \"components\"";
    // cut.prefab drops the last three characters, so the text ends in '</prefa'; two_roots has two
    // top-level elements; no_components parses but has only GameObjects.
    const Case cases[] = {
        {write("truncated.prefab", sound.substr(0, sound.size() / 2)), unreadable},
        {write("cut.prefab", sound.substr(0, sound.size() - 3)), unreadable},
        {write("garbage.prefab", "\x01\x02not xml at all <<<"), unreadable},
        {write("two_roots.prefab", "<a /><b />"), unreadable},
        {write("empty.prefab", ""), unreadable},
        {write("no_components.prefab", "<prefab><GameObjects><GameObject /></GameObjects></prefab>"), notPrefab},
        {write("missing_dir/none.prefab", ""), unreadable},
        {"/nonexistent/folder/none.prefab", unreadable},
    };
    for (const Case& test : cases)
    {
        std::vector<std::string> handled;
        const Tarn::Kiln::DeseriralizeErrorHandler handler{
            "", nullptr, [&handled](const std::string& text) { handled.push_back(text); }};
        // An empty context name makes the error quote the path itself.
        const Prefab::LoadResult loaded = Prefab::load(test.path, {"", &handler});
        EXPECT_FALSE(loaded) << test.path;
        // An unreadable file reads as "cannot read '<path>' as XML"; a parsed non-prefab reads as
        // "'<path>' is not a prefab: ...".
        const std::string error = test.reason == unreadable ? "cannot read '" + test.path + "'" + unreadable
                                                            : "'" + test.path + "'" + notPrefab;
        EXPECT_EQ(loaded.error, error);
        EXPECT_TRUE(loaded.problems.empty()) << test.path;
        EXPECT_EQ(handled, std::vector<std::string>{error});
        // The error is logged with the '5||' prefix, unlike the '4||' of the non-fatal problems
        // above.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"5||" + error});
        // Cleared so that each case checks only its own log line.
        capture.clear();
    }
    // A section already open is named by the caller.
    const Prefab::LoadResult fromSection =
        Prefab::load(gos_test::parseSection("<prefab><components /></prefab>"), {"scratch", nullptr});
    EXPECT_FALSE(fromSection);
    EXPECT_EQ(fromSection.error, "'scratch'" + notPrefab);
    // A null section fails as well.
    EXPECT_FALSE(Prefab::load(Tarn::DataSectionPtr(), {"null", nullptr}));
    // So is a document already built over a section that is no prefab.
    const Tarn::Kiln::PrefabFormat document(gos_test::parseSection("<prefab><components /></prefab>"));
    EXPECT_EQ(Prefab::load(document, {"built", nullptr}).error, "'built'" + notPrefab);
}

} // namespace
