#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

/// @brief Base of classes that must not be copied or assigned.
class NonCopyable
{
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
    NonCopyable(NonCopyable&&) = default;
    NonCopyable& operator=(NonCopyable&&) = default;
};

/// @brief Intrusive, thread-safe reference count; the object deletes itself when the last
/// reference goes. A new object starts at zero: the first SmartPointer takes the first reference.
class GOS_HOST_API SafeReferenceCount
{
public:
    SafeReferenceCount() noexcept = default;
    // A copy is a new object: its count starts fresh.
    SafeReferenceCount(const SafeReferenceCount&) noexcept {}
    SafeReferenceCount& operator=(const SafeReferenceCount&) noexcept { return *this; }
    virtual ~SafeReferenceCount();

    void incRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void decRef() const noexcept
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete this;
        }
    }
    int refCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int> m_refCount{0};
};

/// @brief What `*pointer` gives for a SmartPointer<T>: a reference to the object, unless the class
/// specialises this to give a holder that keeps the object alive (see DataSection), so that a
/// range-for over `*temporaryPointer` walks a live object.
template <class T>
struct SmartPointerDereference
{
    static T& get(T* object) noexcept { return *object; }
};

/// @brief Intrusive reference-counted pointer to a SafeReferenceCount-derived object.
template <class T>
class SmartPointer
{
public:
    using element_type = T;

    SmartPointer() noexcept = default;
    SmartPointer(std::nullptr_t) noexcept {}
    SmartPointer(T* object) noexcept : m_object(object) { acquire(); }
    SmartPointer(const SmartPointer& other) noexcept : m_object(other.m_object) { acquire(); }
    SmartPointer(SmartPointer&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPointer(const SmartPointer<U>& other) noexcept : m_object(other.get())
    {
        acquire();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPointer(SmartPointer<U>&& other) noexcept : m_object(other.release())
    {
    }
    ~SmartPointer() { releaseRef(); }

    SmartPointer& operator=(const SmartPointer& other) noexcept
    {
        SmartPointer(other).swap(*this);
        return *this;
    }
    SmartPointer& operator=(SmartPointer&& other) noexcept
    {
        SmartPointer(std::move(other)).swap(*this);
        return *this;
    }
    SmartPointer& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    void reset(T* object = nullptr) noexcept { SmartPointer(object).swap(*this); }
    void swap(SmartPointer& other) noexcept { std::swap(m_object, other.m_object); }
    /// Gives up ownership without releasing the reference.
    T* release() noexcept { return std::exchange(m_object, nullptr); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    decltype(auto) operator*() const noexcept { return SmartPointerDereference<T>::get(m_object); }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool exists() const noexcept { return m_object != nullptr; }

    template <class U>
    bool operator==(const SmartPointer<U>& other) const noexcept
    {
        return m_object == other.get();
    }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }
    bool operator==(const T* other) const noexcept { return m_object == other; }

private:
    void acquire() noexcept
    {
        if (m_object) m_object->incRef();
    }
    void releaseRef() noexcept
    {
        if (m_object) m_object->decRef();
    }

    T* m_object = nullptr;
};

template <class T, class... Args>
SmartPointer<T> makeSmart(Args&&... args)
{
    return SmartPointer<T>(new T(std::forward<Args>(args)...));
}

} // namespace Tarn

template <class T>
struct std::hash<Tarn::SmartPointer<T>>
{
    size_t operator()(const Tarn::SmartPointer<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
