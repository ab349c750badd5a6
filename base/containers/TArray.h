#pragma once
// TArray<T>: a growable array {data, count, capacity} of plain values (object pointers, 32-bit words).
// Appending into a full array doubles the capacity, starting at 1. Indices below 0 count from the end.
//
// CStrArray: a growable array of CStr texts (the level's objective texts).

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/strings/CStr.h"

template <class T> class TArray {
    static_assert(std::is_trivially_copyable_v<T>, "TArray holds plain values such as pointers");

public:
    TArray() noexcept : data_(nullptr), count_(0), capacity_(0) {}
    TArray(const TArray& other) : TArray()
    {
        if (other.count_ > 0) {
            Reserve(other.count_);
            std::memcpy(data_, other.data_, sizeof(T) * other.count_);
            count_ = other.count_;
        }
    }
    TArray(TArray&& other) noexcept : data_(other.data_), count_(other.count_), capacity_(other.capacity_)
    {
        other.data_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }
    TArray& operator=(TArray other) noexcept
    {
        swap(other);
        return *this;
    }
    ~TArray() { delete[] data_; }

    // Appends at the end; answers the new element's index.
    std::int32_t Add(const T& value)
    {
        if (count_ == capacity_)
            Grow(capacity_ == 0 ? 1 : capacity_ * 2);
        data_[count_] = value;
        return count_++;
    }
    // Sets the capacity to max(count, n), moving the elements into a new block.
    void Reserve(std::int32_t n)
    {
        const std::int32_t capacity = n > count_ ? n : count_;
        if (capacity != capacity_)
            Grow(capacity);
    }
    // The place of the element at `index` (negative counts from the end); null outside the array.
    T* GetAt(std::int32_t index) noexcept
    {
        if (index < 0)
            index += count_;
        return index >= 0 && index < count_ ? data_ + index : nullptr;
    }
    const T* GetAt(std::int32_t index) const noexcept { return const_cast<TArray*>(this)->GetAt(index); }
    // Removes the element at `index` (negative counts from the end): the later elements move up and the
    // freed last slot is cleared. Answers false (changing nothing) outside the array.
    bool RemoveAt(std::int32_t index) noexcept
    {
        if (index < 0)
            index += count_;
        if (index < 0 || index >= count_)
            return false;
        std::memmove(data_ + index, data_ + index + 1, sizeof(T) * (count_ - index - 1));
        data_[--count_] = T{};
        return true;
    }
    // Count 0, keeping the block.
    void RemoveAll() noexcept { count_ = 0; }
    // Count and capacity 0, the block freed.
    void Free() noexcept
    {
        delete[] data_;
        data_ = nullptr;
        count_ = capacity_ = 0;
    }

    T& operator[](std::int32_t index) noexcept { return data_[index]; }
    const T& operator[](std::int32_t index) const noexcept { return data_[index]; }
    T* GetData() noexcept { return data_; }
    const T* GetData() const noexcept { return data_; }
    std::int32_t GetCount() const noexcept { return count_; }
    std::int32_t GetCapacity() const noexcept { return capacity_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + count_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + count_; }

    void swap(TArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void Grow(std::int32_t capacity)
    {
        T* data = capacity > 0 ? new T[capacity]() : nullptr;
        if (count_ > 0)
            std::memcpy(data, data_, sizeof(T) * count_);
        delete[] data_;
        data_ = data;
        capacity_ = capacity;
    }

    T* data_;
    std::int32_t count_;
    std::int32_t capacity_;
};

class CStrArray {
public:
    CStrArray() = default;
    virtual ~CStrArray() = default;

    // Makes the array hold `size` texts: new ones are empty, those beyond it are dropped.
    void SetSize(std::int32_t size) { texts_.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }
    std::int32_t Add(const CStr& text)
    {
        texts_.push_back(text);
        return static_cast<std::int32_t>(texts_.size()) - 1;
    }
    // The text at `index` (negative counts from the end); null outside the array.
    CStr* GetAt(std::int32_t index) noexcept
    {
        if (index < 0)
            index += GetSize();
        return index >= 0 && index < GetSize() ? &texts_[static_cast<std::size_t>(index)] : nullptr;
    }
    const CStr* GetAt(std::int32_t index) const noexcept { return const_cast<CStrArray*>(this)->GetAt(index); }
    CStr& operator[](std::int32_t index) noexcept { return texts_[static_cast<std::size_t>(index)]; }
    const CStr& operator[](std::int32_t index) const noexcept { return texts_[static_cast<std::size_t>(index)]; }
    std::int32_t GetSize() const noexcept { return static_cast<std::int32_t>(texts_.size()); }

private:
    std::vector<CStr> texts_;
};
