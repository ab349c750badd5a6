#pragma once
// cList: the computer opponent's own doubly linked list with a built-in cursor. Every collection of the
// opponent (environment data, side entries, tasks, choice elements, names) is one. Callers walk it
// through the cursor (First, Next, GetCurrent), so a walk changes the list; a walk inside another walk
// of the same list keeps the outer place with cListCursorKeeper.
//
// Emptying destroys each element with the deleter when one is set, else with delete when the list owns
// its elements (the default); a list that does not own them frees only its nodes.
//
// Main thread only.

#include <cstdint>
#include <new>

#include "base/errors/ErrorLog.h"

template <class T> class cList {
public:
    struct Node {
        T* element;
        Node* next;
        Node* previous;
    };
    using Deleter = void (*)(T*);

    cList() = default;
    explicit cList(bool owner) : owner_(owner ? 1 : 0) {}
    virtual ~cList() { RemoveAllElements(); }
    cList(const cList&) = delete;
    cList& operator=(const cList&) = delete;

    // Appends at the tail and puts the cursor on the new node; answers the new count.
    int32_t AddElement(T* element)
    {
        if (element == nullptr) {
            ErrorLog::Fatal("cList::AddElement() error: NULL pointer");
            return count_;
        }
        Node* node = new (std::nothrow) Node{element, nullptr, tail_};
        if (node == nullptr) {
            ErrorLog::Fatal("cList::AddElement() error: No enough memory.\n");
            return count_;
        }
        if (tail_ != nullptr)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        cursor_ = node;
        return ++count_;
    }

    void First() { cursor_ = head_; }
    void Next()
    {
        if (cursor_ != nullptr)
            cursor_ = cursor_->next;
    }
    T* GetCurrent() const { return cursor_ != nullptr ? cursor_->element : nullptr; }

    // Unlinks the node at the cursor and destroys its element as emptying does; the cursor returns to
    // the head. Nothing without a cursor.
    void RemoveCurrent()
    {
        Node* node = cursor_;
        if (node == nullptr)
            return;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            head_ = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        else
            tail_ = node->previous;
        Destroy(node->element);
        delete node;
        cursor_ = head_;
        --count_;
    }

    void RemoveAllElements()
    {
        Node* node = head_;
        while (node != nullptr) {
            Node* next = node->next;
            Destroy(node->element);
            delete node;
            node = next;
        }
        head_ = tail_ = cursor_ = nullptr;
        count_ = 0;
    }

    int32_t GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    Node* GetHead() const { return head_; }
    Node* GetTail() const { return tail_; }
    Node* GetCursor() const { return cursor_; }
    void SetCursor(Node* node) { cursor_ = node; }
    void SetDeleter(Deleter deleter) { deleter_ = deleter; }
    void SetOwner(bool owner) { owner_ = owner ? 1 : 0; }
    bool IsOwner() const { return owner_ != 0; }

private:
    void Destroy(T* element)
    {
        if (deleter_ != nullptr)
            deleter_(element);
        else if (owner_ == 1)
            delete element;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    int32_t count_ = 0;
    Deleter deleter_ = nullptr;
    uint8_t owner_ = 1;
};

// Saves a list's cursor and puts it back when it goes out of scope: an inner walk of a list that an
// outer walk is going through.
template <class T> class cListCursorKeeper {
public:
    explicit cListCursorKeeper(cList<T>& list) : list_(list), saved_(list.GetCursor()) {}
    ~cListCursorKeeper() { list_.SetCursor(saved_); }
    cListCursorKeeper(const cListCursorKeeper&) = delete;
    cListCursorKeeper& operator=(const cListCursorKeeper&) = delete;

private:
    cList<T>& list_;
    typename cList<T>::Node* saved_;
};
