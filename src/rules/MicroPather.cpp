#include "rules/MicroPather.h"
#include "rules/SolverClock.h"

#include <bit>
#include <chrono>

namespace micropather
{

namespace
{

std::chrono::steady_clock::time_point SteadyNow()
{
    return std::chrono::steady_clock::now();
}
// The clock of the searches' time limits (SetSolverClockForTesting).
SolverClock g_clock = &SteadyNow;

// Neighbours examined together before any of them is entered (see Solve).
constexpr uint32_t kChunk = 8;
// The room the neighbour cache must have left for a graph to append a list to it.
constexpr uint32_t kDirectRoom = 64;

// A step the search can take: its cost is a number from 0 up to, not including, FLT_BIG.
// A negative cost could hang a node's parent chain in a cycle and NaN would break the
// heap order, so both are refused like an impassable step. Told by the cost's bits, with
// no jump, since which steps are blocked is as good as random: the non-negative numbers
// below FLT_BIG (and -0) pass; FLT_BIG, infinity, NaN and the negative numbers do not.
bool IsPassable(float stepCost)
{
    static_assert(std::bit_cast<uint32_t>(FLT_BIG) == 0x7F7FFFFFu);
    const uint32_t bits = std::bit_cast<uint32_t>(stepCost);
    return static_cast<bool>(static_cast<unsigned>(bits < 0x7F7FFFFFu) | static_cast<unsigned>(bits == 0x80000000u));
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

void SetSolverClockForTesting(SolverClock clock)
{
    g_clock = clock != nullptr ? clock : &SteadyNow;
}

// ---- PathNodePool ----

PathNodePool::PathNodePool(uint32_t blockSize, uint32_t typicalAdjacent)
    : blockSize_(blockSize), hot_(blockSize + 1, NodeHot{0, 0.0f}),
      cold_(blockSize + 1, NodeCold{0.0f, kNoNode, -1, -1}), heapIndex_(blockSize + 1, -1),
      hashSize_(1u << HashShiftFor(blockSize)), hashTable_(new uint32_t[hashSize_]),
      cacheCap_(blockSize * typicalAdjacent)
{
    cache_.reserve(cacheCap_);
    std::fill(hashTable_.get(), hashTable_.get() + hashSize_, kNoNode);
}

PathNodePool::~PathNodePool() = default;

uint32_t PathNodePool::NewHashedNode(uint32_t frame, uint32_t state, float costFromStart, float estToGoal,
                                     uint32_t parent)
{
    if (hashedAvailable_ == 0) {
        // A further block: room for blockSize_ more nodes.
        const size_t room = hot_.size() + blockSize_;
        hot_.reserve(room);
        cold_.reserve(room);
        heapIndex_.reserve(room);
        hashedState_.reserve(hashedState_.size() + blockSize_);
        hashedChild_.reserve(hashedChild_.size() + blockSize_);
        hashedAvailable_ += blockSize_;
    }
    ++nodesInUse_;
    --hashedAvailable_;
    const uint32_t ref = static_cast<uint32_t>(hot_.size());
    hot_.push_back({node::FrameBits(frame), costFromStart});
    cold_.push_back({node::TotalCost(costFromStart, estToGoal), parent, -1, -1});
    heapIndex_.push_back(-1);
    hashedState_.push_back(state);
    hashedChild_.push_back({kNoNode, kNoNode});
    return ref;
}

// The states below the block size stay as they are: the frame tells that they are unused.
void PathNodePool::Clear(uint32_t frame)
{
    if (!hashedState_.empty()) {
        for (uint32_t state : hashedState_)
            Bucket(state) = kNoNode;
        const size_t first = size_t(blockSize_) + 1;
        hot_.resize(first);
        cold_.resize(first);
        heapIndex_.resize(first);
        hot_.shrink_to_fit();
        cold_.shrink_to_fit();
        heapIndex_.shrink_to_fit();
        hashedState_ = {};
        hashedChild_ = {};
    }
    clearedAt_ = frame;
    nodesInUse_ = 0;
    denseInUse_ = 0;
    hashedAvailable_ = 0;
    cache_.clear();
}

void PathNodePool::Renumber()
{
    for (uint32_t ref = 0; ref < hot_.size(); ++ref) {
        if (ref != blockSize_)
            hot_[ref].status = InUse(ref) ? node::FrameBits(1) : 0;
    }
    clearedAt_ = 0;
}

uint32_t PathNodePool::GetHashedNode(uint32_t frame, uint32_t state, float costFromStart, float estToGoal,
                                     uint32_t parent)
{
    // Where the new node hangs: a bucket head, or a child link of a hashed node, named by
    // its index since adding the node may move the arrays.
    uint32_t linkOwner = kNoNode;
    int side = 0;
    for (uint32_t ref = Bucket(state); ref != kNoNode;) {
        const uint32_t at = ref - blockSize_ - 1;
        if (hashedState_[at] == state) {
            if (node::Frame(hot_[ref].status) != frame)
                Init(ref, frame, costFromStart, estToGoal, parent);
            return ref;
        }
        linkOwner = at;
        side = state < hashedState_[at] ? 0 : 1;
        ref = hashedChild_[at][side];
    }
    const uint32_t ref = NewHashedNode(frame, state, costFromStart, estToGoal, parent);
    if (linkOwner == kNoNode)
        Bucket(state) = ref;
    else
        hashedChild_[linkOwner][side] = ref;
    return ref;
}

NodeCost* PathNodePool::ReserveCache(uint32_t n, int32_t* start)
{
    const uint32_t at = cache_.size();
    if (n > cacheCap_ - at)
        return nullptr;
    *start = static_cast<int32_t>(at);
    cache_.resize(at + n);
    return cache_.begin() + at;
}

// ---- OpenQueue ----

void OpenQueue::Push(uint32_t node, float totalCost, int32_t* heapIndex)
{
    const uint32_t index = heap_.size();
    heap_.resize(index + 1);
    SiftUp(index, {node, OrderKey(totalCost)}, heapIndex);
}

uint32_t OpenQueue::Pop(int32_t* heapIndex)
{
    const uint32_t result = heap_[1].node;
    heapIndex[result] = -1;
    const Entry last = heap_.back();
    heap_.pop_back(); // keeps the slot, which SiftDown uses for its guard
    if (heap_.size() > 1) {
        heap_[1] = last;
        SiftDown(1, heapIndex);
    }
    return result;
}

// The entry is passed in, not read from its slot, so that it stays in registers.
void OpenQueue::SiftUp(uint32_t index, Entry entry, int32_t* heapIndex)
{
    Entry* const heap = heap_.begin();
    while (index > 1 && heap[index / 2].key > entry.key) {
        heap[index] = heap[index / 2];
        heapIndex[heap[index].node] = static_cast<int32_t>(index);
        index /= 2;
    }
    heap[index] = entry;
    heapIndex[entry.node] = static_cast<int32_t>(index);
}

// Moves the smaller child up (the left one on equal totals) while the entry's total is
// greater than that child's. Done bottom-up: the hole first runs down the path of smaller
// children to the bottom, with no comparison against the entry (whose place is as good as
// random, so a jump on it would be mispredicted once per level), and the entry then climbs
// back up the path while the total above is not below its own. The totals on the path
// never decrease downwards, so the entry ends where the top-down sift stops (above every
// total equal to its own), and the heap is the same. The slot just past the end holds a
// guard whose total nothing exceeds, so that a missing right child is never chosen.
void OpenQueue::SiftDown(uint32_t index, int32_t* heapIndex)
{
    Entry* const heap = heap_.begin();
    const size_t size = heap_.size();
    heap[size] = {PathNodePool::kNoNode, OrderKey(std::numeric_limits<float>::infinity())};
    const Entry entry = heap[index];
    size_t at = index;
    // Two levels per round while all four grandchildren are entries: their totals are
    // read together with the children's, so that the second choice waits for no load.
    for (size_t first = at * 4; first + 3 < size; first = at * 4) {
        const size_t left = at * 2;
        const uint32_t l = heap[left].key;
        const uint32_t r = heap[left + 1].key;
        const uint32_t g0 = heap[first].key;
        const uint32_t g1 = heap[first + 1].key;
        const uint32_t g2 = heap[first + 2].key;
        const uint32_t g3 = heap[first + 3].key;
        const bool right = r < l;
        const size_t pick = left + static_cast<size_t>(right);
        const uint32_t a = right ? g2 : g0;
        const uint32_t b = right ? g3 : g1;
        const size_t pick2 = first + 2 * static_cast<size_t>(right) + static_cast<size_t>(b < a);
        heap[at] = heap[pick];
        heapIndex[heap[at].node] = static_cast<int32_t>(at);
        heap[pick] = heap[pick2];
        heapIndex[heap[pick].node] = static_cast<int32_t>(pick);
        at = pick2;
    }
    for (size_t left = at * 2; left < size; left = at * 2) {
        const size_t pick = left + static_cast<size_t>(heap[left + 1].key < heap[left].key);
        heap[at] = heap[pick];
        heapIndex[heap[at].node] = static_cast<int32_t>(at);
        at = pick;
    }
    while (at > index && heap[at / 2].key >= entry.key) {
        heap[at] = heap[at / 2];
        heapIndex[heap[at].node] = static_cast<int32_t>(at);
        at /= 2;
    }
    heap[at] = entry;
    heapIndex[entry.node] = static_cast<int32_t>(at);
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
      numStates_(std::max(numStates, 1u)), prefetch_(uint64_t(numStates_) * (sizeof(NodeHot) + sizeof(NodeCold)) > (2u << 20))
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
// processor's caches the search asks the memory for the next node's neighbours while it
// works on the current one. On a small graph that is only work.
void MicroPather::PrefetchNeighbours(uint32_t ref) const
{
    const NodeCold& cold = pathNodePool_.Cold()[ref];
    if (cold.cacheIndex < 0)
        return;
    const NodeCost* list = pathNodePool_.CachedList(cold.cacheIndex);
    const NodeHot* hot = pathNodePool_.Hot();
    for (int32_t i = 0; i < cold.numAdjacent; ++i)
        __builtin_prefetch(hot + list[i].state, 1);
}

// Inlined into the search, which asks once for every node it expands.
[[gnu::always_inline]] inline MicroPather::NeighbourList MicroPather::GetNodeNeighbours(uint32_t ref)
{
    const NodeCold known = pathNodePool_.Cold()[ref];
    if (known.numAdjacent == 0)
        return {nullptr, 0};
    if (known.cacheIndex >= 0) {
        // A cached list is used in place; the caller treats its nodes left over from an
        // earlier search as unvisited as it walks the list.
        return {pathNodePool_.CachedList(known.cacheIndex), static_cast<uint32_t>(known.numAdjacent)};
    }
    const uint32_t state = pathNodePool_.State(ref);
    // The graph appends the list straight to the neighbour cache while the cache has
    // room for a long list; a list that still ran past the room, and every list once
    // the cache is nearly full, goes to the scratch list instead.
    NodeCost* list = nullptr;
    uint32_t n = 0;
    int32_t start = -1;
    if (MPVector<StateCost>* cache = pathNodePool_.CacheForAppend(kDirectRoom)) {
        const uint32_t at = cache->size();
        graph_->AdjacentCost(state, cache);
        n = cache->size() - at;
        if (pathNodePool_.CacheHolds()) {
            start = n > 0 ? static_cast<int32_t>(at) : -1;
            list = cache->begin() + at;
        } else {
            nodeCostVec_.resize(n);
            std::copy(cache->begin() + at, cache->end(), nodeCostVec_.begin());
            pathNodePool_.DropCacheTail(at);
            list = nodeCostVec_.begin();
        }
    } else {
        stateCostVec_.clear();
        graph_->AdjacentCost(state, &stateCostVec_);
        n = stateCostVec_.size();
        list = n > 0 ? pathNodePool_.ReserveCache(n, &start) : nullptr;
        if (!list) {
            nodeCostVec_.resize(n);
            list = nodeCostVec_.begin();
        }
        std::copy(stateCostVec_.begin(), stateCostVec_.end(), list);
    }
    // A state below the block size is its own node reference, so the graph's answer
    // stands as it is; the search skips a step that may not be taken by its cost. A
    // state above the block size (rare) is named by its hashed node, or, for a step that
    // may not be taken, by the pool's stand-in, which gets no node (closed in every
    // search and never cheaper).
    const uint32_t blocked = pathNodePool_.BlockedRef();
    // Most graphs have no state above the block size, and the list is left as it is.
    // The pass stops at the first such state: a loop that can stop early is not turned
    // into wide loads, which would read the entries the graph has just written before
    // the writes have reached the cache and wait for them.
    uint32_t first = 0;
    while (first < n && list[first].state < blocked)
        ++first;
    for (uint32_t i = first; i < n; ++i) {
        const StateCost answer = list[i];
        if (answer.state >= blocked)
            list[i].state = IsPassable(answer.cost) ? pathNodePool_.NeighbourRef(frame_, answer.state) : blocked;
    }
    // Asked after the neighbours' nodes were made, which may have moved the arrays.
    NodeCold& cold = pathNodePool_.Cold()[ref];
    cold.numAdjacent = static_cast<int32_t>(n);
    cold.cacheIndex = start;
    return {list, n};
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

    if (frame_ >= node::kMaxFrame) {
        pathNodePool_.Renumber();
        frame_ = 1;
    }
    ++frame_;
    const uint32_t frameBits = node::FrameBits(frame_);
    pathNodePool_.Hot()[pathNodePool_.BlockedRef()] = {frameBits | node::kClosed,
                                                       -std::numeric_limits<float>::infinity()};
    open_.Clear();
    const float startEstimate = graph_->LeastCostEstimate(startState, endState);
    const uint32_t startRef = pathNodePool_.GetPathNode(frame_, startState, 0.0f, startEstimate, PathNodePool::kNoNode);
    pathNodePool_.Hot()[startRef].status |= node::kOpen;
    open_.Push(startRef, pathNodePool_.Cold()[startRef].totalCost, pathNodePool_.HeapIndex());
    stateCostVec_.clear();
    nodeCostVec_.clear();

    const bool timed = timeLimitMs > 0;
    const Clock::time_point startTime = timed ? g_clock() : Clock::time_point{};

    while (!open_.Empty()) {
        if (timed) {
            auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(g_clock() - startTime);
            if (elapsed.count() / 1000000 >= timeLimitMs)
                return TimedOut;
        }
        const uint32_t ref = open_.Pop(pathNodePool_.HeapIndex());
        ++expanded_;
        if (prefetch_ && !open_.Empty())
            PrefetchNeighbours(open_.Top());

        {
            const NodeCold& cold = pathNodePool_.Cold()[ref];
            if (capped && cold.totalCost > cap) {
                *cost = cold.totalCost;
                return AboveCap;
            }
        }
        if (pathNodePool_.State(ref) == endState) {
            const float reached = pathNodePool_.Hot()[ref].costFromStart;
            if (capped && reached > cap) {
                *cost = reached;
                return AboveCap;
            }
            BuildPath(ref, startState, endState, path);
            if (pathCache_)
                CachePath(ref, *path);
            *cost = reached;
            return Solved;
        }

        // In-open was cleared by the pop (the status word is the node's own only here).
        pathNodePool_.Hot()[ref].status = (pathNodePool_.Hot()[ref].status & ~node::kOpen) | node::kClosed;
        const NeighbourList neighbours = GetNodeNeighbours(ref);
        // The arrays are asked for after the neighbour list, which may have added nodes.
        NodeHot* const hot = pathNodePool_.Hot();
        NodeCold* const coldNodes = pathNodePool_.Cold();
        int32_t* const heapIndex = pathNodePool_.HeapIndex();
        // Steps never cost less than 0, so no neighbour (not even the node itself) can
        // lower the node's own cost during this loop.
        const float baseCost = hot[ref].costFromStart;
        const NodeCost* const list = neighbours.nodes;
        for (uint32_t first = 0; first < neighbours.count; first += kChunk) {
            const uint32_t last = std::min(neighbours.count, first + kChunk);
            // Which neighbours may be entered is as good as random, so they are picked
            // without a jump per neighbour: a passable step to a node that is unvisited
            // or would get cheaper. Entering one only ever makes a node visited or
            // cheaper, so a neighbour not picked here would not be entered later in the
            // list either; a picked one is tested again when its turn comes.
            uint32_t picked[kChunk];
            uint32_t numPicked = 0;
            for (uint32_t i = first; i < last; ++i) {
                const NodeHot child = hot[list[i].state];
                const float newCost = baseCost + list[i].cost;
                picked[numPicked] = i;
                numPicked += static_cast<uint32_t>(IsPassable(list[i].cost)) &
                             (static_cast<uint32_t>(node::Unvisited(child.status, frameBits)) |
                              static_cast<uint32_t>(child.costFromStart > newCost));
            }
            for (uint32_t p = 0; p < numPicked; ++p) {
                const NodeCost& entry = list[picked[p]];
                const uint32_t child = entry.state;
                const float newCost = baseCost + entry.cost;
                if (node::Unvisited(hot[child].status, frameBits)) {
                    // A node left over from an earlier search is re-initialised only
                    // here, when it is entered: nothing reads a stale node's fields
                    // before its frame has been checked.
                    pathNodePool_.Claim(child);
                    hot[child] = {frameBits | node::kOpen, newCost};
                    NodeCold& cold = coldNodes[child];
                    cold.parent = ref;
                    cold.totalCost =
                        node::TotalCost(newCost, graph_->LeastCostEstimate(pathNodePool_.State(child), endState));
                    open_.Push(child, cold.totalCost, heapIndex);
                    // Fetch the new node's neighbour list ahead of its expansion.
                    if (cold.cacheIndex >= 0) {
                        const NodeCost* next = pathNodePool_.CachedList(cold.cacheIndex);
                        __builtin_prefetch(next);
                        __builtin_prefetch(next + cold.numAdjacent - 1);
                    }
                } else if (hot[child].costFromStart > newCost) {
                    // A closed node takes the cheaper parent but is not expanded again.
                    hot[child].costFromStart = newCost;
                    NodeCold& cold = coldNodes[child];
                    cold.parent = ref;
                    cold.totalCost =
                        node::TotalCost(newCost, graph_->LeastCostEstimate(pathNodePool_.State(child), endState));
                    if (hot[child].status & node::kOpen)
                        open_.Update(child, cold.totalCost, heapIndex);
                }
            }
        }
    }

    if (pathCache_)
        pathCache_->AddNoSolution(startState, endState);
    return NoSolution;
}

// Step costs are never negative, so a parent chain cannot loop.
void MicroPather::BuildPath(uint32_t goal, uint32_t startState, uint32_t endState, MPVector<uint32_t>* path)
{
    const NodeCold* cold = pathNodePool_.Cold();
    uint32_t count = 0;
    for (uint32_t ref = goal; ref != PathNodePool::kNoNode; ref = cold[ref].parent)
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
    uint32_t ref = cold[goal].parent;
    for (uint32_t i = count - 2; i > 0; --i, ref = cold[ref].parent)
        (*path)[i] = pathNodePool_.State(ref);
}

bool MicroPather::StepCost(uint32_t from, uint32_t to, float* cost)
{
    const NeighbourList neighbours = GetNodeNeighbours(from);
    bool found = false;
    for (uint32_t i = 0; i < neighbours.count; ++i) {
        const NodeCost& entry = neighbours.nodes[i];
        if (entry.state == pathNodePool_.BlockedRef())
            continue;
        if (pathNodePool_.State(entry.state) == to && IsPassable(entry.cost) && (!found || entry.cost < *cost)) {
            *cost = entry.cost;
            found = true;
        }
    }
    return found;
}

// Each step's cost is taken from the neighbour list of the state it leaves; the nodes of
// the path are still current, so their lists come from the neighbour cache when they were
// stored there.
void MicroPather::CachePath(uint32_t goal, const MPVector<uint32_t>& path)
{
    const uint32_t n = path.size();
    if (!pathCache_->HasRoomFor(n))
        return;
    costVec_.resize(n - 1);
    uint32_t child = goal;
    for (uint32_t i = n - 1; i > 0; --i) {
        // Asked each time: a neighbour list asked anew may add nodes and move the arrays.
        const uint32_t parent = pathNodePool_.Cold()[child].parent;
        if (!StepCost(parent, pathNodePool_.State(child), &costVec_[i - 1]))
            return;
        child = parent;
    }
    pathCache_->Add(path, costVec_);
}

} // namespace micropather
