/*
 * Checks List, whose nodes link forward to nullptr at the end and backward in a ring, the head's
 * previous being the last node. GetAt counts from 1, with 0 giving the last node. Delete, Prepend,
 * assignment and Copy must keep those links, and deleting the node an iterator has just returned
 * must not disturb the walk. Payloads, TextString and nested lists included, are copied rather
 * than shared.
 */
#include "foundation/List.h"
#include "foundation/TextString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Walks the list with ListIterator, whose Next returns nullptr after the last node.
std::vector<int> Values(const List<int>& list)
{
    std::vector<int> values;
    ListIterator<int> it(list);
    while (ListNode<int>* node = it.Next())
        values.push_back(node->data);
    return values;
}

// Checks the links: head.previous is the last node and every other node's
// successor points back to it.
void ExpectLinked(const List<int>& list)
{
    ListNode<int>* head = list.Head();
    if (!head)
        return;
    ListNode<int>* node = head;
    while (node->next) {
        EXPECT_EQ(node->next->previous, node);
        node = node->next;
    }
    EXPECT_EQ(head->previous, node);
}

// Adds in order, so Make({10, 20, 30}) has 10 at the head and 30 last.
List<int> Make(std::initializer_list<int> values)
{
    List<int> list;
    for (int v : values)
        list.Add(v);
    return list;
}
} // namespace

// GetAt(1) is the head 10, GetAt(0) the last 30, and GetAt(4) past the end is nullptr; -2 gives
// the head on this list and nullptr on an empty one.
TEST(ListTest, GetAtIndexRule)
{
    List<int> empty;
    EXPECT_EQ(empty.GetAt(0), nullptr);
    EXPECT_EQ(empty.GetAt(1), nullptr);
    EXPECT_EQ(empty.GetAt(-2), nullptr);

    List<int> list = Make({10, 20, 30});
    EXPECT_EQ(list.GetAt(0)->data, 30);
    EXPECT_EQ(list.GetAt(1)->data, 10);
    EXPECT_EQ(list.GetAt(2)->data, 20);
    EXPECT_EQ(list.GetAt(3)->data, 30);
    EXPECT_EQ(list.GetAt(4), nullptr);
    EXPECT_EQ(list.GetAt(-2), list.Head());
}

TEST(ListTest, DeleteKeepsLinks)
{
    List<int> list = Make({1, 2, 3});
    ListNode<int>* second = list.GetAt(2);
    // Deleting the last node makes the second one last: the head's previous moves to it, and its
    // next becomes nullptr.
    list.Delete(list.GetAt(3));
    EXPECT_EQ(list.Head()->previous, second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));

    list = Make({1, 2, 3});
    ListNode<int>* third = list.GetAt(3);
    second = list.GetAt(2);
    // Deleting the head passes the ring link on, so the new head's previous must be the old last
    // node.
    list.Delete(list.Head());
    EXPECT_EQ(list.Head(), second);
    EXPECT_EQ(second->previous, third);
    ExpectLinked(list);

    list = Make({1, 2, 3});
    list.Delete(list.GetAt(2));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    ExpectLinked(list);

    list = Make({7});
    // Deleting the only node leaves a list that is empty and still works with Add.
    list.Delete(list.Head());
    EXPECT_EQ(list.Length(), 0);
    EXPECT_EQ(list.Head(), nullptr);
    list.Add(8);
    EXPECT_EQ(Values(list), (std::vector<int>{8}));
}

TEST(ListTest, DeletingTheNodeTheIteratorJustReturned)
{
    List<int> list = Make({1, 2, 3, 4, 5, 6});
    ListIterator<int> it(list);
    // Nodes 1, 2, 4 and 6 are deleted as they are returned, the head and the last included, so
    // Next must not need the deleted node.
    while (ListNode<int>* node = it.Next())
        if (node->data % 2 == 0 || node->data == 1)
            list.Delete(node);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 5}));
    ExpectLinked(list);
}

TEST(ListTest, Prepend)
{
    List<int> list;
    // A lone node's previous points to itself.
    ListNode<int>* node = list.Prepend(1);
    EXPECT_EQ(node->previous, node);
    EXPECT_EQ(node->next, nullptr);

    list = Make({1, 2});
    ListNode<int>* last = list.GetAt(0);
    ListNode<int>* head = list.Prepend(0);
    EXPECT_EQ(list.Head(), head);
    EXPECT_EQ(head->previous, last);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));
    list.Add(3);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3}));
    ExpectLinked(list);
}

TEST(ListTest, AssignCopyAndPosition)
{
    List<int> list = Make({1, 2, 3});
    ListNode<int>* head = list.Head();
    List<int>& alias = list;
    // Self-assignment must keep the same nodes rather than free and rebuild them.
    list = alias;
    EXPECT_EQ(list.Head(), head);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    List<int> other = Make({9});
    // Assignment replaces the old contents with copies held in new nodes.
    other = list;
    EXPECT_EQ(Values(other), (std::vector<int>{1, 2, 3}));
    EXPECT_NE(other.Head(), list.Head());

    // Copy appends rather than replaces.
    other.Copy(Make({4, 5}));
    EXPECT_EQ(Values(other), (std::vector<int>{1, 2, 3, 4, 5}));

    // Copying a list onto itself appends its three original values once, giving six.
    list.Copy(list);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    ExpectLinked(list);

    // Position counts from 1 and gives 0 for a node of another list.
    EXPECT_EQ(list.Position(list.Head()), 1);
    EXPECT_EQ(list.Position(list.GetAt(0)), 6);
    EXPECT_EQ(list.Position(other.Head()), 0);
    EXPECT_EQ(List<int>().Position(nullptr), 0);
}

TEST(ListTest, OwnsPayloadsWithTheirOwnStorage)
{
    List<TextString> names;
    names.Add("Lee");
    names.Add(TextString("Grant"));
    List<TextString> copy(names);
    // Only the copy's string changes, so the source must still hold "Lee".
    copy.Head()->data += " Jr.";
    EXPECT_STREQ(names.Head()->data, "Lee");
    EXPECT_STREQ(copy.Head()->data, "Lee Jr.");

    List<List<TextString>> nested;
    nested.Add(names);
    nested.Add(copy);
    EXPECT_EQ(nested.GetAt(0)->data.Length(), 2);

    int total = 0;
    // Range-for yields the payloads directly; "Lee" and "Grant" give 3 + 5 = 8.
    for (const TextString& name : names)
        total += name.Length();
    EXPECT_EQ(total, 8);
}
