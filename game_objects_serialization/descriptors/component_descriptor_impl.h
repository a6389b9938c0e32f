#pragma once

#include <string>
#include <utility>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/host/framework/component.h"

namespace Tarn
{

/// @brief The descriptor of a native component type T.
template <class T>
class ComponentDescriptor : public IComponentDescriptor
{
public:
    ComponentDescriptor(std::string name, std::string category, quor::Flags<Kiln::ComponentOption> options)
        : IComponentDescriptor(options), m_name(std::move(name)), m_path("components/" + m_name),
          m_category(std::move(category))
    {
    }

    const std::string& getName() const override { return m_name; }
    const std::string& getPath() const override { return m_path; }
    const std::string& getCategory() const override { return m_category; }
    unsigned short getTypeID() const override { return Kiln::NativeComponent<T>::getType(); }

private:
    std::string m_name;
    std::string m_path;
    std::string m_category;
};

} // namespace Tarn
