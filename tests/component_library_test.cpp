/*
 * Tests of the process-wide component registry: appending and replacing records, lookups by name,
 * id, type and predicate, descriptor creation, the script and network services, first load and
 * deferred or immediate reload, and the entry point's lifecycle driving it all. Every case shares
 * the one registry, so the fixture empties it before and after each case and also drops services,
 * any pending reload and the entry point's script handlers. Logged output is checked through
 * MessageCapture as "number||text" lines. The leading number is 4 with the warning, 5 with errors
 * and 6 with failed assertions. The cases at the end check that descriptor creation refuses
 * component types whose configuration, or an element type in it, has no registered meta object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <typeindex>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "tests/common/message_capture.h"
#include "tests/common/missing_meta.h"
#include "tests/common/mock_services.h"
#include "tests/common/throwing_factory.h"

using Tarn::ComponentDescriptor;
using Tarn::ComponentLibrary;
using Tarn::ComponentRecord;
using Tarn::IComponentDescriptor;
using Tarn::SmartPointer;
using Tarn::Kiln::ComponentOption;
using Tarn::Kiln::ComponentOptions;
using Tarn::Kiln::EntryPoint;
using testing::InSequence;
using testing::MockFunction;
using testing::Return;
using testing::ReturnRef;
using testing::StrictMock;

namespace
{
// Native components as registerNativeComponent needs them: built from their Config.
template <class Self>
struct TestComponent : Tarn::Kiln::IComponent
{
    // An empty configuration; the constructor below accepts it and ignores it.
    struct Config
    {
    };
    explicit TestComponent(const Config&) {}
    // Self is the concrete type, so PhysicsComponent and AudioComponent report different host type
    // ids although they share this base.
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<Self>::getType(); }
};
struct PhysicsComponent : TestComponent<PhysicsComponent>
{
    using TestComponent::TestComponent;
};
struct AudioComponent : TestComponent<AudioComponent>
{
    using TestComponent::TestComponent;
};
// Not a component at all; only its typeid is used, as a type the registry has no record for.
struct NeverRegisteredComponent
{
};

// The file name expected on failed-assertion messages raised inside the library.
constexpr const char* SOURCE_FILE = "game_objects_serialization/component_library";
// Both the exact text of exceptions thrown by reference lookups and the start of logged range
// errors; the logged form may have the offending index appended after a space.
const std::string OUT_OF_RANGE = "Requested component index is out of range";

// The descriptor is always typed for PhysicsComponent; only `name` differs, so a test can tell
// from getName() which factory produced it.
SmartPointer<IComponentDescriptor> makeDescriptor(const std::string& name)
{
    // 0x23 matches the options a native record gets by default (see
    // TypedRecord_HasNativeDefaults).
    return Tarn::makeSmart<ComponentDescriptor<PhysicsComponent>>(name, "Common", ComponentOptions(0x23u));
}

// With the default empty factory, createDescriptor on this record yields null and logs "Cannot
// create component descriptor for <name>".
ComponentRecord makeRecord(const std::string& name, unsigned short id, ComponentRecord::Factory factory = {})
{
    ComponentRecord record;
    record.id = id;
    record.serializeName = name;
    record.name = name + "Component";
    record.category = "Test";
    record.options = ComponentOptions(0x23u);
    record.factory = std::move(factory);
    return record;
}

ComponentRecord::Factory factoryFor(const std::string& name)
{
    // `name` is captured by value so the factory stays valid after the caller's string is gone.
    return [name] { return makeDescriptor(name); };
}

// The registry is process-wide: every case starts and ends with it empty, without services and
// without a pending reload, and with the entry point's script handlers off.
class ComponentLibraryTest : public testing::Test
{
protected:
    // Clearing here as well as in TearDown covers records left by anything that ran before the
    // first case.
    void SetUp() override { library.clear(); }

    // Each mock and callback lives in this fixture. Dropping the services, any pending reload
    // callback and the entry point handlers keeps a later case's tick from reaching destroyed
    // objects.
    void TearDown() override
    {
        library.clear();
        library.resetScriptService();
        library.resetNetworkService();
        library.cancelReload();
        EntryPoint::instance().setClearScriptObjectsHandler(nullptr);
        EntryPoint::instance().setCreateScriptManagersHandler(nullptr);
    }

    // Services can be set only once, refusing replacement, so this works only after TearDown's
    // resets.
    void setServices()
    {
        library.setScriptService(&scripts);
        library.setNetworkService(&network);
    }

    // The reload steps in their order, the entry point's script notifications hooked into mocks;
    // called inside an InSequence scope, what the caller expects next must follow them.
    void expectReloadSequence()
    {
        // The handlers must be installed before the reload runs, or the entry point has nothing to
        // call. loadModules(true) is what tells a reload apart from init's loadModules(false).
        EntryPoint::instance().setClearScriptObjectsHandler(clearScriptObjects.AsStdFunction());
        EntryPoint::instance().setCreateScriptManagersHandler(createScriptManagers.AsStdFunction());
        EXPECT_CALL(clearScriptObjects, Call());
        EXPECT_CALL(scripts, unloadModules());
        EXPECT_CALL(network, fini());
        EXPECT_CALL(scripts, loadModules(true));
        EXPECT_CALL(network, init());
        EXPECT_CALL(createScriptManagers, Call());
    }

    // A reference to the singleton, not a copy: every case works on the same registry object.
    ComponentLibrary& library = ComponentLibrary::instance();
    // Strict mocks fail on any call not expected, so a case that sets no expectations proves the
    // service was never called.
    StrictMock<gos_test::MockScriptService> scripts;
    StrictMock<gos_test::MockNetworkService> network;
    StrictMock<MockFunction<void()>> clearScriptObjects;
    StrictMock<MockFunction<void()>> createScriptManagers;
};
} // namespace

TEST_F(ComponentLibraryTest, Instance_IsTheServiceOfTheEntryPoint)
{
    // The library is registered with the entry point as a service keyed by its own type index, and
    // instance() hands back that same object.
    EXPECT_EQ(&library, EntryPoint::instance().getService(std::type_index(typeid(ComponentLibrary))));
    EXPECT_EQ(&library, &ComponentLibrary::instance());
}

TEST_F(ComponentLibraryTest, ConcurrentFirstInstance_CreatesExactlyOneRegistry)
{
    // Ownership of the registered library moves into `original`; `library` still refers to that
    // object while it is held here.
    std::unique_ptr<Tarn::Kiln::IService> original =
        EntryPoint::instance().unregisterService(std::type_index(typeid(ComponentLibrary)));
    ASSERT_EQ(original.get(), &library);

    // Eight threads race to be the first to call instance() after the service was removed; each
    // must get the single registry that was then created and registered.
    std::vector<ComponentLibrary*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        // Each thread writes only its own slot, and all are joined before `seen` is read, so
        // `seen` needs no locking.
        threads.emplace_back([&seen, i] { seen[i] = &ComponentLibrary::instance(); });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    Tarn::Kiln::IService* created = EntryPoint::instance().getService(std::type_index(typeid(ComponentLibrary)));
    // The created registry must be a new object, not the original that is held in `original`.
    EXPECT_NE(created, original.get());
    for (ComponentLibrary* instance : seen)
    {
        EXPECT_EQ(instance, created);
    }
    // Put the original back; the one made here is destroyed.
    EntryPoint::instance().registerService(std::type_index(typeid(ComponentLibrary)), std::move(original));
    // Once the original is registered again, instance() returns it instead of creating anything.
    EXPECT_EQ(&ComponentLibrary::instance(), &library);
}

TEST_F(ComponentLibraryTest, EmptyRegistry_LookupsFindNothingSilently)
{
    // Nothing may be logged. The empty Predicate is never invoked because there is no record to
    // ask, unlike the throwing case in DuplicateNamesAndIds.
    gos_test::MessageCapture capture;
    EXPECT_EQ(library.componentsCount(), 0u);
    EXPECT_EQ(library.findComponent("Physics"), ComponentLibrary::INVALID_ID);
    EXPECT_EQ(library.findComponent(static_cast<unsigned short>(0)), ComponentLibrary::INVALID_ID);
    EXPECT_EQ(library.findComponent(typeid(PhysicsComponent)), ComponentLibrary::INVALID_ID);
    EXPECT_EQ(library.findComponent(ComponentLibrary::Predicate{}), ComponentLibrary::INVALID_ID);
    EXPECT_FALSE(library.componentMeta("Physics").has_value());
    EXPECT_FALSE(library.createDescriptor("Physics"));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ComponentLibraryTest, RegisterByFields_AppendsAndReplacesWholeRecords)
{
    int made = 0;
    auto factory = [&made]
    {
        ++made;
        return makeDescriptor("Physics");
    };
    // INVALID_ID as the index appends. The fields are id, index, serializeName, name, category,
    // options, factory, the two visibility flags and version.
    library.registerComponent(7, ComponentLibrary::INVALID_ID, "Physics", "PhysicsComponent", "Simulation",
                              ComponentOptions(0x11u), factory, false, false, 3);
    library.registerComponent(8, ComponentLibrary::INVALID_ID, "Audio", "AudioComponent", "Sound",
                              ComponentOptions(0x23u), {}, true, true, 1);
    ASSERT_EQ(library.componentsCount(), 2u);

    const ComponentRecord& physics = library.components()[0];
    EXPECT_EQ(physics.id, 7);
    EXPECT_EQ(physics.serializeName, "Physics");
    EXPECT_EQ(physics.name, "PhysicsComponent");
    EXPECT_EQ(physics.category, "Simulation");
    EXPECT_EQ(physics.options.value(), 0x11u); // unnamed bit 0x10 kept
    EXPECT_FALSE(physics.visibleForUser);
    EXPECT_FALSE(physics.listedInCatalogue);
    EXPECT_EQ(physics.version, 3u);
    EXPECT_FALSE(physics.excludedFromCatalogue);
    // Creating by index calls the stored factory; `made` shows it ran exactly once.
    ASSERT_TRUE(library.createDescriptor(static_cast<size_t>(0)));
    EXPECT_EQ(made, 1);

    // A whole record keeps excludedFromCatalogue; registering by fields over it resets it.
    ComponentRecord excluded = makeRecord("Hidden", 9);
    excluded.excludedFromCatalogue = true;
    // Index 1 is below the count of 2, so the Audio record there is replaced whole, not appended
    // to.
    library.registerComponent(1, excluded);
    EXPECT_EQ(library.componentsCount(), 2u);
    EXPECT_EQ(library.components()[1].serializeName, "Hidden");
    EXPECT_TRUE(library.components()[1].excludedFromCatalogue);

    // Replacing by fields writes every field, so id becomes 10 and excludedFromCatalogue returns
    // to false.
    library.registerComponent(10, 1, "Audio", "AudioComponent", "Sound", ComponentOptions(0x23u), {}, true, true, 1);
    EXPECT_EQ(library.components()[1].id, 10);
    EXPECT_FALSE(library.components()[1].excludedFromCatalogue);
    EXPECT_EQ(library.componentsCount(), 2u);
}

TEST_F(ComponentLibraryTest, RegisterPastTheEnd_IsRejectedWithError)
{
    // After this append the count is 1, so index 1 is already past the end, just as 5 is.
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 1));
    gos_test::MessageCapture capture;
    library.registerComponent(1, makeRecord("Audio", 2));
    library.registerComponent(5, makeRecord("Audio", 2));
    // Each rejection logs the range message with the requested index appended, and leaves the
    // count at 1.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||" + OUT_OF_RANGE + " 1", "5||" + OUT_OF_RANGE + " 5"}));
    EXPECT_EQ(library.componentsCount(), 1u);
}

TEST_F(ComponentLibraryTest, DuplicateNamesAndIds_LookupsReturnLowerIndex)
{
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Other", 1));
    // Indexes 1 and 2 share name and id; only their factories differ, so the factory that runs
    // shows which record a lookup chose.
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 5, factoryFor("first")));
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 5, factoryFor("second")));

    EXPECT_EQ(library.findComponent("Physics"), 1u);
    EXPECT_EQ(library.findComponent(static_cast<unsigned short>(5)), 1u);
    EXPECT_EQ(library.findComponent("physics"), ComponentLibrary::INVALID_ID); // case-sensitive
    ASSERT_TRUE(library.componentMeta("Physics").has_value());
    // componentMeta by name gives an optional pointer into the stored records, while componentMeta
    // by id gives a reference; both point at index 1.
    EXPECT_EQ(*library.componentMeta("Physics"), &library.components()[1]);
    EXPECT_EQ(&library.componentMeta(static_cast<unsigned short>(5)), &library.components()[1]);
    EXPECT_EQ(library.componentName(static_cast<unsigned short>(5)), "Physics");
    EXPECT_EQ(library.createDescriptor("Physics")->getName(), "first");

    // The predicate is asked in index order and no further than the first match.
    std::vector<std::string> asked;
    const size_t found = library.findComponent(
        [&asked](const ComponentRecord& record)
        {
            asked.push_back(record.serializeName);
            return record.id == 5;
        });
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(asked, (std::vector<std::string>{"Other", "Physics"}));
    // With records present an empty Predicate is actually invoked, and its std::bad_function_call
    // leaves findComponent uncaught.
    EXPECT_THROW(library.findComponent(ComponentLibrary::Predicate{}), std::bad_function_call);
}

TEST_F(ComponentLibraryTest, NameRegisteredAgain_WarnsAndKeepsBothWithTheFirstFound)
{
    gos_test::MessageCapture capture;
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 5, factoryFor("first")));
    // Rewriting a record in place under its own name, or renaming it to a free name, is no clash.
    library.registerComponent(0, makeRecord("Physics", 5, factoryFor("first")));
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Audio", 6));
    EXPECT_TRUE(capture.lines().empty());

    // Another module registers the name again, natively or field by field; a record renamed onto
    // a taken name clashes too.
    Tarn::registerNativeComponent<AudioComponent>(ComponentRecord(std::in_place_type<AudioComponent>, "Physics"));
    // Appended at index 3 by fields, with the taken name again.
    library.registerComponent(7, ComponentLibrary::INVALID_ID, "Physics", "PhysicsComponent", "Test",
                              ComponentOptions(0x23u), factoryFor("third"), true, true, 1);
    // Renaming the Audio record at index 1 onto the taken name raises the same warning. Each of
    // the three warnings names index 0 as the record lookups will find.
    library.registerComponent(1, makeRecord("Physics", 6));
    const std::string warning =
        "4||Component type 'Physics' is registered again; lookups by that name find the first registration (index 0)";
    EXPECT_EQ(capture.lines(), std::vector<std::string>(3, warning));

    // The defined outcome: every record is kept at its index, lookups by name find the first.
    ASSERT_EQ(library.componentsCount(), 4u);
    EXPECT_EQ(library.findComponent("Physics"), 0u);
    EXPECT_EQ(library.createDescriptor("Physics")->getName(), "first");
    // By index the last record is still reachable and runs its own factory.
    EXPECT_EQ(library.createDescriptor(size_t{3})->getName(), "third");
}

TEST_F(ComponentLibraryTest, FindByTypeInfo_UsesTheHostTypeId)
{
    // Record ids are set to the host's type ids; a lookup by type_info finds the record whose id
    // equals the host id of that type.
    const unsigned short physicsId = Tarn::Kiln::NativeComponent<PhysicsComponent>::getType();
    const unsigned short audioId = Tarn::Kiln::NativeComponent<AudioComponent>::getType();
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Audio", audioId));
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", physicsId));
    // A record carrying the host's "no id" value must not be taken for a type the host never saw.
    library.registerComponent(ComponentLibrary::INVALID_ID,
                              makeRecord("Broken", Tarn::Kiln::ComponentTypeRegistry::INVALID_TYPE_ID));

    EXPECT_EQ(library.findComponent(typeid(PhysicsComponent)), 1u);
    EXPECT_EQ(library.findComponent(typeid(AudioComponent)), 0u);
    // The Broken record at index 2 carries INVALID_TYPE_ID, so a type the host has no id for would
    // match it if that value were compared as an ordinary id.
    EXPECT_EQ(library.findComponent(typeid(NeverRegisteredComponent)), ComponentLibrary::INVALID_ID);
}

TEST_F(ComponentLibraryTest, OutOfRange_ReferenceLookupsThrowAndNameLookupsLog)
{
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 3));
    gos_test::MessageCapture capture;

    // Index 1 equals the count of 1, INVALID_ID is far past it, and id 4 matches no record; each
    // lookup must throw without logging.
    for (const auto& lookup :
         std::vector<std::function<void()>>{
             [&] { library.componentMeta(static_cast<size_t>(1)); },
             [&] { library.componentMeta(ComponentLibrary::INVALID_ID); },
             [&] { library.componentMeta(static_cast<unsigned short>(4)); },
         })
    {
        try
        {
            lookup();
            // ADD_FAILURE is non-fatal, so the loop still tries the remaining lookups.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), OUT_OF_RANGE);
        }
    }
    EXPECT_TRUE(capture.lines().empty());

    // Name lookups do not throw: they return "INVALID_NAME" and log the range message without an
    // index appended.
    EXPECT_EQ(library.componentName(ComponentLibrary::INVALID_ID), "INVALID_NAME");
    EXPECT_EQ(library.componentName(static_cast<unsigned short>(4)), "INVALID_NAME");
    EXPECT_EQ(library.componentName(static_cast<size_t>(0)), "Physics");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>(2, "5||" + OUT_OF_RANGE)));
}

TEST_F(ComponentLibraryTest, CreateDescriptor_ReportsWhatItCannotCreate)
{
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 1, factoryFor("Physics")));
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("NoFactory", 2));
    gos_test::MessageCapture capture;

    EXPECT_EQ(library.createDescriptor("Physics")->getName(), "Physics");
    // A record with an empty factory logs the "cannot create" error and yields null.
    EXPECT_FALSE(library.createDescriptor("NoFactory"));
    // Index 2 equals the count of 2 and is out of range. INVALID_ID is logged as
    // 18446744073709551615, the largest 64-bit size_t.
    EXPECT_FALSE(library.createDescriptor(static_cast<size_t>(2)));
    EXPECT_FALSE(library.createDescriptor(ComponentLibrary::INVALID_ID));
    // An unknown name yields null and logs nothing; the capture has only three lines.
    EXPECT_FALSE(library.createDescriptor("Missing"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "5||Cannot create component descriptor for NoFactory",
                                   "5||" + OUT_OF_RANGE + " 2",
                                   "5||" + OUT_OF_RANGE + " 18446744073709551615",
                               }));
}

TEST_F(ComponentLibraryTest, ThrowingFactory_RuntimeErrorsGiveNullOthersPassThrough)
{
    using gos_test::throwingFactory;
    // Only std::runtime_error and types derived from it are caught, logged and turned into null.
    // The logic_error and the thrown int below propagate to the caller with nothing logged.
    library.registerComponent(ComponentLibrary::INVALID_ID,
                              makeRecord("Runtime", 1, throwingFactory(std::runtime_error("broken module"))));
    // Derived from std::runtime_error: handled the same way.
    library.registerComponent(ComponentLibrary::INVALID_ID,
                              makeRecord("Range", 2, throwingFactory(std::range_error("bad range"))));
    library.registerComponent(ComponentLibrary::INVALID_ID,
                              makeRecord("Logic", 3, throwingFactory(std::logic_error("bug"))));
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Int", 4, throwingFactory(42)));
    gos_test::MessageCapture capture;

    EXPECT_FALSE(library.createDescriptor("Runtime"));
    EXPECT_FALSE(library.createDescriptor("Range"));
    EXPECT_THROW(library.createDescriptor("Logic"), std::logic_error);
    EXPECT_THROW(library.createDescriptor("Int"), int);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Cannot create component descriptor for Runtime",
                                                         "5||Cannot create component descriptor for Range"}));
}

TEST_F(ComponentLibraryTest, TypedRecord_HasNativeDefaults)
{
    // Built from the component type alone: the id is that type's host id and the string serves as
    // both serializeName and name.
    const ComponentRecord record(std::in_place_type<PhysicsComponent>, "PhysicsComponent");
    EXPECT_EQ(record.id, Tarn::Kiln::NativeComponent<PhysicsComponent>::getType());
    // Both ways of asking the host for the type's id must agree.
    EXPECT_EQ(record.id, Tarn::Kiln::IComponent::typeID(std::type_index(typeid(PhysicsComponent))));
    EXPECT_EQ(record.serializeName, "PhysicsComponent");
    EXPECT_EQ(record.name, "PhysicsComponent");
    EXPECT_EQ(record.category, "Common");
    EXPECT_EQ(record.options.value(), 0x23u);
    EXPECT_FALSE(record.factory);
    EXPECT_TRUE(record.visibleForUser);
    EXPECT_TRUE(record.listedInCatalogue);
    EXPECT_EQ(record.version, 1u);
    EXPECT_FALSE(record.excludedFromCatalogue);
}

TEST_F(ComponentLibraryTest, RegisterNativeComponent_FactoryMakesTypedDescriptorFromCurrentRecord)
{
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Other", 1));
    ComponentRecord record(std::in_place_type<AudioComponent>, "AudioComponent");
    record.serializeName = "Audio";
    record.options = ComponentOptions(ComponentOption::CREATE_ON_CLIENT);
    // Returns the record's index; the "Other" record already holds index 0.
    const size_t index = Tarn::registerNativeComponent<AudioComponent>(record);
    ASSERT_EQ(index, 1u);

    SmartPointer<IComponentDescriptor> descriptor = library.createDescriptor("Audio");
    ASSERT_TRUE(descriptor);
    EXPECT_NE(dynamic_cast<ComponentDescriptor<AudioComponent>*>(descriptor.get()), nullptr);
    // Name and path come from serializeName ("Audio", "components/Audio"), not from the record's
    // name "AudioComponent".
    EXPECT_EQ(descriptor->getName(), "Audio");
    EXPECT_EQ(descriptor->getPath(), "components/Audio");
    EXPECT_EQ(descriptor->getCategory(), "Common");
    EXPECT_EQ(descriptor->getTypeID(), Tarn::Kiln::NativeComponent<AudioComponent>::getType());
    // CREATE_ON_CLIENT alone shows up in the descriptor's instance options as 0x01.
    EXPECT_EQ(descriptor->getInstanceOptions().value(), 0x01u);

    // The factory reads the record when called: a rename in place reaches new descriptors.
    ComponentRecord renamed = library.components()[index];
    renamed.serializeName = "Sound";
    renamed.category = "Audio";
    library.registerComponent(index, renamed);
    descriptor = library.createDescriptor("Sound");
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->getPath(), "components/Sound");
    EXPECT_EQ(descriptor->getCategory(), "Audio");
}

TEST_F(ComponentLibraryTest, Services_AreSetOnceAndRefuseNullOrReplacement)
{
    // Each mock returns its own report, so the address returned by getScriptFailedModules reveals
    // which service the library holds.
    StrictMock<gos_test::MockScriptService> otherScripts;
    StrictMock<gos_test::MockNetworkService> otherNetwork;
    Tarn::Kiln::IScriptComponentService::FailedModules report;
    report.modules.push_back({"first.py: SyntaxError"});
    Tarn::Kiln::IScriptComponentService::FailedModules otherReport;
    EXPECT_CALL(scripts, failedModules()).WillRepeatedly(ReturnRef(report));
    EXPECT_CALL(otherScripts, failedModules()).WillRepeatedly(ReturnRef(otherReport));

    gos_test::MessageCapture capture;
    // Null is refused, and a second service does not replace the first; each refusal logs, and the
    // first service stays in use.
    library.setScriptService(nullptr);
    library.setScriptService(&scripts);
    library.setScriptService(&otherScripts);
    library.setNetworkService(nullptr);
    library.setNetworkService(&network);
    library.setNetworkService(&otherNetwork);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "5||Trying to set script service to nullptr",
                                   "5||Trying to replace script service",
                                   "5||Trying to set network service to nullptr",
                                   "5||Trying to replace network service",
                               }));
    EXPECT_EQ(&library.getScriptFailedModules(), &report);
    EXPECT_EQ(library.networkService(), &network);

    capture.clear();
    // After a reset the slot is empty again, so setting a different service is accepted without a
    // message.
    library.resetScriptService();
    library.resetNetworkService();
    EXPECT_EQ(library.networkService(), nullptr);
    library.setScriptService(&otherScripts);
    library.setNetworkService(&otherNetwork);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(&library.getScriptFailedModules(), &otherReport);
    EXPECT_EQ(library.networkService(), &otherNetwork);
}

TEST_F(ComponentLibraryTest, Init_LoadsModulesThenStartsNetwork)
{
    setServices();
    // InSequence makes the order binding: modules load, without the reload flag, before the
    // network starts.
    InSequence order;
    EXPECT_CALL(scripts, loadModules(false));
    EXPECT_CALL(network, init());
    library.init();
}

TEST_F(ComponentLibraryTest, InitWithoutService_ReportsCriticalAssertionAndCallsNothingMissing)
{
    gos_test::MessageCapture capture;
    // Without a script service nothing is called at all: the strict mocks have no expectations,
    // and the only output is the failed assertion with the library's file and a positive line.
    library.init();
    ASSERT_EQ(capture.lines(), (std::vector<std::string>{"6||ASSERTION FAILED: m_scriptsService"}));
    EXPECT_EQ(capture.messages()[0].file, SOURCE_FILE);
    EXPECT_GT(capture.messages()[0].line, 0);

    capture.clear();
    library.setScriptService(&scripts);
    EXPECT_CALL(scripts, loadModules(false));
    // With scripts set but no network, modules load and the assertion then names the missing
    // network service, so each service is checked when it is about to be used.
    library.init();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"6||ASSERTION FAILED: m_networkService"}));
    EXPECT_EQ(capture.messages()[0].file, SOURCE_FILE);
}

TEST_F(ComponentLibraryTest, FailedModulesWithoutScriptService_ReportsAndGivesEmptyReport)
{
    gos_test::MessageCapture capture;
    // Without a script service an empty report is returned, after an explanatory message and then
    // the failed assertion; index 1 of the messages is that assertion.
    const auto& report = library.getScriptFailedModules();
    EXPECT_FALSE(report.hasFailedModules());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "6||Tried to access script service before initialization of ComponentLibrary!",
                                   "6||ASSERTION FAILED: m_scriptsService",
                               }));
    EXPECT_EQ(capture.messages()[1].file, SOURCE_FILE);
}

TEST_F(ComponentLibraryTest, DeferredReload_RunsAtNextTickWithOnlyTheLastCallback)
{
    setServices();
    // The first callback's copy of `firstAlive` raises its use count; the count returning to 1
    // proves the replaced callback object was destroyed.
    auto firstAlive = std::make_shared<int>(0);
    MockFunction<void()> first;
    StrictMock<MockFunction<void()>> second;
    EXPECT_CALL(first, Call()).Times(0);

    library.reload([firstAlive, &first] { first.Call(); });
    // A second request before the tick replaces the first callback rather than queueing it.
    library.reload(second.AsStdFunction());
    EXPECT_EQ(firstAlive.use_count(), 1); // the replaced callback is gone, not kept
    EXPECT_TRUE(library.reloadPending());

    {
        InSequence order;
        expectReloadSequence();
        EXPECT_CALL(second, Call());
    }
    // The whole reload runs at the tick, followed by the callback of the last request only.
    library.tick();
    EXPECT_FALSE(library.reloadPending());
    library.tick(); // strict mocks: nothing more may happen
}

TEST_F(ComponentLibraryTest, ImmediateReload_RunsNowAndTakesPendingCallback)
{
    setServices();
    StrictMock<MockFunction<void()>> pending;
    library.reload(pending.AsStdFunction());
    {
        InSequence order;
        expectReloadSequence();
        EXPECT_CALL(pending, Call());
    }
    // Calling reload with an empty callback runs the reload now and calls the pending callback;
    // nothing is left for the tick below.
    library.reload({});
    EXPECT_FALSE(library.reloadPending());
    library.tick();
}

TEST_F(ComponentLibraryTest, ReloadRequestedFromCallback_StaysPendingForNextTick)
{
    setServices();
    StrictMock<MockFunction<void()>> later;
    EXPECT_CALL(scripts, unloadModules()).Times(2);
    EXPECT_CALL(network, fini()).Times(2);
    EXPECT_CALL(scripts, loadModules(true)).Times(2);
    EXPECT_CALL(network, init()).Times(2);
    EXPECT_CALL(later, Call());

    // The nested reload call runs inside the callback of the first reload and only leaves a new
    // pending request, so the second reload waits for the next tick.
    library.reload([&] { library.reload(later.AsStdFunction()); });
    library.tick();
    EXPECT_TRUE(library.reloadPending());
    library.tick();
    EXPECT_FALSE(library.reloadPending());
}

TEST_F(ComponentLibraryTest, Reload_DropsScriptFactoriesAndKeepsTheirRecords)
{
    ComponentRecord script = makeRecord("EnemyAI", 20, factoryFor("EnemyAI"));
    // 0x27 instead of the 0x23 the Physics record has; after the reload this record keeps its
    // entry but loses its factory, while Physics keeps its own.
    script.options = ComponentOptions(0x27u);
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 1, factoryFor("Physics")));
    library.registerComponent(ComponentLibrary::INVALID_ID, script);
    setServices();
    EXPECT_CALL(scripts, unloadModules());
    EXPECT_CALL(network, fini());
    EXPECT_CALL(scripts, loadModules(true)); // the module of EnemyAI fails: it registers nothing
    EXPECT_CALL(network, init());
    // With nothing pending, an empty callback makes the reload run at once.
    library.reload({});

    gos_test::MessageCapture capture;
    ASSERT_EQ(library.componentsCount(), 2u);
    EXPECT_EQ(library.findComponent("EnemyAI"), 1u);
    EXPECT_FALSE(library.createDescriptor("EnemyAI"));
    EXPECT_TRUE(library.createDescriptor("Physics"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Cannot create component descriptor for EnemyAI"}));
}

TEST_F(ComponentLibraryTest, ReloadWithoutServices_ReportsAndDropsTheRequest)
{
    StrictMock<MockFunction<void()>> callback;
    // The request is kept until the tick, which finds no script service, reports the assertion and
    // drops the request without calling the callback.
    library.reload(callback.AsStdFunction());
    gos_test::MessageCapture capture;
    library.tick();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"6||ASSERTION FAILED: m_scriptsService"}));
    EXPECT_FALSE(library.reloadPending());
}

TEST_F(ComponentLibraryTest, FiniAndClear_DropRecordsButKeepServicesAndPendingReload)
{
    setServices();
    StrictMock<MockFunction<void()>> callback;
    // fini and clear are checked alike: records go, but the network service and the pending
    // request stay.
    for (const auto& drop : std::vector<std::function<void()>>{[&] { library.fini(); }, [&] { library.clear(); }})
    {
        library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 1));
        library.reload(callback.AsStdFunction());
        drop();
        EXPECT_EQ(library.componentsCount(), 0u);
        EXPECT_EQ(library.networkService(), &network);
        EXPECT_TRUE(library.reloadPending());
        // Cancelling before the next round keeps the strict callback from ever running.
        library.cancelReload();
    }
}

TEST_F(ComponentLibraryTest, EntryPointLifecycle_DrivesTheRegistry)
{
    setServices();
    StrictMock<MockFunction<void()>> callback;
    library.registerComponent(ComponentLibrary::INVALID_ID, makeRecord("Physics", 1));
    {
        InSequence order;
        EXPECT_CALL(scripts, loadModules(false));
        EXPECT_CALL(network, init());
        expectReloadSequence();
        EXPECT_CALL(callback, Call());
    }
    // initServices runs the library's init, tickServices runs the pending reload with its
    // callback, and finiServices empties the registry.
    EntryPoint::instance().initServices();
    library.reload(callback.AsStdFunction());
    EntryPoint::instance().tickServices();
    EntryPoint::instance().finiServices();
    EXPECT_EQ(library.componentsCount(), 0u);
}

namespace gos_missing_meta
{

TEST_F(MissingMetaTest, ConfigurationWithoutMetaObject_IsRefusedAtDescriptorCreationUntilRegistered)
{
    // Registered by type under this name, but creating its descriptor checks for the
    // configuration's meta object and fails with two messages.
    registerType<UnreflectedComponent>("Unreflected");
    EXPECT_FALSE(library().createDescriptor("Unreflected"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Unreflected': " + NO_META,
                                                         "5||Cannot create component descriptor for Unreflected"}));

    // Registered later (another module's initialiser): the type is usable from then on.
    capture.clear();
    // The registration lives until the end of the case; from then on the same name creates a
    // descriptor without any message.
    const lumo::ScopedTypeRegistration registration(unreflectedConfigMeta());
    EXPECT_TRUE(library().createDescriptor("Unreflected"));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
}

// The message expected for PatrolComponent's configuration, which is never registered in the next
// case.
const std::string NO_META_PATROL =
    "configuration type 'gos_missing_meta::PatrolComponent::Config' has no registered meta object";

/// A second component type configured by UnreflectedComponent's configuration.
struct SharingConfigComponent : Tarn::Kiln::IComponent
{
    using Config = UnreflectedComponent::Config;
    // Uses UnreflectedComponent's configuration type, so both component types depend on the same
    // meta object.
    explicit SharingConfigComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<SharingConfigComponent>::getType(); }
};

TEST_F(MissingMetaTest, TypesSharingAConfiguration_AreCheckedAgainAfterEveryRegistrationChange)
{
    registerType<UnreflectedComponent>("First");
    registerType<SharingConfigComponent>("Second");
    registerType<PatrolComponent>("Patrol");
    {
        const lumo::ScopedTypeRegistration registration(unreflectedConfigMeta());
        // With the shared configuration registered, both types that use it succeed.
        EXPECT_TRUE(library().createDescriptor("First"));
        EXPECT_TRUE(library().createDescriptor("Second"));
        // Another configuration is checked on its own: found reflected once, it is not taken for
        // the patrol's, which is not.
        EXPECT_FALSE(library().createDescriptor("Patrol"));
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Patrol': " + NO_META_PATROL,
                                                             "5||Cannot create component descriptor for Patrol"}));
    }
    // The registration gone, both types of the shared configuration are refused, each naming
    // itself, however often they were made before.
    capture.clear();
    // No result is remembered from earlier calls: every creation checks again and fails, logging
    // under the name it was asked for.
    EXPECT_FALSE(library().createDescriptor("Second"));
    EXPECT_FALSE(library().createDescriptor("First"));
    EXPECT_FALSE(library().createDescriptor("Second"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Second': " + NO_META,
                                                         "5||Cannot create component descriptor for Second",
                                                         "5||Component type 'First': " + NO_META,
                                                         "5||Cannot create component descriptor for First",
                                                         "5||Component type 'Second': " + NO_META,
                                                         "5||Cannot create component descriptor for Second"}));
}

TEST_F(MissingMetaTest, ElementTypeWithoutMetaObject_IsRefusedNamingTheMember)
{
    // The patrol configuration is registered, but the element type of its waypoints member is not,
    // so creation still fails with the waypoint message.
    const lumo::ScopedTypeRegistration patrol(patrolConfigMeta());
    registerType<PatrolComponent>("Patrol");
    EXPECT_FALSE(library().createDescriptor("Patrol"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Patrol': " + NO_WAYPOINT_META,
                                                         "5||Cannot create component descriptor for Patrol"}));

    capture.clear();
    // With the element type registered too, creation succeeds silently.
    const lumo::ScopedTypeRegistration waypoint(waypointMeta());
    const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = library().createDescriptor("Patrol");
    ASSERT_TRUE(descriptor);
    // The element added to learn the element type is gone again.
    EXPECT_EQ(static_cast<Tarn::ComponentDescriptor<PatrolComponent>&>(*descriptor).config().waypoints.size(), 0u);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
}

} // namespace gos_missing_meta
