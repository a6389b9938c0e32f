#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/reflection/annotations.h"
#include "game_objects_serialization/host/reflection/base_classes.h"
#include "game_objects_serialization/host/reflection/meta_object.h"
#include "game_objects_serialization/host/reflection/object.h"
#include "game_objects_serialization/host/reflection/type_name.h"
#include "game_objects_serialization/host/reflection/variant.h"

namespace lumo
{

namespace detail
{

/// Result and parameter types of functions, member functions and (non-generic) lambdas. For a
/// member function the object is not among Args; for a lambda or function pointer it is.
template <class F>
struct FunctionTraits;

template <class R, class... A>
struct FunctionTraits<R(A...)>
{
    using Result = R;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> : FunctionTraits<R(A...)>
{
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> : FunctionTraits<R(A...)>
{
    static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R(A...)>
{
    static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R(A...)>
{
    static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R(A...)>
{
    static constexpr bool kMember = true;
};
template <class F>
requires requires
{
    &F::operator();
}
struct FunctionTraits<F> : FunctionTraits<decltype(&F::operator())>
{
    static constexpr bool kMember = false;
};

template <class F>
concept HasFunctionTraits = requires
{
    typename FunctionTraits<F>::Args;
};

template <class Tuple>
struct TupleTail
{
    using Type = std::tuple<>;
};
template <class First, class... Rest>
struct TupleTail<std::tuple<First, Rest...>>
{
    using Type = std::tuple<Rest...>;
};

/// The parameters a caller supplies: all of a member function's, a free callable's after the object.
template <class F>
using CallerArgs = std::conditional_t<FunctionTraits<F>::kMember, typename FunctionTraits<F>::Args,
                                      typename TupleTail<typename FunctionTraits<F>::Args>::Type>;

template <class Tuple>
struct SignatureOf;
template <class... A>
struct SignatureOf<std::tuple<A...>>
{
    template <class R>
    static std::vector<std::string> make()
    {
        return {stel::Utils::getTypePrettyName(typeid(R)), stel::Utils::getTypePrettyName(typeid(A))...};
    }
};

/// Passes a cast argument on as the parameter type asks: by lvalue reference or moved.
template <class Param, class Value>
decltype(auto) passArgument(Value& value)
{
    if constexpr (std::is_lvalue_reference_v<Param>)
        return (value);
    else
        return std::move(value);
}

/// Calls `call(args...)` with `args` cast to the parameter types A...; the result as a variant
/// (empty for void).
template <class R, class... A, class Call, size_t... I>
stel::Variant invokeWithArgs(Call&& call, const std::vector<stel::Variant>& args, std::index_sequence<I...>)
{
    if (args.size() != sizeof...(A))
    {
        throw stel::BadCast();
    }
    std::tuple<std::decay_t<A>...> values{args[I].template cast<std::decay_t<A>>()...};
    (void)values;
    if constexpr (std::is_void_v<R>)
    {
        call(passArgument<A>(std::get<I>(values))...);
        return {};
    }
    else
    {
        return stel::Variant(std::decay_t<R>(call(passArgument<A>(std::get<I>(values))...)));
    }
}

template <class R, class Tuple>
struct Invocation;
template <class R, class... A>
struct Invocation<R, std::tuple<A...>>
{
    template <class Call>
    static stel::Variant run(Call&& call, const std::vector<stel::Variant>& args)
    {
        return invokeWithArgs<R, A...>(std::forward<Call>(call), args, std::index_sequence_for<A...>());
    }
};

inline Annotations collectAnnotations()
{
    return {};
}

template <class First, class... Rest>
Annotations collectAnnotations(First&& first, Rest&&... rest)
{
    Annotations result;
    if constexpr (std::is_same_v<std::decay_t<First>, Annotations>)
        result += first;
    else
        result.add(stel::Variant(std::forward<First>(first)));
    result += collectAnnotations(std::forward<Rest>(rest)...);
    return result;
}

/// A std::function field raised as an event: the signature is the one name of the function type.
template <class T, class M, class C>
class EventInvoker final : public Invoker
{
public:
    explicit EventInvoker(M C::*member) : Invoker({stel::Utils::getTypePrettyName(typeid(M))}), m_member(member) {}

    stel::Variant invoke(void* instance, const std::vector<stel::Variant>& args) const override
    {
        if (!instance)
        {
            throw stel::BadCast();
        }
        return call(static_cast<T*>(instance)->*m_member, args);
    }

private:
    template <class R, class... A>
    static stel::Variant call(const std::function<R(A...)>& function, const std::vector<stel::Variant>& args)
    {
        if (!function)
        {
            // An event nobody listens to: raising it does nothing (once the arguments check out).
            return Invocation<void, std::tuple<A...>>::run([](auto&&...) {}, args);
        }
        return Invocation<R, std::tuple<A...>>::run(function, args);
    }

    M C::*m_member;
};

/// A data member of T (declared in T or one of its bases C).
template <class T, class M, class C>
class FieldProperty final : public MetaProperty
{
public:
    FieldProperty(std::string name, M C::*member, Annotations annotations)
        : MetaProperty(std::move(name), typeid(M), stel::detail::opsOf<M>()->pointee, std::move(annotations),
                       Kind::Field, true),
          m_member(member)
    {
        if constexpr (stel::detail::IsStdFunction<M>::value)
        {
            m_invoker = std::make_unique<EventInvoker<T, M, C>>(member);
        }
    }

    const Invoker* invoker() const noexcept override { return m_invoker.get(); }
    stel::Variant get(void* instance) const override
    {
        return instance ? stel::referenceOrValue(object(instance).*m_member) : stel::Variant();
    }
    bool set(void* instance, const stel::Variant& value, int) const override
    {
        return instance && stel::assignFrom(object(instance).*m_member, value);
    }
    stel::TextConversion setText(void* instance, std::string_view text, int) const override
    {
        if constexpr (stel::detail::kTextDirect<M>)
        {
            return instance ? stel::detail::convertText(*stel::detail::opsOf<M>(), &(object(instance).*m_member), text)
                            : stel::TextConversion::Refused;
        }
        else
        {
            (void)instance;
            (void)text;
            return stel::TextConversion::NotDirect;
        }
    }
    void* address(void* instance) const override { return instance ? &(object(instance).*m_member) : nullptr; }

private:
    static T& object(void* instance) { return *static_cast<T*>(instance); }

    M C::*m_member;
    std::unique_ptr<Invoker> m_invoker;
};

template <class S, class M>
struct SetterValue
{
    using Type = M;
};
template <class S, class M>
requires HasFunctionTraits<S>
struct SetterValue<S, M>
{
    using Args = typename FunctionTraits<S>::Args;
    static constexpr size_t kIndex = FunctionTraits<S>::kMember ? 0 : 1;
    using Type = std::decay_t<std::tuple_element_t<kIndex, Args>>;
};

/// A getter with an optional setter. A getter returning a non-const reference to an in-place type
/// is viewed in place, like a field.
template <class T, class G, class S>
class AccessorProperty final : public MetaProperty
{
public:
    using Result = std::invoke_result_t<const G&, T&>;
    using Value = std::remove_cvref_t<Result>;
    static constexpr bool kHasSetter = !std::is_same_v<S, std::nullptr_t>;

    AccessorProperty(std::string name, G getter, S setter, Annotations annotations)
        : MetaProperty(std::move(name), typeid(Value), stel::detail::opsOf<Value>()->pointee, std::move(annotations),
                       Kind::Property, kHasSetter),
          m_getter(std::move(getter)), m_setter(std::move(setter))
    {
    }

    stel::Variant get(void* instance) const override
    {
        if (!instance)
        {
            return {};
        }
        decltype(auto) result = std::invoke(m_getter, *static_cast<T*>(instance));
        if constexpr (std::is_lvalue_reference_v<Result> && !std::is_const_v<std::remove_reference_t<Result>> &&
                      !stel::IsValueType<Value>::value)
            return stel::Variant(&result);
        else
            return stel::Variant(Value(result));
    }

    bool set(void* instance, const stel::Variant& value, int) const override
    {
        if constexpr (!kHasSetter)
        {
            (void)instance;
            (void)value;
            return false;
        }
        else
        {
            if (!instance)
            {
                return false;
            }
            T& object = *static_cast<T*>(instance);
            using Argument = typename SetterValue<S, Value>::Type;
            if constexpr (std::is_same_v<Argument, stel::Variant>)
            {
                return callSetter(object, value);
            }
            else
            {
                std::optional<Argument> converted = value.tryCast<Argument>();
                return converted && callSetter(object, std::move(*converted));
            }
        }
    }

    stel::TextConversion setText(void* instance, std::string_view text, int) const override
    {
        if constexpr (kHasSetter)
        {
            using Argument = typename SetterValue<S, Value>::Type;
            // The argument converted as set() converts it (tryCast of a text variant), then the
            // setter called with it.
            if constexpr (stel::detail::kTextDirect<Argument> && std::is_default_constructible_v<Argument>)
            {
                if (!instance)
                {
                    return stel::TextConversion::Refused;
                }
                Argument argument{};
                const stel::TextConversion result =
                    stel::detail::convertText(*stel::detail::opsOf<Argument>(), &argument, text);
                if (result != stel::TextConversion::Converted)
                {
                    return result;
                }
                return callSetter(*static_cast<T*>(instance), std::move(argument)) ? stel::TextConversion::Converted
                                                                                   : stel::TextConversion::Refused;
            }
        }
        (void)instance;
        (void)text;
        return stel::TextConversion::NotDirect;
    }

private:
    template <class A>
    bool callSetter(T& object, A&& argument) const
    {
        if constexpr (std::is_same_v<std::invoke_result_t<const S&, T&, A&&>, bool>)
            return std::invoke(m_setter, object, std::forward<A>(argument));
        else
        {
            std::invoke(m_setter, object, std::forward<A>(argument));
            return true;
        }
    }

    G m_getter;
    S m_setter;
};

template <class T, class F>
class MethodInvoker final : public Invoker
{
public:
    using Args = CallerArgs<F>;
    using Result = typename FunctionTraits<F>::Result;

    explicit MethodInvoker(F function)
        : Invoker(SignatureOf<Args>::template make<Result>()), m_function(std::move(function))
    {
    }

    stel::Variant invoke(void* instance, const std::vector<stel::Variant>& args) const override
    {
        if (!instance)
        {
            throw stel::BadCast();
        }
        T& object = *static_cast<T*>(instance);
        return Invocation<Result, Args>::run(
            [&](auto&&... values) -> Result
            { return std::invoke(m_function, object, std::forward<decltype(values)>(values)...); },
            args);
    }

private:
    F m_function;
};

template <class Result, class Tuple>
struct FunctionTypeOf;
template <class Result, class... A>
struct FunctionTypeOf<Result, std::tuple<A...>>
{
    using Type = Result(A...);
};

/// A method: not a value; called through its invoker.
template <class T, class F>
class MethodProperty final : public MetaProperty
{
public:
    using Function = typename FunctionTypeOf<typename FunctionTraits<F>::Result, CallerArgs<F>>::Type;

    MethodProperty(std::string name, F function, Annotations annotations)
        : MetaProperty(std::move(name), typeid(Function), nullptr, std::move(annotations), Kind::Method, false),
          m_invoker(std::move(function))
    {
    }

    const Invoker* invoker() const noexcept override { return &m_invoker; }
    stel::Variant get(void*) const override { return {}; }
    bool set(void*, const stel::Variant&, int) const override { return false; }

private:
    MethodInvoker<T, F> m_invoker;
};

} // namespace detail

/// @brief The meta object of a native type T, built by declaring its members in order:
///
///     const lumo::StaticMetaObject<Config>& configMeta()
///     {
///         static const lumo::StaticMetaObject<Config> meta = [] {
///             lumo::StaticMetaObject<Config> m("Game::Config", {Meta::NonVSE{}});
///             m.base<BaseConfig>(baseConfigMeta())
///                 .field("speed", &Config::speed)
///                 .field("path", &Config::path, Meta::View::Path{})
///                 .property("ratio", &Config::ratio, &Config::setRatio)
///                 .property("total", [](const Config& c) { return c.a + c.b; }, nullptr)
///                 .method("reset", &Config::reset);
///             return m;
///         }();
///         return meta;
///     }
///
/// Fields of in-place types (reflected classes, std::vector collections, std::function events) are
/// handed out as pointers to the member, so views of them change the member itself. A
/// std::vector field is annotated Meta::Collection and a std::function field Meta::EventProp
/// automatically; an event field has an invoker whose signature is its function type's name.
/// Register the meta object with MetaObjectManager (or a ScopedTypeRegistration) to make T
/// reflectable from variants.
template <class T>
class StaticMetaObject : public BaseStaticMetaObject
{
public:
    explicit StaticMetaObject(std::string name, Annotations classAnnotations = Annotations())
        : BaseStaticMetaObject(std::move(name), typeid(T), std::move(classAnnotations))
    {
    }

    /// Declares B as a base class: records the relation (lumo::registerBaseClass) and inserts B's
    /// properties, from `baseMeta`, before T's own. Declare bases before members.
    template <class B>
    StaticMetaObject& base(const MetaObject& baseMeta)
    {
        registerBaseClass<T, B>();
        insertBaseProperties(baseMeta,
                             [](void* pointer) noexcept -> void* { return static_cast<B*>(static_cast<T*>(pointer)); });
        return *this;
    }

    /// A data member; annotations are annotation values (or lumo::Annotations sets).
    template <class M, class C, class... A>
    StaticMetaObject& field(std::string name, M C::*member, A&&... annotations)
    {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to T or one of its bases");
        static_assert(std::is_copy_assignable_v<M>, "reflected fields must be copy-assignable");
        Annotations all = detail::collectAnnotations(std::forward<A>(annotations)...);
        if constexpr (stel::detail::IsStdVector<M>::value)
        {
            if (!all.template contain<Meta::Collection>()) all.add(Meta::Collection{});
        }
        if constexpr (stel::detail::IsStdFunction<M>::value)
        {
            if (!all.template contain<Meta::EventProp>()) all.add(Meta::EventProp{});
        }
        addProperty(std::make_shared<detail::FieldProperty<T, M, C>>(std::move(name), member, std::move(all)));
        return *this;
    }

    /// A property read by `getter` and written by `setter` (nullptr: read-only). A getter is a
    /// member function or a callable taking T (by reference); a setter a member function or a
    /// callable taking (T&, value). A setter taking a stel::Variant receives the value as given
    /// and converts it itself.
    template <class G, class S, class... A>
    StaticMetaObject& property(std::string name, G getter, S setter, A&&... annotations)
    {
        addProperty(std::make_shared<detail::AccessorProperty<T, G, S>>(
            std::move(name), std::move(getter), std::move(setter),
            detail::collectAnnotations(std::forward<A>(annotations)...)));
        return *this;
    }

    /// A method: a member function, or a callable taking (T&, arguments...).
    template <class F, class... A>
    StaticMetaObject& method(std::string name, F function, A&&... annotations)
    {
        addProperty(std::make_shared<detail::MethodProperty<T, F>>(
            std::move(name), std::move(function), detail::collectAnnotations(std::forward<A>(annotations)...)));
        return *this;
    }

    /// Whether create() makes instances (default: when T is default-constructible and not abstract).
    StaticMetaObject& creatable(bool value)
    {
        m_creatable = value;
        return *this;
    }

    stel::Variant create() const override
    {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        {
            if (m_creatable)
            {
                return stel::Variant(std::make_shared<T>());
            }
        }
        return {};
    }

    void* objectData(const stel::Variant& value) const override
    {
        if (void* data = MetaObject::objectData(value))
        {
            return data;
        }
        if constexpr (std::is_polymorphic_v<T> && std::is_base_of_v<Object, T>)
        {
            if (Object* object = value.object())
            {
                return dynamic_cast<T*>(object);
            }
        }
        return nullptr;
    }

    bool objectMatches(const stel::Variant& value) const override
    {
        return MetaObject::objectMatches(value) || objectData(value) != nullptr;
    }

private:
    bool m_creatable = true;
};

} // namespace lumo
