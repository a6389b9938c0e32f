#include "tools/gos/overrides_check.h"

#include <algorithm>
#include <unordered_map>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/override_records/override_records_tags.h"
#include "tools/gos/tool.h"
#include "tools/gos/xml_check.h"

namespace gos
{

namespace OverrideTags = Tarn::OverrideTags;

namespace
{

/// Whether the configuration has a property of that name that prefabs store.
bool hasStoredProperty(Tarn::IComponentDescriptor& descriptor, const std::string& name)
{
    const lumo::BoundProperty property = descriptor.getConfig().findPropertyByName(name);
    return property.isValid() && !property.isMethod() && !property.annotations().contain<Meta::NonSerializable>();
}

/// Configurations that override values are tried on: one per component type, made by the registry
/// and never part of the prefab, so that trying a value changes nothing that needs putting back.
class TrialConfigurations
{
public:
    /// The configuration to try `descriptor`'s values on; null when the registry makes none.
    Tarn::IComponentDescriptor* of(const Tarn::IComponentDescriptor& descriptor)
    {
        auto [found, added] = m_byType.try_emplace(descriptor.getName());
        if (added)
        {
            found->second = Tarn::ComponentLibrary::instance().createDescriptor(descriptor.getName());
        }
        return found->second.get();
    }

private:
    std::unordered_map<std::string, Tarn::SmartPointer<Tarn::IComponentDescriptor>> m_byType;
};

/// Whether the override `value` of the property `name` converts to the property's type; each part
/// that does not is a problem. The value is tried on a configuration of the same type made for
/// trials, which the registry makes for every type it loaded; were there none, it would be set on
/// the descriptor's and reverted from the prefab's stored values, where the load stored them.
bool convertsFor(Tarn::IComponentDescriptor& descriptor, TrialConfigurations& trials, const std::string& name,
                 const Tarn::DataSectionPtr& value, const Problem& where, std::vector<Problem>& problems)
{
    if (!value)
    {
        return true;
    }
    bool converts = true;
    const auto failed = [&](const Tarn::Kiln::ValueConversionFailure& failure)
    {
        converts = false;
        problems.push_back(conversionProblem(where, failure));
    };
    const Tarn::Kiln::DeseriralizeErrorHandler handler{where.text(), nullptr, [](const std::string&) {}, failed};
    Tarn::IComponentDescriptor* trial = trials.of(descriptor);
    lumo::BoundProperty property = (trial ? *trial : descriptor).getConfig().findPropertyByName(name);
    Tarn::Kiln::PropertyItem(value).setupProperty(property, &handler);
    if (!trial)
    {
        descriptor.revertValueFromPrefab(name);
    }
    return converts;
}

template <class Records>
auto keysOf(const Records& map)
{
    std::vector<typename Records::RecordMap::key_type> keys;
    for (const auto& entry : map)
    {
        keys.push_back(entry.first);
    }
    return keys;
}

} // namespace

Tarn::SmartPointer<Tarn::OverrideRecords> readOverrides(const std::string& path)
{
    const Tarn::DataSectionPtr section = Tarn::FS::Utils::openXmlSection(path, true);
    if (!section)
    {
        throw InputError(xmlReadFailure(path));
    }
    // Any other root would read as an empty set: a misspelled root must not pass as "no overrides".
    if (section->sectionName() != OverrideTags::OVERRIDES_TAG && !section->findChild(OverrideTags::OVERRIDES_TAG))
    {
        throw InputError("'" + path + "' holds no \"Overrides\": its root element is '" + section->sectionName() +
                         "' and has no \"Overrides\" child");
    }
    Tarn::SmartPointer<Tarn::OverrideRecords> overrides = Tarn::OverrideRecords::create(section);
    if (!overrides)
    {
        throw InputError("'" + path + "' does not hold readable overrides");
    }
    return overrides;
}

std::vector<Problem> removeInapplicableOverrides(const std::string& overridesPath, const PrefabFile& file,
                                                 const LoadedPrefab& prefab, Tarn::OverrideRecords& overrides)
{
    std::vector<Problem> problems;
    TrialConfigurations trials;
    const auto problem = [&](GameObjectRef gameObject, const std::string& component, std::string message)
    {
        Problem found;
        found.file = overridesPath;
        found.gameObject = std::move(gameObject);
        found.component = component;
        found.message = std::move(message);
        return found;
    };
    for (const Tarn::Uuid& uuid : keysOf(overrides))
    {
        const size_t index = prefab.prefab->findGameObject(uuid);
        if (index == Tarn::Prefab::NOT_FOUND)
        {
            problems.push_back(problem({std::nullopt, uuid.toString()}, "",
                                       "game object " + uuid.toString() + " is not in " + file.path));
            overrides.removeRecord(uuid);
            continue;
        }
        const GameObjectRef gameObjectRef = file.gameObjectRef(index);
        const auto& entry = prefab.gameObjects()[index];
        Tarn::GameObjectOverrideRecords& gameObject = *overrides.getRecord(uuid);
        for (const std::string& type : keysOf(gameObject))
        {
            Tarn::IComponentDescriptor* descriptor = entry->findComponent(type);
            if (!descriptor)
            {
                problems.push_back(problem(gameObjectRef, type, "component '" + type + "' is not on the game object"));
                gameObject.removeRecord(type);
                continue;
            }
            Tarn::ComponentOverrideRecords& component = *gameObject.getRecord(type);
            for (const std::string& name : keysOf(component))
            {
                if (!hasStoredProperty(*descriptor, name))
                {
                    Problem missing =
                        problem(gameObjectRef, type, "component '" + type + "' has no property '" + name + "'");
                    missing.property = name;
                    problems.push_back(std::move(missing));
                    component.removeRecord(name);
                }
                else if (!convertsFor(*descriptor, trials, name, component.getRecord(name),
                                      problem(gameObjectRef, type, "component '" + type + "'"), problems))
                {
                    component.removeRecord(name);
                }
            }
        }
    }
    std::sort(problems.begin(), problems.end(),
              [](const Problem& left, const Problem& right) { return left.text() < right.text(); });
    return problems;
}

} // namespace gos
