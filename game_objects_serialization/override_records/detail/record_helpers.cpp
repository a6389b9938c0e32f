#include "game_objects_serialization/override_records/detail/record_helpers.h"

#include "game_objects_serialization/host/string_format.h"

namespace Tarn::detail
{

DataSectionPtr findElement(const DataSectionPtr& section, std::string_view tag)
{
    if (!section)
    {
        return nullptr;
    }
    if (DataSectionPtr child = section->findChild(tag))
    {
        return child;
    }
    return section->sectionName() == tag ? section : nullptr;
}

std::pair<bool, std::string> missingTag(const char* tag)
{
    return {false, tarn_format("DataSection does not contain '%s' tag", tag)};
}

DataSectionPtr copyValue(const DataSectionPtr& source)
{
    DataSectionPtr value(new XMLSection("root"));
    if (source)
    {
        value->copy(source, true);
    }
    return value;
}

} // namespace Tarn::detail
