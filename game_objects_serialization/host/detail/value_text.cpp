/*
 * Logs a warning for each refused section value unless a RefusalsAlreadyTold scope is alive on
 * this thread; scopes only bump a thread-local counter, so they nest and never silence other
 * threads.
 */
#include "game_objects_serialization/host/detail/value_text.h"

#include "game_objects_serialization/host/data_section_text_writer.h"
#include "game_objects_serialization/host/debug_message.h"

namespace Tarn
{

namespace detail
{

/// The RefusalsAlreadyTold scopes alive on this thread.
thread_local unsigned t_refusalsTold = 0;

bool refuseValue(std::string_view tag, const TextFault& fault)
{
    // Inside a scope the refusal is silent, but still returns false so that acceptValue rejects
    // the value.
    if (t_refusalsTold != 0)
    {
        return false;
    }
    logWarning("Value of \"" + std::string(tag) + "\" not written: " + fault.describe());
    return false;
}

} // namespace detail

RefusalsAlreadyTold::RefusalsAlreadyTold() noexcept
{
    ++detail::t_refusalsTold;
}

RefusalsAlreadyTold::~RefusalsAlreadyTold()
{
    --detail::t_refusalsTold;
}

} // namespace Tarn
