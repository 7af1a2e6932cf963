#pragma once
// A map as one contiguous list of (key, value) pairs kept sorted by key, searched by halving. For the small
// maps a document holds by the thousand, where a node and a bucket array per map cost more than the search
// saves, and for large tables filled in key order or all at once and copied as a whole. Plain value; any
// thread that owns it.
//
// It offers the part of the standard map interface those maps need, with two differences to keep in mind:
// an insert or erase moves the entries after it, so it invalidates iterators, pointers and references into
// the map; and the entries are `std::pair<Key, Value>`, whose key a caller must not change in place.

#include "base/src/stop.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

namespace base
{

template <class Key, class Value, class Less = std::less<Key>> class FlatMap
{
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using size_type = std::size_t;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FlatMap() = default;
    // A key listed twice keeps its first value, as the standard maps do.
    FlatMap(std::initializer_list<value_type> entries)
    {
        entries_.reserve(entries.size());
        for (const value_type& entry : entries)
            insert(entry);
    }

    // The map of `entries`, which must be sorted by key with no key twice, or the program stops: fills a
    // large map in one step, where entering the entries one by one out of order would move the later ones
    // each time.
    static FlatMap from_sorted(std::vector<value_type> entries)
    {
        const auto out_of_order = std::adjacent_find(entries.begin(), entries.end(),
                                                     [](const value_type& a, const value_type& b)
                                                     { return !Less{}(a.first, b.first); });
        check(out_of_order == entries.end(), "base::FlatMap: entries out of key order");
        FlatMap map;
        map.entries_ = std::move(entries);
        return map;
    }

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    const_iterator cbegin() const noexcept { return entries_.cbegin(); }
    const_iterator cend() const noexcept { return entries_.cend(); }

    size_type size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void reserve(size_type count) { entries_.reserve(count); }
    void clear() noexcept { entries_.clear(); }

    iterator find(const Key& key)
    {
        const auto at = lower_bound(key);
        return at != entries_.end() && !Less{}(key, at->first) ? at : entries_.end();
    }
    const_iterator find(const Key& key) const { return const_cast<FlatMap&>(*this).find(key); }
    bool contains(const Key& key) const { return find(key) != end(); }
    size_type count(const Key& key) const { return contains(key) ? 1 : 0; }

    // The key must be present; a missing one is a broken invariant of the caller.
    Value& at(const Key& key)
    {
        const auto found = find(key);
        check(found != entries_.end(), "base::FlatMap: no entry for the key");
        return found->second;
    }
    const Value& at(const Key& key) const { return const_cast<FlatMap&>(*this).at(key); }

    Value& operator[](const Key& key) { return try_emplace(key).first->second; }
    Value& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

    // Builds the value only when the key is new; otherwise leaves the arguments untouched.
    template <class KeyArg, class... Args> std::pair<iterator, bool> try_emplace(KeyArg&& key, Args&&... args)
    {
        // Maps are mostly filled from lists already in key order: those keys go to the end without a search.
        auto at = entries_.empty() || Less{}(entries_.back().first, key) ? entries_.end() : lower_bound(key);
        if (at != entries_.end() && !Less{}(key, at->first))
            return {at, false};
        at = entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<KeyArg>(key)),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        return {at, true};
    }
    template <class KeyArg, class ValueArg> std::pair<iterator, bool> emplace(KeyArg&& key, ValueArg&& value)
    {
        return try_emplace(std::forward<KeyArg>(key), std::forward<ValueArg>(value));
    }
    std::pair<iterator, bool> insert(const value_type& entry)
    {
        return try_emplace(entry.first, entry.second);
    }
    std::pair<iterator, bool> insert(value_type&& entry)
    {
        return try_emplace(std::move(entry.first), std::move(entry.second));
    }
    template <class KeyArg, class ValueArg>
    std::pair<iterator, bool> insert_or_assign(KeyArg&& key, ValueArg&& value)
    {
        auto [at, inserted] = try_emplace(std::forward<KeyArg>(key), std::forward<ValueArg>(value));
        if (!inserted)
            at->second = std::forward<ValueArg>(value);
        return {at, inserted};
    }

    size_type erase(const Key& key)
    {
        const auto found = find(key);
        if (found == entries_.end())
            return 0;
        entries_.erase(found);
        return 1;
    }
    iterator erase(const_iterator at) { return entries_.erase(at); }
    iterator erase(iterator at) { return entries_.erase(at); }

    template <class Predicate> friend size_type erase_if(FlatMap& map, Predicate predicate)
    {
        return std::erase_if(map.entries_, predicate);
    }

    // Both lists are sorted by key, so equal maps hold equal lists.
    friend bool operator==(const FlatMap& a, const FlatMap& b) { return a.entries_ == b.entries_; }

private:
    template <class KeyArg> iterator lower_bound(const KeyArg& key)
    {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& entry, const KeyArg& wanted)
                                { return Less{}(entry.first, wanted); });
    }

    std::vector<value_type> entries_;
};

} // namespace base
