#pragma once

#include "Files/Runner/Runner_ByteReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RValue;

// The shape every asset registry shares: an asset's index is its position, a null entry is an
// empty slot (an empty chunk entry or a deleted asset), and names are owned copies. Indices of
// other assets never move. Main thread only.
template <class T>
class CAssetRegistry
{
public:
    int Count() const { return int(m_assets.size()); }
    int CountUsed() const
    {
        int n = 0;
        for (const auto& a : m_assets) n += a != nullptr;
        return n;
    }
    T* Data(int index) const { return InRange(index) ? m_assets[size_t(index)].get() : nullptr; }
    bool Exists(int index) const { return Data(index) != nullptr; }
    const char* Name(int index) const
    {
        return Exists(index) ? m_names[size_t(index)].c_str() : "<undefined>";
    }
    // The lowest index whose non-empty slot has exactly that name, or -1.
    int FindLowest(const char* name) const
    {
        for (int i = 0; name && i < Count(); ++i)
            if (Exists(i) && m_names[size_t(i)] == name) return i;
        return -1;
    }
    int FindHighest(const char* name) const
    {
        for (int i = Count() - 1; name && i >= 0; --i)
            if (Exists(i) && m_names[size_t(i)] == name) return i;
        return -1;
    }
    void Clear()
    {
        m_assets.clear();
        m_names.clear();
    }
    // Takes the asset into the next index and returns it.
    int Add(std::unique_ptr<T> asset, const std::string& name)
    {
        m_assets.push_back(std::move(asset));
        m_names.push_back(name);
        return Count() - 1;
    }
    // Hands the asset over to the caller, leaving the slot empty (its name stays); null for an
    // empty slot. For registries that keep their own storage but read their chunk with LoadList.
    std::unique_ptr<T> Take(int index)
    {
        return InRange(index) ? std::move(m_assets[size_t(index)]) : nullptr;
    }
    // Fills a slot inside the table (an empty one keeps the name it has); false outside it.
    bool Put(int index, std::unique_ptr<T> asset)
    {
        if (!InRange(index)) return false;
        m_assets[size_t(index)] = std::move(asset);
        return true;
    }
    // Destroys the asset and its name, leaving the slot empty; false for an empty slot.
    bool Delete(int index)
    {
        if (!Exists(index)) return false;
        m_assets[size_t(index)].reset();
        m_names[size_t(index)].clear();
        return true;
    }

    // Reads a chunk list {u32 n, n u32 record offsets (0: empty)} from the data file image
    // [image, image + size). For each record, load(asset, record offset) fills a new asset;
    // the record's first word names it. False, with the reason, when the list or a record lies
    // outside the image or the asset refuses its record.
    template <class Loader>
    bool LoadList(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t size, Loader load,
                  std::string& why)
    {
        Clear();
        if (!chunk || !image || chunk < image || size_t(chunk - image) > size ||
            length > size - size_t(chunk - image)) {
            why = "the chunk lies outside the file";
            return false;
        }
        CByteReader r(image, size_t(chunk - image) + length);
        uint32_t count = 0;
        if (!r.Seek(size_t(chunk - image)) || !r.ReadU32(count) || count > r.Remaining() / 4) {
            why = "the entry count runs past the chunk";
            return false;
        }
        m_assets.resize(count);
        m_names.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = 0, nameOffset = 0;
            r.ReadU32(at);
            if (at == 0) continue;
            CByteReader record(image, size);
            if (!record.Seek(at) || !record.ReadU32(nameOffset)) {
                why = "entry " + std::to_string(i) + " lies outside the file";
                return false;
            }
            auto asset = std::make_unique<T>();
            if (!load(*asset, at)) {
                why = "entry " + std::to_string(i) + " could not be read";
                return false;
            }
            if (nameOffset != 0) {
                const char* name = record.StringAt(nameOffset);
                if (!name) {
                    why = "the name of entry " + std::to_string(i) + " lies outside the file";
                    return false;
                }
                m_names[i] = name;
            }
            m_assets[i] = std::move(asset);
        }
        return true;
    }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }

    std::vector<std::unique_ptr<T>> m_assets;
    std::vector<std::string> m_names;
};

// The asset index of any kind whose name it is, asked in the registries' order (sprites,
// legacy sounds, objects, sounds, backgrounds, paths, fonts, timelines, scripts, rooms,
// shaders); else the value of the latest constant of that name. The result is the real -1 and
// the answer false when nothing has the name.
bool Asset_FindByName(const char* name, RValue* result);
// The kind of asset that has the name, asked in the kinds' order (objects, sprites, legacy
// sounds, sounds, backgrounds, paths, fonts, timelines, scripts, rooms, shaders): object 0,
// sprite 1, sound 2, room 3, background 4, path 5, script 6, font 7, timeline 8, shader 10;
// -1 when nothing has the name (constants included).
int Asset_FindType(const char* name);

// Shutdown of the asset registries, in the runner's teardown order.
void Registries_Free();
