#pragma once

#include <cstddef>
#include <string>

namespace gos
{

/// The "gos COMMAND: checking 3/120: PATH" line kept at the bottom of a terminal while a long run
/// goes on, rewritten in place. Nothing at all is written when stderr is not a terminal (a pipe, a
/// file, a CI log). Whoever writes anything else to the terminal clears the line first.
class ProgressLine
{
public:
    explicit ProgressLine(std::string command);
    /// Clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Shows that the item `index` (from 0) of `total`, named `name`, is being worked on.
    void show(size_t index, size_t total, const std::string& name);
    /// Takes the line off the terminal, if it is shown.
    void clear();

private:
    std::string m_command;
    bool m_enabled;
    bool m_shown = false;
};

} // namespace gos
