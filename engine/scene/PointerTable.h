#pragma once
// pointer_table_c<T>: the engine's growable pointer table (frame object tables, light tables, entity
// and visible tables). The capacity doubles when full, starting from 1; clearing sets the used entries
// to null and the count to 0 but keeps the storage, so a frame allocates nothing once the table has
// grown to its working size.

#include <cstdint>
#include <cstdlib>
#include <cstring>

template <class T> class pointer_table_c {
public:
    pointer_table_c() = default;
    ~pointer_table_c() { std::free(data_); }
    pointer_table_c(const pointer_table_c&) = delete;
    pointer_table_c& operator=(const pointer_table_c&) = delete;

    // Appends an entry. When the storage cannot grow, the table keeps its old capacity and the entry
    // is dropped (answers false).
    bool add(T* p)
    {
        if (count_ == capacity_ && !grow())
            return false;
        data_[count_++] = p;
        return true;
    }

    void clear()
    {
        if (count_ > 0)
            std::memset(static_cast<void*>(data_), 0, sizeof(T*) * count_);
        count_ = 0;
    }

    // Inserts at position i (0 <= i <= count), moving the later entries up.
    bool insert_at(uint32_t i, T* p)
    {
        if (i > count_)
            return false;
        if (count_ == capacity_ && !grow())
            return false;
        std::memmove(static_cast<void*>(data_ + i + 1), data_ + i, sizeof(T*) * (count_ - i));
        data_[i] = p;
        ++count_;
        return true;
    }

    void remove_at(uint32_t i)
    {
        if (i >= count_)
            return;
        std::memmove(static_cast<void*>(data_ + i), data_ + i + 1, sizeof(T*) * (count_ - i - 1));
        data_[--count_] = nullptr;
    }

    int find(const T* p) const
    {
        for (uint32_t i = 0; i < count_; ++i)
            if (data_[i] == p)
                return static_cast<int>(i);
        return -1;
    }

    T* operator[](uint32_t i) const { return data_[i]; }
    T** data() const { return data_; }
    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }

private:
    bool grow()
    {
        const uint32_t new_capacity = capacity_ ? capacity_ * 2 : 1;
        if (new_capacity < capacity_)
            return false;
        void* p = std::realloc(static_cast<void*>(data_), sizeof(T*) * static_cast<std::size_t>(new_capacity));
        if (p == nullptr)
            return false;
        data_ = static_cast<T**>(p);
        std::memset(static_cast<void*>(data_ + capacity_), 0, sizeof(T*) * (new_capacity - capacity_));
        capacity_ = new_capacity;
        return true;
    }

    T** data_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};
