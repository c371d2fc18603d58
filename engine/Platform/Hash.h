#pragma once

#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// Hash containers of the runtime: CHash, chained with integer keys (instance ids, object
// indices), and CHashMap, open addressing with Robin Hood displacement and a 0.6 load limit
// (variable maps, name maps, remembered sets). Memory comes from the engine allocator.

// Integer keys: one multiply. Pointer keys: the address without its low byte. Texts:
// MurmurHash3 x86_32 of the bytes with seed 0.
inline uint32_t Hash_Int(int32_t key)
{
    return 1u - static_cast<uint32_t>(key) * 0x61C8864Fu;
}
inline uint32_t Hash_Pointer(const void* p)
{
    return static_cast<uint32_t>((reinterpret_cast<intptr_t>(p) >> 8) + 1);
}
uint32_t Hash_String(const char* text);
uint32_t Hash_Murmur3(const void* bytes, size_t length, uint32_t seed);

// How a key type hashes and compares. Lookups compare texts by their bytes; the insert
// compares text keys by pointer, so callers look a name up before inserting it.
template <typename K>
struct THashKey;
template <>
struct THashKey<int32_t>
{
    static uint32_t Hash(int32_t k) { return Hash_Int(k); }
    static bool LookupEqual(int32_t a, int32_t b) { return a == b; }
    static bool InsertEqual(int32_t a, int32_t b) { return a == b; }
};
template <>
struct THashKey<const char*>
{
    static uint32_t Hash(const char* k) { return Hash_String(k); }
    static bool LookupEqual(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }
    static bool InsertEqual(const char* a, const char* b) { return a == b; }
};
template <typename T>
struct THashKey<T*>
{
    static uint32_t Hash(const T* k) { return Hash_Pointer(k); }
    static bool LookupEqual(const T* a, const T* b) { return a == b; }
    static bool InsertEqual(const T* a, const T* b) { return a == b; }
};

template <typename K, typename V>
class CHashMap
{
public:
    struct Element
    {
        V value;
        K key;
        uint32_t hash;  // 0: empty
    };

    // The element array is made by the first insert: many maps (a room's layer maps, an
    // object's children) stay empty for their whole life.
    explicit CHashMap(int32_t capacity = 8) { Init(capacity, false); }
    ~CHashMap() { MemoryManager::Free(m_elements); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    int32_t Threshold() const { return m_threshold; }
    const Element& At(int32_t i) const { return m_elements[i]; }

    void Insert(K key, V value)
    {
        if (!m_elements) Init(m_capacity, true);
        if (m_threshold < m_count) Grow();
        ++m_count;
        Place(key, value, StoredHash(key));
    }

    int32_t FindIndex(K key) const
    {
        if (!m_elements) return -1;
        const uint32_t h = StoredHash(key);
        int32_t i = static_cast<int32_t>(h & m_mask);
        for (int32_t p = 0; p <= m_capacity; ++p) {
            const Element& e = m_elements[i];
            if (e.hash == 0) return -1;
            if (e.hash == h && THashKey<K>::LookupEqual(e.key, key)) return i;
            if (Distance(i, e.hash) < p) return -1;
            i = (i + 1) & m_mask;
        }
        return -1;
    }

    V* Find(K key)
    {
        const int32_t i = FindIndex(key);
        return i < 0 ? nullptr : &m_elements[i].value;
    }

    bool Remove(K key)
    {
        const int32_t i = FindIndex(key);
        if (i < 0) return false;
        DeleteAt(i);
        return true;
    }

    // Backward shift: the displaced elements after the hole move back by one.
    void DeleteAt(int32_t a)
    {
        for (;;) {
            const int32_t c = (a + 1) & m_mask;
            if (m_elements[c].hash == 0 || Distance(c, m_elements[c].hash) == 0) break;
            m_elements[a] = m_elements[c];
            a = c;
        }
        m_elements[a].hash = 0;
        --m_count;
    }

    // Iteration: *cursor starts at 0; false when no element is left.
    bool Next(int32_t* cursor, K* key, V* value, bool drain = false)
    {
        if (!m_elements) return false;
        while (*cursor < m_capacity) {
            Element& e = m_elements[(*cursor)++];
            if (e.hash == 0) continue;
            if (key) *key = e.key;
            if (value) *value = e.value;
            if (drain) {
                e.hash = 0;
                --m_count;
            }
            return true;
        }
        return false;
    }

    // The n-th occupied element in array order, or null.
    Element* NthEntry(int32_t n)
    {
        if (!m_elements) return nullptr;
        for (int32_t i = 0; i < m_capacity; ++i) {
            if (m_elements[i].hash != 0 && n-- == 0) return &m_elements[i];
        }
        return nullptr;
    }

    // Empties the map, keeping its capacity; the element array goes until the next insert.
    void Reset()
    {
        MemoryManager::Free(m_elements);
        Init(m_capacity, false);
    }

private:
    // allocate: the element array is made now; otherwise it is left for the first insert.
    void Init(int32_t capacity, bool allocate)
    {
        int32_t c = 1;
        while (c < capacity) c <<= 1;
        m_capacity = c;
        m_count = 0;
        m_mask = c - 1;
        m_threshold = static_cast<int32_t>(static_cast<float>(c) * 0.6f);
        m_elements = allocate
                         ? static_cast<Element*>(MemoryManager::Alloc(
                               sizeof(Element) * static_cast<size_t>(c), "Platform/Hash", __LINE__, true))
                         : nullptr;
    }

    // Mended: a key whose hash masks to 0 would read as an empty element and be lost, so
    // it is stored as 1.
    static uint32_t StoredHash(K key)
    {
        const uint32_t h = THashKey<K>::Hash(key) & 0x7FFFFFFFu;
        return h ? h : 1;
    }

    int32_t Distance(int32_t i, uint32_t hash) const
    {
        return static_cast<int32_t>((static_cast<uint32_t>(m_capacity + i) - (hash & m_mask)) & m_mask);
    }

    void Place(K key, V value, uint32_t h)
    {
        int32_t i = static_cast<int32_t>(h & m_mask);
        int32_t d = 0;
        for (;;) {
            Element& e = m_elements[i];
            if (e.hash == 0) {
                e.value = value;
                e.key = key;
                e.hash = h;
                return;
            }
            const int32_t r = Distance(i, e.hash);
            if (r < d) {
                Element carried{value, key, h};
                value = e.value;
                key = e.key;
                h = e.hash;
                e = carried;
                d = r + 1;
            } else {
                if (r == d && e.hash == h && THashKey<K>::InsertEqual(e.key, key)) {
                    e.value = value;
                    --m_count;
                    return;
                }
                ++d;
            }
            i = (i + 1) & m_mask;
        }
    }

    void Grow()
    {
        Element* old = m_elements;
        const int32_t oldCapacity = m_capacity;
        const int32_t count = m_count;
        Init(oldCapacity * 2, true);
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0) Place(old[i].key, old[i].value, old[i].hash);
        }
        m_count = count;
        MemoryManager::Free(old);
    }

    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
    Element* m_elements = nullptr;
};

// Chained hash with integer keys and pointer values; duplicate keys are not checked.
template <typename T>
class CHash
{
public:
    struct Node
    {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket
    {
        Node* head;
        Node* tail;
    };

    explicit CHash(int32_t buckets = 512)
    {
        int32_t c = 1;
        while (c < buckets) c <<= 1;
        m_mask = c - 1;
        m_buckets = static_cast<Bucket*>(
            MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(c), "Platform/Hash", __LINE__, true));
    }
    ~CHash()
    {
        Clear(0);
        MemoryManager::Free(m_buckets);
    }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    int32_t Count() const { return m_count; }
    int32_t BucketCount() const { return m_mask + 1; }
    Bucket& BucketAt(int32_t i) { return m_buckets[i]; }

    void Insert(int32_t key, T* value)
    {
        Node* n = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "Platform/Hash", __LINE__, false));
        Bucket& b = m_buckets[key & m_mask];
        n->prev = b.tail;
        n->next = nullptr;
        n->key = key;
        n->value = value;
        if (b.tail)
            b.tail->next = n;
        else
            b.head = n;
        b.tail = n;
        ++m_count;
    }

    T* Find(int32_t key) const
    {
        for (Node* n = m_buckets[key & m_mask].head; n; n = n->next) {
            if (n->key == key) return n->value;
        }
        return nullptr;
    }

    bool Delete(int32_t key)
    {
        Bucket& b = m_buckets[key & m_mask];
        for (Node* n = b.head; n; n = n->next) {
            if (n->key != key) continue;
            Unlink(b, n);
            return true;
        }
        return false;
    }

    // Empties every bucket, last to first. mode 1 deletes each value, 2 frees it to the
    // allocator, 3 runs its destructor and then frees it; any other mode leaves it.
    void Clear(int mode)
    {
        for (int32_t i = m_mask; i >= 0; --i) {
            Bucket& b = m_buckets[i];
            while (b.head) {
                T* value = b.head->value;
                Unlink(b, b.head);
                if (!value) continue;
                if (mode == 1) {
                    delete value;
                } else if (mode == 2) {
                    MemoryManager::Free(value);
                } else if (mode == 3) {
                    value->~T();
                    MemoryManager::Free(value);
                }
            }
        }
    }

private:
    void Unlink(Bucket& b, Node* n)
    {
        if (n->prev)
            n->prev->next = n->next;
        else
            b.head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            b.tail = n->prev;
        MemoryManager::Free(n);
        --m_count;
    }

    Bucket* m_buckets = nullptr;
    int32_t m_mask = 0;
    int32_t m_count = 0;
};

// A growable array of pointers that doubles when full, starting at 1.
template <typename T>
class CPointerArray
{
public:
    CPointerArray() = default;
    ~CPointerArray() { MemoryManager::Free(m_items); }
    CPointerArray(const CPointerArray&) = delete;
    CPointerArray& operator=(const CPointerArray&) = delete;

    void Push(T* item)
    {
        if (m_count == m_capacity) {
            m_capacity = m_capacity ? m_capacity * 2 : 1;
            MemoryManager::SetLength(m_items, sizeof(T*) * static_cast<size_t>(m_capacity),
                                     "Platform/MemoryManager", __LINE__);
        }
        m_items[m_count++] = item;
    }
    void Clear() { m_count = 0; }
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    T* operator[](int32_t i) const { return m_items[i]; }

private:
    T** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// A growable array of pointers with holes: Add fills the first null entry below the used
// count, else appends, growing by the grow step.
template <typename T>
class cARRAY_CLASS
{
public:
    explicit cARRAY_CLASS(int32_t growStep = 8) : m_growStep(growStep > 0 ? growStep : 1) {}
    ~cARRAY_CLASS() { MemoryManager::Free(m_items); }
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

    int32_t Add(T* item)
    {
        int32_t index = m_used;
        for (int32_t i = 0; i < m_used; ++i) {
            if (!m_items[i]) {
                index = i;
                break;
            }
        }
        if (index >= m_length) SetLength(m_length + m_growStep);
        m_items[index] = item;
        if (m_used < index + 1) m_used = index + 1;
        return index;
    }

    // Exactly n items (new ones null); 0 frees them.
    void SetLength(int32_t n)
    {
        if (n <= 0) {
            MemoryManager::Free(m_items);
            m_items = nullptr;
            m_length = m_used = 0;
            return;
        }
        MemoryManager::SetLength(m_items, sizeof(T*) * static_cast<size_t>(n), "Files/Platform/cARRAY_CLASS",
                                 __LINE__);
        for (int32_t i = m_length; i < n; ++i) m_items[i] = nullptr;
        m_length = n;
        if (m_used > n) m_used = n;
    }

    int32_t Length() const { return m_length; }
    int32_t Used() const { return m_used; }
    T*& operator[](int32_t i) { return m_items[i]; }

private:
    int32_t m_length = 0;
    int32_t m_used = 0;
    int32_t m_growStep;
    T** m_items = nullptr;
};
