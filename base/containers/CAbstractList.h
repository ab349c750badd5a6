#pragma once
// The list family's common roots, and the lists of reference-counted handles.
//
// CAbstractList<T> is the abstract interface of the lists of element pointers (CList<T>, CSList<T>,
// see CList.h): a count and a circular chain of TListNode<T> behind a sentinel node.
//
// CAbstractList<R<T>> is the list of reference-counted handles that the game world keeps its objects
// and records in: CListNode<T> nodes hold an R<T> each, CList<R<T>> is its concrete class,
// CLSFIterator<R<T>> and CLSBIterator<R<T>> its forward and backward iterators. A misused handle list
// (the head of an empty list, a walk past its end, removing what is not there) writes its diagnostic
// line and ends the process with exit code 1: the world code relies on never getting past such a fault.
//
// A list owns its nodes and its sentinel. A pointer list owns an element when the node's owner flag
// is set; a handle list owns its elements only through their handles.

#include <cstdint>
#include <utility>

#include "base/containers/ListDiagnostics.h"
#include "base/containers/R.h"

template <class T> class CList;
template <class T> class CLSFIterator;
template <class T> class CLSBIterator;

// ---------------------------------------------------------------------------------------------------
// What both list kinds are: a count and a circular chain of nodes (with `prev` and `next`) behind a
// sentinel node, which the chain owns. Linking and unlinking keep the count; freeing the unlinked
// node (and what it owns) is the list's. The chain has no virtual operations of its own, so that the
// lists' operations take their slots in the order the list classes declare them, the deleting
// destructor last.

template <class Node> class TListChain {
public:
    TListChain(const TListChain&) = delete;
    TListChain& operator=(const TListChain&) = delete;

    std::int32_t GetCount() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    Node* GetSentinel() const noexcept { return sentinel_; }
    Node* GetHeadNode() const noexcept { return sentinel_->next; } // the sentinel when empty
    Node* GetTailNode() const noexcept { return sentinel_->prev; } // the sentinel when empty

protected:
    TListChain() : count_(0), sentinel_(new Node{})
    {
        sentinel_->prev = sentinel_;
        sentinel_->next = sentinel_;
    }
    // Frees the sentinel; the list has emptied the chain before.
    ~TListChain() { delete sentinel_; }

    // Links `node` before `where` (the sentinel appends) and answers it.
    Node* LinkNode(Node* where, Node* node) noexcept
    {
        node->prev = where->prev;
        node->next = where;
        where->prev->next = node;
        where->prev = node;
        ++count_;
        return node;
    }
    // Takes `node` out of the chain; the caller frees it.
    void UnlinkNode(Node* node) noexcept
    {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        --count_;
    }

    std::int32_t count_;
    Node* sentinel_;
};

// ---------------------------------------------------------------------------------------------------
// Lists of element pointers: node and interface.

template <class T> struct TListNode {
    T* element;
    TListNode* prev;
    TListNode* next;
    bool owns; // the element is destroyed together with the node
};

template <class T> class CAbstractList : public TListChain<TListNode<T>> {
public:
    using Node = TListNode<T>;

    // The operations in slot order; the deleting destructor comes last.
    virtual Node* AddElement(T* element, bool owns) = 0;
    virtual T* GetHeadElement() const = 0;
    virtual T* GetTailElement() const = 0;
    virtual void RemoveLastElement() = 0;
    virtual void RemoveElement(T* const element) = 0;
    virtual void RemoveElement(Node* const node) = 0;
    virtual void RemoveAllElements() = 0;
    virtual ~CAbstractList() = default;

protected:
    CAbstractList() = default;
};

// ---------------------------------------------------------------------------------------------------
// Lists of handles.

template <class T> struct CListNode {
    R<T> element;
    CListNode* prev;
    CListNode* next;
};

// Element types whose handle lists are kept in key order specialise this with
//     static constexpr bool kOrdered = true;
//     static bool Greater(const T& a, const T& b);
// before the list is first used: AddElement then inserts before the first element greater than the new
// one (so an equal element goes after those already there).
template <class T> struct CListKeyOrder {
    static constexpr bool kOrdered = false;
};

template <class T> class CAbstractList<R<T>> : public TListChain<CListNode<T>> {
public:
    using Handle = R<T>;
    using Node = CListNode<T>;

    // The operations in slot order: AddElement takes the handle by value and answers the new node;
    // the destructor removes every element (from the tail), then the chain frees the sentinel (whose
    // handle is empty).
    virtual Node* AddElement(R<T> element) = 0;
    virtual ~CAbstractList() { RemoveAllElements(); }

    // A copy of the first element's handle; ends the process on an empty list.
    R<T> GetHeadElement() const
    {
        if (count_ == 0)
            ListFatal("CAbstractList::GetHeadElement() const - ", ListMessage::kNotFound);
        return sentinel_->next->element;
    }
    // A copy of the last element's handle; ends the process on an empty list.
    R<T> GetTailElement() const
    {
        if (count_ == 0)
            ListFatal("CAbstractList::GetTailElement() const - ", ListMessage::kNotFound);
        return sentinel_->prev->element;
    }
    // Unlinks and releases the last element; ends the process on an empty list.
    void RemoveLastElement()
    {
        if (count_ == 0)
            ListFatal("CAbstractList::RemoveLastElement() - ", ListMessage::kNotFound);
        Unlink(sentinel_->prev);
    }
    // Unlinks and releases the given node of this list (no search is made); ends the process on an
    // empty list or for no node.
    void RemoveElement(Node* const node)
    {
        if (count_ == 0 || node == nullptr || node == sentinel_)
            ListFatal("CAbstractList::RemoveElement( CListNode * const ) - ", ListMessage::kNotFound);
        Unlink(node);
    }
    // Removes the first node holding the same object as `element`, or with `all` every such node;
    // ends the process when there is none.
    void RemoveElement(R<T> element, bool all)
    {
        const T* object = element.Get();
        element.Release(); // the object may die with its last list node
        Node* node = FindNode(object);
        if (!node)
            ListFatal("CAbstractList::RemoveElement( R<T>, bool ) - ", ListMessage::kNotFound);
        while (node != nullptr) {
            Node* after = node->next;
            Unlink(node);
            node = all ? FindNodeFrom(after, object) : nullptr;
        }
    }
    // The first node holding the same object as `element`: true and the node, or false and null.
    bool FindElement(R<T> element, Node*& node) const noexcept
    {
        node = FindNode(element.Get());
        return node != nullptr;
    }
    // The first node holding `object`, or null.
    Node* FindNode(const T* object) const noexcept { return FindNodeFrom(sentinel_->next, object); }
    // Removes from the tail until the list is empty.
    void RemoveAllElements()
    {
        while (count_ > 0)
            Unlink(sentinel_->prev);
    }

protected:
    using Chain = TListChain<CListNode<T>>;
    using Chain::count_;
    using Chain::sentinel_;

    CAbstractList() = default;

    // Links a new node holding `element` before `where` (the sentinel appends).
    Node* LinkBefore(Node* where, R<T>&& element)
    {
        return this->LinkNode(where, new Node{std::move(element), nullptr, nullptr});
    }

private:
    Node* FindNodeFrom(Node* node, const T* object) const noexcept
    {
        for (; node != sentinel_; node = node->next)
            if (node->element.Get() == object)
                return node;
        return nullptr;
    }
    void Unlink(Node* node)
    {
        this->UnlinkNode(node);
        delete node; // releases its handle
    }
};

// The concrete handle list: appends (or inserts in key order, see CListKeyOrder).
template <class T> class CList<R<T>> : public CAbstractList<R<T>> {
    using Base = CAbstractList<R<T>>;

public:
    using Node = CListNode<T>;

    CList() = default;
    CList(const CList& other) : Base() { AppendAll(other); }
    // Empties this list from the tail, then appends every handle of the other in order; assigning a
    // list to itself changes nothing.
    CList& operator=(const CList& other)
    {
        if (this != &other) {
            this->RemoveAllElements();
            AppendAll(other);
        }
        return *this;
    }

    Node* AddElement(R<T> element) override
    {
        Node* where = this->sentinel_;
        if constexpr (CListKeyOrder<T>::kOrdered) {
            if (element) {
                for (Node* node = this->sentinel_->next; node != this->sentinel_; node = node->next) {
                    if (node->element && CListKeyOrder<T>::Greater(*node->element, *element)) {
                        where = node;
                        break;
                    }
                }
            }
        }
        return this->LinkBefore(where, std::move(element));
    }

private:
    void AppendAll(const CList& other)
    {
        const Node* end = other.sentinel_;
        for (const Node* node = end->next; node != end; node = node->next)
            this->LinkBefore(this->sentinel_, R<T>(node->element));
    }
};

// The names that a handle iterator writes before its messages.
struct HandleIteratorMethodNames {
    const char* setStart;
    const char* next;
    const char* previous;
};

inline constexpr HandleIteratorMethodNames kHandleForwardNames{
    "CLSFIterator::SetStart() - ",
    "CLSFIterator::Next() - ",
    "CLSFIterator::Previous() - ",
};

inline constexpr HandleIteratorMethodNames kHandleBackwardNames{
    "CLSBIterator::SetStart() - ",
    "CLSBIterator::Next() - ",
    "CLSBIterator::Previous() - ",
};

// The walk over a range [first, last] of a handle list that CLSFIterator<R<T>> (kForward: from the
// head, following `next`) and CLSBIterator<R<T>> (from the tail, following `prev`) share. Stepping
// past the end with Next, or back past the first node with Previous, ends the process. Positioning on
// an empty list is no fault: the walk is at its end at once.
template <class T, bool kForward> class CHandleRangeIterator {
public:
    using List = CAbstractList<R<T>>;
    using Node = CListNode<T>;

    CHandleRangeIterator() noexcept : list_(nullptr), first_(nullptr), end_(nullptr), current_(nullptr) {}
    // Stores the list; with `setRange`, sets the range [first, last] as SetStart does and starts at its
    // first node.
    CHandleRangeIterator(List* list, bool setRange, Node* first = nullptr, Node* last = nullptr)
        : list_(list), first_(nullptr), end_(nullptr), current_(nullptr)
    {
        if (setRange)
            First(first, last);
    }
    CHandleRangeIterator(const CHandleRangeIterator&) = default;
    CHandleRangeIterator& operator=(const CHandleRangeIterator&) = default;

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
    // sentinel. The current node does not move. Ends the process when no list is set.
    virtual void SetStart(Node* first, Node* last)
    {
        if (!list_)
            ListFatal(kNames.setStart, ListMessage::kOffList);
        first_ = first ? first : (kForward ? list_->GetHeadNode() : list_->GetTailNode());
        end_ = last ? Ahead(last) : list_->GetSentinel();
    }
    // SetStart, then moves to the range's first node (the end at once on an empty list).
    virtual Node* First(Node* first = nullptr, Node* last = nullptr)
    {
        SetStart(first, last);
        current_ = first_;
        return current_;
    }
    // Moves one node ahead; ends the process when already at the end (or never positioned).
    virtual Node* Next()
    {
        if (current_ == nullptr || current_ == end_)
            ListFatal(kNames.next, ListMessage::kOffList);
        current_ = Ahead(current_);
        return current_;
    }
    // Moves one node back; ends the process when at the range's first node (or never positioned).
    virtual Node* Previous()
    {
        if (current_ == nullptr || current_ == first_)
            ListFatal(kNames.previous, ListMessage::kOffList);
        current_ = Behind(current_);
        return current_;
    }
    virtual bool IsAtEnd() const noexcept { return current_ == end_; }
    virtual ~CHandleRangeIterator() = default;

    List* GetList() const noexcept { return list_; }
    Node* GetCurrent() const noexcept { return current_; }
    // The current node's handle (the sentinel's empty handle at the end).
    const R<T>& GetHandle() const noexcept { return current_->element; }
    // The current object, null at the end or before positioning.
    T* GetElement() const noexcept { return current_ ? current_->element.Get() : nullptr; }

private:
    static constexpr const HandleIteratorMethodNames& kNames = kForward ? kHandleForwardNames : kHandleBackwardNames;
    static Node* Ahead(Node* node) noexcept { return kForward ? node->next : node->prev; }
    static Node* Behind(Node* node) noexcept { return kForward ? node->prev : node->next; }

    List* list_;
    Node* first_;
    Node* end_;
    Node* current_;
};

// The forward iterator over a handle list.
template <class T> class CLSFIterator<R<T>> : public CHandleRangeIterator<T, true> {
public:
    using CHandleRangeIterator<T, true>::CHandleRangeIterator;
};

// The backward iterator over a handle list: the mirror of CLSFIterator<R<T>> (first defaults to the
// tail, the end is the predecessor of `last` or the sentinel, Next moves to the predecessor).
template <class T> class CLSBIterator<R<T>> : public CHandleRangeIterator<T, false> {
public:
    using CHandleRangeIterator<T, false>::CHandleRangeIterator;
};
