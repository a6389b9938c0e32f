// gos instantiate: places instances of a prefab in a world, as a game does, and shows the first.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/world.h"
#include "tools/gos/overrides_check.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/property_printer.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace
{

using Tarn::GameObjectDescriptor;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;

/// One placed instance: its uuid, its live game objects in entry order and the map its links were
/// resolved through.
struct Instance
{
    Uuid uuid;
    std::vector<GameObject> objects;
    Tarn::CreatedObjectsMap created;
};

/// Every game object first (so that links to any of them resolve), then each one's components
/// with its overrides, and its state flags; a game object that is not inactive by default is then
/// activated, which activates its components.
Instance createInstance(const std::vector<SmartPointer<GameObjectDescriptor>>& gameObjects, Tarn::Kiln::World& world,
                        const Tarn::OverrideRecords* overrides)
{
    Instance instance{Uuid::generate(), {}, {}};
    instance.objects.reserve(gameObjects.size());
    for (const SmartPointer<GameObjectDescriptor>& descriptor : gameObjects)
    {
        instance.objects.push_back(descriptor->createGameObject(world.getId()));
        instance.created[Uuid::combine(instance.uuid, descriptor->getUuid())] = instance.objects.back();
    }
    for (size_t index = 0; index < gameObjects.size(); ++index)
    {
        const GameObjectDescriptor& descriptor = *gameObjects[index];
        descriptor.createComponents(instance.objects[index], instance.uuid, instance.created,
                                    overrides ? overrides->getRecord(descriptor.getUuid()) : nullptr);
        descriptor.updateStateFlags(instance.objects[index]);
    }
    for (size_t index = 0; index < gameObjects.size(); ++index)
    {
        if (!gameObjects[index]->isInactiveByDefault())
        {
            world.getGameObjectManager().setGameObjectFlag(instance.objects[index], EGameObjectState::ACTIVE, true);
        }
    }
    return instance;
}

/// The live hierarchy of an instance just created: each game object with its state flags, its live
/// components with the configuration they were made from, and its children below it.
class InstanceDescription
{
public:
    InstanceDescription(const std::vector<SmartPointer<GameObjectDescriptor>>& gameObjects, Tarn::Kiln::World& world,
                        const Instance& instance)
        : m_gameObjects(gameObjects), m_world(world), m_instance(instance)
    {
        // Entry indexes by live game object, found once: every described object and every parent
        // looks its entry up.
        m_indexes.reserve(instance.objects.size());
        for (size_t index = 0; index < instance.objects.size(); ++index)
        {
            m_indexes.emplace(instance.objects[index], index);
        }
    }

    std::string text()
    {
        std::string out;
        const Tarn::Kiln::HierarchyManager& hierarchy = m_world.getHierarchyManager();
        for (const GameObject object : m_instance.objects)
        {
            if (indexOf(hierarchy.getParent(object)) == m_instance.objects.size())
            {
                describe(out, object, 0);
            }
        }
        return out;
    }

private:
    /// The entry index of `object`; the number of objects when it is none of the instance's.
    size_t indexOf(GameObject object) const
    {
        const auto found = m_indexes.find(object);
        return found == m_indexes.end() ? m_instance.objects.size() : found->second;
    }

    std::string liveName(GameObject object) const
    {
        return object.toString() + " \"" + m_world.getGameObjectManager().getName(object) + "\"";
    }

    void describe(std::string& out, GameObject object, int indent)
    {
        const Tarn::Kiln::GameObjectManager& manager = m_world.getGameObjectManager();
        const std::string flags = stateFlagNames(manager.getGameObjectFlags(object).to_ulong());
        out.append(static_cast<size_t>(indent), ' ');
        out += liveName(object) + (flags.empty() ? "" : " [" + flags + "]") + "\n";
        const GameObjectDescriptor& descriptor = *m_gameObjects[indexOf(object)];
        const Tarn::ComponentLibrary& library = Tarn::ComponentLibrary::instance();
        const LinkLabel linkLabel = [this](const std::string& text)
        {
            std::string label = specialLinkLabel(text);
            if (!label.empty())
            {
                return label;
            }
            const auto found = m_instance.created.find(Uuid::combine(m_instance.uuid, Uuid::parse(text)));
            return found == m_instance.created.end() ? text + " (not resolved)" : liveName(found->second);
        };
        for (const unsigned short typeId : manager.componentTypes(object))
        {
            const size_t record = library.findComponent(typeId);
            out.append(static_cast<size_t>(indent + 2), ' ');
            out += (record == Tarn::ComponentLibrary::INVALID_ID ? "type " + std::to_string(typeId)
                                                                 : library.componentName(record)) +
                   "\n";
            if (Tarn::IComponentDescriptor* component = descriptor.findComponent(typeId))
            {
                Tarn::DataSectionPtr section(new Tarn::XMLSection("component"));
                Tarn::serializeProperties(section, component->getConfig());
                printConfig(out, Tarn::Kiln::ComponentItem(section), indent + 4, linkLabel);
            }
        }
        for (const GameObject child : m_world.getHierarchyManager().getChildren(object))
        {
            describe(out, child, indent + 2);
        }
    }

    const std::vector<SmartPointer<GameObjectDescriptor>>& m_gameObjects;
    Tarn::Kiln::World& m_world;
    const Instance& m_instance;
    std::unordered_map<GameObject, size_t> m_indexes;
};

} // namespace

int runInstantiate(const Arguments& args)
{
    checkPositionals(args, 0, 1, "PREFAB");
    const std::string path = args.positionals().empty() ? samplePrefabPath() : args.positionals()[0];
    const size_t count = args.has("--count") ? parseCount("--count", *args.value("--count")) : 1;
    if (count == 0)
    {
        throw UsageError("option '--count' needs at least 1");
    }
    std::optional<PrefabFile> file = openPrefab(path);
    Tarn::SmartPointer<Tarn::OverrideRecords> overrides;
    const std::optional<std::string> overridesPath = args.value("--overrides");
    if (overridesPath)
    {
        overrides = readOverrides(*overridesPath);
    }

    const size_t libraryProblemsBefore = reportedLibraryProblems();
    const LoadedPrefab prefab = loadDescriptors(*file);
    std::vector<std::string> problems = prefab.problems;
    if (overrides)
    {
        // Checked once here rather than reported again by every instance.
        for (const std::string& problem : removeInapplicableOverrides(*overridesPath, *file, prefab, *overrides))
        {
            problems.push_back(problem);
        }
    }
    // The descriptors hold all that the instances are made from: the document goes before the
    // world fills, so the two are never held at once.
    file.reset();
    for (const std::string& problem : problems)
    {
        std::fprintf(stderr, "gos instantiate: %s\n", problem.c_str());
    }

    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    Tarn::Kiln::World& world = entryPoint.createWorld("gos instantiate");
    std::string description;
    std::chrono::steady_clock::duration elapsed{};
    for (size_t index = 0; index < count; ++index)
    {
        const auto start = std::chrono::steady_clock::now();
        const Instance instance = createInstance(prefab.gameObjects, world, overrides.get());
        elapsed += std::chrono::steady_clock::now() - start;
        if (index == 0)
        {
            // Described at once: the descriptors hold the links as this instance resolved them.
            description = InstanceDescription(prefab.gameObjects, world, instance).text();
        }
    }
    std::printf("Instance 1 of %zu of %s in world %d:\n%s", count, path.c_str(), world.getId(), description.c_str());
    if (!args.has("--no-timing"))
    {
        const double microseconds = std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(count);
        std::printf("Time per instance: %.3f us\n", microseconds);
    }
    entryPoint.destroyWorld(world.getId());
    const bool clean = problems.empty() && reportedLibraryProblems() == libraryProblemsBefore;
    return clean ? EXIT_OK : EXIT_PROBLEMS;
}

} // namespace gos
