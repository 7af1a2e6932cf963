#pragma once
// A vector that keeps its first `InlineCapacity` elements inside itself and moves to the heap only past them:
// for short lists made and dropped by the million (a report's instance path, its per-channel values), where
// one heap block each costs more than the work done with them. Plain value; any thread that owns it.
//
// It offers the part of std::vector those lists need. Unlike std::vector, moving an inline list moves its
// elements one by one (iterators into it do not follow), and a moved-from list is left empty.

#include "base/src/stop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>

namespace base
{

template <class T, std::size_t InlineCapacity> class SmallVector
{
    static_assert(InlineCapacity > 0, "base::SmallVector: an inline capacity of at least one");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr size_type inline_capacity = InlineCapacity;

    // User-provided, so that a value-initialised list does not zero its inline room first.
    SmallVector() noexcept {}
    SmallVector(std::initializer_list<T> values) : SmallVector(values.begin(), values.end()) {}
    // Made through the default constructor, so that a throwing element copy still frees what was made.
    template <std::input_iterator Iterator> SmallVector(Iterator first, Iterator last) : SmallVector()
    {
        append(first, last);
    }
    // A copy of any contiguous list of the same elements (a std::vector, a span); implicit, as a vector's
    // copy is, so that code holding a std::vector hands it over unchanged.
    template <std::ranges::contiguous_range Range>
    requires(!std::is_same_v<std::remove_cvref_t<Range>, SmallVector> &&
             std::is_same_v<std::remove_cv_t<std::ranges::range_value_t<Range>>, T>)
        SmallVector(const Range& values)
        : SmallVector(std::ranges::begin(values), std::ranges::end(values))
    {
    }

    SmallVector(const SmallVector& other) : SmallVector(other.begin(), other.end()) {}
    SmallVector(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : SmallVector()
    {
        take_from(other);
    }
    SmallVector& operator=(const SmallVector& other)
    {
        if (this != &other)
        {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        if (this != &other)
        {
            clear();
            release_heap();
            take_from(other);
        }
        return *this;
    }
    ~SmallVector()
    {
        clear();
        release_heap();
    }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }
    // True while the elements live inside the list itself.
    bool is_inline() const noexcept { return data_ == inline_data(); }

    T& operator[](size_type i) noexcept { return data_[i]; }
    const T& operator[](size_type i) const noexcept { return data_[i]; }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    void reserve(size_type count)
    {
        if (count > capacity_)
            move_to(allocate(count), count);
    }

    template <class... Args> T& emplace_back(Args&&... args)
    {
        if (size_ == capacity_)
            return grow_and_emplace(std::forward<Args>(args)...);
        T* made = std::construct_at(data_ + size_, std::forward<Args>(args)...);
        ++size_;
        return *made;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void pop_back() noexcept
    {
        --size_;
        std::destroy_at(data_ + size_);
    }
    // Keeps the storage, as std::vector does.
    void clear() noexcept
    {
        std::destroy(begin(), end());
        size_ = 0;
    }

    friend bool operator==(const SmallVector& a, const SmallVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // The counts are 32 bits wide to keep the list small; a list never comes near that many elements.
    static constexpr size_type max_count = std::numeric_limits<std::uint32_t>::max();

    T* inline_data() noexcept { return reinterpret_cast<T*>(inline_); }
    const T* inline_data() const noexcept { return reinterpret_cast<const T*>(inline_); }

    static T* allocate(size_type count)
    {
        check(count <= max_count, "base::SmallVector: more elements than a list holds");
        return std::allocator<T>{}.allocate(count);
    }

    void release_heap() noexcept
    {
        if (!is_inline())
            std::allocator<T>{}.deallocate(data_, capacity_);
        data_ = inline_data();
        capacity_ = InlineCapacity;
    }

    // Moves the elements into `storage` of `count` places, which the list then owns.
    void move_to(T* storage, size_type count) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        std::uninitialized_move(begin(), end(), storage);
        std::destroy(begin(), end());
        release_heap();
        data_ = storage;
        capacity_ = static_cast<std::uint32_t>(count);
    }

    // The new element is made in the new storage before the old elements move: `args` may refer to one of
    // them.
    template <class... Args> T& grow_and_emplace(Args&&... args)
    {
        const size_type count = std::max<size_type>(2 * size_type{capacity_}, size_ + 1);
        T* storage = allocate(count);
        T* made = nullptr;
        try
        {
            made = std::construct_at(storage + size_, std::forward<Args>(args)...);
        }
        catch (...)
        {
            std::allocator<T>{}.deallocate(storage, count);
            throw;
        }
        move_to(storage, count);
        ++size_;
        return *made;
    }

    template <class Iterator> void append(Iterator first, Iterator last)
    {
        if constexpr (std::contiguous_iterator<Iterator> && std::is_trivially_copyable_v<T> &&
                      std::is_same_v<std::iter_value_t<Iterator>, T>)
        {
            const auto count = static_cast<size_type>(last - first);
            reserve(size_ + count);
            if (count != 0)
                std::memcpy(data_ + size_, std::to_address(first), count * sizeof(T));
            size_ += static_cast<std::uint32_t>(count);
        }
        else
        {
            if constexpr (std::forward_iterator<Iterator>)
                reserve(size_ + static_cast<size_type>(std::distance(first, last)));
            for (; first != last; ++first)
                emplace_back(*first);
        }
    }

    // Takes `other`'s heap block, or moves its inline elements one by one; `other` is left empty, inline.
    // This list holds no elements and no heap block.
    void take_from(SmallVector& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        if (other.is_inline())
        {
            std::uninitialized_move(other.begin(), other.end(), data_);
            size_ = other.size_;
            other.clear();
            return;
        }
        data_ = std::exchange(other.data_, other.inline_data());
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, static_cast<std::uint32_t>(InlineCapacity));
    }

    T* data_ = inline_data();
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = InlineCapacity;
    alignas(T) std::byte inline_[InlineCapacity * sizeof(T)];
};

} // namespace base
