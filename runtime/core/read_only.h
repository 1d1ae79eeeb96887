#pragma once

// A field that everyone reads and only its owner writes. Reading it is
// reading the value (it converts to a const reference of it); assigning to it
// compiles only within the owner, so the owner's setters are the one way to
// change it, and they advance the owner's revision (see revision.h).

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

template <class T, class Owner>
class ReadOnly {
public:
    ReadOnly(const ReadOnly&) = default;
    operator const T&() const { return v_; }
    const T& get() const { return v_; }
    // For a pointer: the object it points at.
    const T& operator->() const { return v_; }
    // For an array: its element.
    template <class I>
    decltype(auto) operator[](I i) const
    {
        return v_[i];
    }

private:
    friend Owner;
    ReadOnly() : v_() {}
    explicit ReadOnly(const T& v) : v_(v) {}
    ReadOnly& operator=(const T& v)
    {
        v_ = v;
        return *this;
    }
    ReadOnly& operator=(const ReadOnly&) = default;
    T& ref() { return v_; }
    T v_;
};

// A list read as a const vector is.
template <class E, class Owner>
class ReadOnly<std::vector<E>, Owner> {
public:
    ReadOnly(const ReadOnly&) = default;
    operator const std::vector<E>&() const { return v_; }
    const std::vector<E>& get() const { return v_; }
    size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    const E& operator[](size_t i) const { return v_[i]; }
    const E& at(size_t i) const { return v_.at(i); }
    const E& front() const { return v_.front(); }
    const E& back() const { return v_.back(); }
    typename std::vector<E>::const_iterator begin() const { return v_.begin(); }
    typename std::vector<E>::const_iterator end() const { return v_.end(); }
    const E* data() const { return v_.data(); }

private:
    friend Owner;
    ReadOnly() = default;
    ReadOnly& operator=(const ReadOnly&) = default;
    std::vector<E>& ref() { return v_; }
    std::vector<E> v_;
};

// A text read as a const string is.
template <class Owner>
class ReadOnly<std::string, Owner> {
public:
    ReadOnly(const ReadOnly&) = default;
    operator const std::string&() const { return v_; }
    const std::string& get() const { return v_; }
    const char* c_str() const { return v_.c_str(); }
    bool empty() const { return v_.empty(); }
    size_t size() const { return v_.size(); }
    char operator[](size_t i) const { return v_[i]; }
    friend bool operator==(const ReadOnly& a, const std::string& b) { return a.v_ == b; }
    friend bool operator==(const ReadOnly& a, const char* b) { return a.v_ == b; }
    friend bool operator!=(const ReadOnly& a, const std::string& b) { return a.v_ != b; }
    friend bool operator!=(const ReadOnly& a, const char* b) { return a.v_ != b; }
    friend bool operator==(const std::string& a, const ReadOnly& b) { return a == b.v_; }
    friend bool operator!=(const std::string& a, const ReadOnly& b) { return a != b.v_; }
    template <class O>
    bool operator==(const ReadOnly<std::string, O>& b) const
    {
        return v_ == b.get();
    }
    friend std::ostream& operator<<(std::ostream& out, const ReadOnly& a) { return out << a.v_; }

private:
    friend Owner;
    ReadOnly() = default;
    ReadOnly& operator=(const std::string& v)
    {
        v_ = v;
        return *this;
    }
    ReadOnly& operator=(const ReadOnly&) = default;
    std::string& ref() { return v_; }
    std::string v_;
};
