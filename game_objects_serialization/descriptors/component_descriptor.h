#pragma once

#include <string>
#include <string_view>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/flags.h"
#include "game_objects_serialization/host/framework/component_option.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{

/// @brief One component of a game object as data: its type, and where this instance is to be
/// created. Made by the component library's factories and shared through SmartPointer.
class GOS_API IComponentDescriptor : public SafeReferenceCount
{
public:
    /// Category of a type registered without one. Constant-initialised, so static initialisers in
    /// any translation unit (type registrations) may read it.
    static constexpr std::string_view DEFAULT_CATEGORY = "Common";

    explicit IComponentDescriptor(quor::Flags<Kiln::ComponentOption> options);
    IComponentDescriptor(const IComponentDescriptor&) = default;
    IComponentDescriptor& operator=(const IComponentDescriptor&) = default;
    ~IComponentDescriptor() override;

    /// The type's serialized name.
    virtual const std::string& getName() const = 0;
    /// "components/" followed by the name.
    virtual const std::string& getPath() const = 0;
    virtual const std::string& getCategory() const = 0;
    virtual unsigned short getTypeID() const = 0;

    quor::Flags<Kiln::ComponentOption> getInstanceOptions() const { return m_instanceOptions; }
    void setInstanceOptions(quor::Flags<Kiln::ComponentOption> options) { m_instanceOptions = options; }

private:
    quor::Flags<Kiln::ComponentOption> m_instanceOptions;
};

} // namespace Tarn
