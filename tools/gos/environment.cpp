// What the tool sets up around a command: the game modules, the library's messages and the
// sample prefab's location.

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "game_objects_serialization/host/debug_message.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace
{

std::atomic<size_t> g_libraryProblems{0};
/// Where warnings and errors go instead of stderr while a LibraryMessageCapture lives.
LibraryMessageCapture* g_capture = nullptr;

const char* levelName(int priority)
{
    switch (priority)
    {
    case Tarn::MESSAGE_PRIORITY_INFO:
        return "info";
    case Tarn::MESSAGE_PRIORITY_WARNING:
        return "warning";
    case Tarn::MESSAGE_PRIORITY_ERROR:
        return "error";
    case Tarn::MESSAGE_PRIORITY_CRITICAL:
        return "critical";
    default:
        return "message";
    }
}

/// The sample module: where the installed tool has it beside its own folder, else where the build
/// put it.
std::string defaultModule()
{
    std::error_code error;
    const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
    {
        const std::filesystem::path installed = tool.parent_path() / GOS_INSTALLED_DEFAULT_MODULE;
        if (std::filesystem::exists(installed, error))
        {
            return installed.lexically_normal().string();
        }
    }
    return GOS_DEFAULT_MODULE;
}

} // namespace

void loadModules(const Arguments& args)
{
    std::vector<std::string> modules = args.values("--module");
    if (modules.empty() && !args.has("--no-default-module"))
    {
        modules.push_back(defaultModule());
    }
    for (const std::string& module : modules)
    {
        // dlopen searches the library path for a bare file name; the tool takes every path from
        // the working directory.
        const std::string path = module.find('/') == std::string::npos ? "./" + module : module;
        // The module's types stay registered until the process ends, so it is never closed.
        if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        {
            const char* reason = dlerror();
            throw InputError("cannot load the game module '" + module + "': " + (reason ? reason : "unknown reason"));
        }
    }
}

std::string samplePrefabPath()
{
    const std::string relative = GOS_SAMPLE_PREFAB_RELATIVE;
    std::error_code error;
    if (std::filesystem::equivalent(relative, GOS_SAMPLE_PREFAB_ABSOLUTE, error))
    {
        return relative;
    }
    return GOS_SAMPLE_PREFAB_ABSOLUTE;
}

size_t reportedLibraryProblems()
{
    return g_libraryProblems.load();
}

void installMessageSink()
{
    Tarn::setMessageSink(
        [](const Tarn::DebugMessage& message)
        {
            if (message.priority >= Tarn::MESSAGE_PRIORITY_WARNING)
            {
                if (g_capture)
                {
                    g_capture->add(message.priority, message.text);
                    return;
                }
                ++g_libraryProblems;
            }
            const std::string category = message.category.empty() ? "" : "[" + message.category + "] ";
            if (message.file.empty())
            {
                std::fprintf(stderr, "gos: %s: %s%s\n", levelName(message.priority), category.c_str(),
                             message.text.c_str());
            }
            else
            {
                std::fprintf(stderr, "gos: %s: %s%s (%s:%d)\n", levelName(message.priority), category.c_str(),
                             message.text.c_str(), message.file.c_str(), message.line);
            }
        });
}

LibraryMessageCapture::LibraryMessageCapture() : m_previous(g_capture)
{
    g_capture = this;
}

LibraryMessageCapture::~LibraryMessageCapture()
{
    g_capture = m_previous;
}

void LibraryMessageCapture::add(int priority, const std::string& text)
{
    m_texts.push_back(text);
    m_messages.push_back({priority, text});
}

std::vector<Problem> LibraryMessageCapture::problems(const std::string& file) const
{
    std::vector<Problem> problems;
    for (const Message& message : m_messages)
    {
        Problem& problem = problems.emplace_back();
        problem.file = file;
        problem.severity = severityOfPriority(message.priority);
        problem.message = message.text;
        readSubject(problem);
    }
    return problems;
}

} // namespace gos
