#pragma once
// R<T>: a reference-counted handle {object pointer, pointer to the shared count, owner flag}.
//
// A handle made from a pointer gets a new count word holding 1 (none for a null pointer). Copies share
// the count word and add 1; releasing subtracts 1, and the release that brings it to 0 frees the count
// word and, when the releasing handle's owner flag is set, destroys the object. Handles made with the
// owner flag clear (the plain pointer constructor) never destroy anything, so independent handles may
// be made from one object pointer; owned records are made once with Own() and then copied.
// Not thread-safe: handles live on the main thread or under their owner's lock.

#include <cstdint>
#include <utility>

template <class T> class R {
public:
    R() noexcept : object_(nullptr), count_(nullptr), owner_(false) {}
    // A non-owning handle of `object` with a new count of 1 (no count for a null pointer).
    explicit R(T* object) : object_(object), count_(object ? new std::uint32_t(1) : nullptr), owner_(false) {}
    // A handle that owns a new element.
    static R Own(T* object)
    {
        R handle(object);
        handle.owner_ = true;
        return handle;
    }

    R(const R& other) noexcept : object_(other.object_), count_(other.count_), owner_(other.owner_)
    {
        if (object_)
            ++*count_;
    }
    R(R&& other) noexcept : object_(other.object_), count_(other.count_), owner_(other.owner_)
    {
        other.object_ = nullptr;
        other.count_ = nullptr;
    }
    ~R() { Release(); }

    // When both hold the same object nothing changes (the owner flag included); otherwise the old
    // object is released first, then the other is copied.
    R& operator=(const R& other)
    {
        if (object_ == other.object_ && object_)
            return *this;
        if (object_ == other.object_) { // both empty
            owner_ = other.owner_;
            return *this;
        }
        R copy(other); // copy first: releasing may destroy what `other` lives in
        Release();
        TakeFrom(copy);
        return *this;
    }
    R& operator=(R&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (object_ == other.object_ && object_) {
            other.Release();
            return *this;
        }
        R taken(std::move(other));
        Release();
        TakeFrom(taken);
        return *this;
    }

    // Drops this handle's share: the object is destroyed when this was the last handle and it owns
    // the object. The handle is empty afterwards (its owner flag stays).
    void Release()
    {
        if (!object_)
            return;
        T* object = object_;
        std::uint32_t* count = count_;
        object_ = nullptr;
        count_ = nullptr;
        if (--*count == 0) {
            delete count;
            if (owner_)
                delete object;
        }
    }

    T* Get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    bool IsEmpty() const noexcept { return object_ == nullptr; }
    bool IsOwner() const noexcept { return owner_; }
    void SetOwner(bool owner) noexcept { owner_ = owner; }
    // Handles sharing this count (0 for an empty handle).
    std::uint32_t GetCount() const noexcept { return count_ ? *count_ : 0; }

    // Handles are equal when they hold the same object.
    friend bool operator==(const R& a, const R& b) noexcept { return a.object_ == b.object_; }

private:
    void TakeFrom(R& other) noexcept
    {
        object_ = other.object_;
        count_ = other.count_;
        owner_ = other.owner_;
        other.object_ = nullptr;
        other.count_ = nullptr;
    }

    T* object_;
    std::uint32_t* count_;
    bool owner_;
};
