#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSkelMeshAttachment;
class CSkelRegionAttachment;

// The texture atlas of a skeleton: pages (images) and named rectangles on them. The text
// format is described in docs/skeletons.md.

struct TSkelAtlasPage
{
    std::string name;
    int32_t width = 0, height = 0;  // set by the texture maker; the text's size until then
    int32_t declaredWidth = 0, declaredHeight = 0;
    int32_t texture = -1;  // the engine's texture slot, -1 for none
};

struct TSkelAtlasRegion
{
    std::string name;
    int32_t page = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// Makes and frees the textures of pages, in the order of the atlas text.
class ISkelPageTextures
{
public:
    // path is the atlas's directory followed by the page's name.
    virtual void CreatePageTexture(TSkelAtlasPage& page, const std::string& path) = 0;
    virtual void DisposePageTexture(TSkelAtlasPage& page) = 0;

protected:
    ~ISkelPageTextures() = default;
};

class CSkelAtlas
{
public:
    // Reads the atlas text (length bytes, no terminator needed); textures (may be null) is
    // asked for one texture per page. Null with the reason when the text is not an atlas.
    static std::unique_ptr<CSkelAtlas> Read(const char* text, size_t length, const std::string& directory,
                                            ISkelPageTextures* textures, std::string& why);
    // An atlas of one page that shows an existing texture and one region on it; freeing it
    // leaves the texture alone.
    static std::unique_ptr<CSkelAtlas> MakeSingle(const std::string& pageName, int32_t texture,
                                                  int32_t pageWidth, int32_t pageHeight,
                                                  const std::string& regionName, int32_t x, int32_t y,
                                                  int32_t width, int32_t height);
    // Frees each page's texture through the texture maker, when there is one.
    ~CSkelAtlas();
    CSkelAtlas(const CSkelAtlas&) = delete;
    CSkelAtlas& operator=(const CSkelAtlas&) = delete;

    const TSkelAtlasRegion* FindRegion(const std::string& name) const;
    // A region attachment or a mesh shows the region: its page's texture and the region's
    // corners as texture coordinates.
    void Bind(const TSkelAtlasRegion& region, CSkelRegionAttachment& attachment) const;
    void Bind(const TSkelAtlasRegion& region, CSkelMeshAttachment& attachment) const;

    std::vector<TSkelAtlasPage> m_pages;
    std::vector<TSkelAtlasRegion> m_regions;

private:
    CSkelAtlas() = default;
    ISkelPageTextures* m_textures = nullptr;
};
