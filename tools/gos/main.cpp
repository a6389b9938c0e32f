// gos: the command-line tool over the game object serialization library. Each subcommand works on
// prefab files with the component types of the loaded game modules.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/gos/tool.h"

namespace
{

// One subcommand's entry in the table: findCommand matches its name, both help printers read its
// texts, and main hands its options to gos::Arguments and then calls run.
struct Command
{
    // Matched exactly and case-sensitively against the first argument, and used in the "gos NAME"
    // prefix of usage and error messages.
    const char* name;
    // The single line shown for the command in the tool help's command list.
    const char* summary;
    /// The usage line's arguments and the description, as --help shows them.
    const char* usage;
    // Printed after the usage line and before COMMON_OPTIONS_HELP. It ends with a line break, and
    // the common text opens with another, so a blank line separates the two.
    const char* description;
    // Given to gos::Arguments together with the arguments that follow the command name. The
    // options every command shares are not listed here.
    std::vector<gos::OptionSpec> options;
    // Called only after the arguments have parsed, --help is known to be absent and the modules
    // are loaded. Its return value becomes the process exit status.
    int (*run)(const gos::Arguments&);
};

// The table is built on the first call as a function-local static and lives until the program
// ends, so pointers that findCommand returns into it stay valid. Its order is the order of the
// tool help's command list.
const std::vector<Command>& commands()
{
    // In each option entry, the long name is followed by its short alias (empty when there is
    // none) and a flag. By the help texts, the flag is true for options that are followed by a
    // value, such as "--output FILE", and false for switches such as "--list".
    static const std::vector<Command> list{
        {"catalogue",
         "write the component catalogue for the visual script editor",
         "[-o FILE] [--list [--format text|json]]",
         "Writes the component catalogue of every registered component type (configuration\n"
         "values, reflected properties, methods and events) to FILE, \"kiln_components.xml\" in\n"
         "the working directory by default, as a content pipeline does for the visual script\n"
         "editor.\n"
         "\n"
         "  -o, --output FILE      where to write the catalogue\n"
         "  --list                 print the registered component types instead (index, type id,\n"
         "                         names, category, options, version and catalogue flags)\n"
         "  --format FORMAT        with --list: text (the default) or json, one JSON document on\n"
         "                         stdout, its shape described in docs/json_output.md\n",
         {{"--output", "-o", true}, {"--list", "", false}, {"--format", "", true}},
         &gos::runCatalogue},
        {"inspect",
         "print a prefab's game objects, components and values",
         "[PREFAB] [--provenance [--overrides FILE]] [--format text|json]",
         "Prints the game objects of PREFAB (name, uuid, state flags), their components and every\n"
         "configuration value as an indented tree. Links name the game object of the prefab\n"
         "they point to. Without PREFAB, the sample prefab is inspected.\n"
         "\n"
         "  --provenance           print every property of each component as an instance has it\n"
         "                         and where its value comes from: [default] (the component\n"
         "                         type's), [prefab], [override], or [override, same as prefab]\n"
         "                         for an override that sets the value the prefab has\n"
         "  --overrides FILE       the instance's \"Overrides\" file (with --provenance)\n"
         "  --format FORMAT        text (the default) or json: one JSON document on stdout, its\n"
         "                         shape described in docs/json_output.md\n",
         {{"--provenance", "", false}, {"--overrides", "", true}, {"--format", "", true}},
         &gos::runInspect},
        {"assets",
         "list the assets prefabs refer to, nested prefabs included",
         "PREFAB... [--depfile FILE --target NAME] [--format text|json]",
         "Lists every asset path that the prefabs and the prefabs nested in them refer to,\n"
         "depth first, one a line, each once: a nested prefab's path is followed by the paths\n"
         "found inside it. For build dependency tracking. Nested prefabs deeper than 5 levels\n"
         "are listed but not opened (status 1).\n"
         "\n"
         "  --depfile FILE         also write the nested prefabs, in the same order, as a\n"
         "                         Make/Ninja depfile: \"NAME: PREFAB...\" (paths as opened:\n"
         "                         under --root DIR when given; spaces escaped as \"\\ \")\n"
         "  --target NAME          the target the depfile names\n"
         "  --format FORMAT        text (the default) or json: one JSON document on stdout, its\n"
         "                         shape described in docs/json_output.md\n",
         {{"--depfile", "", true}, {"--target", "", true}, {"--format", "", true}},
         &gos::runAssets},
        {"validate",
         "check prefabs as a content pipeline does",
         "[PREFAB|FOLDER...] [--stamp FILE [--depfile FILE]] [--format text|json]",
         "Checks each prefab and prints every problem with its file and game object: component\n"
         "types that no loaded module registers, configuration properties that the type lacks,\n"
         "links to uuids that no game object of the prefab has, an \"objectIndex\" beyond the\n"
         "game objects, game object uuids that are missing, malformed or repeated, and nested\n"
         "prefabs that are missing, not prefabs, nested deeper than 5 levels or nested in\n"
         "themselves. Status 1 when a problem is found. Without PREFAB, the sample prefab is\n"
         "checked.\n"
         "\n"
         "A FOLDER is searched, subfolders included, for \"*.prefab\" files, checked in the byte\n"
         "order of their paths; an overrides file NAME.overrides.xml beside NAME.prefab is checked\n"
         "against it as instantiate --overrides checks one. A file that does not read is named on\n"
         "stderr and the others are checked (status 2). The last line counts the problems and the\n"
         "prefabs, and with a FOLDER also the overrides files, the files with problems and those\n"
         "that do not read. On a terminal, stderr shows which file is being checked.\n"
         "\n"
         "  --stamp FILE           touch FILE when no problem is found (status 0), remove it\n"
         "                         otherwise: the output of a build step that runs the check\n"
         "  --depfile FILE         write a Make/Ninja depfile naming the stamp as its target and\n"
         "                         every file read (the prefabs and the prefabs nested in them)\n"
         "                         as its prerequisites; needs --stamp\n"
         "  --format FORMAT        text (the default) or json: one JSON document on stdout, its\n"
         "                         shape described in docs/json_output.md\n",
         {{"--stamp", "", true}, {"--depfile", "", true}, {"--format", "", true}},
         &gos::runValidate},
        {"instantiate",
         "create instances of a prefab in a world",
         "[PREFAB] [--overrides FILE] [--count N]",
         "Creates N instances of PREFAB (1 by default) in a new world: game objects, components\n"
         "with their links resolved and the overrides of FILE applied, state flags; game\n"
         "objects that are not inactive by default are activated. Prints the live hierarchy of\n"
         "the first instance (game objects with their parents, components and configuration)\n"
         "and the time per instance. Without PREFAB, the sample prefab is used.\n"
         "\n"
         "  --overrides FILE       an \"Overrides\" file (its root, or a child of its root)\n"
         "  --count N              number of instances, at least 1\n"
         "  --no-timing            leave the time per instance out\n",
         {{"--overrides", "", true}, {"--count", "", true}, {"--no-timing", "", false}},
         &gos::runInstantiate},
        {"diff",
         "print the overrides that turn one prefab into another",
         "BASE EDITED [--format text|json]",
         "Compares two versions of a prefab, game object by game object (matched by uuid), and\n"
         "prints the \"Overrides\" XML that turns BASE into EDITED. Differences that overrides\n"
         "cannot express (added or removed game objects or components, changed names or\n"
         "flags) are reported on stderr, with status 1.\n"
         "\n"
         "  --format FORMAT        text (the default) or json: one JSON document on stdout, its\n"
         "                         shape described in docs/json_output.md\n",
         {{"--format", "", true}},
         &gos::runDiff},
        {"apply",
         "write a prefab with overrides baked in",
         "PREFAB OVERRIDES -o OUT",
         "Writes PREFAB to OUT with the property values of the OVERRIDES file in place of its\n"
         "own. Overrides naming a game object, component or property the prefab cannot take\n"
         "are reported and skipped, with status 1.\n"
         "\n"
         "  -o, --output OUT       where to write the prefab (required)\n",
         {{"--output", "-o", true}},
         &gos::runApply},
        {"graph",
         "draw a prefab's game objects, hierarchy, links and nested prefabs",
         "[PREFAB] [-o FILE]",
         "Writes PREFAB as a Graphviz dot graph: a box for each game object with its name and\n"
         "component types, a bold edge from each parent to its child (\"Hierarchy\" component),\n"
         "a dashed edge for each other link, labelled with its component and property, and a\n"
         "folder for each nested prefab (at any depth) with a dotted edge from what nests it.\n"
         "Links to uuids no game object has lead to a box of their own. Render it with\n"
         "'dot -Tsvg FILE -o PICTURE.svg'. Without PREFAB, the sample prefab is drawn.\n"
         "\n"
         "  -o, --output FILE      where to write the graph (stdout by default)\n",
         {{"--output", "-o", true}},
         &gos::runGraph},
    };
    // The same vector is returned on every call, so the table is never rebuilt.
    return list;
}

// Appended to both the tool help and every command's help. It opens with a line break, so it
// stands apart from the text printed before it.
const char* COMMON_OPTIONS_HELP =
    "\n"
    "Options of every command:\n"
    "  --module FILE          load the game module FILE (repeatable) instead of the sample module\n"
    "  --no-default-module    load no module unless --module names one\n"
    "  --root DIR             take nested prefab paths inside prefabs from DIR\n"
    "  -h, --help             show this help\n"
    "\n"
    "validate, inspect, assets, diff and catalogue --list also take --format json: one JSON\n"
    "document on stdout instead of text, every problem with its file, line, column, game\n"
    "object, component, property, severity and message.\n"
    "\n"
    "Paths are taken relative to the working directory, nested prefab paths inside prefabs\n"
    "too unless --root names another folder. Exit status: 0 success, 1 problems found, 2 usage\n"
    "or input error.\n";

// Printed to stderr when gos is run with no arguments (status 2) and to stdout when help is asked
// for (status 0).
void printToolHelp(std::FILE* out)
{
    std::fprintf(out, "Usage: gos COMMAND [ARGS...] [OPTIONS]\n\n"
                      "Works on prefabs with the component types of a game module (the sample game's\n"
                      "module unless --module names another).\n\nCommands:\n");
    for (const Command& command : commands())
    {
        // The name is padded to 13 columns so every summary starts at the same column. The longest
        // name, "instantiate", has 11 characters.
        std::fprintf(out, "  %-13s %s\n", command.name, command.summary);
    }
    std::fprintf(out, "%s\nRun 'gos COMMAND --help' for a command's arguments.\n", COMMON_OPTIONS_HELP);
}

// Always printed to stdout, because it is only reached when help was asked for, either through
// "gos help NAME" or through --help.
void printCommandHelp(const Command& command)
{
    // For diff this prints "Usage: gos diff BASE EDITED [--format text|json] [OPTIONS]", a blank
    // line, then its description and the common options.
    std::printf("Usage: gos %s %s [OPTIONS]\n\n%s%s", command.name, command.usage, command.description,
                COMMON_OPTIONS_HELP);
}

// A linear search over the table. It returns a pointer into the static list, or null when no
// command has exactly that name.
const Command* findCommand(const std::string& name)
{
    for (const Command& command : commands())
    {
        if (name == command.name)
        {
            return &command;
        }
    }
    return nullptr;
}

// Prints the message with a hint and returns EXIT_USAGE. With no command the prefix is "gos"; with
// one it is, for example, "gos diff", giving "gos diff: MESSAGE" then "Try 'gos diff --help'.".
int usageError(const std::string& command, const std::string& message)
{
    const std::string prefix = command.empty() ? "gos" : "gos " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", prefix.c_str(), message.c_str(), prefix.c_str());
    return gos::EXIT_USAGE;
}

} // namespace

// The first argument chooses either help or a command. The remaining arguments are parsed against
// that command's options, modules are loaded, and the command runs. Every exception is turned into
// a message on stderr and exit status 2.
int main(int argc, char** argv)
{
    // argv[0], the program's own path, is left out, so args.front() is the command or help word.
    std::vector<std::string> args(argv + 1, argv + argc);
    // With nothing to do, the tool help goes to stderr as a usage error.
    if (args.empty())
    {
        printToolHelp(stderr);
        return gos::EXIT_USAGE;
    }
    const std::string name = args.front();
    // "help" with no argument behaves like --help. "help NAME" falls through to the branch below.
    if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1))
    {
        printToolHelp(stdout);
        return gos::EXIT_OK;
    }
    if (name == "help")
    {
        // args[1] exists here because args.size() is above 1. Any arguments after NAME are
        // ignored.
        const Command* command = findCommand(args[1]);
        if (!command)
        {
            return usageError("", "unknown command '" + args[1] + "'");
        }
        printCommandHelp(*command);
        return gos::EXIT_OK;
    }
    // Anything other than help must name a command. An unknown name gets the bare "gos" prefix,
    // since there is no command to name.
    const Command* command = findCommand(name);
    if (!command)
    {
        return usageError("", "unknown command '" + name + "'");
    }
    // Drops the command name so that Arguments sees only the command's own arguments and options.
    args.erase(args.begin());
    try
    {
        // Parsing against the command's option table can throw UsageError; the first catch below
        // reports that under the command's prefix.
        const gos::Arguments arguments(args, command->options);
        // Checked before any module loads, so a command's help shows even when a module named by
        // --module would fail to load.
        if (arguments.has("--help"))
        {
            printCommandHelp(*command);
            return gos::EXIT_OK;
        }
        // The sink is installed before any module loads or any command runs.
        gos::installMessageSink();
        gos::loadModules(arguments);
        // The status follows the help's convention: 0 for success, 1 when problems are found, 2
        // for usage or input errors.
        const int status = command->run(arguments);
        // Output still buffered on stdout is written out before the status is returned.
        std::fflush(stdout);
        return status;
    }
    catch (const gos::UsageError& error)
    {
        // Usage errors repeat the "Try '... --help'" hint with the command's own prefix.
        return usageError(command->name, error.what());
    }
    catch (const gos::InputError& error)
    {
        // stdout is flushed before the message goes to stderr. When both streams reach the same
        // terminal, what the command already printed therefore appears before the error.
        std::fflush(stdout);
        std::fprintf(stderr, "gos %s: %s\n", command->name, error.what());
        // Input errors carry no help hint but share status 2 with usage errors.
        return gos::EXIT_USAGE;
    }
    catch (const std::exception& error)
    {
        // Whatever escapes the library or a game module ends the command, never the process
        // without a word.
        std::fflush(stdout);
        std::fprintf(stderr, "gos %s: %s\n", command->name, error.what());
        // Any other standard exception ends the command with the same status as an input error.
        return gos::EXIT_USAGE;
    }
    catch (...)
    {
        // An exception not derived from std::exception carries no text, so a fixed message names
        // the command instead.
        std::fflush(stdout);
        std::fprintf(stderr, "gos %s: unknown exception\n", command->name);
        return gos::EXIT_USAGE;
    }
}
