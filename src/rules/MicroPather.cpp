#include "rules/MicroPather.h"

#include <bit>
#include <chrono>

namespace micropather
{

namespace
{

// Neighbours examined together before any of them is entered (see Solve).
constexpr uint32_t kChunk = 8;

// A step the search can take: its cost is a number from 0 up to, not including, FLT_BIG.
// A negative cost could hang a node's parent chain in a cycle and NaN would break the
// heap order, so both are refused like an impassable step.
bool IsPassable(float stepCost)
{
    return stepCost >= 0.0f && stepCost < FLT_BIG;
}

uint32_t HashShiftFor(uint32_t blockSize)
{
    uint32_t shift = 3;
    while (shift < 31 && (1u << shift) < blockSize)
        ++shift;
    return shift;
}

// 32-bit FNV-1a over the little-endian bytes of the two states.
uint32_t HashPair(uint32_t start, uint32_t end)
{
    uint32_t h = 2166136261u;
    for (uint32_t word : {start, end}) {
        for (int byte = 0; byte < 4; ++byte) {
            h ^= (word >> (8 * byte)) & 0xFFu;
            h *= 16777619u;
        }
    }
    return h;
}

} // namespace

// ---- PathNodePool ----

PathNodePool::PathNodePool(uint32_t blockSize, uint32_t typicalAdjacent)
    : blockSize_(blockSize), first_(new PathNode[blockSize + 1]()), dense_(first_.get()),
      hashSize_(1u << HashShiftFor(blockSize)), hashTable_(new PathNode*[hashSize_]()),
      cacheCap_(blockSize * typicalAdjacent), cache_(new NodeCost[cacheCap_])
{
    // A first-block node always names its own state, whether or not it was ever set up.
    for (uint32_t state = 0; state < blockSize; ++state)
        dense_[state].state = state;
}

PathNodePool::~PathNodePool() = default;

PathNode* PathNodePool::NewHashedNode(uint64_t frame, uint32_t state, float costFromStart, float estToGoal,
                                      PathNode* parent)
{
    if (nextFree_ == blockEnd_) {
        hashedBlocks_.emplace_back(new PathNode[blockSize_]());
        nextFree_ = hashedBlocks_.back().get();
        blockEnd_ = nextFree_ + blockSize_;
        hashedAvailable_ += blockSize_;
    }
    ++nodesInUse_;
    --hashedAvailable_;
    PathNode* node = nextFree_++;
    node->Clear();
    node->Init(frame, state, costFromStart, estToGoal, parent);
    node->ref = blockSize_ + 1 + static_cast<uint32_t>(hashedNodes_.size());
    hashedNodes_.push_back(node);
    return node;
}

// The first block's nodes stay as they are: the frame tells that they are unused.
void PathNodePool::Clear(uint64_t frame)
{
    for (const std::unique_ptr<PathNode[]>& block : hashedBlocks_) {
        const PathNode* end = block.get() == hashedBlocks_.back().get() ? nextFree_ : block.get() + blockSize_;
        for (const PathNode* node = block.get(); node != end; ++node)
            Bucket(node->state) = nullptr;
    }
    hashedBlocks_.clear();
    hashedNodes_.clear();
    nextFree_ = nullptr;
    blockEnd_ = nullptr;
    clearedAt_ = frame;
    nodesInUse_ = 0;
    denseInUse_ = 0;
    hashedAvailable_ = 0;
    cacheSize_ = 0;
}

PathNode* PathNodePool::GetHashedNode(uint64_t frame, uint32_t state, float costFromStart, float estToGoal,
                                      PathNode* parent)
{
    PathNode** link = &Bucket(state);
    for (PathNode* node = *link; node; node = *link) {
        if (node->state == state) {
            if (node->Frame() != frame)
                node->Init(frame, state, costFromStart, estToGoal, parent);
            return node;
        }
        link = &node->child[state < node->state ? 0 : 1];
    }
    PathNode* node = NewHashedNode(frame, state, costFromStart, estToGoal, parent);
    *link = node;
    return node;
}

NodeCost* PathNodePool::ReserveCache(uint32_t n, int32_t* start)
{
    if (n > cacheCap_ - cacheSize_)
        return nullptr;
    *start = static_cast<int32_t>(cacheSize_);
    NodeCost* list = cache_.get() + cacheSize_;
    cacheSize_ += n;
    return list;
}

// ---- OpenQueue ----

void OpenQueue::Push(PathNode* node)
{
    node->status |= PathNode::kOpen;
    const uint32_t index = heap_.size();
    heap_.push_back({node, node->totalCost});
    node->heapIndex = static_cast<int32_t>(index);
    SiftUp(index);
}

PathNode* OpenQueue::Pop()
{
    PathNode* result = heap_[1].node;
    result->status &= ~PathNode::kOpen;
    result->heapIndex = -1;
    const Entry last = heap_.back();
    heap_.pop_back(); // keeps the slot, which SiftDown uses for its guard
    if (heap_.size() > 1) {
        Place(last, 1);
        SiftDown(1);
    }
    return result;
}

void OpenQueue::SiftUp(uint32_t index)
{
    const Entry entry = heap_[index];
    while (index > 1 && heap_[index / 2].totalCost > entry.totalCost) {
        Place(heap_[index / 2], index);
        index /= 2;
    }
    Place(entry, index);
}

// Moves the smaller child up (the left one on equal totals) while the entry's total is
// greater than that child's. The child is picked arithmetically from one comparison, so
// the only jump left per level is the loop's exit: which way a node sinks is as good as
// random, and a mispredicted jump there would cost more than the work of a level. The slot
// just past the end holds a guard whose total nothing exceeds, so that a missing right
// child is never chosen. The indexes are full-width and the hole is kept as a pointer, so
// that a level widens no index and turns none into an address twice.
void OpenQueue::SiftDown(uint32_t index)
{
    Entry* const heap = heap_.begin();
    const size_t size = heap_.size();
    heap[size] = {nullptr, std::numeric_limits<float>::infinity()};
    const Entry entry = heap[index];
    size_t at = index;
    Entry* hole = heap + at;
    for (size_t left = at * 2; left < size; left = at * 2) {
        const Entry* pair = heap + left;
        const size_t pick = static_cast<size_t>(pair[1].totalCost < pair[0].totalCost);
        Entry* child = heap + (left + pick);
        if (!(entry.totalCost > child->totalCost))
            break;
        *hole = *child;
        child->node->heapIndex = static_cast<int32_t>(at);
        hole = child;
        at = left + pick;
    }
    *hole = entry;
    entry.node->heapIndex = static_cast<int32_t>(at);
}

// ---- PathCache ----

PathCache::PathCache(uint32_t itemsAllocated)
    : allocated_(itemsAllocated), mem_(new Item[allocated_]()),
      usedSlots_(new uint32_t[allocated_ * 3 / 4 + 1])
{
}

// A few items are emptied one by one, many with one fill of the whole table.
void PathCache::Reset()
{
    if (numItems_ == 0)
        return;
    if (numItems_ < allocated_ / 8) {
        for (uint32_t i = 0; i < numItems_; ++i)
            mem_[usedSlots_[i]] = Item{};
    } else {
        std::fill(mem_.get(), mem_.get() + allocated_, Item{});
    }
    numItems_ = 0;
    hit_ = 0;
    miss_ = 0;
}

uint32_t PathCache::Slot(uint32_t start, uint32_t end) const
{
    return HashPair(start, end) % allocated_;
}

// The table is never more than three-quarters full, so the probe always meets an empty slot.
const PathCache::Item* PathCache::Find(uint32_t start, uint32_t end) const
{
    for (uint32_t slot = Slot(start, end); !mem_[slot].Empty(); slot = (slot + 1) % allocated_) {
        if (mem_[slot].KeyEqual(start, end))
            return &mem_[slot];
    }
    return nullptr;
}

void PathCache::AddItem(const Item& item)
{
    uint32_t slot = Slot(item.start, item.end);
    while (!mem_[slot].Empty())
        slot = (slot + 1) % allocated_;
    mem_[slot] = item;
    usedSlots_[numItems_++] = slot;
}

void PathCache::Add(const MPVector<uint32_t>& path, const MPVector<float>& stepCosts)
{
    const uint32_t n = path.size();
    if (n == 1 || !HasRoomFor(n))
        return;
    const uint32_t end = path[n - 1];
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (!Find(path[i], end))
            AddItem({path[i], end, path[i + 1], stepCosts[i]});
    }
}

// Without a check for an item of the pair: a search only runs after a miss, and after a
// broken chain the new item lies behind the old one on the probe sequence.
void PathCache::AddNoSolution(uint32_t start, uint32_t end)
{
    if (HasRoomFor(1))
        AddItem({start, end, 0, FLT_BIG});
}

int PathCache::Solve(uint32_t start, uint32_t end, MPVector<uint32_t>* path, float* totalCost,
                     uint32_t maxSteps)
{
    const Item* item = Find(start, end);
    if (!item) {
        ++miss_;
        return -1;
    }
    if (item->cost == FLT_BIG) {
        ++hit_;
        return MicroPather::NoSolution;
    }
    // Items of one end state form chains towards it, but an older no-path item for a state
    // on the way, or a chain longer than the cache has items (it must run in a loop),
    // cannot be followed: the search then runs as for a miss.
    float cost = 0.0f;
    path->clear();
    path->push_back(start);
    for (uint32_t steps = 1;; ++steps) {
        cost += item->cost;
        path->push_back(item->next);
        if (item->next == end)
            break;
        if (steps >= maxSteps)
            item = nullptr;
        else
            item = Find(item->next, end);
        if (!item || item->cost == FLT_BIG) {
            path->clear();
            ++miss_;
            return -1;
        }
    }
    *totalCost = cost;
    ++hit_;
    return MicroPather::Solved;
}

// ---- MicroPather ----

MicroPather::MicroPather(Graph* graph, uint32_t numStates, uint32_t typicalAdjacent, bool cache)
    : pathNodePool_(std::max(numStates, 1u), typicalAdjacent), graph_(graph),
      numStates_(std::max(numStates, 1u)), prefetch_(uint64_t(numStates_) * sizeof(PathNode) > (2u << 20))
{
    // A pool of zero-node blocks could never hand out a node, and an empty path cache
    // would have no slot to hash into: a size of 0 is taken as 1.
    if (cache)
        pathCache_ = std::make_unique<PathCache>(numStates_ * 4);
}

MicroPather::~MicroPather() = default;

void MicroPather::Reset()
{
    pathNodePool_.Clear(frame_);
    if (pathCache_)
        pathCache_->Reset();
}

// A node's neighbours lie apart in the pool, so on a graph whose nodes do not fit in the
// processor's caches the search asks the memory for the next
// node's neighbours while it works on the current one. On a small graph that is only work.
void MicroPather::PrefetchNeighbours(const PathNode* node) const
{
    if (node->cacheIndex < 0)
        return;
    const NodeCost* list = pathNodePool_.CachedList(node->cacheIndex);
    for (int32_t i = 0; i < node->numAdjacent; ++i)
        __builtin_prefetch(pathNodePool_.Node(list[i].node), 1);
}

MicroPather::NeighbourList MicroPather::GetNodeNeighbours(PathNode* node)
{
    if (node->numAdjacent == 0)
        return {nullptr, 0};
    if (node->cacheIndex < 0) {
        stateCostVec_.clear();
        graph_->AdjacentCost(node->state, &stateCostVec_);
        const uint32_t n = stateCostVec_.size();
        node->numAdjacent = static_cast<int32_t>(n);
        // The list is written straight into the neighbour cache when it has room for all
        // of it, else into the scratch list.
        int32_t start = -1;
        NodeCost* list = n > 0 ? pathNodePool_.ReserveCache(n, &start) : nullptr;
        if (!list) {
            nodeCostVec_.resize(n);
            list = nodeCostVec_.begin();
        }
        // A step that may not be taken gets no node: the list names the pool's stand-in
        // for it (closed in every search and never cheaper, so the search skips it
        // without looking at the step cost), here and in the neighbour cache.
        const uint32_t blocked = pathNodePool_.BlockedRef();
        for (uint32_t i = 0; i < n; ++i) {
            const float stepCost = stateCostVec_[i].cost;
            list[i] = {IsPassable(stepCost) ? pathNodePool_.NeighbourRef(frame_, stateCostVec_[i].state) : blocked,
                       stepCost};
        }
        node->cacheIndex = start;
        return {list, n};
    }
    // A cached list is used in place; the caller treats its nodes left over from an earlier
    // search as unvisited as it walks the list.
    return {pathNodePool_.CachedList(node->cacheIndex), static_cast<uint32_t>(node->numAdjacent)};
}

int MicroPather::Solve(uint32_t startState, uint32_t endState, MPVector<uint32_t>* path, float* cost,
                       int timeLimitMs)
{
    using Clock = std::chrono::steady_clock;

    path->clear();
    const float cap = *cost;
    const bool capped = cap > 0.0f;
    *cost = 0.0f;
    expanded_ = 0;

    if (startState == endState)
        return StartEndSame;

    if (pathCache_) {
        // Each step of a cached path is an item of its own, so no valid path has more
        // steps than the cache has items; the solver may be sized smaller than its
        // graph, so its state count would cut valid long paths short.
        int cached = pathCache_->Solve(startState, endState, path, cost, pathCache_->Items());
        if (cached == NoSolution)
            return NoSolution;
        if (cached == Solved) {
            if (capped && *cost > cap) {
                path->clear();
                return AboveCap;
            }
            return Solved;
        }
    }

    ++frame_;
    PathNode* const blocked = pathNodePool_.Blocked();
    blocked->status = PathNode::FrameBits(frame_) | PathNode::kClosed;
    blocked->costFromStart = -std::numeric_limits<float>::infinity();
    open_.Clear();
    const float startEstimate = graph_->LeastCostEstimate(startState, endState);
    open_.Push(pathNodePool_.GetPathNode(frame_, startState, 0.0f, startEstimate, nullptr));
    stateCostVec_.clear();
    nodeCostVec_.clear();

    const bool timed = timeLimitMs > 0;
    const Clock::time_point startTime = timed ? Clock::now() : Clock::time_point{};

    while (!open_.Empty()) {
        if (timed) {
            auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - startTime);
            if (elapsed.count() / 1000000 >= timeLimitMs)
                return TimedOut;
        }
        PathNode* node = open_.Pop();
        ++expanded_;
        if (prefetch_ && !open_.Empty())
            PrefetchNeighbours(open_.Top());

        if (capped && node->totalCost > cap) {
            *cost = node->totalCost;
            return AboveCap;
        }
        if (node->state == endState) {
            if (capped && node->costFromStart > cap) {
                *cost = node->costFromStart;
                return AboveCap;
            }
            BuildPath(node, startState, endState, path);
            if (pathCache_)
                CachePath(node, *path);
            *cost = node->costFromStart;
            return Solved;
        }

        node->status |= PathNode::kClosed;
        const NeighbourList neighbours = GetNodeNeighbours(node);
        // Steps never cost less than 0, so no neighbour (not even the node itself) can
        // lower the node's own cost during this loop.
        const float baseCost = node->costFromStart;
        const uint64_t frameBits = PathNode::FrameBits(frame_);
        const NodeCost* const list = neighbours.nodes;
        for (uint32_t first = 0; first < neighbours.count; first += kChunk) {
            const uint32_t last = std::min(neighbours.count, first + kChunk);
            // Which neighbours may be entered is as good as random, so they are picked
            // without a jump per neighbour. Entering one only ever makes a node visited or
            // cheaper, so a neighbour not picked here would not be entered later in the
            // list either; a picked one is tested again when its turn comes.
            uint32_t picked[kChunk];
            uint32_t numPicked = 0;
            for (uint32_t i = first; i < last; ++i) {
                const PathNode* child = pathNodePool_.Node(list[i].node);
                const float newCost = baseCost + list[i].cost;
                picked[numPicked] = i;
                numPicked += static_cast<uint32_t>(PathNode::Unvisited(child->status, frameBits)) |
                             static_cast<uint32_t>(child->costFromStart > newCost);
            }
            for (uint32_t p = 0; p < numPicked; ++p) {
                const NodeCost& entry = list[picked[p]];
                PathNode* child = pathNodePool_.Node(entry.node);
                const float newCost = baseCost + entry.cost;
                if (PathNode::Unvisited(child->status, frameBits)) {
                    // A node left over from an earlier search is re-initialised only
                    // here, when it is entered: nothing reads a stale node's fields
                    // before its frame has been checked.
                    pathNodePool_.Claim(child);
                    child->status = frameBits;
                    child->parent = node;
                    child->costFromStart = newCost;
                    child->estToGoal = graph_->LeastCostEstimate(child->state, endState);
                    child->CalcTotalCost();
                    open_.Push(child);
                    // Fetch the new node's neighbour list ahead of its expansion.
                    if (child->cacheIndex >= 0) {
                        const NodeCost* next = pathNodePool_.CachedList(child->cacheIndex);
                        __builtin_prefetch(next);
                        __builtin_prefetch(next + child->numAdjacent - 1);
                    }
                } else if (child->costFromStart > newCost) {
                    // A closed node takes the cheaper parent but is not expanded again.
                    child->parent = node;
                    child->costFromStart = newCost;
                    child->estToGoal = graph_->LeastCostEstimate(child->state, endState);
                    child->CalcTotalCost();
                    if (child->InOpen())
                        open_.Update(child);
                }
            }
        }
    }

    if (pathCache_)
        pathCache_->AddNoSolution(startState, endState);
    return NoSolution;
}

// Step costs are never negative, so a parent chain cannot loop.
void MicroPather::BuildPath(PathNode* goal, uint32_t startState, uint32_t endState, MPVector<uint32_t>* path)
{
    uint32_t count = 0;
    for (PathNode* node = goal; node; node = node->parent)
        ++count;
    if (count < 3) {
        path->resize(2);
        (*path)[0] = startState;
        (*path)[1] = endState;
        return;
    }
    path->resize(count);
    (*path)[0] = startState;
    (*path)[count - 1] = endState;
    PathNode* node = goal->parent;
    for (uint32_t i = count - 2; i > 0; --i, node = node->parent)
        (*path)[i] = node->state;
}

bool MicroPather::StepCost(PathNode* from, uint32_t to, float* cost)
{
    const NeighbourList neighbours = GetNodeNeighbours(from);
    bool found = false;
    for (uint32_t i = 0; i < neighbours.count; ++i) {
        const NodeCost& entry = neighbours.nodes[i];
        if (entry.node == pathNodePool_.BlockedRef())
            continue;
        if (pathNodePool_.Node(entry.node)->state == to && IsPassable(entry.cost) && (!found || entry.cost < *cost)) {
            *cost = entry.cost;
            found = true;
        }
    }
    return found;
}

// Each step's cost is taken from the neighbour list of the state it leaves; the nodes of
// the path are still current, so their lists come from the neighbour cache when they were
// stored there.
void MicroPather::CachePath(PathNode* goal, const MPVector<uint32_t>& path)
{
    const uint32_t n = path.size();
    if (!pathCache_->HasRoomFor(n))
        return;
    costVec_.resize(n - 1);
    PathNode* child = goal;
    for (uint32_t i = n - 1; i > 0; --i) {
        PathNode* parent = child->parent;
        if (!StepCost(parent, child->state, &costVec_[i - 1]))
            return;
        child = parent;
    }
    pathCache_->Add(path, costVec_);
}

} // namespace micropather
