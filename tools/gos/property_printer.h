#pragma once

#include <functional>
#include <string>

#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace gos
{

/// What a link points to, for display, from the link's uuid text.
using LinkLabel = std::function<std::string(const std::string& uuidText)>;

/// The link label for uuids the framework gives a meaning of its own (no target, the two
/// markers); nothing for any other uuid.
std::string specialLinkLabel(const std::string& uuidText);

/// What goes at the end of a top-level property's line, from its name (" [prefab]").
using PropertyMark = std::function<std::string(const std::string& name)>;

/// Appends the configuration of `component` as indented lines ("name: value"), nested objects and
/// collections one level deeper each, starting at `indent` spaces; `mark`, when set, ends the line
/// of each top-level property.
void printConfig(std::string& out, const Tarn::Kiln::ComponentItem& component, int indent, const LinkLabel& linkLabel,
                 const PropertyMark& mark = nullptr);

/// The names of the set state flags of a game object, comma-separated ("" when none is).
std::string stateFlagNames(unsigned long flags);

} // namespace gos
