/*
 * Splits a command's argument list into positional arguments and named options, checked against
 * the options common to every command and those the command passes in. Options are kept as (name,
 * value) pairs in command-line order under their full name, so an alias and its name count as one
 * option, and a repeated option keeps every value. The helpers below turn those pairs into the
 * root folder, the output format, checks on the number of positionals and whole numbers. Each
 * throws UsageError for input that does not fit.
 */
#include <algorithm>
#include <charconv>
#include <string_view>

#include "tools/gos/tool.h"

namespace gos
{

namespace
{

// Searches the common options before the command's own, so a common option wins over a command
// option with the same name or alias. An empty alias never matches.
const OptionSpec* findOption(const std::vector<OptionSpec>& options, std::string_view text)
{
    for (const std::vector<OptionSpec>* list : {&commonOptions(), &options})
    {
        const auto found =
            std::find_if(list->begin(), list->end(),
                         [text](const OptionSpec& option)
                         { return option.name == text || (!option.alias.empty() && option.alias == text); });
        if (found != list->end())
        {
            return &*found;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<OptionSpec>& commonOptions()
{
    static const std::vector<OptionSpec> options{
        {"--module", "", true},
        {"--no-default-module", "", false},
        {"--root", "", true},
        {"--help", "-h", false},
    };
    return options;
}

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& options)
{
    bool optionsEnded = false;
    for (size_t index = 0; index < args.size(); ++index)
    {
        const std::string& arg = args[index];
        // A lone "-", anything not starting with "-", and every argument after "--" are
        // positionals.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
        {
            m_positionals.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        // Only long options split at "=": "--root=/a" gives the name "--root" and the value "/a",
        // while "-h=x" is looked up whole and so is unknown.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const OptionSpec* option = findOption(options, name);
        if (!option)
        {
            throw UsageError("unknown option '" + name + "'");
        }
        if (!option->takesValue)
        {
            if (equals != std::string::npos)
            {
                throw UsageError("option '" + option->name + "' takes no value");
            }
            // Stored under the option's own name, so "-h" is recorded as "--help".
            m_options.emplace_back(option->name, std::string());
            continue;
        }
        if (equals != std::string::npos)
        {
            m_options.emplace_back(option->name, arg.substr(equals + 1));
        }
        else if (index + 1 < args.size())
        {
            // The next argument is taken as the value even when it starts with "-": "--root
            // --help" sets the root to "--help".
            m_options.emplace_back(option->name, args[++index]);
        }
        else
        {
            throw UsageError("option '" + option->name + "' needs a value");
        }
    }
}

bool Arguments::has(const std::string& name) const
{
    return std::any_of(m_options.begin(), m_options.end(),
                       [&name](const auto& option) { return option.first == name; });
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    // The last occurrence wins, so "--root a --root b" gives "b"; the result is empty when the
    // option was not given.
    std::optional<std::string> result;
    for (const auto& [option, text] : m_options)
    {
        if (option == name)
        {
            result = text;
        }
    }
    return result;
}

std::vector<std::string> Arguments::values(const std::string& name) const
{
    std::vector<std::string> result;
    for (const auto& [option, text] : m_options)
    {
        if (option == name)
        {
            result.push_back(text);
        }
    }
    return result;
}

std::string assetRoot(const Arguments& args)
{
    return args.value("--root").value_or(std::string());
}

OutputFormat outputFormat(const Arguments& args)
{
    const std::string format = args.value("--format").value_or("text");
    if (format == "text")
    {
        return OutputFormat::Text;
    }
    if (format == "json")
    {
        return OutputFormat::Json;
    }
    throw UsageError("option '--format' takes 'text' or 'json', not '" + format + "'");
}

void checkPositionals(const Arguments& args, size_t min, size_t max, const std::string& what)
{
    const std::vector<std::string>& positionals = args.positionals();
    if (positionals.size() < min)
    {
        throw UsageError("missing " + what);
    }
    if (positionals.size() > max)
    {
        // Only the first surplus argument, at index `max`, is named in the message.
        throw UsageError("unexpected argument '" + positionals[max] + "'");
    }
}

size_t parseCount(const std::string& option, const std::string& text)
{
    size_t value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be digits: "12x" stops before its end, "-1", "+1" and " 1" do not parse,
    // and a value too big for size_t sets an error. Leading zeros are accepted, so "007" gives 7.
    const auto [position, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || position != end)
    {
        throw UsageError("option '" + option + "' needs a whole number, not '" + text + "'");
    }
    return value;
}

} // namespace gos
