#include "Files/Support/Support_DS_Map.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Values.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {
constexpr int32_t kDSMap_Version = 402;
constexpr int32_t kDSMap_FirstVersion = 401;
// A script's bucket count is fixed for the map's life; larger counts are cut here.
constexpr int32_t kDSMap_MaxBuckets = 1 << 24;
// The side index is made once the entries outnumber the buckets this many times over.
constexpr int32_t kDSMap_IndexLoad = 2;
constexpr int32_t kDSMap_IndexMinBits = 6;

uint32_t DSMap_HashReal(double d)
{
    return Support_Crc32(&d, 8);
}

// Releases what a node's key and value hold; both are left undefined, so a second release
// (the sweep over every node of the map's blocks) does nothing.
void DSMap_ReleaseNode(CDS_Map::Node* n)
{
    RValue_SetUndefined(&n->key);
    RValue_SetUndefined(&n->value);
}

// Nodes come in blocks of the map's own, each twice the last up to this many: a map's nodes
// lie together in the order they were added, and a clear frees a few blocks, not every node.
constexpr int32_t kDSMap_FirstBlockNodes = 8;
constexpr int32_t kDSMap_MaxBlockNodes = 4096;

// Whether a stored key equals a looked-up one, as the comparison of values says: two string
// keys (the common case) compare here, the same text record or the same bytes, and every
// other pair, or a string without text, the long way.
inline bool DSMap_KeyEquals(const RValue* entryKey, const RValue* key, double epsilon)
{
    if (entryKey->Kind() == VALUE_STRING && key->Kind() == VALUE_STRING) {
        if (entryKey->m_str == key->m_str) return true;
        const char* a = entryKey->m_str ? entryKey->m_str->m_text : nullptr;
        const char* b = key->m_str ? key->m_str->m_text : nullptr;
        if (a && b) return std::strcmp(a, b) == 0;
    }
    return DS_CompareValues(entryKey, key, epsilon, false) == 0;
}

// The key with its marks cleared, as FindNext and FindPrevious compare it.
int DSMap_CompareKey(const RValue* key, const RValue* entryKey, double epsilon)
{
    RValue plain = *entryKey;
    plain.m_kind &= ~kDSMarkBits;
    return DS_CompareValues(key, &plain, epsilon, false);
}
}  // namespace

uint32_t DS_HashKey(const RValue* key)
{
    switch (key->Kind()) {
        case VALUE_REAL:
            return DSMap_HashReal(key->m_real);
        case VALUE_STRING:
            return Support_Crc32String(RValue_GetStringPtr(key));
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
        case VALUE_VEC3:
        case VALUE_VEC4:
        case VALUE_VEC44:
            return Support_Crc32(&key->m_i64, 8);
        case VALUE_BOOL:
            return DSMap_HashReal(key->m_real);
        case VALUE_INT32:
            return DSMap_HashReal(static_cast<double>(key->m_i32));
        case VALUE_INT64:
            return DSMap_HashReal(static_cast<double>(key->m_i64));
        default:
            return DSMap_HashReal(0.0);  // null and iterators have no number
    }
}

CDS_Map::CDS_Map(int32_t buckets)
{
    if (buckets < 1) buckets = 256;  // no bucket at all could hold nothing
    if (buckets > kDSMap_MaxBuckets) buckets = kDSMap_MaxBuckets;
    m_bucketCount = buckets;
    m_mask = static_cast<uint32_t>(buckets - 1);
    m_buckets = static_cast<Bucket*>(MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(buckets),
                                                          "Files/Support/Support_DS_Map", __LINE__, true));
}

CDS_Map::~CDS_Map()
{
    Clear();
    IndexFree();
    MemoryManager::Free(m_buckets);
}

uint32_t CDS_Map::IndexHome(uint32_t hash) const
{
    // The bucket already used the low bits of the hash: spread all of them.
    return (hash * 0x9E3779B1u) >> (32 - m_indexBits);
}

CDS_Map::IndexSlot* CDS_Map::IndexSlotFor(uint32_t hash) const
{
    for (uint32_t i = IndexHome(hash);; i = (i + 1) & m_indexMask) {
        IndexSlot& slot = m_index[i];
        if (!slot.first || slot.hash == hash) return &slot;
    }
}

void CDS_Map::IndexAlloc(int32_t bits)
{
    m_indexBits = bits;
    m_indexMask = (uint32_t(1) << bits) - 1;
    m_indexUsed = 0;
    m_index = static_cast<IndexSlot*>(MemoryManager::Alloc(sizeof(IndexSlot) * (size_t(m_indexMask) + 1),
                                                           "Files/Support/Support_DS_Map", __LINE__, true));
}

void CDS_Map::IndexBuild()
{
    int32_t bits = kDSMap_IndexMinBits;
    while ((int64_t(1) << bits) < int64_t(m_count) * 2) ++bits;
    IndexAlloc(bits);
    // Buckets in order and each chain from its head: the nodes of one hash link in chain order.
    for (int32_t b = 0; b < m_bucketCount; ++b)
        for (Node* n = m_buckets[b].head; n; n = n->next) IndexAdd(n);
}

void CDS_Map::IndexGrow()
{
    // Each slot moves whole with its list of nodes: the nodes themselves are not read.
    IndexSlot* old = m_index;
    const uint32_t oldSlots = m_indexMask + 1;
    IndexAlloc(m_indexBits + 1);
    for (uint32_t i = 0; i < oldSlots; ++i) {
        if (!old[i].first) continue;
        *IndexSlotFor(old[i].hash) = old[i];
        ++m_indexUsed;
    }
    MemoryManager::Free(old);
}

void CDS_Map::IndexAdd(Node* n)
{
    n->sameHash = nullptr;
    IndexSlot* slot = IndexSlotFor(n->hash);
    if (!slot->first) {
        slot->hash = n->hash;
        slot->first = n;
        if (++m_indexUsed * 2 > int32_t(m_indexMask + 1)) IndexGrow();
        return;
    }
    // New nodes go to the tail of their chain, so also to the tail of their hash's list.
    Node* last = slot->first;
    while (last->sameHash) last = last->sameHash;
    last->sameHash = n;
}

void CDS_Map::IndexRemove(Node* n)
{
    IndexSlot* slot = IndexSlotFor(n->hash);
    if (slot->first != n) {
        Node* before = slot->first;
        while (before && before->sameHash != n) before = before->sameHash;
        if (before) before->sameHash = n->sameHash;
        return;
    }
    slot->first = n->sameHash;
    if (slot->first) return;
    // The hash is gone: shift the slots displaced past the hole back (linear probing).
    --m_indexUsed;
    uint32_t hole = uint32_t(slot - m_index);
    for (uint32_t i = (hole + 1) & m_indexMask; m_index[i].first; i = (i + 1) & m_indexMask) {
        const uint32_t home = IndexHome(m_index[i].hash);
        if (((i - home) & m_indexMask) >= ((i - hole) & m_indexMask)) {
            m_index[hole] = m_index[i];
            m_index[i].first = nullptr;
            hole = i;
        }
    }
}

void CDS_Map::IndexFree()
{
    MemoryManager::Free(m_index);
    m_index = nullptr;
    m_indexMask = 0;
    m_indexBits = 0;
    m_indexUsed = 0;
}

struct CDS_Map::NodeBlock
{
    NodeBlock* next;
    int32_t capacity;
    int32_t used;
    Node* Nodes() { return reinterpret_cast<Node*>(this + 1); }
};
static_assert(sizeof(CDS_Map::NodeBlock) % alignof(CDS_Map::Node) == 0, "nodes follow the block header");

CDS_Map::Node* CDS_Map::AllocNode()
{
    if (Node* n = m_freeNodes) {
        m_freeNodes = n->next;
        return n;
    }
    if (!m_blocks || m_blocks->used == m_blocks->capacity) {
        const int32_t capacity =
            m_blocks ? std::min(m_blocks->capacity * 2, kDSMap_MaxBlockNodes) : kDSMap_FirstBlockNodes;
        auto* block =
            static_cast<NodeBlock*>(MemoryManager::Alloc(sizeof(NodeBlock) + sizeof(Node) * size_t(capacity),
                                                         "Files/Support/Support_DS_Map", __LINE__, false));
        block->next = m_blocks;
        block->capacity = capacity;
        block->used = 0;
        m_blocks = block;
    }
    return &m_blocks->Nodes()[m_blocks->used++];
}

void CDS_Map::FreeNode(Node* n)
{
    DSMap_ReleaseNode(n);
    n->next = m_freeNodes;
    m_freeNodes = n;
}

void CDS_Map::AppendEntry(uint32_t hash, const RValue* key, const RValue* value)
{
    Node* n = AllocNode();
    RValue::InitCopy(&n->key, key);
    RValue::InitCopy(&n->value, value);
    n->hash = hash;
    Bucket& b = m_buckets[hash & m_mask];
    n->prev = b.tail;
    n->next = nullptr;
    if (b.tail)
        b.tail->next = n;
    else
        b.head = n;
    b.tail = n;
    ++m_count;
    n->sameHash = nullptr;
    if (m_index)
        IndexAdd(n);
    else if (m_count > kDSMap_IndexLoad * m_bucketCount)
        IndexBuild();
}

CDS_Map::Node* CDS_Map::Find(const RValue* key) const
{
    return FindHashed(key, DS_HashKey(key));
}

CDS_Map::Node* CDS_Map::FindHashed(const RValue* key, uint32_t hash) const
{
    const double epsilon = DS_GetPrecision();
    if (m_index) {
        for (Node* n = IndexSlotFor(hash)->first; n; n = n->sameHash) {
            if (DSMap_KeyEquals(&n->key, key, epsilon)) return n;
        }
        return nullptr;
    }
    for (Node* n = m_buckets[hash & m_mask].head; n; n = n->next) {
        if (n->hash == hash && DSMap_KeyEquals(&n->key, key, epsilon)) return n;
    }
    return nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    const uint32_t hash = DS_HashKey(key);
    if (FindHashed(key, hash)) return false;
    AppendEntry(hash, key, value);
    return true;
}

bool CDS_Map::AddKeyValue(const char* key, double real, const char* text)
{
    CValueHolder k;
    RValue_CreateString(k.Get(), key);
    k.Get()->m_flags = 0;
    CValueHolder v;
    if (text) {
        RValue_CreateString(v.Get(), text);
        v.Get()->m_flags = 0;
    } else {
        v.Get()->m_real = real;
        v.Get()->m_flags = 0;
        v.Get()->m_kind = VALUE_REAL;
    }
    return Add(k.Get(), v.Get());
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    const uint32_t hash = DS_HashKey(key);
    Node* n = FindHashed(key, hash);
    if (!n) {
        AppendEntry(hash, key, value);
        return false;
    }
    RValue::Assign(&n->value, value);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* old)
{
    const uint32_t hash = DS_HashKey(key);
    Node* n = FindHashed(key, hash);
    if (!n) {
        if (old) RValue::InitCopy(old, value);
        AppendEntry(hash, key, value);
        return;
    }
    if (old) RValue::InitCopy(old, &n->value);
    RValue::Assign(&n->key, key);
    RValue::Assign(&n->value, value);
}

void CDS_Map::Delete(const RValue* key)
{
    Node* n = Find(key);
    if (!n) return;
    Bucket& b = m_buckets[n->hash & m_mask];
    if (n->prev)
        n->prev->next = n->next;
    else
        b.head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        b.tail = n->prev;
    --m_count;
    if (m_index) IndexRemove(n);
    FreeNode(n);
}

void CDS_Map::FreeAll(bool followMarks)
{
    // Marked values name structures the map owns: those go in iteration order. The blocks are
    // looked through first, in memory order, so a map without any is not walked by its chains.
    bool marked = false;
    for (NodeBlock* b = m_blocks; b && followMarks && !marked; b = b->next)
        for (int32_t i = 0; i < b->used && !marked; ++i)
            marked = (b->Nodes()[i].value.m_kind & kDSMarkBits) != 0;
    if (marked) {
        for (Node* n = FindFirst(); n; n = NextNode(n)) {
            if (!(n->value.m_kind & kDSMarkBits)) continue;
            RValue nested = n->value;
            n->value.m_kind &= ~kDSMarkBits;
            DS_DestroyMarked(&nested);
        }
    }
    {
        // Held once for the whole sweep rather than taken again by every key and value.
        MutexLock refs(RefValue_Lock());
        for (NodeBlock* b = m_blocks; b; b = b->next)
            for (int32_t i = 0; i < b->used; ++i) DSMap_ReleaseNode(&b->Nodes()[i]);
    }
    while (NodeBlock* b = m_blocks) {
        m_blocks = b->next;
        MemoryManager::Free(b);
    }
    m_freeNodes = nullptr;
    for (int32_t i = 0; i < m_bucketCount; ++i) m_buckets[i].head = m_buckets[i].tail = nullptr;
    m_count = 0;
    IndexFree();
}

void CDS_Map::Clear()
{
    DS_Lock lock;
    if (m_clearing) return;  // a map that holds itself is met again inside its own clear
    m_clearing = true;
    // One walk in iteration order: each marked value's structure goes just before its node.
    // A structure being destroyed never reaches back into this map (its clear is running).
    FreeAll(true);
    m_clearing = false;
}

void CDS_Map::Copy(const CDS_Map* source)
{
    if (source == this) return;
    FreeAll(false);
    if (!source) return;
    for (Node* n = source->FindFirst(); n; n = source->NextNode(n)) {
        AppendEntry(n->hash, &n->key, &n->value);
        // Mended: the copy does not take over the source's nested structures.
        m_buckets[n->hash & m_mask].tail->value.m_kind &= ~kDSMarkBits;
    }
}

CDS_Map::Node* CDS_Map::NextNode(const Node* n) const
{
    if (n->next) return n->next;
    for (uint32_t i = (n->hash & m_mask) + 1; i < static_cast<uint32_t>(m_bucketCount); ++i) {
        if (m_buckets[i].head) return m_buckets[i].head;
    }
    return nullptr;
}

CDS_Map::Node* CDS_Map::PrevNode(const Node* n) const
{
    if (n->prev) return n->prev;
    for (int64_t i = static_cast<int64_t>(n->hash & m_mask) - 1; i >= 0; --i) {
        if (m_buckets[i].tail) return m_buckets[i].tail;
    }
    return nullptr;
}

CDS_Map::Node* CDS_Map::FindFirst() const
{
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        if (m_buckets[i].head) return m_buckets[i].head;
    }
    return nullptr;
}

CDS_Map::Node* CDS_Map::FindLast() const
{
    for (int32_t i = m_bucketCount - 1; i >= 0; --i) {
        if (m_buckets[i].tail) return m_buckets[i].tail;
    }
    return nullptr;
}

CDS_Map::Node* CDS_Map::FindMatching(const RValue* key) const
{
    const double epsilon = DS_GetPrecision();
    for (Node* n = FindFirst(); n; n = NextNode(n)) {
        if (DSMap_CompareKey(key, &n->key, epsilon) == 0) return n;
    }
    return nullptr;
}

CDS_Map::Node* CDS_Map::FindNext(const RValue* key) const
{
    const Node* n = FindMatching(key);
    return n ? NextNode(n) : nullptr;
}

CDS_Map::Node* CDS_Map::FindPrevious(const RValue* key) const
{
    const Node* n = FindMatching(key);
    return n ? PrevNode(n) : nullptr;
}

void CDS_Map::MarkObjectRefs(void* marker, int generation) const
{
    for (Node* n = FindFirst(); n; n = NextNode(n)) {
        DS_MarkValues(&n->key, 1, marker, generation);
        DS_MarkValues(&n->value, 1, marker, generation);
    }
}

void CDS_Map::CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const
{
    for (Node* n = FindFirst(); n; n = NextNode(n)) {
        DS_CollectValues(&n->key, 1, list);
        DS_CollectValues(&n->value, 1, list);
    }
}

char* CDS_Map::WriteToString() const
{
    MemoryStream stream(0);
    stream.WriteInt32(kDSMap_Version);
    stream.WriteInt32(m_count);
    for (Node* n = FindFirst(); n; n = NextNode(n)) {
        DS_WriteValue(&stream, &n->key);
        DS_WriteValue(&stream, &n->value);
    }
    return DS_StreamText(&stream);
}

namespace {
int DSMap_UpperHex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool DSMap_FieldEnd(char c)
{
    return c == 0 || c == ':' || c == ',';
}
}  // namespace

// A real field of the colon form: the double's bytes as hex, most significant first; missing
// low bytes are 0 and digits past the sixteenth are skipped.
double DS_ParseLegacyHexReal(const char*& cursor)
{
    uint64_t bits = 0;
    int digits = 0;
    for (; !DSMap_FieldEnd(*cursor); ++cursor) {
        const int d = DSMap_UpperHex(*cursor);
        if (digits < 16) bits = bits << 4 | static_cast<uint64_t>(d < 0 ? 0 : d);
        ++digits;
    }
    if (digits > 0 && digits < 16) bits <<= 4 * (16 - digits);  // an empty field is the real 0
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A string field of the colon form: two upper-case hex digits per byte (a lone last digit
// is dropped). value becomes the string.
void DS_ParseLegacyHexString(const char*& cursor, RValue* value)
{
    const char* start = cursor;
    while (!DSMap_FieldEnd(*cursor)) ++cursor;
    const size_t n = static_cast<size_t>(cursor - start) / 2;
    char* bytes =
        static_cast<char*>(MemoryManager::Alloc(n + 1, "Files/Support/Support_DS_Map", __LINE__, true));
    for (size_t i = 0; i < n; ++i) {
        const int hi = DSMap_UpperHex(start[2 * i]);
        const int lo = DSMap_UpperHex(start[2 * i + 1]);
        bytes[i] = static_cast<char>((hi < 0 ? 0 : hi) << 4 | (lo < 0 ? 0 : lo));
    }
    RValue_CreateStringBytes(value, bytes, static_cast<int32_t>(n));
    value->m_flags = 0;
    MemoryManager::Free(bytes);
}

namespace {
void DSMap_ReadField(const char*& cursor, bool isString, RValue* out)
{
    if (isString) {
        DS_ParseLegacyHexString(cursor, out);
        return;
    }
    out->m_real = DS_ParseLegacyHexReal(cursor);
    out->m_flags = 0;
    out->m_kind = VALUE_REAL;
}

void DSMap_ReadColonForm(CDS_Map* map, const char* p)
{
    while (*p >= '0' && *p <= '3' && p[1]) {
        const int d = *p - '0';
        p += 2;
        RValue key{};
        RValue value{};
        DSMap_ReadField(p, (d & 1) != 0, &key);
        if (*p) ++p;
        DSMap_ReadField(p, (d & 2) != 0, &value);
        map->AppendEntry(DS_HashKey(&key), &key, &value);
        RValue_Free(&key);
        RValue_Free(&value);
        if (!*p) break;
        ++p;
    }
}
}  // namespace

bool CDS_Map::ReadFromString(const char* text, bool)
{
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') {
        DSMap_ReadColonForm(this, text);
        return true;
    }
    MemoryStream stream(0);
    stream.LoadHex(text);
    const int32_t version = stream.ReadInt32();
    if (version != kDSMap_Version && version != kDSMap_FirstVersion) return false;
    const int32_t count = stream.ReadInt32();
    if (!DS_TextCountOk(count, &stream)) return false;
    RValue key{};
    RValue value{};
    key.m_kind = value.m_kind = VALUE_UNDEFINED;
    for (int32_t i = 0; i < count; ++i) {
        DS_ReadValue(&key, &stream, kDSReadCurrent);
        DS_ReadValue(&value, &stream, kDSReadCurrent);
        Add(&key, &value);
    }
    RValue_Free(&key);
    RValue_Free(&value);
    return true;
}

int32_t DS_CreateMapWithEntries(int count, ...)
{
    CDS_Map* map = new CDS_Map(256);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddKeyValue(key, real, text);
    }
    va_end(args);
    DS_Lock lock;
    const int32_t id = g_dsMaps.Alloc();
    g_dsMaps.items[id] = map;
    return id;
}

CDS_Map* DS_GetMap(int32_t id)
{
    DS_Lock lock;
    if (id < 0 || id >= g_dsMaps.capacity) return nullptr;
    return id < g_dsMaps.count ? g_dsMaps.items[id] : nullptr;
}

bool DS_MapAddReal(int32_t id, const char* key, double value)
{
    if (!key) return false;
    CDS_Map* map = DS_GetMap(id);
    if (!map) return false;
    map->AddKeyValue(key, value, nullptr);
    return true;
}
