/*
 * Prints a prefab component's configuration as an instance of the prefab would have it, with a
 * mark on each top-level property naming where its value comes from. The constructor loads the
 * descriptors, optionally reads an overrides file, removes overrides an instance cannot take, and
 * reports every problem to stderr in one batch. Each print call picks the next component of a type
 * on a game object by counting earlier calls in m_printed. It then applies that object's override
 * records and serializes the configuration into an XML section for printConfig, whose callback
 * asks for each property's provenance.
 */
#include "tools/gos/value_provenance_printer.h"

#include <cstdio>

#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/descriptors/value_provenance.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/overrides_check.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace
{

// Unknown breaks out to the empty string, so a property whose source is not known is printed with
// no mark.
std::string provenanceMark(const Tarn::ValueProvenance& provenance)
{
    switch (provenance.source)
    {
    case Tarn::ValueProvenance::Source::TypeDefault:
        return " [default]";
    case Tarn::ValueProvenance::Source::Prefab:
        return " [prefab]";
    case Tarn::ValueProvenance::Source::Override:
        return provenance.sameAsPrefab ? " [override, same as prefab]" : " [override]";
    case Tarn::ValueProvenance::Source::Unknown:
        break;
    }
    return {};
}

} // namespace

ValueProvenancePrinter::ValueProvenancePrinter(const PrefabFile& file, const std::optional<std::string>& overridesPath)
    : m_prefab(loadDescriptors(file))
{
    // A copy, so the loaded prefab's own problem list stays as it is while override problems are
    // added for this one report.
    std::vector<Problem> problems = m_prefab.problems;
    if (overridesPath)
    {
        m_overrides = readOverrides(*overridesPath);
        // What an instance could not take is left out here too, said once.
        for (Problem& problem : removeInapplicableOverrides(*overridesPath, file, m_prefab, *m_overrides))
        {
            problems.push_back(std::move(problem));
        }
    }
    printProblems(stderr, "inspect", problems);
}

bool ValueProvenancePrinter::print(std::string& out, size_t gameObjectIndex, const std::string& type, int indent,
                                   const LinkLabel& linkLabel)
{
    const Tarn::Prefab::GameObjects& gameObjects = m_prefab.gameObjects();
    if (gameObjectIndex >= gameObjects.size() || !gameObjects[gameObjectIndex])
    {
        return false;
    }
    const Tarn::GameObjectDescriptor& gameObject = *gameObjects[gameObjectIndex];
    // Post-increment: the first call for an (object, type) pair gets skip 0 and prints the first
    // match, the second gets 1 and passes one match. With two components of the type, a third call
    // finds none and returns false, though the counter still advances.
    size_t skip = m_printed[{gameObjectIndex, type}]++;
    for (const Tarn::SmartPointer<Tarn::IComponentDescriptor>& component : gameObject.getComponents())
    {
        // Because of short-circuiting, skip counts down only on components whose name matches the
        // type.
        if (component->getName() != type || skip-- != 0)
        {
            continue;
        }
        const Tarn::GameObjectOverrideRecords* objectRecords =
            m_overrides ? m_overrides->getRecord(gameObject.getUuid()) : nullptr;
        // Null when there is no overrides file or no record for this object or type, so
        // setupOverrides then receives nullptr.
        const Tarn::ComponentOverrideRecords* records = objectRecords ? objectRecords->getRecord(type) : nullptr;
        // The configuration as an instance with these overrides has it.
        component->setupOverrides(records);
        Tarn::DataSectionPtr section(new Tarn::XMLSection(Tarn::Kiln::PrefabTags::COMPONENT_TAG));
        Tarn::serializeProperties(section, component->getConfig());
        // The lambda captures the same records given to setupOverrides, so the marks describe the
        // configuration that was printed.
        printConfig(out, Tarn::Kiln::ComponentItem(section), indent, linkLabel,
                    [&component, records](const std::string& name)
                    { return provenanceMark(component->getValueProvenance(name, records)); });
        return true;
    }
    return false;
}

} // namespace gos
