#pragma once

// The id rule of the area's objects (sprites, textures, animated textures): a
// new object takes the smallest id from 1 up that no object of its kind
// holds. smallestFreeId answers it in one pass over the objects; FreeIds
// hands out the free ids one after another (the readers of an area give each
// object they add an id this way), each in constant time on average.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The smallest id from 1 up that idOf gives for none of `items`.
template <class Items, class IdOf>
int32_t smallestFreeId(const Items& items, IdOf idOf)
{
    // Of n objects at most n ids are held, so one of 1 .. n + 1 is free.
    std::vector<bool> held(items.size() + 2, false);
    for (const auto& item : items) {
        const int32_t id = idOf(item);
        if (id >= 1 && static_cast<std::size_t>(id) < held.size())
            held[static_cast<std::size_t>(id)] = true;
    }
    std::size_t id = 1;
    while (held[id])
        ++id;
    return static_cast<int32_t>(id);
}

// The free ids in rising order, from the ids held when it was made; only
// the ids it hands out are taken meanwhile.
class FreeIds {
public:
    template <class Items, class IdOf>
    FreeIds(const Items& items, IdOf idOf)
    {
        held_.reserve(items.size());
        for (const auto& item : items) {
            const int32_t id = idOf(item);
            if (id >= 1)
                held_.push_back(id);
        }
        std::sort(held_.begin(), held_.end());
    }

    // The smallest id from 1 up that is neither held nor taken; taken from now on.
    int32_t take()
    {
        while (at_ < held_.size() && held_[at_] <= next_) {
            if (held_[at_] == next_)
                ++next_;
            ++at_;
        }
        return next_++;
    }

private:
    std::vector<int32_t> held_; // sorted; the ids held below next_ are passed
    std::size_t at_ = 0;
    int32_t next_ = 1;
};

// The map of (id, object) entries, of equal ids the later one winning (as
// assigning them one by one gives), made with one sort and the map's nodes
// added at its end, rather than a search of the map for each entry.
template <class T>
std::map<int32_t, T*> idMapOf(std::vector<std::pair<int32_t, T*>> entries)
{
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const std::pair<int32_t, T*>& a, const std::pair<int32_t, T*>& b) { return a.first < b.first; });
    std::map<int32_t, T*> map;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i + 1 == entries.size() || entries[i + 1].first != entries[i].first)
            map.emplace_hint(map.end(), entries[i]);
    return map;
}
