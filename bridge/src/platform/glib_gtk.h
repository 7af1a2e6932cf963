#pragma once
// Owns one reference to a GObject. Main thread.

#include <glib-object.h>

#include <utility>

namespace bridge::platform::glib
{

template <class T> class Ref
{
public:
    Ref() = default;
    // Takes over a reference the caller owns (sinking a floating one).
    static Ref adopt(T* object)
    {
        Ref ref;
        if (object != nullptr && g_object_is_floating(object))
            g_object_ref_sink(object);
        ref.object_ = object;
        return ref;
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (object_ != nullptr)
            g_object_unref(object_);
    }

    T* get() const noexcept { return object_; }

private:
    T* object_ = nullptr;
};

} // namespace bridge::platform::glib
