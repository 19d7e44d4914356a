#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

// A* search over a graph known only through micropather::Graph. Nodes come from a pool
// that outlives single searches: each search bumps a frame number and a node stamped
// with an older frame counts as unvisited, so nothing is cleared per search. Frames
// keep counting across Resets, so that a Reset clears nothing node by node either: a
// node last stamped before the Reset counts as never met. Neighbour lists are cached
// per node and whole solved paths are cached per (start, end) pair until the next Reset.
namespace micropather
{

// Step cost of a move that may not be taken; the solver never enters such a step.
constexpr float FLT_BIG = std::numeric_limits<float>::max();

struct StateCost {
    uint32_t state;
    float cost;
};

// A neighbour in a node's neighbour list: `state` holds the neighbour's node by its
// reference in the node pool (see PathNodePool), and the step cost. A list is the graph's
// own answer, rewritten in place, so the two share one record.
using NodeCost = StateCost;

// Growable array of plain records. Shrinking or clearing keeps the buffer, so a vector
// that has been used once no longer allocates.
template <typename T> class MPVector
{
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    MPVector() = default;
    MPVector(const MPVector& other) { *this = other; }
    MPVector(MPVector&& other) noexcept { swap(other); }
    MPVector& operator=(const MPVector& other)
    {
        if (this != &other) {
            resize(other.size_);
            std::copy(other.begin(), other.end(), begin());
        }
        return *this;
    }
    MPVector& operator=(MPVector&& other) noexcept
    {
        swap(other);
        return *this;
    }

    void swap(MPVector& other) noexcept
    {
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
        std::swap(buf_, other.buf_);
    }

    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

    T& operator[](uint32_t i) { return buf_[i]; }
    const T& operator[](uint32_t i) const { return buf_[i]; }
    T* begin() { return buf_.get(); }
    T* end() { return buf_.get() + size_; }
    const T* begin() const { return buf_.get(); }
    const T* end() const { return buf_.get() + size_; }
    T& back() { return buf_[size_ - 1]; }
    const T& back() const { return buf_[size_ - 1]; }

    void push_back(const T& t)
    {
        if (size_ == capacity_)
            grow(size_ + 1);
        buf_[size_++] = t;
    }
    void pop_back() { --size_; }

    void resize(uint32_t n)
    {
        if (n > capacity_)
            grow(n);
        size_ = n;
    }
    // Room for exactly n records, when there is less.
    void reserve(uint32_t n)
    {
        if (n > capacity_)
            growTo(n);
    }

  private:
    void grow(uint32_t n) { growTo(n * 3 / 2 + 16); }
    void growTo(uint32_t cap)
    {
        std::unique_ptr<T[]> buf(new T[cap]);
        std::copy(begin(), end(), buf.get());
        buf_ = std::move(buf);
        capacity_ = cap;
    }

    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
    std::unique_ptr<T[]> buf_;
};

// The graph searched by MicroPather. States are unsigned 32-bit values; 0 is a valid state.
class Graph
{
  public:
    virtual ~Graph() = default;
    // A lower bound of the cost between two states.
    virtual float LeastCostEstimate(uint32_t stateStart, uint32_t stateEnd) = 0;
    // Appends every neighbour of the state with the cost of the step to it; a step that
    // may not be taken carries FLT_BIG. Costs are expected to be non-negative.
    virtual void AdjacentCost(uint32_t state, MPVector<StateCost>* adjacent) = 0;
    // Diagnostic output about one state; the solver never calls it.
    virtual void PrintStateInfo(uint32_t state) = 0;
};

// The nodes of the search, one per state touched, by reference (see PathNodePool). What
// the search reads of every neighbour of a node it expands, the frame with the flags and
// the cost from the start, is kept apart from the rest, so that the neighbours of a hex
// share a few cache lines; the open queue's indexes are kept apart again.
struct NodeHot {
    // The frame (the number of the search that last initialised the node) and the in-open
    // and in-closed flags share one word, so that one subtraction tells whether a node is
    // unvisited in the current search (see Unvisited).
    uint32_t status;
    float costFromStart;
};
struct NodeCold {
    float totalCost; // cost from start plus estimate to goal, FLT_BIG when either is
    uint32_t parent; // PathNodePool::kNoNode at the start state
    int32_t numAdjacent; // -1 while unknown
    int32_t cacheIndex;  // start of the neighbour list in the neighbour cache, -1 when not cached
};

namespace node
{
constexpr uint32_t kOpen = 1;
constexpr uint32_t kClosed = 2;
// Frames are counted in the 30 bits above the flags; the solver renumbers before they run out.
constexpr uint32_t kMaxFrame = (1u << 30) - 1;
constexpr uint32_t FrameBits(uint32_t frame)
{
    return frame << 2;
}
constexpr uint32_t Frame(uint32_t status)
{
    return status >> 2;
}
// True when the node is stale (another frame) or neither open nor closed in this frame:
// frameBits + 1 .. frameBits + 3 are the visited states of the frame.
constexpr bool Unvisited(uint32_t status, uint32_t frameBits)
{
    return status - (frameBits | kOpen) > 2;
}
inline float TotalCost(float costFromStart, float estToGoal)
{
    return (costFromStart < FLT_BIG && estToGoal < FLT_BIG) ? costFromStart + estToGoal : FLT_BIG;
}
} // namespace node

// The nodes of the search and the neighbour-list cache. A node is named by a 32-bit
// reference: a state below the block size owns the reference of its own value, so that
// finding a neighbour's node needs no table; the block size names the stand-in for a step
// that may not be taken to a greater state (Blocked); a greater state (the solver may be smaller than its
// graph) finds its node through a hash table of search trees and gets the next reference
// above the block size, in the order first met. A Clear forgets every node without
// touching the states below the block size: a node counts only when it was set up after
// the Clear.
class PathNodePool
{
  public:
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

    PathNodePool(uint32_t blockSize, uint32_t typicalAdjacent);
    ~PathNodePool();
    PathNodePool(const PathNodePool&) = delete;
    PathNodePool& operator=(const PathNodePool&) = delete;

    // Frees the nodes of the states above the block size and forgets every node and cached
    // neighbour list; `frame` is the last frame handed out, which every later frame
    // exceeds. Costs time in proportion to the hashed nodes only.
    void Clear(uint32_t frame);
    // Before the frame numbers run out: every node in use is stamped with frame 1 and every
    // other with 0, the Clear's frame becomes 0, and the next frame handed out is 2.
    void Renumber();

    // The node of a state for this frame: a node of an older frame is re-initialised.
    uint32_t GetPathNode(uint32_t frame, uint32_t state, float costFromStart, float estToGoal, uint32_t parent)
    {
        if (state >= blockSize_)
            return GetHashedNode(frame, state, costFromStart, estToGoal, parent);
        if (!InUse(state))
            TakeNode(state, frame, costFromStart, estToGoal, parent);
        else if (node::Frame(hot_[state].status) != frame)
            Init(state, frame, costFromStart, estToGoal, parent);
        return state;
    }

    // The reference of the node of a state met as a neighbour: the search treats a node
    // it has not entered in this frame as unvisited whatever its costs, so a node already
    // in use is left as it is, and a node below the block size is not even looked at:
    // Claim sets it up when the search first enters it.
    uint32_t NeighbourRef(uint32_t frame, uint32_t state)
    {
        if (state >= blockSize_)
            return GetHashedNode(frame, state, FLT_BIG, FLT_BIG, kNoNode);
        return state;
    }

    uint32_t State(uint32_t ref) const { return ref < blockSize_ ? ref : hashedState_[ref - blockSize_ - 1]; }
    uint32_t BlockedRef() const { return blockSize_; }

    // The node fields by reference. The arrays move when a node of a state above the
    // block size is added (GetPathNode, NeighbourRef), so the pointers are asked anew after.
    NodeHot* Hot() { return hot_.data(); }
    NodeCold* Cold() { return cold_.data(); }
    int32_t* HeapIndex() { return heapIndex_.data(); }
    const NodeHot* Hot() const { return hot_.data(); }
    const NodeCold* Cold() const { return cold_.data(); }

    // Makes a node named in a neighbour list one of the nodes in use, before the search
    // enters it: a node left from before the Clear forgets its neighbour list.
    void Claim(uint32_t ref)
    {
        if (InUse(ref))
            return;
        ++nodesInUse_;
        ++denseInUse_;
        cold_[ref].numAdjacent = -1;
        cold_[ref].cacheIndex = -1;
        heapIndex_[ref] = -1;
    }

    // Room for a neighbour list of n entries, or null when the cache has no room for all
    // of them; *start is the list's start index.
    NodeCost* ReserveCache(uint32_t n, int32_t* start);
    // The cache itself, for a graph to append a list to in place: null when fewer than
    // `room` entries are left. A list that ran past the cache's room is taken back by
    // DropCacheTail.
    MPVector<StateCost>* CacheForAppend(uint32_t room)
    {
        return cacheCap_ - cache_.size() >= room ? &cache_ : nullptr;
    }
    // Whether the entries from `start` on still lie within the cache's room; else they
    // are dropped (the caller has copied them).
    bool CacheHolds() const { return cache_.size() <= cacheCap_; }
    void DropCacheTail(uint32_t start) { cache_.resize(start); }
    const NodeCost* CachedList(int32_t start) const { return cache_.begin() + start; }

    uint32_t NodesInUse() const { return nodesInUse_; }
    // Nodes that can still be handed out before a further block is needed.
    uint32_t NodesAvailable() const { return blockSize_ - denseInUse_ + hashedAvailable_; }

  private:
    // Whether a node was set up since the Clear (nodes above the block size always are).
    bool InUse(uint32_t ref) const { return node::Frame(hot_[ref].status) > clearedAt_; }
    // Keeps numAdjacent and cacheIndex, so a neighbour list survives from one search to the next.
    void Init(uint32_t ref, uint32_t frame, float costFromStart, float estToGoal, uint32_t parent)
    {
        hot_[ref] = {node::FrameBits(frame), costFromStart};
        cold_[ref].totalCost = node::TotalCost(costFromStart, estToGoal);
        cold_[ref].parent = parent;
    }
    void TakeNode(uint32_t ref, uint32_t frame, float costFromStart, float estToGoal, uint32_t parent)
    {
        ++nodesInUse_;
        ++denseInUse_;
        hot_[ref] = {node::FrameBits(frame), costFromStart};
        cold_[ref] = {node::TotalCost(costFromStart, estToGoal), parent, -1, -1};
        heapIndex_[ref] = -1;
    }
    uint32_t NewHashedNode(uint32_t frame, uint32_t state, float costFromStart, float estToGoal, uint32_t parent);
    uint32_t GetHashedNode(uint32_t frame, uint32_t state, float costFromStart, float estToGoal, uint32_t parent);
    uint32_t& Bucket(uint32_t state) { return hashTable_[state % (hashSize_ - 1)]; }

    uint32_t blockSize_;
    // By reference: the states below the block size, Blocked, then the hashed nodes.
    std::vector<NodeHot> hot_;
    std::vector<NodeCold> cold_;
    std::vector<int32_t> heapIndex_;
    // By reference less the block size and 1: the hashed nodes' states and search-tree links
    // (smaller states left, greater or equal right).
    std::vector<uint32_t> hashedState_;
    std::vector<std::array<uint32_t, 2>> hashedChild_;
    uint32_t clearedAt_ = 0; // nodes of this frame or older are unused
    uint32_t nodesInUse_ = 0;
    uint32_t denseInUse_ = 0;
    uint32_t hashedAvailable_ = 0;

    uint32_t hashSize_;
    std::unique_ptr<uint32_t[]> hashTable_;

    uint32_t cacheCap_;
    MPVector<StateCost> cache_;
};

// Binary min-heap on the total cost; element 0 of the vector is an unused null entry, so
// the children of element i are 2i and 2i+1. The heap index of every node in it is kept
// in the pool's array, passed to each operation. Each entry carries its node's total, so
// that sifting compares without visiting the nodes, as an order key: an unsigned integer
// that compares as the float does (see OrderKey), since an integer comparison and a
// choice by it take a fraction of the time of a float comparison on the sift's path.
class OpenQueue
{
  public:
    OpenQueue() { Clear(); }

    void Clear()
    {
        heap_.resize(1);
        heap_[0] = {PathNodePool::kNoNode, 0};
    }
    bool Empty() const { return heap_.size() == 1; }
    uint32_t Top() const { return heap_[1].node; }

    void Push(uint32_t node, float totalCost, int32_t* heapIndex);
    uint32_t Pop(int32_t* heapIndex);
    // Restores the order after the node's total cost has dropped.
    void Update(uint32_t node, float totalCost, int32_t* heapIndex)
    {
        SiftUp(static_cast<uint32_t>(heapIndex[node]), {node, OrderKey(totalCost)}, heapIndex);
    }

    // The float's bits with the sign bit flipped for a number not below +0 and all bits
    // flipped for a negative one: a < b as floats exactly when OrderKey(a) < OrderKey(b),
    // for every total the search makes. Totals are never NaN (TotalCost makes FLT_BIG of
    // a NaN estimate) and never -0 (a sum is -0 only when both costs are, and a cost from
    // the start is never -0), the two cases where the orders would differ.
    static uint32_t OrderKey(float total)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(total);
        return bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u);
    }

  private:
    struct Entry {
        uint32_t node;
        uint32_t key; // OrderKey of the node's total cost
    };

    void SiftUp(uint32_t index, Entry entry, int32_t* heapIndex);
    void SiftDown(uint32_t index, int32_t* heapIndex);

    MPVector<Entry> heap_;
};

// Open-addressing table of solved steps: the item (start, end) names the next state on
// the cheapest known path from start to end and the cost of that step. An item whose
// cost is FLT_BIG records that no path leads from start to end.
class PathCache
{
  public:
    explicit PathCache(uint32_t itemsAllocated);

    void Reset();
    // Appends a solved path of n states with its n - 1 step costs, when there is room.
    void Add(const MPVector<uint32_t>& path, const MPVector<float>& stepCosts);
    void AddNoSolution(uint32_t start, uint32_t end);
    // Rebuilds the cached path from start to end: MicroPather::Solved with path and cost,
    // MicroPather::NoSolution for a cached no-path item, or -1 on a miss. A chain that
    // breaks off or runs longer than maxSteps is a miss.
    int Solve(uint32_t start, uint32_t end, MPVector<uint32_t>* path, float* totalCost, uint32_t maxSteps);

    // Items are added only while the table stays at most three-quarters full.
    bool HasRoomFor(uint32_t n) const { return numItems_ + n <= allocated_ * 3 / 4; }
    uint32_t Items() const { return numItems_; }
    uint32_t Hits() const { return hit_; }
    uint32_t Misses() const { return miss_; }

  private:
    struct Item {
        uint32_t start;
        uint32_t end;
        uint32_t next;
        float cost;

        bool Empty() const { return start == 0 && end == 0; }
        bool KeyEqual(uint32_t s, uint32_t e) const { return start == s && end == e; }
    };

    uint32_t Slot(uint32_t start, uint32_t end) const;
    const Item* Find(uint32_t start, uint32_t end) const;
    void AddItem(const Item& item);

    uint32_t allocated_;
    std::unique_ptr<Item[]> mem_;
    std::unique_ptr<uint32_t[]> usedSlots_; // slot of every item, in insertion order
    uint32_t numItems_ = 0;
    uint32_t hit_ = 0;
    uint32_t miss_ = 0;
};

class MicroPather
{
  public:
    enum Result : int {
        Solved = 0,
        NoSolution = 1,
        StartEndSame = 2,
        TimedOut = 3,
        AboveCap = 4,
    };

    // numStates sizes the node blocks and the caches; typicalAdjacent is the usual number
    // of neighbours of a state (the neighbour cache holds numStates * typicalAdjacent entries).
    MicroPather(Graph* graph, uint32_t numStates, uint32_t typicalAdjacent, bool cache);
    ~MicroPather();
    MicroPather(const MicroPather&) = delete;
    MicroPather& operator=(const MicroPather&) = delete;

    // Finds a cheapest path from start to end. On entry *cost is the cap (0 or less: none);
    // on return it is the path's cost, or with AboveCap the lowest total met above the cap.
    // A time limit of 0 or less means none. Returns a Result.
    int Solve(uint32_t startState, uint32_t endState, MPVector<uint32_t>* path, float* cost, int timeLimitMs);

    // Returns the node pool and both caches to their empty state.
    void Reset();

    // Diagnostics: nodes taken from the open queue by the last search, the path cache's
    // counters, and the pool's node counts.
    uint32_t LastSearchExpanded() const { return expanded_; }
    uint32_t CacheHits() const { return pathCache_ ? pathCache_->Hits() : 0; }
    uint32_t CacheMisses() const { return pathCache_ ? pathCache_->Misses() : 0; }
    uint32_t NodesInUse() const { return pathNodePool_.NodesInUse(); }
    uint32_t NodesAvailable() const { return pathNodePool_.NodesAvailable(); }

    // Moves the frame counter to the given value, as if that many searches had run; for
    // the tests of the renumbering before the frame numbers run out.
    void SetFrameForTesting(uint32_t frame) { frame_ = frame; }

  private:
    struct NeighbourList {
        const NodeCost* nodes;
        uint32_t count;
    };

    NeighbourList GetNodeNeighbours(uint32_t ref);
    void PrefetchNeighbours(uint32_t ref) const;
    void BuildPath(uint32_t goal, uint32_t startState, uint32_t endState, MPVector<uint32_t>* path);
    bool StepCost(uint32_t from, uint32_t to, float* cost);
    void CachePath(uint32_t goal, const MPVector<uint32_t>& path);

    PathNodePool pathNodePool_;
    MPVector<StateCost> stateCostVec_;
    MPVector<NodeCost> nodeCostVec_;
    MPVector<float> costVec_;
    Graph* graph_;
    uint32_t numStates_;
    bool prefetch_; // the nodes of one block fill more than the processor's caches
    // Frames keep counting across Resets, so that nodes of an earlier Reset are always
    // stale; they are renumbered before they run out (PathNodePool::Renumber).
    uint32_t frame_ = 0;
    std::unique_ptr<PathCache> pathCache_;
    OpenQueue open_;
    uint32_t expanded_ = 0;
};

} // namespace micropather
