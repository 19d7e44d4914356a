#pragma once

#include <algorithm>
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

struct PathNode;

struct StateCost {
    uint32_t state;
    float cost;
};

// A neighbour in a node's neighbour list: the node by its reference in the node pool
// (see PathNodePool::Node), which takes half the room of a pointer, and the step cost.
struct NodeCost {
    uint32_t node;
    float cost;
};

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

  private:
    void grow(uint32_t n)
    {
        uint32_t cap = n * 3 / 2 + 16;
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

// One cache line per node: the search touches every neighbour of every node it expands.
struct alignas(64) PathNode {
    // The frame (the number of the search that last initialised the node) and the in-open
    // and in-closed flags share one word, so that one subtraction tells whether a node is
    // unvisited in the current search (see Unvisited).
    static constexpr uint64_t kOpen = 1;
    static constexpr uint64_t kClosed = 2;
    static uint64_t FrameBits(uint64_t frame) { return frame << 2; }

    uint32_t state;
    float costFromStart;
    float estToGoal;
    float totalCost;
    PathNode* parent;
    uint64_t status; // frame << 2 | in-closed << 1 | in-open
    int32_t numAdjacent;
    int32_t cacheIndex;
    int32_t heapIndex;
    uint32_t ref; // the pool's reference of a node of a further block
    PathNode* child[2]; // search tree of the hash bucket: smaller states left, greater or equal right

    uint64_t Frame() const { return status >> 2; }
    bool InOpen() const { return (status & kOpen) != 0; }
    bool InClosed() const { return (status & kClosed) != 0; }

    // True when the node is stale (another frame) or neither open nor closed in this
    // frame: frameBits + 1 .. frameBits + 3 are the visited states of the frame.
    static bool Unvisited(uint64_t status, uint64_t frameBits) { return status - (frameBits | kOpen) > 2; }

    void Clear()
    {
        *this = PathNode{};
        numAdjacent = -1;
        cacheIndex = -1;
        heapIndex = -1;
    }

    // Keeps numAdjacent and cacheIndex, so a neighbour list survives from one search to the next.
    void Init(uint64_t frame_, uint32_t state_, float cost, float est, PathNode* parent_)
    {
        status = FrameBits(frame_);
        state = state_;
        costFromStart = cost;
        estToGoal = est;
        parent = parent_;
        CalcTotalCost();
    }

    void CalcTotalCost()
    {
        totalCost = (costFromStart < FLT_BIG && estToGoal < FLT_BIG) ? costFromStart + estToGoal : FLT_BIG;
    }
};
static_assert(sizeof(PathNode) == 64);

// The nodes of the search and the neighbour-list cache. A state below the block size
// owns the node at its own index in the first block, so that finding a neighbour's node
// is one address computation; a greater state (the solver may be smaller than its graph)
// finds its node through a hash table of search trees, its nodes taken from further
// blocks in the order first met. A Clear forgets every node without touching the first
// block: a node counts only when it was set up after the Clear.
class PathNodePool
{
  public:
    PathNodePool(uint32_t blockSize, uint32_t typicalAdjacent);
    ~PathNodePool();
    PathNodePool(const PathNodePool&) = delete;
    PathNodePool& operator=(const PathNodePool&) = delete;

    // Frees every block but the first and forgets every node and cached neighbour list;
    // `frame` is the last frame handed out, which every later frame exceeds. Costs time
    // in proportion to the hashed nodes only.
    void Clear(uint64_t frame);

    // The node of a state for this frame: a node of an older frame is re-initialised.
    PathNode* GetPathNode(uint64_t frame, uint32_t state, float costFromStart, float estToGoal,
                          PathNode* parent)
    {
        if (state >= blockSize_)
            return GetHashedNode(frame, state, costFromStart, estToGoal, parent);
        PathNode* node = dense_ + state;
        if (!InUse(node))
            TakeNode(node, frame, state, costFromStart, estToGoal, parent);
        else if (node->Frame() != frame)
            node->Init(frame, state, costFromStart, estToGoal, parent);
        return node;
    }

    // The reference of the node of a state met as a neighbour: the search treats a node
    // it has not entered in this frame as unvisited whatever its costs, so a node already
    // in use is left as it is, and a node of the first block is not even looked at:
    // Claim sets it up when the search first enters it.
    uint32_t NeighbourRef(uint64_t frame, uint32_t state)
    {
        if (state >= blockSize_)
            return GetHashedNode(frame, state, FLT_BIG, FLT_BIG, nullptr)->ref;
        return state;
    }

    // A node by its reference: a state below the block size names its first-block node,
    // the block size names the stand-in for a step that may not be taken (Blocked), and
    // the numbers above it the nodes of further blocks in the order they were handed out.
    PathNode* Node(uint32_t ref) const
    {
        return ref <= blockSize_ ? dense_ + ref : hashedNodes_[ref - blockSize_ - 1];
    }
    uint32_t BlockedRef() const { return blockSize_; }
    PathNode* Blocked() const { return dense_ + blockSize_; }

    // Makes a node named in a neighbour list one of the nodes in use, before the search
    // enters it: a first-block node left from before the Clear forgets its neighbour list.
    void Claim(PathNode* node)
    {
        if (InUse(node))
            return;
        ++nodesInUse_;
        ++denseInUse_;
        node->numAdjacent = -1;
        node->cacheIndex = -1;
        node->heapIndex = -1;
    }

    // Room for a neighbour list of n entries, or null when the cache has no room for all
    // of them; *start is the list's start index.
    NodeCost* ReserveCache(uint32_t n, int32_t* start);
    const NodeCost* CachedList(int32_t start) const { return cache_.get() + start; }

    uint32_t NodesInUse() const { return nodesInUse_; }
    // Nodes that can still be handed out before a further block is needed.
    uint32_t NodesAvailable() const { return blockSize_ - denseInUse_ + hashedAvailable_; }

  private:
    // Whether a node was set up since the Clear (nodes of further blocks always are).
    bool InUse(const PathNode* node) const { return node->Frame() > clearedAt_; }
    void TakeNode(PathNode* node, uint64_t frame, uint32_t state, float costFromStart, float estToGoal,
                  PathNode* parent)
    {
        ++nodesInUse_;
        ++denseInUse_;
        // Every field but the unused search-tree links, written once.
        node->Init(frame, state, costFromStart, estToGoal, parent);
        node->numAdjacent = -1;
        node->cacheIndex = -1;
        node->heapIndex = -1;
    }
    PathNode* NewHashedNode(uint64_t frame, uint32_t state, float costFromStart, float estToGoal,
                            PathNode* parent);
    PathNode* GetHashedNode(uint64_t frame, uint32_t state, float costFromStart, float estToGoal,
                            PathNode* parent);
    PathNode*& Bucket(uint32_t state) { return hashTable_[state % (hashSize_ - 1)]; }

    uint32_t blockSize_;
    std::unique_ptr<PathNode[]> first_; // the node of every state below the block size, then Blocked
    PathNode* dense_;
    std::vector<std::unique_ptr<PathNode[]>> hashedBlocks_;
    std::vector<PathNode*> hashedNodes_; // by reference, less the block size and 1
    PathNode* nextFree_ = nullptr; // in the newest hashed block
    PathNode* blockEnd_ = nullptr;
    uint64_t clearedAt_ = 0; // nodes of this frame or older are unused
    uint32_t nodesInUse_ = 0;
    uint32_t denseInUse_ = 0;
    uint32_t hashedAvailable_ = 0;

    uint32_t hashSize_;
    std::unique_ptr<PathNode*[]> hashTable_;

    uint32_t cacheCap_;
    uint32_t cacheSize_ = 0;
    std::unique_ptr<NodeCost[]> cache_;
};

// Binary min-heap on the total cost; element 0 of the vector is an unused null entry, so
// the children of element i are 2i and 2i+1. Every node in it knows its heap index. Each
// entry carries its node's total, so that sifting compares without visiting the nodes.
class OpenQueue
{
  public:
    OpenQueue() { Clear(); }

    void Clear()
    {
        heap_.resize(1);
        heap_[0] = {nullptr, 0.0f};
    }
    bool Empty() const { return heap_.size() == 1; }
    PathNode* Top() const { return heap_[1].node; }

    void Push(PathNode* node);
    PathNode* Pop();
    // Restores the order after the node's total cost has dropped.
    void Update(PathNode* node)
    {
        const uint32_t index = static_cast<uint32_t>(node->heapIndex);
        heap_[index].totalCost = node->totalCost;
        SiftUp(index);
    }

  private:
    struct Entry {
        PathNode* node;
        float totalCost;
    };

    void SiftUp(uint32_t index);
    void SiftDown(uint32_t index);
    void Place(const Entry& entry, uint32_t index)
    {
        heap_[index] = entry;
        entry.node->heapIndex = static_cast<int32_t>(index);
    }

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

  private:
    struct NeighbourList {
        const NodeCost* nodes;
        uint32_t count;
    };

    NeighbourList GetNodeNeighbours(PathNode* node);
    void PrefetchNeighbours(const PathNode* node) const;
    void BuildPath(PathNode* goal, uint32_t startState, uint32_t endState, MPVector<uint32_t>* path);
    bool StepCost(PathNode* from, uint32_t to, float* cost);
    void CachePath(PathNode* goal, const MPVector<uint32_t>& path);

    PathNodePool pathNodePool_;
    MPVector<StateCost> stateCostVec_;
    MPVector<NodeCost> nodeCostVec_;
    MPVector<float> costVec_;
    Graph* graph_;
    uint32_t numStates_;
    bool prefetch_; // the nodes of one block fill more than the processor's caches
    uint64_t frame_ = 0; // never goes back, so that nodes of an earlier Reset are always stale
    std::unique_ptr<PathCache> pathCache_;
    OpenQueue open_;
    uint32_t expanded_ = 0;
};

} // namespace micropather
