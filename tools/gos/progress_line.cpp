/*
 * Draws a one-line status on stderr and rewrites it in place with a return-and-erase sequence;
 * show marks the line as on screen, and clear, also run by the destructor, erases it only then.
 */
#include "tools/gos/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace gos
{

namespace
{

/// Back to the start of the line, and the line erased.
constexpr const char* ERASE_LINE = "\r\033[K";

} // namespace

ProgressLine::ProgressLine(std::string command) : m_command(std::move(command)), m_enabled(isatty(fileno(stderr)) == 1)
{
}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(size_t index, size_t total, const std::string& name)
{
    if (m_enabled)
    {
        // The index is shown plus one, so item 0 of 120 reads "1/120".
        std::fprintf(stderr, "%sgos %s: checking %zu/%zu: %s", ERASE_LINE, m_command.c_str(), index + 1, total,
                     name.c_str());
        std::fflush(stderr);
        m_shown = true;
    }
}

void ProgressLine::clear()
{
    if (m_shown)
    {
        std::fputs(ERASE_LINE, stderr);
        std::fflush(stderr);
        m_shown = false;
    }
}

} // namespace gos
