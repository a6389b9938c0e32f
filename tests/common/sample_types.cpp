/*
 * Builds the reflection meta objects for the sample value types, for a large configuration that
 * uses every annotation kind, and for a base/derived pair, then registers them for the lifetime of
 * a SampleTypesRegistration. Each accessor creates its meta once, inside a function-local static,
 * so repeated calls return the same instance. The SampleConfig meta mixes plain fields, fields
 * whose annotation callbacks inspect the live object through a BoundProperty, getter/setter
 * properties, a getter-only property and methods.
 */
#include "tests/common/sample_types.h"

namespace gos_test
{

const lumo::StaticMetaObject<SampleVector>& sampleVectorMeta()
{
    static const lumo::StaticMetaObject<SampleVector> meta = []
    {
        lumo::StaticMetaObject<SampleVector> m("gos_test::SampleVector");
        // x, y and z are reflected in that order.
        m.field("x", &SampleVector::x).field("y", &SampleVector::y).field("z", &SampleVector::z);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleNested>& sampleNestedMeta()
{
    static const lumo::StaticMetaObject<SampleNested> meta = []
    {
        lumo::StaticMetaObject<SampleNested> m("gos_test::SampleNested");
        // count, label, offset and weights give a plain value, text, a nested object and a
        // collection.
        m.field("count", &SampleNested::count)
            .field("label", &SampleNested::label)
            .field("offset", &SampleNested::offset)
            .field("weights", &SampleNested::weights);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleConfig>& sampleConfigMeta()
{
    static const lumo::StaticMetaObject<SampleConfig> meta = []
    {
        // owner turns a bound property into a pointer to the SampleConfig it belongs to, and the
        // callbacks below check it for null before reading it.
        auto owner = [](const lumo::BoundProperty& property) { return property.object().as<SampleConfig>(); };
        lumo::StaticMetaObject<SampleConfig> m("gos_test::SampleConfig");
        // The id field's label is read by name as the current text property, and summary has a
        // nullptr setter, so it can only be read. The enabled setter casts the variant to bool and
        // writes the private m_enabled, which SampleConfig's friend declaration allows.
        m.field("flag", &SampleConfig::flag)
            .field("tiny", &SampleConfig::tiny)
            .field("utiny", &SampleConfig::utiny)
            .field("small", &SampleConfig::small)
            .field("usmall", &SampleConfig::usmall)
            .field("number", &SampleConfig::number)
            .field("unumber", &SampleConfig::unumber)
            .field("big", &SampleConfig::big)
            .field("ubig", &SampleConfig::ubig)
            .field("ratio", &SampleConfig::ratio)
            .field("precise", &SampleConfig::precise)
            .field("text", &SampleConfig::text)
            .field(
                "id", &SampleConfig::id, Meta::View::ComboBox{},
                Meta::Option::Map(
                    [owner](const lumo::BoundProperty& property)
                    {
                        // The options always start with "None" mapped to a default Uuid, and
                        // "Self", carrying the config's current id, is added only when the owner
                        // resolves.
                        std::vector<std::pair<std::string, Tarn::Uuid>> options{{"None", Tarn::Uuid()}};
                        if (const SampleConfig* config = owner(property))
                        {
                            options.emplace_back("Self", config->id);
                        }
                        return options;
                    }),
                Meta::Label::Text([](const lumo::BoundProperty& property)
                                  { return property.object().findPropertyByName("text").get().cast<std::string>(); }))
            .field("mode", &SampleConfig::mode)
            .field("assetPath", &SampleConfig::assetPath, Meta::View::Path{},
                   Meta::FilesFilter(
                       [](const lumo::BoundProperty&) {
                           // The filter is fixed, whatever the property.
                           return std::vector<std::string>{"*.model", "*.visual"};
                       }))
            .field("iconPath", &SampleConfig::iconPath, Meta::View::ImagePath{})
            .field("hidden", &SampleConfig::hidden, Meta::NonSerializable{})
            .field("internal", &SampleConfig::internal, Meta::NonVSE{})
            .field("nested", &SampleConfig::nested)
            .field("numbers", &SampleConfig::numbers)
            .field("items", &SampleConfig::items)
            .field("ids", &SampleConfig::ids)
            .field("onChanged", &SampleConfig::onChanged)
            .property("limit", &SampleConfig::limit, &SampleConfig::setLimit,
                      Meta::Visible(
                          [owner](const lumo::BoundProperty& property)
                          {
                              const SampleConfig* config = owner(property);
                              // For example, flag true gives 15, while flag false or no owning
                              // config gives 0.
                              return config && config->flag ? 15 : 0;
                          }),
                      Meta::ReadOnly(
                          [owner](const lumo::BoundProperty& property)
                          {
                              const SampleConfig* config = owner(property);
                              // With no owner, or with mode Off, limit is read-only, so it can be
                              // edited only in On or Auto.
                              return !config || config->mode == SampleMode::Off;
                          }))
            .property(
                "summary", [](const SampleConfig& config) { return config.text + ":" + std::to_string(config.number); },
                nullptr)
            .property("enabled", &SampleConfig::enabled,
                      [](SampleConfig& config, const stel::Variant& value) { config.m_enabled = value.cast<bool>(); })
            .method("sum", &SampleConfig::sum)
            .method("reset", &SampleConfig::reset);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleBase>& sampleBaseMeta()
{
    static const lumo::StaticMetaObject<SampleBase> meta = []
    {
        lumo::StaticMetaObject<SampleBase> m("gos_test::SampleBase");
        m.field("baseValue", &SampleBase::baseValue);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleDerived>& sampleDerivedMeta()
{
    static const lumo::StaticMetaObject<SampleDerived> meta = []
    {
        lumo::StaticMetaObject<SampleDerived> m("gos_test::SampleDerived");
        // base<SampleBase> attaches the base meta, so the derived meta exposes baseValue ahead of
        // derivedText.
        m.base<SampleBase>(sampleBaseMeta()).field("derivedText", &SampleDerived::derivedText);
        return m;
    }();
    return meta;
}

SampleTypesRegistration::SampleTypesRegistration()
{
    // The five metas register in this order, each held by a ScopedTypeRegistration in the vector.
    for (const lumo::MetaObject* meta : std::initializer_list<const lumo::MetaObject*>{
             &sampleVectorMeta(), &sampleNestedMeta(), &sampleConfigMeta(), &sampleBaseMeta(), &sampleDerivedMeta()})
    {
        m_registrations.push_back(std::make_unique<lumo::ScopedTypeRegistration>(*meta));
    }
    // The base-class relation is not held by a scoped object, so the destructor removes it itself.
    lumo::registerBaseClass<SampleDerived, SampleBase>();
}

SampleTypesRegistration::~SampleTypesRegistration()
{
    // A destructor body runs before members are destroyed, so the relation is removed before the
    // metas it joins are unregistered.
    lumo::unregisterBaseClass<SampleDerived, SampleBase>();
}

} // namespace gos_test
