#pragma once
// What the build attaches to calls, event emissions and variables, carried unchanged through the HIR and
// the MIR into the compiled stages: the origin list and the variable annotation. Plain values; build thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace tarnel::hir
{

// One origin item. The front end neither checks nor interprets it; the build gives the kinds meaning.
struct OriginItem
{
    std::uint32_t kind = 0;
    std::array<std::uint8_t, 16> identifier{};
    std::uint32_t index = 0;

    friend bool operator==(const OriginItem&, const OriginItem&) = default;
};

// A short list of origin items: up to eight are kept inline, without a separate allocation, since nearly
// every call and emission carries only a few.
class Origin
{
public:
    static constexpr std::size_t inline_capacity = 8;

    Origin() = default;
    Origin(std::initializer_list<OriginItem> items)
    {
        for (const OriginItem& item : items)
            push_back(item);
    }

    void push_back(const OriginItem& item)
    {
        if (size_ < inline_capacity)
        {
            inline_[size_++] = item;
            return;
        }
        if (heap_.empty())
            heap_.assign(inline_.begin(), inline_.end());
        heap_.push_back(item);
        ++size_;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // True once the list has outgrown its inline room.
    bool spilled() const noexcept { return !heap_.empty(); }
    std::span<const OriginItem> items() const noexcept
    {
        if (spilled())
            return heap_;
        return {inline_.data(), size_};
    }
    const OriginItem& operator[](std::size_t i) const noexcept { return items()[i]; }
    auto begin() const noexcept { return items().begin(); }
    auto end() const noexcept { return items().end(); }

    friend bool operator==(const Origin& a, const Origin& b)
    {
        std::span<const OriginItem> left = a.items();
        std::span<const OriginItem> right = b.items();
        if (left.size() != right.size())
            return false;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (!(left[i] == right[i]))
                return false;
        return true;
    }

private:
    std::array<OriginItem, inline_capacity> inline_{};
    std::size_t size_ = 0;
    std::vector<OriginItem> heap_; // all items once spilled
};

// An origin list behind one pointer, as the HIR's calls and emissions hold it: an inline list in the node
// would make every expression and statement as large as a call. Empty holds nothing and allocates nothing.
class BoxedOrigin
{
public:
    BoxedOrigin() = default;
    BoxedOrigin(const Origin& origin) : list_(origin.empty() ? nullptr : std::make_unique<Origin>(origin)) {}
    BoxedOrigin(const BoxedOrigin& other) : BoxedOrigin(other.get()) {}
    BoxedOrigin(BoxedOrigin&&) noexcept = default;
    BoxedOrigin& operator=(const BoxedOrigin& other)
    {
        if (this != &other)
            *this = BoxedOrigin(other);
        return *this;
    }
    BoxedOrigin& operator=(BoxedOrigin&&) noexcept = default;
    ~BoxedOrigin() = default;

    const Origin& get() const noexcept { return list_ ? *list_ : none(); }
    operator const Origin&() const noexcept { return get(); }

    void push_back(const OriginItem& item)
    {
        if (!list_)
            list_ = std::make_unique<Origin>();
        list_->push_back(item);
    }
    std::size_t size() const noexcept { return get().size(); }
    bool empty() const noexcept { return !list_; }
    std::span<const OriginItem> items() const noexcept { return get().items(); }
    const OriginItem& operator[](std::size_t i) const noexcept { return get()[i]; }
    auto begin() const noexcept { return get().begin(); }
    auto end() const noexcept { return get().end(); }

    friend bool operator==(const BoxedOrigin& a, const BoxedOrigin& b) { return a.get() == b.get(); }
    friend bool operator==(const BoxedOrigin& a, const Origin& b) { return a.get() == b; }

private:
    static const Origin& none() noexcept
    {
        static const Origin none;
        return none;
    }

    std::unique_ptr<Origin> list_;
};

// The record the build may attach to a variable; the lowering copies it to the MIR values the variable is
// bound to and the code generator into the program's side table. Its meaning is the build's.
struct Annotation
{
    std::uint32_t kind = 0;
    std::array<std::uint8_t, 16> identifier{};
    std::uint32_t index = 0;

    friend bool operator==(const Annotation&, const Annotation&) = default;
};

} // namespace tarnel::hir
