#pragma once
// The run-time type tree of a value (a leaf DataType or a tuple of trees) and its wire shape, the tuple
// nesting without element types. The front end lays typed values out on wires with these. Plain values.

#include "tarnel/src/data_type/data_type.h"

#include <span>
#include <utility>
#include <vector>

namespace tarnel::data_type
{

// Either a leaf (the place of one wire) or a tuple of wire shapes, possibly empty.
class WireShape
{
public:
    static WireShape leaf() { return WireShape(); }
    static WireShape tuple(std::vector<WireShape> members) { return WireShape(std::move(members)); }

    bool is_leaf() const noexcept { return is_leaf_; }
    // The members of a tuple; empty for a leaf.
    std::span<const WireShape> members() const noexcept { return members_; }

    friend bool operator==(const WireShape&, const WireShape&) = default;

private:
    WireShape() = default;
    explicit WireShape(std::vector<WireShape> members) : is_leaf_(false), members_(std::move(members)) {}

    bool is_leaf_ = true;
    std::vector<WireShape> members_;
};

// Either a leaf holding a DataType or a tuple of type trees, possibly empty. Structured event types are
// trees whose leaves are the fields.
class Ty
{
public:
    static Ty leaf(DataType type) { return Ty(type); }
    static Ty tuple(std::vector<Ty> members) { return Ty(std::move(members)); }

    bool is_leaf() const noexcept { return is_leaf_; }
    // The leaf's data type; asking a tuple stops the program.
    const DataType& data_type() const noexcept;
    // The members of a tuple; empty for a leaf.
    std::span<const Ty> members() const noexcept { return members_; }

    // Appends the leaf data types to `out`, depth first, left to right.
    void collect_leaves(std::vector<DataType>& out) const;
    // The tuple nesting; its leaves stand one to one, in order, for what collect_leaves appends.
    WireShape wire_shape() const;

    friend bool operator==(const Ty&, const Ty&) = default;

private:
    explicit Ty(DataType type) : is_leaf_(true), leaf_(type) {}
    explicit Ty(std::vector<Ty> members) : members_(std::move(members)) {}

    bool is_leaf_ = false;
    DataType leaf_ = DataType::primitive(PrimitiveType::unit); // unused for a tuple
    std::vector<Ty> members_;
};

} // namespace tarnel::data_type
