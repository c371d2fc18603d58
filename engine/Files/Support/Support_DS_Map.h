#pragma once

#include "Files/Code/Code_Value.h"
#include "Platform/Hash.h"

#include <cstdint>

class ZVObjectBase;

// The key hash: the CRC of a real's 8 bytes or a string's text; integer kinds hash as the
// real they convert to; undefined and unset hash as 0; reference kinds by the reference.
uint32_t DS_HashKey(const RValue* key);

// The script map: a chained hash with a bucket count fixed at creation (256 by default).
// Iteration runs through the buckets in index order, each chain in insertion order. Once the
// chains grow long, a side index from key hash to node keeps lookups from walking them; it
// never changes which node a lookup finds nor the order of the chains.
class CDS_Map
{
public:
    struct Node
    {
        Node* prev;
        Node* next;
        uint32_t hash;
        RValue key;
        RValue value;
        Node* sameHash;  // the next node of the chain with this hash, while the index is on
    };
    struct Bucket
    {
        Node* head;
        Node* tail;
    };

    explicit CDS_Map(int32_t buckets = 256);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // False without a change when the key is present.
    bool Add(const RValue* key, const RValue* value);
    bool AddKeyValue(const char* key, double real, const char* text);
    Node* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // True when the key was present and its value replaced; false when it was added.
    bool Replace(const RValue* key, const RValue* value);
    // old (raw memory, when given) receives the previous value, or the new one for a new key.
    void Set(const RValue* key, const RValue* value, RValue* old);
    void Delete(const RValue* key);
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Under DsMutex: destroys the structures marked values own, then removes every entry.
    void Clear();
    // The entries of source, in its iteration order; marks on the copied values are dropped,
    // so the copy never owns what the source owns. The bucket count stays.
    void Copy(const CDS_Map* source);

    Node* FindFirst() const;
    Node* FindLast() const;
    Node* FindNext(const RValue* key) const;
    Node* FindPrevious(const RValue* key) const;

    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    void MarkObjectRefs(void* marker, int generation) const;
    void CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const;

    // Appends an entry to its bucket without looking for an equal key (copies of both).
    void AppendEntry(uint32_t hash, const RValue* key, const RValue* value);
    int32_t BucketCount() const { return m_bucketCount; }

    Bucket* m_buckets = nullptr;
    int32_t m_bucketCount = 0;
    uint32_t m_mask = 0;
    int32_t m_count = 0;
    bool m_clearing = false;

private:
    Node* NextNode(const Node* n) const;
    Node* PrevNode(const Node* n) const;
    Node* FindMatching(const RValue* key) const;
    Node* FindHashed(const RValue* key, uint32_t hash) const;
    void FreeAll(bool followMarks);

    // The side index: open addressing on the 32-bit key hash; each slot names the first node
    // (in chain order) with that hash, and the nodes link on through sameHash.
    struct IndexSlot
    {
        uint32_t hash;
        Node* first;  // null: an empty slot
    };
    uint32_t IndexHome(uint32_t hash) const;
    IndexSlot* IndexSlotFor(uint32_t hash) const;
    void IndexAlloc(int32_t bits);
    void IndexBuild();
    void IndexGrow();
    void IndexAdd(Node* n);
    void IndexRemove(Node* n);
    void IndexFree();

    IndexSlot* m_index = nullptr;
    uint32_t m_indexMask = 0;
    int32_t m_indexBits = 0;
    int32_t m_indexUsed = 0;  // occupied slots: distinct hashes

public:
    struct NodeBlock;

private:
    Node* AllocNode();
    void FreeNode(Node* n);
    NodeBlock* m_blocks = nullptr;  // newest first
    Node* m_freeNodes = nullptr;    // deleted nodes, linked through next
};

// A new map of 256 buckets filled with count triples {key text, real, text or null} (the
// text, when given, is the value, else the real); the first of two equal keys wins. Stored
// in the first free map slot; answers its id. Safe on worker threads.
int32_t DS_CreateMapWithEntries(int count, ...);
// The map for an id (read under DsMutex), or null.
CDS_Map* DS_GetMap(int32_t id);
bool DS_MapAddReal(int32_t id, const char* key, double value);
void DS_DestroyMapById(int32_t id);

// Field decoders of the colon-separated map text of older versions: each reads one field
// (up to a colon, a comma or the end) and leaves the cursor on the character after it.
double DS_ParseLegacyHexReal(const char*& cursor);
void DS_ParseLegacyHexString(const char*& cursor, RValue* value);
