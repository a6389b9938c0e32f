#pragma once

#include <cstddef>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

/// @brief Per-thread stack of named frames, pushed by operations for their duration so that a
/// crash report or a debugger can show what the library was doing.
///
/// push and pop are inline: frames are pushed by the hottest operations (every pool element
/// operation), so they cost a few stores and no call while the thread's buffer has room. The
/// buffer grows out of line; when it cannot, deeper frames are counted but not kept, so every
/// pop still matches its push and depth() stays exact.
class GOS_HOST_API StackTracker
{
public:
    struct Frame
    {
        const char* name;
        const char* file;
        int line;
    };

    /// One thread's frames: the first min(depth, capacity) are stored, outermost first.
    struct ThreadStack
    {
        Frame* frames;
        size_t depth;
        size_t capacity;
    };

    /// Pushes a frame; returns the depth before it.
    static size_t push(const char* name, const char* file, int line) noexcept
    {
        ThreadStack& stack = s_threadStack;
        const size_t depth = stack.depth;
        if (depth < stack.capacity) [[likely]]
        {
            stack.frames[depth] = Frame{name, file, line};
        }
        else
        {
            pushBeyondCapacity(Frame{name, file, line});
        }
        stack.depth = depth + 1;
        return depth;
    }

    /// Pushes `outer`, then `inner` above it, with one check for room and one store of the depth:
    /// what an operation that runs inside another pushes when it is entered through it. Returns
    /// the depth before both.
    static size_t pushPair(const Frame& outer, const Frame& inner) noexcept
    {
        ThreadStack& stack = s_threadStack;
        const size_t depth = stack.depth;
        if (depth + 2 <= stack.capacity) [[likely]]
        {
            stack.frames[depth] = outer;
            stack.frames[depth + 1] = inner;
            stack.depth = depth + 2;
            return depth;
        }
        push(outer.name, outer.file, outer.line);
        push(inner.name, inner.file, inner.line);
        return depth;
    }

    static void pop() noexcept
    {
        ThreadStack& stack = s_threadStack;
        if (stack.depth != 0)
        {
            --stack.depth;
        }
    }

    static size_t depth() noexcept { return s_threadStack.depth; }
    /// The stored frames of the calling thread, outermost first (all of them unless the buffer
    /// could not grow).
    static std::vector<Frame> frames();

    /// Pushes on construction and pops on every way out of the scope. Scopes nest, so the pop
    /// puts back the depth the push found: one store, where pop() reads and tests first.
    class Scope
    {
    public:
        Scope(const char* name, const char* file, int line) noexcept : m_depth(StackTracker::push(name, file, line)) {}
        ~Scope() { s_threadStack.depth = m_depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        size_t m_depth;
    };

    /// pushPair on construction; both frames go on every way out of the scope.
    class PairScope
    {
    public:
        PairScope(const Frame& outer, const Frame& inner) noexcept : m_depth(StackTracker::pushPair(outer, inner)) {}
        ~PairScope() { s_threadStack.depth = m_depth; }
        PairScope(const PairScope&) = delete;
        PairScope& operator=(const PairScope&) = delete;

    private:
        size_t m_depth;
    };

private:
    /// Grows the buffer to store `frame` at the current depth; leaves it unstored when the
    /// buffer cannot grow (or the thread is exiting). Does not change the depth.
    static void pushBeyondCapacity(const Frame& frame) noexcept;

    /// Frees the thread's buffer when the thread ends.
    struct BufferRelease;

    // Constant-initialised and trivially destructible, so the inline accessors need no TLS
    // wrapper call; initial-exec because the host library is linked at start-up, never opened
    // later, and the general-dynamic model would cost a __tls_get_addr call per access.
    static constinit thread_local ThreadStack s_threadStack __attribute__((tls_model("initial-exec")));
};

} // namespace Tarn

#define TARN_STACK_TRACKER_CONCAT_INNER(a, b) a##b
#define TARN_STACK_TRACKER_CONCAT(a, b) TARN_STACK_TRACKER_CONCAT_INNER(a, b)
#define TARN_STACK_FRAME(name)                                                                                         \
    ::Tarn::StackTracker::Scope TARN_STACK_TRACKER_CONCAT(tarnStackFrame_, __LINE__)(name, __FILE__, __LINE__)
