#include "game_objects_serialization/host/stack_tracker.h"

namespace Tarn
{

namespace
{
std::vector<StackTracker::Frame>& threadFrames()
{
    // initial-exec: the host library is linked at start-up, and the general-dynamic model would
    // cost a __tls_get_addr call on every push and pop of these very frequent frames.
    thread_local std::vector<StackTracker::Frame> frames __attribute__((tls_model("initial-exec")));
    return frames;
}
} // namespace

void StackTracker::push(const char* name, const char* file, int line)
{
    threadFrames().push_back(Frame{name, file, line});
}

void StackTracker::pop()
{
    auto& frames = threadFrames();
    if (!frames.empty())
    {
        frames.pop_back();
    }
}

size_t StackTracker::depth()
{
    return threadFrames().size();
}

std::vector<StackTracker::Frame> StackTracker::frames()
{
    return threadFrames();
}

} // namespace Tarn
