#include "game_objects_serialization/host/stack_tracker.h"

#include <algorithm>
#include <cstdlib>

namespace Tarn
{

constinit thread_local StackTracker::ThreadStack StackTracker::s_threadStack
    __attribute__((tls_model("initial-exec"))) = {nullptr, 0, 0};

namespace
{
/// Set once the thread's buffer has been released: frames pushed later (by destructors of other
/// thread-local objects) are only counted.
constinit thread_local bool t_bufferReleased = false;

constexpr size_t INITIAL_CAPACITY = 64;
} // namespace

struct StackTracker::BufferRelease
{
    BufferRelease() = default;
    BufferRelease(const BufferRelease&) = delete;
    BufferRelease& operator=(const BufferRelease&) = delete;
    ~BufferRelease()
    {
        ThreadStack& stack = s_threadStack;
        std::free(stack.frames);
        stack.frames = nullptr;
        stack.capacity = 0;
        t_bufferReleased = true;
    }
};

void StackTracker::pushBeyondCapacity(const Frame& frame) noexcept
{
    ThreadStack& stack = s_threadStack;
    // Deeper than the stored frames already: storing this one would leave a gap below it.
    if (t_bufferReleased || stack.depth != stack.capacity)
    {
        return;
    }
    const size_t capacity = std::max(INITIAL_CAPACITY, stack.capacity * 2);
    auto* frames = static_cast<Frame*>(std::realloc(stack.frames, capacity * sizeof(Frame)));
    if (!frames)
    {
        return;
    }
    if (!stack.frames)
    {
        // The first buffer of this thread: free it when the thread ends.
        static thread_local BufferRelease release;
    }
    stack.frames = frames;
    stack.capacity = capacity;
    stack.frames[stack.depth] = frame;
}

std::vector<StackTracker::Frame> StackTracker::frames()
{
    const ThreadStack& stack = s_threadStack;
    return std::vector<Frame>(stack.frames, stack.frames + std::min(stack.depth, stack.capacity));
}

} // namespace Tarn
