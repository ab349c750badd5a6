#pragma once
// The list family's common roots, and the lists of reference-counted handles.
//
// CAbstractList<T> is the abstract interface of the lists of element pointers (CList<T>, CSList<T>,
// see CList.h): a count and a circular chain of TListNode<T> behind a sentinel node.
//
// CAbstractList<R<T>> is the list of reference-counted handles that the game world keeps its objects
// and records in: CListNode<T> nodes hold an R<T> each, CList<R<T>> is its concrete class and
// CLSFIterator<R<T>> its forward iterator. A misused handle list (the head of an empty list, a walk past
// its end, removing what is not there) writes its diagnostic line and ends the process with exit
// code 1: the world code relies on never getting past such a fault.
//
// A list owns its nodes and its sentinel. A pointer list owns an element when the node's owner flag
// is set; a handle list owns its elements only through their handles.

#include <cstdint>
#include <utility>

#include "base/containers/ListDiagnostics.h"
#include "base/containers/R.h"

template <class T> class CList;
template <class T> class CLSFIterator;

// ---------------------------------------------------------------------------------------------------
// What both list kinds are: a count and a circular chain of nodes (with `prev` and `next`) behind a
// sentinel node, which the chain owns. Linking and unlinking keep the count; freeing the unlinked
// node (and what it owns) is the list's.

template <class Node> class TListChain {
public:
    TListChain(const TListChain&) = delete;
    TListChain& operator=(const TListChain&) = delete;
    virtual ~TListChain() { delete sentinel_; }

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

    // The operations in slot order.
    virtual Node* AddElement(T* element, bool owns) = 0;
    virtual T* GetHeadElement() const = 0;
    virtual T* GetTailElement() const = 0;
    virtual void RemoveLastElement() = 0;
    virtual void RemoveElement(T* const element) = 0;
    virtual void RemoveElement(Node* const node) = 0;
    virtual void RemoveAllElements() = 0;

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

    // Takes the handle by value; answers the new node.
    virtual Node* AddElement(R<T> element) = 0;
    // RemoveAllElements; the chain then frees the sentinel (whose handle is empty).
    ~CAbstractList() override { RemoveAllElements(); }

    // The first node; ends the process on an empty list.
    Node* GetHeadElement() const
    {
        if (count_ == 0)
            ListFatal("CAbstractList::GetHeadElement() const - ", ListMessage::kNotFound);
        return sentinel_->next;
    }
    // The last node; ends the process on an empty list.
    Node* GetTailElement() const
    {
        if (count_ == 0)
            ListFatal("CAbstractList::GetTailElement() const - ", ListMessage::kNotFound);
        return sentinel_->prev;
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
    // Removes the first node holding the same object; ends the process when there is none.
    void RemoveElement(const R<T>& element)
    {
        Node* node = FindNode(element.Get());
        if (!node)
            ListFatal("CAbstractList::RemoveElement( R<T> ) - ", ListMessage::kNotFound);
        Unlink(node);
    }
    // The first node holding the same object as `element`: true and the node, or false.
    bool FindElement(const R<T>& element, Node*& node) const noexcept
    {
        node = FindNode(element.Get());
        return node != nullptr;
    }
    // The first node holding `object`, or null.
    Node* FindNode(const T* object) const noexcept
    {
        for (Node* node = sentinel_->next; node != sentinel_; node = node->next)
            if (node->element.Get() == object)
                return node;
        return nullptr;
    }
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

// The forward iterator over a handle list.
template <class T> class CLSFIterator<R<T>> {
public:
    using List = CAbstractList<R<T>>;
    using Node = CListNode<T>;

    CLSFIterator() noexcept : list_(nullptr), first_(nullptr), end_(nullptr), current_(nullptr) {}
    // Stores the list; with `position` set, attaches to [first, last] and starts at the first node.
    CLSFIterator(List* list, bool position, Node* first = nullptr, Node* last = nullptr)
        : list_(list), first_(nullptr), end_(nullptr), current_(nullptr)
    {
        if (position)
            Restart(first, last);
    }
    virtual ~CLSFIterator() = default;

    // first: the given node, or the list's first node. end: the given last node's successor, or the
    // sentinel. The current node does not move.
    virtual void Attach(Node* first, Node* last)
    {
        if (!list_)
            ListFatal("CLSFIterator::Attach() - ", ListMessage::kOffList);
        first_ = first ? first : list_->GetHeadNode();
        end_ = last ? last->next : list_->GetSentinel();
    }
    // Moves to the successor; ends the process when already at the end.
    virtual Node* Next()
    {
        if (!current_ || current_ == end_)
            ListFatal("CLSFIterator::Next() - ", ListMessage::kOffList);
        current_ = current_->next;
        return current_;
    }
    // Moves to the predecessor; ends the process when at the first node.
    virtual Node* Previous()
    {
        if (!current_ || current_ == first_)
            ListFatal("CLSFIterator::Previous() - ", ListMessage::kOffList);
        current_ = current_->prev;
        return current_;
    }
    virtual bool IsAtEnd() const noexcept { return current_ == end_; }

    // Attach, then start at the first node.
    void Restart(Node* first = nullptr, Node* last = nullptr)
    {
        Attach(first, last);
        current_ = first_;
    }
    // Sets the list; with `position` set, attaches to the whole list and starts at its first node.
    void SetList(List* list, bool position)
    {
        list_ = list;
        current_ = nullptr;
        if (position)
            Restart(nullptr, nullptr);
    }

    List* GetList() const noexcept { return list_; }
    Node* GetCurrent() const noexcept { return current_; }
    // The current node's handle (the sentinel's empty handle at the end).
    const R<T>& GetHandle() const noexcept { return current_->element; }
    // The current object, null at the end or before positioning.
    T* GetElement() const noexcept { return current_ ? current_->element.Get() : nullptr; }

private:
    List* list_;
    Node* first_;
    Node* end_;
    Node* current_;
};
