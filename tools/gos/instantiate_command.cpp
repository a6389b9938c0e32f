// gos instantiate: places instances of a prefab in a world, as a game does, and shows the first.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/prefab/prefab_instance.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/overrides_check.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/property_printer.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace PrefabTags = Tarn::Kiln::PrefabTags;

namespace
{

using Tarn::GameObjectDescriptor;
using Tarn::Uuid;
using Tarn::Kiln::GameObject;

/// The live hierarchy of an instance just created: each game object with its state flags, its live
/// components with the configuration they were made from, and its children below it.
class InstanceDescription
{
public:
    InstanceDescription(Tarn::Kiln::World& world, const Tarn::PrefabInstance& instance)
        : m_gameObjects(instance.getPrefab()->getGameObjects()), m_world(world), m_instance(instance)
    {
        m_objects.reserve(m_gameObjects.size());
        m_indexes.reserve(m_gameObjects.size());
        for (size_t index = 0; index < m_gameObjects.size(); ++index)
        {
            m_objects.push_back(instance.getGameObjectAt(index));
            // Entry indexes found once: every described object and every parent looks its entry up.
            m_indexes.emplace(m_objects.back(), index);
        }
    }

    std::string text()
    {
        std::string out;
        const Tarn::Kiln::HierarchyManager& hierarchy = m_world.getHierarchyManager();
        for (const GameObject object : m_objects)
        {
            if (indexOf(hierarchy.getParent(object)) == m_objects.size())
            {
                describeTree(out, object);
            }
        }
        return out;
    }

    /// Game objects deeper than this are shown at this indentation, their level named: a chain of
    /// many thousand game objects gives a description that grows with its length, not its square.
    static constexpr size_t DEEPEST_INDENTED_LEVEL = 32;

private:
    size_t indexOf(GameObject object) const
    {
        const auto found = m_indexes.find(object);
        return found == m_indexes.end() ? m_objects.size() : found->second;
    }

    std::string liveName(GameObject object) const
    {
        return object.toString() + " \"" + m_world.getGameObjectManager().getName(object) + "\"";
    }

    /// `top` and every game object below it, each after its parent and before its next sibling;
    /// without recursion, so that no depth of hierarchy runs out of stack.
    void describeTree(std::string& out, GameObject top)
    {
        const Tarn::Kiln::HierarchyManager& hierarchy = m_world.getHierarchyManager();
        std::vector<std::pair<GameObject, size_t>> pending{{top, 0}};
        std::vector<GameObject> children;
        while (!pending.empty())
        {
            const auto [object, level] = pending.back();
            pending.pop_back();
            describe(out, object, level);
            children = hierarchy.getChildren(object);
            for (auto child = children.rbegin(); child != children.rend(); ++child)
            {
                pending.emplace_back(*child, level + 1);
            }
        }
    }

    void describe(std::string& out, GameObject object, size_t level)
    {
        const Tarn::Kiln::GameObjectManager& manager = m_world.getGameObjectManager();
        const std::string flags = stateFlagNames(manager.getGameObjectFlags(object).to_ulong());
        const int indent = static_cast<int>(2 * std::min(level, DEEPEST_INDENTED_LEVEL));
        out.append(static_cast<size_t>(indent), ' ');
        if (level > DEEPEST_INDENTED_LEVEL)
        {
            out += "(level " + std::to_string(level) + ") ";
        }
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
            const Tarn::CreatedObjectsMap& created = m_instance.getCreatedObjects();
            const auto found = created.find(Uuid::combine(m_instance.getUuid(), Uuid::parse(text)));
            return found == created.end() ? text + " (not resolved)" : liveName(found->second);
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
                Tarn::DataSectionPtr section(new Tarn::XMLSection(PrefabTags::COMPONENT_TAG));
                Tarn::serializeProperties(section, component->getConfig());
                printConfig(out, Tarn::Kiln::ComponentItem(section), indent + 4, linkLabel);
            }
        }
    }

    const Tarn::Prefab::GameObjects& m_gameObjects;
    Tarn::Kiln::World& m_world;
    const Tarn::PrefabInstance& m_instance;
    /// In entry order.
    std::vector<GameObject> m_objects;
    /// The first entry of each live game object.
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
    // The first instance stores the prefab values from the configurations as the load left them,
    // after the document is gone, so the two are never held at once (checking the overrides tries
    // them on configurations of their own and leaves the prefab's as they are).
    const LoadedPrefab prefab = loadDescriptors(*file, false);
    std::vector<Problem> problems = prefab.problems;
    if (overrides)
    {
        // Checked once here rather than reported again by every instance.
        for (Problem& problem : removeInapplicableOverrides(*overridesPath, *file, prefab, *overrides))
        {
            problems.push_back(std::move(problem));
        }
    }
    // The prefab holds all that the instances are made from: the document goes before the world
    // fills, so the two are never held at once.
    file.reset();
    printProblems(stderr, "instantiate", problems);

    const size_t libraryProblemsAfterLoad = reportedLibraryProblems();
    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    Tarn::Kiln::World& world = entryPoint.createWorld("gos instantiate");
    std::string description;
    std::chrono::steady_clock::duration elapsed{};
    for (size_t index = 0; index < count; ++index)
    {
        const auto start = std::chrono::steady_clock::now();
        const Tarn::PrefabInstance instance = prefab.prefab->instantiate(world, Uuid::generate(), overrides);
        elapsed += std::chrono::steady_clock::now() - start;
        if (index == 0)
        {
            // Described at once: the descriptors hold the links as this instance resolved them.
            description = InstanceDescription(world, instance).text();
            if (reportedLibraryProblems() != libraryProblemsAfterLoad)
            {
                // The library names only the property of a link it could not resolve: the places
                // come from the document, read again only on this path.
                const PrefabFile reread = openPrefab(path);
                const std::vector<Problem> dangling = danglingLinks(reread, gameObjectUuids(reread));
                printProblems(stderr, "instantiate", dangling);
                problems.insert(problems.end(), dangling.begin(), dangling.end());
            }
        }
    }
    std::printf("Instance 1 of %zu of %s in world %d:\n%s", count, path.c_str(), world.getId(), description.c_str());
    if (!args.has("--no-timing"))
    {
        const double microseconds =
            std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(count);
        std::printf("Time per instance: %.3f us\n", microseconds);
    }
    entryPoint.destroyWorld(world.getId());
    const bool clean = problems.empty() && reportedLibraryProblems() == libraryProblemsBefore;
    return clean ? EXIT_OK : EXIT_PROBLEMS;
}

} // namespace gos
