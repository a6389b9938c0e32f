/*
 * Tests for the failed-script-module report, the component type registry and the entry point's
 * service registry and script handlers. Log output is caught with MessageCapture and compared line
 * by line, in the form priority, category and text joined by bars. The type tests check that one
 * type gets one id through NativeComponent, the shared registry and typeID, and they use a
 * registry of their own when filling it to MAX_TYPES or sharing it across threads. EntryPointTest
 * registers RecordingService objects under test-only keys; they write their calls into the
 * fixture's log, and TearDown removes them and clears both handlers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/component_types.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/script_component_service.h"
#include "tests/common/message_capture.h"

using Tarn::Kiln::ComponentTypeRegistry;
using Tarn::Kiln::EntryPoint;
using Tarn::Kiln::IComponent;
using Tarn::Kiln::IService;
using Tarn::Kiln::NativeComponent;
using FailedModules = Tarn::Kiln::IScriptComponentService::FailedModules;

namespace
{
// Empty types that serve only as distinct keys. TransformComponent and LightComponent get ids
// through getType, while UnusedComponent is never registered, so the shared registry does not know
// it.
struct TransformComponent
{
};
struct LightComponent
{
};
struct UnusedComponent
{
};

// An empty report has no failures, and printState writes one priority-1 line that ends in a
// newline.
TEST(FailedModules, Empty_LogsOneInformationLine)
{
    const FailedModules report;
    gos_test::MessageCapture capture;
    EXPECT_FALSE(report.hasFailedModules());
    report.printState();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"1|Kiln|Kiln: All script modules loaded\n"}));
}

// Descriptions full of printf-style sequences come out unchanged, so they are not used as a format
// string. Output is one priority-5 count line, then one tab-led line per module in insertion
// order.
TEST(FailedModules, Failures_LogCountThenEachDescriptionVerbatim)
{
    FailedModules report;
    report.modules.push_back({"ai/enemy.py: NameError"});
    report.modules.push_back({"ui/%s%d.py: 100% broken"});
    gos_test::MessageCapture capture;
    EXPECT_TRUE(report.hasFailedModules());
    report.printState();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "5|Kiln|Kiln: Failed script modules: 2. Please, look game.log for traceback info",
                                   "5|Kiln|\tai/enemy.py: NameError",
                                   "5|Kiln|\tui/%s%d.py: 100% broken",
                               }));
}

// The copy keeps its entry. Move construction and move assignment each leave their source with no
// failed modules.
TEST(FailedModules, MovedFrom_IsEmpty)
{
    FailedModules report;
    report.modules.push_back({"a.py"});
    FailedModules copy = report;
    FailedModules moved = std::move(report);
    EXPECT_FALSE(report.hasFailedModules());
    EXPECT_EQ(moved.modules.size(), 1u);
    copy = std::move(moved);
    EXPECT_FALSE(moved.hasFailedModules());
    EXPECT_EQ(copy.modules[0].description, "a.py");
}

// Asking again, or registering a type_index that is already known, gives back the existing id
// instead of a new one.
TEST(ComponentTypes, SameType_SameIdEverywhere)
{
    const unsigned short transform = NativeComponent<TransformComponent>::getType();
    const unsigned short light = NativeComponent<LightComponent>::getType();
    EXPECT_NE(transform, light);
    EXPECT_EQ(NativeComponent<TransformComponent>::getType(), transform);
    EXPECT_EQ(IComponent::types().registerType(std::type_index(typeid(TransformComponent))), transform);
    EXPECT_EQ(IComponent::typeID(std::type_index(typeid(LightComponent))), light);
    EXPECT_EQ(IComponent::types().typeName(transform), typeid(TransformComponent).name());
}

// A typeID lookup does not register anything: an unknown type gets INVALID_TYPE_ID and the count
// stays the same. The name of the invalid id is empty.
TEST(ComponentTypes, UnknownType_HasInvalidIdAndIsNotAdded)
{
    const size_t before = IComponent::types().count();
    EXPECT_EQ(IComponent::typeID(std::type_index(typeid(UnusedComponent))), ComponentTypeRegistry::INVALID_TYPE_ID);
    EXPECT_EQ(IComponent::types().count(), before);
    EXPECT_EQ(IComponent::types().typeName(ComponentTypeRegistry::INVALID_TYPE_ID), "");
}

// This is a local registry, so filling it leaves the shared one alone. Ids come out in order, 0 to
// MAX_TYPES-1, matching the hash i used here.
TEST(ComponentTypes, PastTheLimit_NewTypesGetInvalidIdWithCriticalAssertion)
{
    ComponentTypeRegistry registry;
    for (size_t i = 0; i < ComponentTypeRegistry::MAX_TYPES; ++i)
    {
        ASSERT_EQ(registry.registerType(i, "type" + std::to_string(i)), i);
    }
    gos_test::MessageCapture capture;
    EXPECT_EQ(registry.registerType(5000, "one too many"), ComponentTypeRegistry::INVALID_TYPE_ID);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"6||ASSERTION FAILED: m_types.size() < MAX_TYPES"}));
    EXPECT_EQ(registry.count(), ComponentTypeRegistry::MAX_TYPES);
    // Known types still resolve, and a hash shared with another name is a different type.
    EXPECT_EQ(registry.registerType(1023, "type1023"), 1023);
    // find needs both the hash and the name to match.
    EXPECT_EQ(registry.find(7, "type7"), 7);
    EXPECT_EQ(registry.find(7, "type8"), ComponentTypeRegistry::INVALID_TYPE_ID);
}

// Four threads register the same 64 hash and name pairs, with hashes i*31. Each thread must get
// the same ids, and the count must stay 64, so no pair is given two ids.
TEST(ComponentTypes, ConcurrentRegistration_GivesEachTypeOneId)
{
    ComponentTypeRegistry registry;
    constexpr size_t TYPES = 64;
    std::vector<std::vector<unsigned short>> ids(4, std::vector<unsigned short>(TYPES));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < ids.size(); ++t)
    {
        threads.emplace_back(
            [&registry, &ids, t]
            {
                for (size_t i = 0; i < TYPES; ++i)
                {
                    ids[t][i] = registry.registerType(i * 31, "type" + std::to_string(i));
                }
            });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(registry.count(), TYPES);
    for (size_t t = 1; t < ids.size(); ++t)
    {
        EXPECT_EQ(ids[t], ids[0]);
    }
}

// Services under test keys of their own; each case removes what it registered.
struct RecordingService : IService
{
    // Each lifecycle call and the destructor add "name.event" to the shared log, so tests can read
    // the order of calls. The log is a fixture member, and TearDown runs while it still exists.
    RecordingService(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    ~RecordingService() override { log->push_back(name + ".destroyed"); }
    void init() override { log->push_back(name + ".init"); }
    void fini() override { log->push_back(name + ".fini"); }
    void tick() override { log->push_back(name + ".tick"); }
    void postTick() override { log->push_back(name + ".postTick"); }

    std::string name;
    std::vector<std::string>* log;
};
struct KeyA
{
};
struct KeyB
{
};

// Services live in the EntryPoint singleton, so every case must take out what it put in.
class EntryPointTest : public testing::Test
{
protected:
    // unregisterService returns the service as a unique_ptr, and throwing that away here destroys
    // it. Clearing both handlers keeps lambdas that capture this from outliving the fixture.
    void TearDown() override
    {
        EntryPoint::instance().unregisterService(typeid(KeyA));
        EntryPoint::instance().unregisterService(typeid(KeyB));
        EntryPoint::instance().setClearScriptObjectsHandler(nullptr);
        EntryPoint::instance().setCreateScriptManagersHandler(nullptr);
    }

    void add(const std::type_index& key, const std::string& name)
    {
        EntryPoint::instance().registerService(key, std::make_unique<RecordingService>(name, &log));
    }

    std::vector<std::string> log;
};

// Replacing a key destroys the old service at once, and a2 keeps A's place ahead of B. Init and
// tick run in registration order; tickServices runs every tick before any postTick; fini runs in
// reverse. Registering null under KeyB leaves b in place.
TEST_F(EntryPointTest, RegisterService_ReplacementKeepsPlaceAndDestroysOld)
{
    EntryPoint& entry = EntryPoint::instance();
    EXPECT_EQ(entry.getService(typeid(KeyA)), nullptr);
    add(typeid(KeyA), "a");
    add(typeid(KeyB), "b");
    add(typeid(KeyA), "a2");
    EXPECT_EQ(log, (std::vector<std::string>{"a.destroyed"}));
    EXPECT_EQ(static_cast<RecordingService*>(entry.getService(typeid(KeyA)))->name, "a2");
    entry.registerService(typeid(KeyB), nullptr);
    ASSERT_NE(entry.getService(typeid(KeyB)), nullptr);

    // Only these two among the entry point's services record anything.
    log.clear();
    entry.initServices();
    entry.tickServices();
    entry.finiServices();
    EXPECT_EQ(log, (std::vector<std::string>{"a2.init", "b.init", "a2.tick", "b.tick", "a2.postTick", "b.postTick",
                                             "b.fini", "a2.fini"}));

    log.clear();
    // Unregistering gives ownership back without destroying anything. A second call finds nothing
    // and returns null.
    std::unique_ptr<IService> taken = entry.unregisterService(typeid(KeyB));
    EXPECT_EQ(entry.getService(typeid(KeyB)), nullptr);
    EXPECT_TRUE(log.empty());
    taken.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"b.destroyed"}));
    EXPECT_EQ(entry.unregisterService(typeid(KeyB)), nullptr);
}

// Each setter returns the handler it replaces. Once cleared, clearScriptObjects does nothing,
// while the returned handler can still be called directly.
TEST_F(EntryPointTest, ScriptHandlers_AreCalledAndReturnThePreviousOne)
{
    EntryPoint& entry = EntryPoint::instance();
    entry.clearScriptObjects(); // no handler: nothing happens
    entry.setClearScriptObjectsHandler([this] { log.push_back("clear"); });
    entry.setCreateScriptManagersHandler([this] { log.push_back("create"); });
    entry.clearScriptObjects();
    entry.createScriptManagers();
    EXPECT_EQ(log, (std::vector<std::string>{"clear", "create"}));

    EntryPoint::Handler previous = entry.setClearScriptObjectsHandler(nullptr);
    ASSERT_TRUE(previous);
    previous();
    entry.clearScriptObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"clear", "create", "clear"}));
}
} // namespace
