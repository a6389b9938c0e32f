/*
 * Turns a component's configuration and a game object's state flags into display text. printConfig
 * walks the entries through visitConfig, indents each by its depth from depthOf, labels it by name
 * or by [index] inside a collection, and adds its value through appendValuePart. Each line's
 * ending is held in a pending record until the next entry shows whether a container had sub-items.
 */
#include "tools/gos/property_printer.h"

#include <array>
#include <memory>
#include <vector>

#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/prefab_file.h"

namespace gos
{

namespace
{

using Tarn::Kiln::ComponentItem;
namespace PrefabTags = Tarn::Kiln::PrefabTags;
using Tarn::Kiln::PropertyItem;
using PropertyType = PropertyItem::PropertyType;

/// The text of one entry's line after its label: its value, or its kind for an entry without one.
void appendValuePart(std::string& out, const ComponentItem::ConfigEntry& entry, const LinkLabel& linkLabel)
{
    // Simple values are written as read, and an empty one is shown as ""; a link shows the label
    // of its uuid. Containers get nothing here, since printConfig adds their emptiness marker once
    // the next entry is seen.
    switch (entry.type)
    {
    case PropertyType::Simple:
    {
        const std::string text = entry.section->readString(PrefabTags::VALUE_TAG);
        out += text.empty() ? " \"\"" : " " + text;
        break;
    }
    case PropertyType::Link:
        out += " -> " + linkLabel(entry.section->readString(PrefabTags::LINK_TAG));
        break;
    case PropertyType::Event:
        out += " (event)";
        break;
    case PropertyType::Method:
        out += " (method)";
        break;
    case PropertyType::Collection:
    case PropertyType::Object:
    case PropertyType::ItemType:
        break;
    }
}

bool listsSubItems(PropertyType type)
{
    return type == PropertyType::Collection || type == PropertyType::Object || type == PropertyType::ItemType;
}

// Counts the ancestors: a top-level property is at depth 0, and a field of an object property is
// at depth 1.
size_t depthOf(const ComponentItem::ConfigEntry& entry)
{
    size_t depth = 0;
    for (const ComponentItem::ConfigEntry* parent = entry.parent; parent; parent = parent->parent)
    {
        ++depth;
    }
    return depth;
}

} // namespace

std::string specialLinkLabel(const std::string& uuidText)
{
    Tarn::Uuid uuid;
    // Empty text is checked before parsing and reads as no target, the same as the invalid uuid.
    if (uuidText.empty())
    {
        return "None";
    }
    // Text that does not parse gets no special label.
    if (!uuid.fromString(uuidText))
    {
        return "";
    }
    if (uuid == Tarn::Kiln::GameObject::INVALID_UUID)
    {
        return "None";
    }
    if (uuid == Tarn::Kiln::ILinkConfig::EXTERNAL_PARENT_MARKER_UUID)
    {
        return "ExternalParent";
    }
    if (uuid == Tarn::Kiln::ILinkConfig::EXTERNAL_ROOT_MARKER_UUID)
    {
        return "ExternalRoot";
    }
    return "";
}

void printConfig(std::string& out, const Tarn::Kiln::ComponentItem& component, int indent, const LinkLabel& linkLabel,
                 const PropertyMark& mark)
{
    // Read from the sections as they stand, without an item per property. Whether an object or a
    // collection is empty shows only when the entry after it is not one of its sub-items, so the
    // end of each line waits for the next entry.
    struct Pending
    {
        bool open = false;
        size_t depth = 0;
        PropertyType type = PropertyType::Simple;
        /// What follows the emptiness marker: " [asset]", the mark, the line's end.
        std::string tail;
    } pending;
    // Closes the held line: a collection, object or item-type entry that has no deeper entry after
    // it gets " (empty)" or " (no properties)" before its tail.
    const auto finish = [&out, &pending](bool hasSubItems)
    {
        if (!pending.open)
        {
            return;
        }
        if (!hasSubItems && listsSubItems(pending.type))
        {
            out += pending.type == PropertyType::Collection ? " (empty)" : " (no properties)";
        }
        out += pending.tail;
        pending.open = false;
    };
    component.visitConfig(
        [&](const ComponentItem::ConfigEntry& entry)
        {
            const size_t depth = depthOf(entry);
            // Only an entry exactly one level deeper counts as a sub-item. With an object held at
            // depth 1, a next entry at depth 2 leaves it unmarked, while one at depth 1 marks it
            // as having no properties.
            finish(depth == pending.depth + 1);
            // An element is labelled by its place, anything else by its name.
            const bool element = entry.parent && entry.parent->type == PropertyType::Collection;
            const std::string name = element ? std::string() : entry.section->readString(PrefabTags::NAME_TAG);
            // With indent 4, an entry at depth 2 gets 8 spaces.
            out.append(static_cast<size_t>(indent) + 2 * depth, ' ');
            if (element)
            {
                out.append("[").append(std::to_string(entry.index)).append("]");
            }
            else
            {
                out += name;
            }
            out += ':';
            appendValuePart(out, entry, linkLabel);
            pending.open = true;
            pending.depth = depth;
            pending.type = entry.type;
            pending.tail.clear();
            if (entry.section->readBool(PrefabTags::IS_ASSET_TAG, false))
            {
                pending.tail += " [asset]";
            }
            // Only top-level properties are marked, by their name.
            if (!entry.parent && mark)
            {
                pending.tail += mark(name);
            }
            pending.tail += '\n';
            return true;
        });
    // The last entry's line is still open after the visit, and no entry follows it.
    finish(false);
}

std::string stateFlagNames(unsigned long flags)
{
    // Bit i of flags selects NAMES[i], and higher bits are skipped. For flags 5 (bits 0 and 2) the
    // result is "active, pending destroy".
    static const std::array<const char*, Tarn::Kiln::GAME_OBJECT_STATE_COUNT> NAMES{
        "active", "static", "pending destroy", "inactive by default", "initialized", "transient", "replicated"};
    std::string names;
    for (size_t position = 0; position < NAMES.size(); ++position)
    {
        if (flags & (1UL << position))
        {
            names += (names.empty() ? "" : ", ") + std::string(NAMES[position]);
        }
    }
    return names;
}

} // namespace gos
