#pragma once
// node_c<T> and named_node_c<T>: the intrusive links through which the engine chains its objects,
// cameras, lights, processes and textures; node_list_c<T>: the list (head, tail, count) that owns the
// nodes linked into it. Unlinking a node clears both of its links.

#include <cstddef>
#include <cstdint>

#include "base/strings/CCountedString.h"

template <class T> class node_c {
public:
    T* prev = nullptr;
    T* next = nullptr;

protected:
    node_c() = default;
    // A copy is never linked.
    node_c(const node_c&) {}
    node_c& operator=(const node_c&) { return *this; }
};

template <class T> class named_node_c : public node_c<T> {
public:
    const char* get_name() const { return name_.c_str(); }
    const CCountedString& name() const { return name_; }
    void set_name(const char* name) { name_ = name; }
    // Names are keys compared without regard to letter case.
    bool has_name(const char* name) const { return name_ == name; }
    std::size_t name_memory_size() const { return name_.GetCapacity() + 1; }

protected:
    named_node_c() = default;
    explicit named_node_c(const char* name) : name_(name) {}
    named_node_c(const named_node_c& other) : node_c<T>(other), name_(other.name_) {}
    named_node_c& operator=(const named_node_c& other)
    {
        name_ = other.name_;
        return *this;
    }

private:
    CCountedString name_;
};

// The owning list. T derives from node_c<T> and is deleted through `delete` (a virtual destructor
// where T has subclasses).
template <class T> class node_list_c {
public:
    node_list_c() = default;
    ~node_list_c() { clear(); }
    node_list_c(const node_list_c&) = delete;
    node_list_c& operator=(const node_list_c&) = delete;

    T* head() const { return head_; }
    T* tail() const { return tail_; }
    int count() const { return count_; }
    bool empty() const { return count_ == 0; }

    void append(T* n) { insert_after(tail_, n); }

    // Links `n` right after `after`; a null `after` puts it at the head.
    void insert_after(T* after, T* n)
    {
        if (n == nullptr)
            return;
        n->prev = after;
        n->next = after ? after->next : head_;
        if (n->next)
            n->next->prev = n;
        else
            tail_ = n;
        if (after)
            after->next = n;
        else
            head_ = n;
        ++count_;
    }

    // Unlinks a node of this list (ownership passes to the caller).
    void unlink(T* n)
    {
        if (n == nullptr)
            return;
        if (n->prev)
            n->prev->next = n->next;
        else if (head_ == n)
            head_ = n->next;
        else
            return; // not in this list
        if (n->next)
            n->next->prev = n->prev;
        else
            tail_ = n->prev;
        n->prev = n->next = nullptr;
        --count_;
    }

    void remove(T* n)
    {
        unlink(n);
        delete n;
    }

    void clear()
    {
        T* n = head_;
        while (n) {
            T* next = n->next;
            n->prev = n->next = nullptr;
            delete n;
            n = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
    }

    bool contains(const T* n) const
    {
        for (T* p = head_; p; p = p->next)
            if (p == n)
                return true;
        return false;
    }

    // First node whose name matches without regard to letter case; null when none.
    T* find(const char* name) const
    {
        for (T* p = head_; p; p = p->next)
            if (p->has_name(name))
                return p;
        return nullptr;
    }

    // Node at a position counted from the head; null when out of range.
    T* at(int index) const
    {
        if (index < 0)
            return nullptr;
        T* p = head_;
        for (int i = 0; p && i < index; ++i)
            p = p->next;
        return p;
    }

    // Position of a node counted from the head; -1 when it is not in the list.
    int index_of(const T* n) const
    {
        int i = 0;
        for (T* p = head_; p; p = p->next, ++i)
            if (p == n)
                return i;
        return -1;
    }

    // Reorders the list by a new sequence of its own nodes (used by sorts).
    template <class It> void relink(It begin, It end)
    {
        head_ = tail_ = nullptr;
        T* last = nullptr;
        for (It it = begin; it != end; ++it) {
            T* n = *it;
            n->prev = last;
            n->next = nullptr;
            if (last)
                last->next = n;
            else
                head_ = n;
            last = n;
        }
        tail_ = last;
    }

private:
    T* head_ = nullptr;
    T* tail_ = nullptr;
    int count_ = 0;
};
