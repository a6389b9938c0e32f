#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "game_objects_serialization/host/data_section.h"

namespace gos_test
{

/// A tree parsed from XML text; its root section keeps the text's root tag unless `name` is given.
inline Tarn::DataSectionPtr parseSection(std::string_view xml, std::string_view name = {})
{
    return Tarn::XMLSection::createFromText(name, xml);
}

/// A fresh, empty detached section.
inline Tarn::DataSectionPtr makeSection(std::string_view name = "root")
{
    return Tarn::DataSectionPtr(new Tarn::XMLSection(name));
}

/// The section's subtree as XML text.
inline std::string renderSection(const Tarn::DataSectionPtr& section)
{
    return std::string(section->asBinary()->view());
}

/// XML text of a property section whose object nests `levels` unnamed sub-properties, one inside
/// the other: <root><object><property><object><property>...</property></object></property></object></root>.
inline std::string deeplyNestedPropertyXml(size_t levels)
{
    constexpr std::string_view open = "<object><property>";
    constexpr std::string_view close = "</property></object>";
    std::string xml;
    xml.reserve(levels * (open.size() + close.size()) + 16);
    xml += "<root>";
    for (size_t i = 0; i < levels; ++i) xml += open;
    for (size_t i = 0; i < levels; ++i) xml += close;
    xml += "</root>";
    return xml;
}

} // namespace gos_test
