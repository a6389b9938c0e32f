// gos catalogue: the component catalogue that the visual script editor reads, or a listing of the
// registered component types.

#include <cstdio>
#include <string>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "tools/gos/json_output.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace
{

// v: visible for users, c: listed in the catalogue, x: excluded from the catalogue.
std::string catalogueFlags(const Tarn::ComponentRecord& record)
{
    // Three characters in a fixed order, with '-' for a flag not set: a record visible for users
    // and excluded from the catalogue gives "v-x".
    std::string flags;
    flags += record.visibleForUser ? 'v' : '-';
    flags += record.listedInCatalogue ? 'c' : '-';
    flags += record.excludedFromCatalogue ? 'x' : '-';
    return flags;
}

void listComponentTypes()
{
    const Tarn::ComponentLibrary& library = Tarn::ComponentLibrary::instance();
    std::printf("Registered component types: %zu\n", library.componentsCount());
    // With no registered type, only the count line is printed, without the column header.
    if (library.componentsCount() == 0)
    {
        return;
    }
    std::printf("%-5s %-5s %-16s %-28s %-10s %-10s %-7s %s\n", "index", "id", "serializeName", "name", "category",
                "options", "version", "flags");
    const auto& records = library.components();
    for (size_t index = 0; index < records.size(); ++index)
    {
        const Tarn::ComponentRecord& record = records[index];
        // Columns line up with the header above, and options print as eight hex digits. The index
        // is the record's place in the library's list, which can differ from its id.
        std::printf("%-5zu %-5u %-16s %-28s %-10s 0x%08x %-7u %s\n", index, static_cast<unsigned>(record.id),
                    record.serializeName.c_str(), record.name.c_str(), record.category.c_str(),
                    static_cast<unsigned>(record.options.value()), record.version, catalogueFlags(record).c_str());
    }
    std::printf("flags: v visible for users, c listed in the catalogue, x excluded from the catalogue\n");
}

void listComponentTypesJson()
{
    // Unlike the text listing, this document is printed even with no registered type, holding an
    // empty array.
    Json document = jsonDocument("catalogue-list");
    Json& types = document["componentTypes"] = Json::array();
    const auto& records = Tarn::ComponentLibrary::instance().components();
    for (size_t index = 0; index < records.size(); ++index)
    {
        const Tarn::ComponentRecord& record = records[index];
        types.push_back({{"index", index},
                         {"id", record.id},
                         {"serializeName", record.serializeName},
                         {"name", record.name},
                         {"category", record.category},
                         {"options", record.options.value()},
                         {"version", record.version},
                         {"visibleForUser", record.visibleForUser},
                         {"listedInCatalogue", record.listedInCatalogue},
                         {"excludedFromCatalogue", record.excludedFromCatalogue}});
    }
    printJson(document);
}

} // namespace

int runCatalogue(const Arguments& args)
{
    // The command takes no positional argument.
    checkPositionals(args, 0, 0, "");
    const OutputFormat format = outputFormat(args);
    if (args.has("--list"))
    {
        // --list only reads the library and writes no file, so an --output given with it is
        // refused rather than ignored.
        if (args.has("--output"))
        {
            throw UsageError("--list writes no file; leave out --output");
        }
        if (format == OutputFormat::Json)
        {
            listComponentTypesJson();
        }
        else
        {
            listComponentTypes();
        }
        return EXIT_OK;
    }
    // Without --list the command writes the XML catalogue, which has no JSON form.
    if (format == OutputFormat::Json)
    {
        throw UsageError("--format json goes with --list: the catalogue itself is XML");
    }
    const std::string path = args.value("--output").value_or(SerializeXML::CATALOGUE_FILE_NAME);
    SerializeXML::ComponentSerializer serializer;
    serializer.serializeComponents();
    size_t count = 0;
    // Counts the component items that serializeComponents has just built, for the message below.
    serializer.visitComponents([&count](const SerializeXML::VseComponentItem*) { ++count; });
    if (!serializer.writeToFile(path))
    {
        throw InputError("cannot write the catalogue to '" + path + "'");
    }
    // The singular "type" is used only for exactly one.
    std::printf("Wrote %zu component %s to %s\n", count, count == 1 ? "type" : "types", path.c_str());
    return EXIT_OK;
}

} // namespace gos
