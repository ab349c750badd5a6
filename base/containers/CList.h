#pragma once
// The lists of element pointers and their iterators.
//
// CList<T>: a circular doubly linked list of element pointers behind a sentinel node, with an owner
// flag per node (an owned element is deleted together with its node). CSList<T>: the ordered variant.
// CLSFIterator<T> and CLSBIterator<T>: forward and backward iterators over a range of nodes.
// CListCursor<T>: positional access through an iterator.
//
// Misuse (the head of an empty list, removing what is not there, stepping past the end) writes one
// diagnostic line "%s%s%s" to the standard error stream; the operation then answers null or changes
// nothing. (The handle lists of CAbstractList.h end the process instead.)
//
// The usual walk:
//     CLSFIterator<Foo> it(&list);
//     for (it.First(); !it.IsAtEnd(); it.Next()) use(it.GetElement());

#include <cstdint>
#include <memory>

#include "base/containers/CAbstractList.h"
#include "base/containers/ListDiagnostics.h"

// The method names that a list class writes before its messages.
struct ListMethodNames {
    const char* getHead;
    const char* getTail;
    const char* removeLast;
    const char* removeElement;
    const char* removeNode;
};

inline constexpr ListMethodNames kCListMethodNames{
    "CList::GetHeadElement() - ",
    "CList::GetTailElement() - ",
    "CList::RemoveLastElement() - ",
    "CList::RemoveElement( T * const ) - ",
    "CList::RemoveElement( TListNode * const ) - ",
};

inline constexpr ListMethodNames kCSListMethodNames{
    "CSList::GetHeadElement() const - ",
    "CSList::GetTailElement() const - ",
    "CSList::RemoveLastElement() - ",
    "CSList::RemoveElement( T * const ) - ",
    "CSList::RemoveElement( TListNode * const ) - ",
};

template <class T> class CList : public CAbstractList<T> {
public:
    using Node = TListNode<T>;

    CList() : names_(&kCListMethodNames) {}
    // A list of new copies of the other's elements, all owned.
    CList(const CList& other) : names_(&kCListMethodNames) { CopyFrom(other); }
    CList& operator=(const CList& other)
    {
        CopyFrom(other);
        return *this;
    }
    // Removes the elements from the tail to the head (deleting the owned ones); the base frees the
    // sentinel.
    ~CList() override { Clear(); }

    // Links a new node at the tail; accepts null elements and duplicates.
    Node* AddElement(T* element, bool owns) override { return LinkBefore(this->sentinel_, element, owns); }

    T* GetHeadElement() const override
    {
        if (this->count_ == 0) {
            ListDiagnostic(names_->getHead, ListMessage::kEmptyHead);
            return nullptr;
        }
        return this->sentinel_->next->element;
    }
    T* GetTailElement() const override
    {
        if (this->count_ == 0) {
            ListDiagnostic(names_->getTail, ListMessage::kEmptyTail);
            return nullptr;
        }
        return this->sentinel_->prev->element;
    }
    void RemoveLastElement() override
    {
        if (this->count_ == 0) {
            ListDiagnostic(names_->removeLast, ListMessage::kEmptyRemove);
            return;
        }
        Unlink(this->sentinel_->prev);
    }
    // Removes the first node whose element is `element` (pointer identity).
    void RemoveElement(T* const element) override
    {
        Node* node = FindElement(element);
        if (!node) {
            ListDiagnostic(names_->removeElement, ListMessage::kNoSuchElement);
            return;
        }
        Unlink(node);
    }
    // Removes the given node, which must belong to this list (no search is made).
    void RemoveElement(Node* const node) override
    {
        if (this->count_ == 0) {
            ListDiagnostic(names_->removeNode, ListMessage::kEmptyRemove);
            return;
        }
        if (node == nullptr || node == this->sentinel_) {
            ListDiagnostic(names_->removeNode, ListMessage::kNoSuchElement);
            return;
        }
        Unlink(node);
    }
    // Removes from the tail until the list is empty.
    void RemoveAllElements() override { Clear(); }

    // The first node whose element is `element`, or null (no diagnostic).
    Node* FindElement(const T* element) const noexcept
    {
        for (Node* node = this->sentinel_->next; node != this->sentinel_; node = node->next)
            if (node->element == element)
                return node;
        return nullptr;
    }

    // Empties this list, then adds a new copy of each of the other's elements (owned, in order).
    // Answers the number copied, or -1 (changing nothing) when the other list is this list.
    std::int32_t CopyFrom(const CList& other)
    {
        if (&other == this)
            return -1;
        Clear();
        std::int32_t copied = 0;
        for (Node* node = other.sentinel_->next; node != other.sentinel_; node = node->next, ++copied)
            AddElement(node->element ? new T(*node->element) : nullptr, true);
        return copied;
    }

protected:
    explicit CList(const ListMethodNames* names) : names_(names) {}

    Node* LinkBefore(Node* where, T* element, bool owns)
    {
        return this->LinkNode(where, new Node{element, nullptr, nullptr, owns});
    }

private:
    void Unlink(Node* node)
    {
        this->UnlinkNode(node);
        if (node->owns)
            delete node->element;
        delete node;
    }
    void Clear()
    {
        while (this->count_ > 0)
            Unlink(this->sentinel_->prev);
    }

    const ListMethodNames* names_;
};

// The ordered list: AddElement inserts the new node before the first node whose element is greater
// (T::operator>), or at the tail; every element is compared, the head included, so the list stays
// sorted and an element equal to others goes after them. A null element goes to the tail.
template <class T> class CSList : public CList<T> {
public:
    using Node = TListNode<T>;

    CSList() : CList<T>(&kCSListMethodNames) {}
    CSList(const CSList& other) : CList<T>(&kCSListMethodNames) { this->CopyFrom(other); }
    CSList& operator=(const CSList& other)
    {
        this->CopyFrom(other);
        return *this;
    }

    Node* AddElement(T* element, bool owns) override
    {
        Node* where = this->sentinel_;
        if (element) {
            for (Node* node = this->sentinel_->next; node != this->sentinel_; node = node->next) {
                if (node->element && *node->element > *element) {
                    where = node;
                    break;
                }
            }
        }
        return this->LinkBefore(where, element, owns);
    }
};

// The names that an iterator writes before its messages.
struct ListIteratorMethodNames {
    const char* first;
    const char* next;
    const char* previous;
};

inline constexpr ListIteratorMethodNames kCLSFIteratorMethodNames{
    "CLSFIterator::First() - ",
    "CLSFIterator::Next() - ",
    "CLSFIterator::Previous() - ",
};

inline constexpr ListIteratorMethodNames kCLSBIteratorMethodNames{
    "CLSBIterator::First() - ",
    "CLSBIterator::Next() - ",
    "CLSBIterator::Previous() - ",
};

// The walk over a range [first, last] of a pointer list that CLSFIterator (kForward: from the head,
// following `next`) and CLSBIterator (from the tail, following `prev`) share; each direction's
// mirror is its "ahead" and "behind" links.
template <class T, bool kForward> class CListRangeIterator {
public:
    using List = CList<T>;
    using Node = TListNode<T>;

    CListRangeIterator() noexcept : list_(nullptr), first_(nullptr), end_(nullptr), current_(nullptr) {}
    // Stores the list; with `setRange`, sets the range as SetStart does. Not positioned until First.
    explicit CListRangeIterator(List* list, bool setRange = false, Node* first = nullptr, Node* last = nullptr)
        : list_(list), first_(nullptr), end_(nullptr), current_(nullptr)
    {
        if (setRange && list_)
            SetStart(first, last);
    }
    CListRangeIterator(const CListRangeIterator&) = default;
    CListRangeIterator& operator=(const CListRangeIterator&) = default;

    // The operations in slot order; the deleting destructor comes last.

    // Stores the list and forgets the old position; with `positionOnFirst`, First() follows.
    virtual void SetList(List* list, bool positionOnFirst = false)
    {
        list_ = list;
        first_ = end_ = current_ = nullptr;
        if (positionOnFirst)
            First(nullptr, nullptr);
    }
    // first: the given node, or the head (backward: the tail). end: the node ahead of `last`, or the
    // sentinel.
    virtual void SetStart(Node* first, Node* last)
    {
        if (!list_)
            return;
        first_ = first ? first : (kForward ? list_->GetHeadNode() : list_->GetTailNode());
        end_ = last ? Ahead(last) : list_->GetSentinel();
    }
    // Sets the range and moves to its first node; on an empty list writes the diagnostic and stays.
    virtual Node* First(Node* first = nullptr, Node* last = nullptr)
    {
        if (!list_ || list_->IsEmpty()) {
            ListDiagnostic(kNames.first, ListMessage::kEmptyPosition);
            return nullptr;
        }
        SetStart(first, last);
        current_ = first_;
        return current_;
    }
    // Moves one node ahead; at the end writes the diagnostic, stays and answers null.
    virtual Node* Next()
    {
        if (current_ == nullptr || current_ == end_) {
            ListDiagnostic(kNames.next, ListMessage::kPastLast);
            return nullptr;
        }
        current_ = Ahead(current_);
        return current_;
    }
    // Moves one node back; at the sentinel writes the diagnostic, stays and answers null.
    virtual Node* Previous()
    {
        if (current_ == nullptr || current_ == list_->GetSentinel()) {
            ListDiagnostic(kNames.previous, ListMessage::kPastLast);
            return nullptr;
        }
        current_ = Behind(current_);
        return current_;
    }
    virtual bool IsAtEnd() const noexcept { return current_ == end_; }
    virtual ~CListRangeIterator() = default;

    List* GetList() const noexcept { return list_; }
    Node* GetCurrent() const noexcept { return current_; }
    // The current element; null at the end or before First.
    T* GetElement() const noexcept { return current_ ? current_->element : nullptr; }

protected:
    static constexpr const ListIteratorMethodNames& kNames =
        kForward ? kCLSFIteratorMethodNames : kCLSBIteratorMethodNames;
    static Node* Ahead(Node* node) noexcept { return kForward ? node->next : node->prev; }
    static Node* Behind(Node* node) noexcept { return kForward ? node->prev : node->next; }

    List* list_;
    Node* first_;
    Node* end_;
    Node* current_;
};

// The forward iterator over a range [first, last] of a pointer list.
template <class T> class CLSFIterator : public CListRangeIterator<T, true> {
public:
    using CListRangeIterator<T, true>::CListRangeIterator;
};

// The backward iterator: the mirror of CLSFIterator (first defaults to the tail, the end is the
// predecessor of `last` or the sentinel, Next moves to the predecessor).
template <class T> class CLSBIterator : public CListRangeIterator<T, false> {
public:
    using CListRangeIterator<T, false>::CListRangeIterator;
};

// Access by position through a forward iterator that it owns: GetAt steps the iterator one node at a
// time from the last position asked (so walking positions in order costs one step each). The list
// must not change while the cursor is in use.
template <class T> class CListCursor {
public:
    explicit CListCursor(CList<T>* list) : iterator_(std::make_unique<CLSFIterator<T>>(list)), position_(0), count_(0)
    {
        if (list && !list->IsEmpty()) {
            for (iterator_->First(); !iterator_->IsAtEnd(); iterator_->Next())
                ++count_;
            iterator_->First();
        }
    }
    virtual ~CListCursor() = default;
    CListCursor(const CListCursor&) = delete;
    CListCursor& operator=(const CListCursor&) = delete;

    // The element at `position` (0 = head); null for a position outside [0, count).
    T* GetAt(std::int32_t position)
    {
        if (position < 0 || position >= count_)
            return nullptr;
        while (position_ < position) {
            iterator_->Next();
            ++position_;
        }
        while (position_ > position) {
            iterator_->Previous();
            --position_;
        }
        return iterator_->GetElement();
    }
    std::int32_t GetCount() const noexcept { return count_; }

private:
    std::unique_ptr<CLSFIterator<T>> iterator_;
    std::int32_t position_;
    std::int32_t count_;
};

// The name under which the script callbacks know the cursor.
template <class T> using CIndexedIterator = CListCursor<T>;
