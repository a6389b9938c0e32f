#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gos/problem.h"

// The gos command-line tool: one Command per subcommand, run over the parsed arguments.
namespace gos
{

/// Exit statuses: 0 success, 1 problems found in the input, 2 a usage or input error.
enum ExitCode : int
{
    EXIT_OK = 0,
    EXIT_PROBLEMS = 1,
    EXIT_USAGE = 2,
};

/// An input the command cannot work on (a file that does not open, a module that does not load):
/// reported on stderr, exit status 2.
class InputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A command line the command does not accept: reported on stderr with a pointer to --help,
/// exit status 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One option a command accepts besides the common ones: its long name ("--count"), an optional
/// one-letter alias ("-o") and whether it takes a value.
struct OptionSpec
{
    std::string name;
    std::string alias;
    bool takesValue = false;
};

/// A command line after the subcommand name: options (as "--name value", "--name=value" or the
/// alias followed by its value) and positional arguments in order; "--" ends the options. The
/// common options (--module FILE, repeatable; --no-default-module; --root DIR; --help, -h) are always known.
class Arguments
{
public:
    /// @throws UsageError for an unknown option or an option missing its value.
    Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& options);

    const std::vector<std::string>& positionals() const { return m_positionals; }
    bool has(const std::string& name) const;
    /// The last value given for the option, if any.
    std::optional<std::string> value(const std::string& name) const;
    /// Every value given for the option, in order.
    std::vector<std::string> values(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> m_options;
    std::vector<std::string> m_positionals;
};

/// How a command writes its result: text for people (the default) or one JSON document.
enum class OutputFormat
{
    Text,
    Json,
};

/// The output format --format names ("text" or "json"); text when it is not given.
/// @throws UsageError for any other value.
OutputFormat outputFormat(const Arguments& args);

/// The options every subcommand accepts.
const std::vector<OptionSpec>& commonOptions();

/// Loads the game modules the arguments name (--module, repeatable), or the sample module when
/// none is named and --no-default-module is not given. Relative paths are taken from the working
/// directory.
/// @throws InputError when a module does not load.
void loadModules(const Arguments& args);

/// The folder nested prefab paths inside prefabs are taken from (--root DIR); empty for the
/// working directory.
std::string assetRoot(const Arguments& args);

/// The sample prefab that inspect, validate and instantiate use when given none: its path from the
/// working directory when the working directory is the source tree, else its absolute path.
std::string samplePrefabPath();

/// Library messages (the host's message sink) are written to stderr as "gos: <level>: <text>";
/// this is how many of them were warnings or worse since the program started.
size_t reportedLibraryProblems();
/// Routes the library's messages to stderr in the tool's form and counts them.
void installMessageSink();

/// Checks the number of positional arguments.
/// @throws UsageError "missing <what>" below `min`, "unexpected argument '<arg>'" above `max`.
void checkPositionals(const Arguments& args, size_t min, size_t max, const std::string& what);

/// While it lives, the library's warnings and errors are collected here instead of being written
/// to stderr (and counted). Captures nest: the newest one collects until it goes.
class LibraryMessageCapture
{
public:
    struct Message
    {
        int priority = 0;
        std::string text;
    };

    LibraryMessageCapture();
    ~LibraryMessageCapture();
    LibraryMessageCapture(const LibraryMessageCapture&) = delete;
    LibraryMessageCapture& operator=(const LibraryMessageCapture&) = delete;

    /// The texts collected so far, in order.
    const std::vector<std::string>& texts() const { return m_texts; }
    /// The same with their priorities.
    const std::vector<Message>& messages() const { return m_messages; }

    void add(int priority, const std::string& text);

    /// The messages collected so far as problems of `file` (empty for none), with the severity of
    /// their priority.
    std::vector<Problem> problems(const std::string& file) const;

private:
    std::vector<std::string> m_texts;
    std::vector<Message> m_messages;
    LibraryMessageCapture* m_previous = nullptr;
};

/// A non-negative decimal number, the whole text.
/// @throws UsageError naming the option when the text is not one.
size_t parseCount(const std::string& option, const std::string& text);

int runCatalogue(const Arguments& args);
int runInspect(const Arguments& args);
int runAssets(const Arguments& args);
int runValidate(const Arguments& args);
int runInstantiate(const Arguments& args);
int runDiff(const Arguments& args);
int runApply(const Arguments& args);
int runGraph(const Arguments& args);

} // namespace gos
