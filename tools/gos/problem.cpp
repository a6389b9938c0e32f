#include "tools/gos/problem.h"

#include <charconv>
#include <string_view>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/debug_message.h"

namespace gos
{

namespace
{

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

/// Reads "NUMBER" at the front of `text` and takes it off; false, `text` unchanged, when none is there.
bool takeNumber(std::string_view& text, unsigned int& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
    {
        return false;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

/// Takes ":LINE:COLUMN" off the front of `rest` into the problem; `rest` unchanged when it does not
/// open with one.
void takePlace(std::string_view& rest, Problem& problem)
{
    std::string_view place = rest;
    unsigned int line = 0;
    unsigned int column = 0;
    if (startsWith(place, ":") && (place.remove_prefix(1), takeNumber(place, line)) && startsWith(place, ":") &&
        (place.remove_prefix(1), takeNumber(place, column)))
    {
        problem.line = line;
        problem.column = column;
        rest = place;
    }
}

/// Takes "game object 'NAME' (UUID): " off the front of `rest` into the problem. The label ends at
/// the first "): "; the name at the last "' (" before it, as uuids hold no quotes.
void takeGameObject(std::string_view& rest, Problem& problem)
{
    constexpr std::string_view OPENING = "game object '";
    const size_t end = rest.find("): ");
    if (!startsWith(rest, OPENING) || end == std::string_view::npos)
    {
        return;
    }
    const std::string_view label = rest.substr(OPENING.size(), end - OPENING.size());
    const size_t split = label.rfind("' (");
    if (split == std::string_view::npos)
    {
        return;
    }
    problem.gameObject = GameObjectRef{std::string(label.substr(0, split)), std::string(label.substr(split + 3))};
    rest.remove_prefix(end + 3);
}

/// The quoted name after `opening` at the front of `text`, and where its closing quote stands.
std::optional<std::pair<std::string, size_t>> quotedAfter(std::string_view text, std::string_view opening)
{
    if (!startsWith(text, opening))
    {
        return std::nullopt;
    }
    const size_t close = text.find('\'', opening.size());
    if (close == std::string_view::npos)
    {
        return std::nullopt;
    }
    return std::make_pair(std::string(text.substr(opening.size(), close - opening.size())), close);
}

} // namespace

const char* severityName(Severity severity)
{
    switch (severity)
    {
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        return "error";
    case Severity::Critical:
        return "critical";
    }
    return "error";
}

Severity severityOfPriority(int priority)
{
    if (priority >= Tarn::MESSAGE_PRIORITY_CRITICAL)
    {
        return Severity::Critical;
    }
    return priority >= Tarn::MESSAGE_PRIORITY_ERROR ? Severity::Error : Severity::Warning;
}

std::string Problem::text() const
{
    std::string out = file + Tarn::DataSection::TextPosition{line, column}.suffix();
    if (gameObject && gameObject->name)
    {
        out += (out.empty() ? "" : ": ") + ("game object '" + *gameObject->name + "' (" + gameObject->uuid + ")");
    }
    return out + (out.empty() ? "" : ": ") + message;
}

void readSubject(Problem& problem)
{
    const std::string_view message = problem.message;
    size_t afterComponent = 0;
    for (const std::string_view opening : {"component type '", "component '"})
    {
        if (const auto component = quotedAfter(message, opening))
        {
            problem.component = component->first;
            afterComponent = component->second + 1;
            break;
        }
    }
    // The ways the tool's and the library's sentences go on from a component to one of its properties.
    for (const std::string_view opening : {": property '", ". Property '", " has no property '", "property '"})
    {
        if (opening == "property '" && afterComponent != 0)
        {
            continue;
        }
        if (const auto property = quotedAfter(message.substr(afterComponent), opening))
        {
            problem.property = property->first;
            return;
        }
    }
}

Problem problemFromText(const std::string& file, const std::string& text, Severity severity)
{
    Problem problem;
    problem.file = file;
    problem.severity = severity;
    std::string_view rest = text;
    if (!file.empty() && startsWith(rest, file))
    {
        std::string_view located = rest.substr(file.size());
        Problem place;
        takePlace(located, place);
        if (startsWith(located, ": "))
        {
            located.remove_prefix(2);
            problem.line = place.line;
            problem.column = place.column;
            takeGameObject(located, problem);
            rest = located;
        }
    }
    problem.message = std::string(rest);
    readSubject(problem);
    return problem;
}

void printProblems(std::FILE* out, const char* command, const std::vector<Problem>& problems)
{
    // Whatever the command has written so far goes first, as it was written before.
    std::fflush(stdout);
    for (const Problem& problem : problems)
    {
        const std::string line = problem.text();
        if (command && *command)
        {
            std::fprintf(out, "gos %s: %s\n", command, line.c_str());
        }
        else
        {
            std::fprintf(out, "%s\n", line.c_str());
        }
    }
}

} // namespace gos
