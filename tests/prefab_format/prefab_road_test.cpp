// The road of one prefab instance into a world, starting from a prefab file on disk: the document
// built over the file's section, game object and component descriptors made from its entries,
// the instance's overrides read from its "Overrides" section, live game objects and components
// with links resolved and state flags set; then an edit made in the editor's way, written back as
// the instance's "Overrides" section.

#include "game_objects_serialization/prefab_format/prefab_format.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/override_records/override_records.h"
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
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentPool;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::PrefabFormat;

namespace
{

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

/// A prefab as the host keeps it once loaded: one descriptor per game object entry, in entry
/// order, and what the loader refused, in its own words.
struct LoadedPrefab
{
    std::vector<SmartPointer<GameObjectDescriptor>> gameObjects;
    std::vector<std::string> problems;
};

/// One placed instance: its uuid and its live game objects, in entry order.
struct Instance
{
    Uuid uuid;
    std::vector<GameObject> objects;
};

class PrefabRoadTest : public gos_test::DescriptorFixture
{
protected:
    std::string write(const std::string& name, const std::string& text) const { return m_folder.write(name, text); }

    /// Reads the prefab file into a document and makes the descriptors: a game object descriptor
    /// per entry, and per component a registry descriptor filled from its configuration, its
    /// values stored as the prefab's. Components that cannot be placed are skipped and reported.
    static LoadedPrefab load(const std::string& path)
    {
        LoadedPrefab loaded;
        const DataSectionPtr section = Tarn::FS::Utils::openXmlSection(path, true);
        if (!PrefabFormat::isPrefabDataSection(section))
        {
            loaded.problems.push_back("not a prefab");
            return loaded;
        }
        const PrefabFormat prefab(section);
        for (size_t index = 0; index < prefab.getGameObjects()->gameObjectsCount(); ++index)
        {
            loaded.gameObjects.push_back(prefab.getGameObjects()->getDescriptor(index));
        }
        const Tarn::Kiln::DeseriralizeErrorHandler handler{
            "prefab", nullptr, [&loaded](const std::string& text) { loaded.problems.push_back(text); }};
        for (size_t poolIndex = 0; poolIndex < prefab.getComponents()->poolsCount(); ++poolIndex)
        {
            const ComponentPool& pool = *prefab.getComponents()->getComponentPool(poolIndex);
            const std::string type = pool.getComponentType();
            for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
            {
                const ComponentItem& item = *pool.getComponentItem(itemIndex);
                // The document does not check indexes against the game objects: its reader does.
                const size_t owner = item.getGameObjectIndex();
                if (owner >= loaded.gameObjects.size())
                {
                    loaded.problems.push_back(type + ": objectIndex " + std::to_string(owner) + " is beyond the game objects");
                    continue;
                }
                const SmartPointer<IComponentDescriptor> descriptor = library().createDescriptor(type);
                if (!descriptor)
                {
                    loaded.problems.push_back("unknown component type '" + type + "'");
                    continue;
                }
                if (item.getInstanceOptions().value() != 0)
                {
                    descriptor->setInstanceOptions(item.getInstanceOptions());
                }
                lumo::ReflectedObject config = descriptor->getConfig();
                Tarn::deserializeProperties(item.getRawData(), config, &handler);
                descriptor->storePrefabProperties();
                loaded.gameObjects[owner]->addComponent(descriptor);
            }
        }
        return loaded;
    }

    /// Places one instance: every game object first, keyed in the created-objects map as
    /// prefab-local links find them, then each one's components (with its overrides) and flags.
    Instance instantiate(const LoadedPrefab& prefab, const Uuid& instanceUuid, const OverrideRecords* overrides)
    {
        Instance instance{instanceUuid, {}};
        Tarn::CreatedObjectsMap created;
        for (const SmartPointer<GameObjectDescriptor>& descriptor : prefab.gameObjects)
        {
            instance.objects.push_back(descriptor->createGameObject(world().getId()));
            created[Uuid::combine(instanceUuid, descriptor->getUuid())] = instance.objects.back();
        }
        for (size_t index = 0; index < prefab.gameObjects.size(); ++index)
        {
            const GameObjectDescriptor& descriptor = *prefab.gameObjects[index];
            descriptor.createComponents(instance.objects[index], instanceUuid, created,
                                        overrides ? overrides->getRecord(descriptor.getUuid()) : nullptr);
            descriptor.updateStateFlags(instance.objects[index]);
        }
        return instance;
    }

    /// The configuration of the game object's live component of type T.
    template <class T>
    const typename T::Config& live(GameObject gameObject)
    {
        static const typename T::Config none = typename T::Config();
        const auto* component = static_cast<const T*>(objects().getComponent(gameObject, Tarn::Kiln::NativeComponent<T>::getType()));
        EXPECT_NE(component, nullptr) << gameObject.toString();
        return component ? component->config() : none;
    }

    static unsigned long flagBits(std::initializer_list<EGameObjectState> states)
    {
        unsigned long bits = 0;
        for (EGameObjectState state : states)
        {
            bits |= 1UL << static_cast<int>(state);
        }
        return bits;
    }

private:
    gos_test::TempFolder m_folder{"gos_prefab_road_"};
};

TEST_F(PrefabRoadTest, PrefabFileToWorldAndEditBackToOverrides)
{
    const std::string prefabPath = write("unit.prefab", PREFAB);
    const LoadedPrefab prefab = load(prefabPath);
    EXPECT_TRUE(prefab.problems.empty());
    ASSERT_EQ(prefab.gameObjects.size(), 2U);
    const GameObjectDescriptor& root = *prefab.gameObjects[0];
    EXPECT_EQ(root.getName(), "Root");
    EXPECT_EQ(root.getUuid(), Uuid::parse(ROOT));
    // Only the user flags of the stored seven reach the descriptor.
    EXPECT_EQ(root.getFlags().to_ulong(), 0x0AU);
    ASSERT_EQ(root.getComponents().size(), 1U);
    EXPECT_EQ(root.getComponents()[0]->getInstanceOptions().value(), 35U);
    ASSERT_EQ(prefab.gameObjects[1]->getComponents().size(), 2U);
    EXPECT_EQ(prefab.gameObjects[1]->getComponents()[1]->getName(), gos_test::PARENT);

    // The instance's own document holds its overrides.
    const DataSectionPtr instanceSection = gos_test::parseSection(R"(<Instance><prefab>unit.prefab</prefab><Overrides>
      <GameObject><UUID>11111111-1111-4111-8111-111111111111</UUID><component><type>SampleUnit</type>
        <propertyOverride><name>health</name><newValue><value>250</value></newValue></propertyOverride>
      </component></GameObject></Overrides></Instance>)");
    const SmartPointer<OverrideRecords> overrides = OverrideRecords::create(instanceSection);
    ASSERT_TRUE(overrides);

    const Instance instance = instantiate(prefab, Uuid::generate(), overrides.get());
    const GameObject liveRoot = instance.objects[0];
    const GameObject liveChild = instance.objects[1];
    EXPECT_EQ(objects().getName(liveRoot), "Root");
    EXPECT_EQ(objects().getName(liveChild), "Child");
    EXPECT_EQ(live<SampleUnitComponent>(liveRoot).health, 250);
    EXPECT_EQ(live<SampleUnitComponent>(liveRoot).title, "root");
    EXPECT_EQ(live<SampleUnitComponent>(liveRoot).levels, (std::vector<int>{1, 2}));
    EXPECT_EQ(live<SampleUnitComponent>(liveChild).health, 100);
    EXPECT_EQ(live<SampleUnitComponent>(liveChild).squad.name, "Alpha");
    EXPECT_EQ(live<SampleUnitComponent>(liveChild).squad.leader.target.getGameObject(), liveRoot);
    EXPECT_EQ(live<SampleParentComponent>(liveChild).parent.getGameObject(), liveRoot);
    EXPECT_EQ(objects().getGameObjectFlags(liveRoot).to_ulong(),
              flagBits({EGameObjectState::STATIC, EGameObjectState::INACTIVE_BY_DEFAULT}));
    EXPECT_TRUE(objects().getGameObjectFlags(liveChild).none());

    // The editor raises the root's health once more and stores every component's overrides.
    IComponentDescriptor* rootUnit = root.findComponent(UNIT);
    ASSERT_NE(rootUnit, nullptr);
    lumo::ReflectedObject rootConfig = rootUnit->getConfig();
    ASSERT_TRUE(rootConfig.findPropertyByName("health").set(stel::Variant(std::string("300"))));
    for (const SmartPointer<GameObjectDescriptor>& gameObject : prefab.gameObjects)
    {
        for (const SmartPointer<IComponentDescriptor>& component : gameObject->getComponents())
        {
            const Tarn::ComponentOverrideRecords* previous =
                overrides->getComponentRecord(gameObject->getUuid(), component->getName());
            const Tarn::ComponentOverrideRecords edited = component->getOverrides(previous);
            if (!edited.empty())
            {
                overrides->setComponentRecord(gameObject->getUuid(), component->getName(), edited);
            }
        }
    }
    overrides->serialize(instanceSection);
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

    // The written section places the edited instance; an instance without overrides is the plain
    // prefab again.
    const Instance edited = instantiate(prefab, Uuid::generate(), OverrideRecords::create(instanceSection).get());
    EXPECT_EQ(live<SampleUnitComponent>(edited.objects[0]).health, 300);
    EXPECT_EQ(live<SampleUnitComponent>(edited.objects[1]).squad.leader.target.getGameObject(), edited.objects[0]);
    const Instance plain = instantiate(prefab, Uuid::generate(), nullptr);
    EXPECT_EQ(live<SampleUnitComponent>(plain.objects[0]).health, 150);
    EXPECT_TRUE(capture.lines().empty());
}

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
    const LoadedPrefab prefab = load(path);
    EXPECT_EQ(prefab.problems,
              (std::vector<std::string>{
                  "unknown component type 'Missing'",
                  "SampleUnit: objectIndex 7 is beyond the game objects",
                  "prefab. Property 'armour' is presented in the config but missed in the 'gos_test::SampleUnitComponent::Config'",
              }));
    ASSERT_EQ(prefab.gameObjects.size(), 2U);
    // A uuid that does not parse reads as nil, flags that are no number as none.
    EXPECT_TRUE(prefab.gameObjects[1]->getUuid().isNil());
    EXPECT_TRUE(prefab.gameObjects[1]->getFlags().none());
    EXPECT_EQ(prefab.gameObjects[0]->getComponents().size(), 1U);

    const Instance instance = instantiate(prefab, Uuid::generate(), nullptr);
    // A value that does not convert leaves the default.
    EXPECT_EQ(live<SampleUnitComponent>(instance.objects[0]).health, 120);
    EXPECT_EQ(live<SampleUnitComponent>(instance.objects[0]).speed, 1.5F);
    EXPECT_EQ(live<SampleUnitComponent>(instance.objects[1]).title, "bad");
    EXPECT_EQ(objects().getName(instance.objects[1]), "Bad");
    EXPECT_EQ(objects().getGameObjectFlags(instance.objects[0]).to_ulong(), flagBits({EGameObjectState::STATIC}));
    // The value that does not convert is reported where it is read.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"4||prefab. Value 'fast' of "
                                                        "'gos_test::SampleUnitComponent::Config.speed' does not "
                                                        "convert to float; the property keeps its value"});
}

TEST_F(PrefabRoadTest, UnreadableFiles_LoadNothing)
{
    const std::string sound = PREFAB;
    const std::string paths[] = {
        write("truncated.prefab", sound.substr(0, sound.size() / 2)),
        write("cut.prefab", sound.substr(0, sound.size() - 3)),
        write("garbage.prefab", "\x01\x02not xml at all <<<"),
        write("two_roots.prefab", "<a /><b />"),
        write("empty.prefab", ""),
        write("no_components.prefab", "<prefab><GameObjects><GameObject /></GameObjects></prefab>"),
        write("missing_dir/none.prefab", ""),
        "/nonexistent/folder/none.prefab",
    };
    for (const std::string& path : paths)
    {
        const LoadedPrefab prefab = load(path);
        EXPECT_TRUE(prefab.gameObjects.empty()) << path;
        EXPECT_EQ(prefab.problems, std::vector<std::string>{"not a prefab"}) << path;
    }
    EXPECT_TRUE(capture.lines().empty());
}

} // namespace
