#pragma once

#include "Files/Animation/Skel_Atlas.h"
#include "Files/Animation/Skel_Scramble.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CSkeletonInstance;
class CSkelClipper;
class CSkelData;
class CSkelJsonReader;

// What every instance of a skeleton sprite (sprite kind 2) shares: the skeleton data, the
// atlas with its pages as textures, and the reader that made them. Sprites hold it shared, and
// so do the skeletons posed from it, so a sprite replaced or deleted under a live instance
// leaves that instance's skeleton whole. Main thread only.
class CSkeletonSprite final : public ISkelPageTextures, public std::enable_shared_from_this<CSkeletonSprite>
{
public:
    // From "DIR/NAME.json": reads DIR/NAME.atlas and DIR/NAME.json, and the page images
    // the atlas names from DIR (save area first, then the program folder).
    explicit CSkeletonSprite(const char* path);
    // From the data file's blobs (text scrambled): the JSON text, the atlas text, then the
    // pages. Format versions 0 and 1 hold one page of pageLength bytes (width x height);
    // version 2 holds pageCount page records. available is how many bytes follow data in the
    // record: what the lengths name must lie inside it.
    CSkeletonSprite(const uint8_t* data, size_t available, uint32_t jsonLength, uint32_t atlasLength,
                    uint32_t pageLength, uint32_t width, uint32_t height);
    CSkeletonSprite(const uint8_t* data, size_t available, uint32_t jsonLength, uint32_t atlasLength,
                    uint32_t pageCount);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    bool IsValid() const;
    // Why the skeleton is not valid (empty when it is).
    const std::string& Error() const { return m_error; }
    int GetAtlasPageCount() const;
    // The texture of page n (the first page's when n is past the end); -1 without pages.
    int GetAtlasPageTexture(int n) const;

    void CreatePageTexture(TSkelAtlasPage& page, const std::string& path) override;
    void DisposePageTexture(TSkelAtlasPage& page) override;

    // ---- drawing (SkeletonInstance_Draw.cpp); angles in degrees, colours red in the low byte ----
    // The instance being drawn (Skeleton_CurrentInstance) when it has this sprite's skeleton,
    // else a skeleton of the first animation and default skin.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    // Null names: the first animation, the default skin. instance (may be null) lends its skeleton.
    void DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                      float yscale, float angle, uint32_t colour, float alpha, CInstance* instance);
    void DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha);
    void DrawSkeletonInstance(const CSkeletonInstance& source, const char* animation, const char* skin,
                              float frame, float x, float y, float xscale, float yscale, float angle,
                              uint32_t colour, float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                       float angle);
    void RenderSkeleton(CSkeletonInstance& skeleton, uint32_t colour, float alpha);

    // ---- queries (SkeletonInstance_Query.cpp); list and map ids name existing structures ----
    void ListAnimations(int32_t list) const;
    void ListSkins(int32_t list) const;
    void ListBones(int32_t list) const;
    void ListSlots(int32_t list) const;
    void ListSlotData(int32_t list) const;
    // Fills the list with the slots whose attachment holds the point, the slot drawn last
    // first; answers how many.
    int FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame, float x,
                         float y, float xscale, float yscale, float angle, float px, float py, int32_t list);

    std::unique_ptr<CSkelAtlas> m_atlas;
    std::unique_ptr<CSkelJsonReader> m_jsonReader;
    std::unique_ptr<CSkelData> m_skeletonData;
    std::unique_ptr<CSkelClipper> m_clipper;  // made on the first clipping attachment drawn
    bool m_premultiplied = false;

private:
    struct TPageQueueEntry
    {
        const uint8_t* bytes;
        uint32_t length, width, height;
    };
    // The instance's own skeleton when it is one of this sprite's, else a new one kept in
    // temporary.
    CSkeletonInstance& OwnOrTemporary(CInstance* instance, std::unique_ptr<CSkeletonInstance>& temporary);
    // Descrambles both texts and reads the atlas, then the skeleton data.
    void ReadBlobs(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength);
    void Read(const std::string& json, const std::string& atlas, const std::string& directory, bool log);

    std::vector<TPageQueueEntry> m_pageQueue;
    size_t m_pageNext = 0;
    bool m_freePageTextures = false;
    std::string m_error;
};
