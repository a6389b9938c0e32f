#pragma once

#include <string>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

/// @brief Per-thread stack of named frames, pushed by operations for their duration so that a
/// crash report or a debugger can show what the library was doing.
class GOS_HOST_API StackTracker
{
public:
    struct Frame
    {
        const char* name;
        const char* file;
        int line;
    };

    static void push(const char* name, const char* file, int line);
    static void pop();
    static size_t depth();
    /// The frames of the calling thread, outermost first.
    static std::vector<Frame> frames();

    /// Pushes on construction and pops on every way out of the scope.
    class Scope
    {
    public:
        Scope(const char* name, const char* file, int line) { StackTracker::push(name, file, line); }
        ~Scope() { StackTracker::pop(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace Tarn

#define TARN_STACK_TRACKER_CONCAT_INNER(a, b) a##b
#define TARN_STACK_TRACKER_CONCAT(a, b) TARN_STACK_TRACKER_CONCAT_INNER(a, b)
#define TARN_STACK_FRAME(name) \
    ::Tarn::StackTracker::Scope TARN_STACK_TRACKER_CONCAT(tarnStackFrame_, __LINE__)(name, __FILE__, __LINE__)
