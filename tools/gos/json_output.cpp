#include "tools/gos/json_output.h"

#include <cstdio>

namespace gos
{

namespace
{

nlohmann::json textOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

nlohmann::json numberOrNull(unsigned int number)
{
    return number == 0 ? nlohmann::json(nullptr) : nlohmann::json(number);
}

} // namespace

nlohmann::json jsonDocument(const std::string& command)
{
    return {{"format", "gos-" + command}, {"version", JSON_FORMAT_VERSION}};
}

void to_json(nlohmann::json& out, const Problem& problem)
{
    nlohmann::json gameObject(nullptr);
    if (problem.gameObject)
    {
        gameObject = {{"name", problem.gameObject->name ? nlohmann::json(*problem.gameObject->name) : nullptr},
                      {"uuid", problem.gameObject->uuid}};
    }
    out = {{"file", textOrNull(problem.file)},
           {"line", numberOrNull(problem.line)},
           {"column", numberOrNull(problem.column)},
           {"gameObject", gameObject},
           {"component", textOrNull(problem.component)},
           {"property", textOrNull(problem.property)},
           {"severity", severityName(problem.severity)},
           {"message", problem.message},
           {"text", problem.text()}};
}

void printJson(const nlohmann::json& document)
{
    // Invalid UTF-8 in a file's names or values is replaced rather than ending the command.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace gos
