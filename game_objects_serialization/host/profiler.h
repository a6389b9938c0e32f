#pragma once

#include "game_objects_serialization/host/gos_host_export.h"

namespace Quor::Profiler
{

/// @brief The host profiler's hook table; each hook is called only when it is set.
struct Hooks
{
    void (*beginScope)(const char* name) = nullptr;
    void (*endScope)() = nullptr;
};

GOS_HOST_API extern Hooks g_hooks;

/// Opens a profiler scope for its lifetime; closes it on every way out.
class Scope
{
public:
    explicit Scope(const char* name)
    {
        if (g_hooks.beginScope) g_hooks.beginScope(name);
    }
    ~Scope()
    {
        if (g_hooks.endScope) g_hooks.endScope();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace Quor::Profiler
