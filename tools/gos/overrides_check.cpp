#include "tools/gos/overrides_check.h"

#include <algorithm>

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

/// Whether the override `value` of the property `name` converts to the property's type; each part
/// that does not is a problem. The descriptor's configuration is left as it was.
bool convertsFor(Tarn::IComponentDescriptor& descriptor, const std::string& name, const Tarn::DataSectionPtr& value,
                 const Problem& where, std::vector<Problem>& problems)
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
    lumo::BoundProperty property = descriptor.getConfig().findPropertyByName(name);
    Tarn::Kiln::PropertyItem(value).setupProperty(property, &handler);
    descriptor.revertValueFromPrefab(name);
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
                else if (!convertsFor(*descriptor, name, component.getRecord(name),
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
