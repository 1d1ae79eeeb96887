#pragma once

// The one way a cache learns that what it drew from has changed.
//
// The owner of what a drawing reads holds it behind methods, and each of
// them that changes it advances the owner's Revision. A cache keeps the
// revisions it drew at and draws again when one differs; it keeps no list of
// its own of what to watch. Every value comes from one count for the whole
// program, so no two changes anywhere share a value: an owner made anew at
// the address of one that went never reads as unchanged, and the greatest
// of several revisions changes whenever any of them does.
//
// Revisions are advanced and read on the game's one thread.

#include <algorithm>
#include <cstdint>

class Revision {
public:
    Revision() : value_(next()) {}
    // A copy is another owner's: it starts with a value of its own.
    Revision(const Revision&) : value_(next()) {}
    Revision& operator=(const Revision&)
    {
        advance();
        return *this;
    }

    uint64_t value() const { return value_; }
    void advance() { value_ = next(); }
    // The value given out last, by any revision.
    static uint64_t latest() { return last_; }

private:
    static uint64_t next() { return ++last_; }
    uint64_t value_;
    inline static uint64_t last_ = 0;
};

// A field whose every change advances its owner's revision: the owner
// assigns it as a plain value and cannot forget to tell.
template <class T>
class Tracked {
public:
    Tracked(Revision& owner, const T& v) : v_(v), owner_(&owner) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked& o) { return *this = o.v_; }
    Tracked& operator=(const T& v)
    {
        if (!(v_ == v)) {
            v_ = v;
            owner_->advance();
        }
        return *this;
    }
    operator const T&() const { return v_; }
    const T& get() const { return v_; }
    const T& operator->() const { return v_; }
    Tracked& operator+=(const T& d) { return *this = v_ + d; }
    Tracked& operator-=(const T& d) { return *this = v_ - d; }
    Tracked& operator++() { return *this = v_ + 1; }
    Tracked& operator--() { return *this = v_ - 1; }
    T operator++(int)
    {
        const T was = v_;
        *this = v_ + 1;
        return was;
    }
    T operator--(int)
    {
        const T was = v_;
        *this = v_ - 1;
        return was;
    }

private:
    T v_;
    Revision* owner_;
};

// The greatest of the values: it changes whenever any of them is advanced.
inline uint64_t latestOf(std::initializer_list<uint64_t> values) { return std::max(values); }
