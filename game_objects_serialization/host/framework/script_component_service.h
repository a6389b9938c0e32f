#pragma once

#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/service.h"

namespace Tarn::Kiln
{

/// @brief The host's script service: loads the script modules that define script component types.
class GOS_HOST_API IScriptComponentService : public IService
{
public:
    /// One failed module and why it failed, as one line.
    struct ModuleFailureDescription
    {
        std::string description;
    };

    /// @brief The modules that failed at the last load, in the order the service reported them.
    struct GOS_HOST_API FailedModules
    {
        std::vector<ModuleFailureDescription> modules;

        bool hasFailedModules() const { return !modules.empty(); }
        /// Logs a summary in the category "Kiln": one informational line when nothing failed,
        /// otherwise an error with the count followed by one error line per module.
        void printState() const;
    };

    ~IScriptComponentService() override;

    /// Loads the script modules; `reload` is false at start-up and true on a reload.
    virtual void loadModules(bool reload) = 0;
    virtual void unloadModules() = 0;
    /// The report of the last load.
    virtual const FailedModules& failedModules() const = 0;
};

} // namespace Tarn::Kiln
