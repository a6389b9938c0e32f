// Lists the component types that the loaded library and its modules registered.

#include <cstdio>
#include <string>

#include "game_objects_serialization/component_library.h"

namespace
{
// v: visible for users, c: listed in the catalogue, x: excluded from the catalogue.
std::string flagsText(const Tarn::ComponentRecord& record)
{
    // Three characters in a fixed order, '-' for each unset flag: a record that is visible and
    // listed but not excluded gives "vc-".
    std::string flags;
    flags += record.visibleForUser ? 'v' : '-';
    flags += record.listedInCatalogue ? 'c' : '-';
    flags += record.excludedFromCatalogue ? 'x' : '-';
    return flags;
}
} // namespace

int main()
{
    const Tarn::ComponentLibrary& library = Tarn::ComponentLibrary::instance();
    std::printf("Registered component types: %zu\n", library.componentsCount());
    // With nothing registered, only the count is printed and the table header is skipped.
    if (library.componentsCount() == 0)
    {
        return 0;
    }
    // The header's column widths match the row format below, so the labels sit above their values.
    std::printf("%-5s %-5s %-20s %-28s %-12s %-10s %-7s %s\n", "index", "id", "serializeName", "name", "category",
                "options", "version", "flags");
    const auto& records = library.components();
    for (size_t index = 0; index < records.size(); ++index)
    {
        const Tarn::ComponentRecord& record = records[index];
        // The id is cast to match %u, and options is printed as the 8-digit hex form of its raw
        // value.
        std::printf("%-5zu %-5u %-20s %-28s %-12s 0x%08x %-7u %s\n", index, static_cast<unsigned>(record.id),
                    record.serializeName.c_str(), record.name.c_str(), record.category.c_str(),
                    static_cast<unsigned>(record.options.value()), record.version, flagsText(record).c_str());
    }
    std::printf("flags: v visible for users, c listed in the catalogue, x excluded from the catalogue\n");
    return 0;
}
