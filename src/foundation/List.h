#pragma once

#include <utility>

// One node of a List. Callers receive node pointers and read or change the payload
// in place; a pointer stays valid until its node is deleted or the list cleared.
template <class T> struct ListNode {
    explicit ListNode(T payload) : data(std::move(payload)), next(nullptr), previous(this) {}

    T data;
    ListNode* next;     // null at the last node
    ListNode* previous; // at the head: the last node, so that appending takes constant time
};

// The program's own doubly linked list: one pointer to the head node and nothing
// else, so length, position and indexed access walk the list. The list owns its
// nodes and their payload copies; pointers inside a payload are not followed.
template <class T> class List
{
  public:
    using Node = ListNode<T>;

    List() : m_head(nullptr) {}
    List(const List& other) : m_head(nullptr) { Copy(other); }
    ~List() { Clear(); }

    List& operator=(const List& other)
    {
        if (this != &other) {
            Clear();
            Copy(other);
        }
        return *this;
    }

    Node* Head() const { return m_head; }
    bool IsEmpty() const { return m_head == nullptr; }

    Node* Add(T payload)
    {
        Node* node = new Node(std::move(payload));
        if (!m_head) {
            m_head = node;
            return node;
        }
        Node* last = m_head->previous;
        last->next = node;
        node->previous = last;
        m_head->previous = node;
        return node;
    }

    Node* Prepend(T payload)
    {
        Node* node = new Node(std::move(payload));
        if (m_head) {
            node->next = m_head;
            node->previous = m_head->previous;
            m_head->previous = node;
        }
        m_head = node;
        return node;
    }

    void Clear()
    {
        Node* node = m_head;
        m_head = nullptr;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    // Appends copies of the other list's payloads. The count is taken first so that
    // copying a list into itself doubles it instead of chasing its own new tail.
    void Copy(const List& other)
    {
        int count = other.Length();
        Node* node = other.m_head;
        for (int i = 0; i < count; ++i, node = node->next)
            Add(node->data);
    }

    void Delete(Node* node)
    {
        Node* previous = node->previous;
        if (previous == node) {
            m_head = nullptr;
        } else if (node != m_head) {
            Node* successor = node->next ? node->next : m_head;
            previous->next = node->next;
            successor->previous = previous;
        } else {
            m_head = node->next;
            m_head->previous = previous;
        }
        delete node;
    }

    int Length() const
    {
        int count = 0;
        for (Node* node = m_head; node; node = node->next)
            ++count;
        return count;
    }

    // 1-based position of `node`, 0 when it is not in the list.
    int Position(const Node* node) const
    {
        int position = 1;
        for (Node* n = m_head; n; n = n->next, ++position)
            if (n == node)
                return position;
        return 0;
    }

    // 0 is the last node, 1 the head, n the n-th node (null past the end); a
    // negative index gives the head.
    Node* GetAt(int index) const
    {
        if (!m_head)
            return nullptr;
        if (index == 0)
            return m_head->previous;
        Node* node = m_head;
        for (int i = 1; node && i < index; ++i)
            node = node->next;
        return node;
    }

    // Range-for over the payloads; deleting while walking needs a ListIterator.
    class Iterator
    {
      public:
        explicit Iterator(Node* node) : m_node(node) {}
        T& operator*() const { return m_node->data; }
        T* operator->() const { return &m_node->data; }
        Iterator& operator++()
        {
            m_node = m_node->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const Iterator& other) const { return m_node != other.m_node; }

      private:
        Node* m_node;
    };

    Iterator begin() const { return Iterator(m_head); }
    Iterator end() const { return Iterator(nullptr); }

  private:
    Node* m_head;
};

// A cursor over a List. Next returns the current node and has already moved past
// it, so the caller may delete the node it was just given.
template <class T> class ListIterator
{
  public:
    using Node = ListNode<T>;

    explicit ListIterator(const List<T>& list) : m_first(list.Head()), m_current(list.Head()) {}

    Node* Next()
    {
        Node* node = m_current;
        if (node)
            m_current = node->next;
        return node;
    }

    // Starts the walk again from the node the iterator began with.
    void Reset() { m_current = m_first; }

  private:
    Node* m_first;
    Node* m_current;
};
