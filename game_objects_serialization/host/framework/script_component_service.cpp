/*
 * Implements the script service's destructor and the logging of its failure report. The log gets
 * one info line when every module loaded, and otherwise an error with the count, then one raw-text
 * line per failed module.
 */
#include "game_objects_serialization/host/framework/script_component_service.h"

#include "game_objects_serialization/host/debug_message.h"

namespace Tarn::Kiln
{

IScriptComponentService::~IScriptComponentService() = default;

void IScriptComponentService::FailedModules::printState() const
{
    static const char* const CATEGORY = "Kiln";
    if (modules.empty())
    {
        DebugMessageHelper(0, MESSAGE_PRIORITY_INFO, CATEGORY, 0).message("Kiln: All script modules loaded\n");
        return;
    }
    const DebugMessageHelper error(0, MESSAGE_PRIORITY_ERROR, CATEGORY, 0);
    // `%zu` matches the size_t that size() returns.
    error.message("Kiln: Failed script modules: %zu. Please, look game.log for traceback info", modules.size());
    for (const auto& module : modules)
    {
        // The description comes from the script runtime and may hold '%': never a format.
        error.messageText("\t" + module.description);
    }
}

} // namespace Tarn::Kiln
