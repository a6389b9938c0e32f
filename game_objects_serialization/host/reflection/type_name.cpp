#include "game_objects_serialization/host/reflection/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace stel
{

namespace
{

/// Replaces every occurrence of `from` by `to`, scanning left to right.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    {
        text.replace(pos, from.size(), to);
    }
}

/// Removes every ", <prefix>...<...>" template argument, brackets balanced.
void removeArguments(std::string& text, std::string_view prefix)
{
    const std::string pattern = std::string(", ") + std::string(prefix);
    for (size_t pos = text.find(pattern); pos != std::string::npos; pos = text.find(pattern, pos))
    {
        size_t end = pos + pattern.size();
        int depth = 1;
        while (end < text.size() && depth > 0)
        {
            if (text[end] == '<')
            {
                ++depth;
            }
            else if (text[end] == '>')
            {
                --depth;
            }
            ++end;
        }
        // A trailing blank the demangler put before the closing bracket goes with the argument.
        if (end < text.size() && text[end] == ' ')
        {
            ++end;
        }
        text.erase(pos, end - pos);
    }
}

std::string demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> result(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && result ? std::string(result.get()) : std::string(mangled);
}

} // namespace

namespace Utils
{

std::string prettifyDemangledName(std::string_view demangled)
{
    std::string name(demangled);
    replaceAll(name, "std::__cxx11::", "std::");
    for (std::string_view defaultArgument :
         {"std::char_traits<", "std::allocator<", "std::less<", "std::hash<", "std::equal_to<", "std::default_delete<"})
    {
        removeArguments(name, defaultArgument);
    }
    replaceAll(name, "std::basic_string<char>", "std::string");
    replaceAll(name, "std::basic_string_view<char>", "std::string_view");
    // "> >" can overlap ("> > >"), so repeat until nothing is left.
    for (size_t pos = name.find("> >"); pos != std::string::npos; pos = name.find("> >"))
    {
        name.erase(pos + 1, 1);
    }
    return name;
}

const std::string& getTypePrettyName(const std::type_info& type)
{
    // Node-based map: references to its values stay valid as it grows; entries are never erased.
    static std::mutex mutex;
    static std::unordered_map<std::type_index, std::string> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, inserted] = cache.try_emplace(std::type_index(type));
    if (inserted)
    {
        it->second = prettifyDemangledName(demangle(type.name()));
    }
    return it->second;
}

} // namespace Utils

const std::string& MetaType::name(const std::type_info& type)
{
    return Utils::getTypePrettyName(type);
}

} // namespace stel
