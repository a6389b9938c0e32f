/*
 * Finds tagged elements, builds the missing-tag error, and deep-copies values into detached
 * ROOT_SECTION_TAG sections for the override record levels.
 */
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
    // The child is tried first, so a section carrying `tag` that also has a `tag` child yields the
    // child.
    if (DataSectionPtr child = section->findChild(tag))
    {
        return child;
    }
    return section->nameView() == tag ? section : nullptr;
}

std::pair<bool, std::string> missingTag(std::string_view tag)
{
    // Copied into a std::string because a string_view need not be null-terminated, as %s requires.
    return {false, tarn_format("DataSection does not contain '%s' tag", std::string(tag).c_str())};
}

DataSectionPtr copyValue(const DataSectionPtr& source)
{
    return XMLSection::createCopy(ROOT_SECTION_TAG, source);
}

DataSectionPtr copyChildValue(const DataSection& parent, std::string_view tag)
{
    return XMLSection::createCopyOfChild(ROOT_SECTION_TAG, parent, tag);
}

} // namespace Tarn::detail
