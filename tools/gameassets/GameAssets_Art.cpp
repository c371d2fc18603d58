/*
 * Draws the game's sprites in code and writes them as PNG files with a manifest listing them by
 * index. A table gives each sprite its index, frame size, origin and a drawing function, and the
 * writer runs that function once per frame on a canvas holding the frames side by side. Name
 * lookup reads the same table, so the indices it returns agree with the manifest. Nothing is
 * random or read from outside, and files whose bytes have not changed are not rewritten.
 */
#include "gameassets/GameAssets_Art.h"

#include "datafile/DataFile_Images.h"
#include "datafile/DataFile_Writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {
// Packs red into the lowest byte and alpha into the highest, so opaque red is 0xFF0000FF. The
// arguments must lie in 0 to 255, as a larger or negative one would spill into the neighbouring
// channels.
constexpr uint32_t Art_Rgb(int r, int g, int b, int a = 255)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// The deck colours: column 0 of the deck palette sprite. Deck art uses only these, so the
// palette swap recolours all of it for the other decks.
constexpr uint32_t kArtDeck[8] = {
    Art_Rgb(40, 44, 70),   Art_Rgb(70, 76, 112), Art_Rgb(150, 150, 176), Art_Rgb(96, 96, 120),
    Art_Rgb(176, 120, 60), Art_Rgb(204, 80, 40), Art_Rgb(224, 216, 80),  Art_Rgb(56, 140, 64),
};
// Must match the length of kArtDeck: the palette sprites use it both as their height and as the
// bound for reading the array.
constexpr int kArtDeckColours = 8;

// The same colour with the channels turned and scaled, for the other decks' palettes.
uint32_t Art_DeckVariant(uint32_t c, int variant)
{
    // Alpha is not read, so every variant comes out opaque.
    const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    // The first deck colour (40, 44, 70) becomes (44, 70, 40), (70, 40, 44), (90, 22, 100) and
    // (20, 104, 35) for variants 0 to 3. The min calls keep the raised channels within a byte.
    switch (variant % 4) {
        case 0:
            return Art_Rgb(g, b, r);
        case 1:
            return Art_Rgb(b, r, g);
        case 2:
            return Art_Rgb(std::min(255, r + 50), g / 2, std::min(255, b + 30));
        default:
            return Art_Rgb(r / 2, std::min(255, g + 60), b / 2);
    }
}

// A row-major pixel grid that holds all frames of one sprite in a single strip. The shapes below
// all draw through Set.
struct TArtCanvas
{
    int w = 0, h = 0;
    std::vector<uint32_t> px;

    // Clips to the whole strip, not to one frame, so a shape that runs past its frame's side would
    // mark the neighbouring frame. It replaces the pixel without blending, so a translucent colour
    // is stored with its own alpha.
    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    void Rect(int x0, int y0, int x1, int y1, uint32_t c)  // inclusive
    {
        // Both ends are included, so 4 to 27 is 24 pixels wide. Bounds in reverse order draw
        // nothing.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    // The border lies inside the given corners and is t pixels thick. The corner squares are
    // painted twice, which changes nothing because Set overwrites.
    void Frame(int x0, int y0, int x1, int y1, int t, uint32_t c)
    {
        Rect(x0, y0, x1, y0 + t - 1, c), Rect(x0, y1 - t + 1, x1, y1, c);
        Rect(x0, y0, x0 + t - 1, y1, c), Rect(x1 - t + 1, y0, x1, y1, c);
    }
    // Distances of inner or less are left unpainted, which gives a ring. The default of -1 is
    // below any distance, so the disc is filled.
    void Disc(double cx, double cy, double r, uint32_t c, double inner = -1)
    {
        // Going one pixel further on each side makes up for the truncation to int; the distance
        // test decides what is painted.
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                // Measured from pixel centres, so a whole-number centre falls between pixels and
                // the shape is symmetric. Radius 3.5 around 4 covers columns 1 to 6 of an 8-pixel
                // frame.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && d > inner) Set(x, y, c);
            }
    }
};

// A 5 x 7 pixel font for the letters and digits the art spells.
const char* Art_Glyph(char ch)
{
    // Each string is seven rows of five, top row first, with '1' for a painted cell. A character
    // without a shape gives an empty string, which Art_Text leaves as a blank.
    switch (ch) {
        case 'S':
            return "01111100001000001110000010000111110";
        case 'K':
            return "10001100101010011000101001001010001";
        case 'Y':
            return "10001100010101000100001000010000100";
        case 'R':
            return "11110100011000111110101001001010001";
        case 'O':
            return "01110100011000110001100011000101110";
        case 'N':
            return "10001110011010110011100011000110001";
        case 'D':
            return "11110100011000110001100011000111110";
        case 'W':
            return "10001100011000110101101011101110001";
        case 'A':
            return "01110100011000111111100011000110001";
        case 'V':
            return "10001100011000110001100010101000100";
        case 'I':
            return "01110001000010000100001000010001110";
        case 'X':
            return "10001100010101000100010101000110001";
        case 'C':
            return "01110100011000010000100001000101110";
        case '1':
            return "00100011000010000100001000010001110";
        case '2':
            return "01110100010000100110010001000011111";
        case '3':
            return "11110000010000101110000010000111110";
        case '4':
            return "00010001100101010010111110001000010";
        case '5':
            return "11111100001111000001000011000101110";
        default:
            return "";
    }
}

void Art_Text(TArtCanvas& c, int x, int y, const std::string& text, int scale, uint32_t colour)
{
    for (char ch : text) {
        const std::string g = Art_Glyph(ch);
        // The size test keeps the empty string of an unknown character from being indexed.
        for (int j = 0; j < 7 && g.size() >= 35; ++j)
            for (int i = 0; i < 5; ++i)
                if (g[size_t(j * 5 + i)] == '1')
                    c.Rect(x + i * scale, y + j * scale, x + i * scale + scale - 1, y + j * scale + scale - 1,
                           colour);
        // Five columns and one of space. At scale 6 a letter takes 36 pixels, so the five letters
        // of the logo span 5 * 36 - 6 = 174.
        x += 6 * scale;
    }
}

// One row of the sprite table. The width and height are those of a single frame, and the strip is
// frames times as wide.
struct TArtSprite
{
    int index;
    std::string name;
    int w, h, frames, xo, yo;
    // Becomes collision=1 on the sprite's manifest line.
    bool precise;
    // x0 is the left edge of the frame within the strip. Every x drawn has to be offset by it,
    // while y starts at 0 in each frame.
    std::function<void(TArtCanvas&, int frame, int x0)> draw;
    std::string extra = "";  // more keys of the sprite line
};

// A pilot, scientist or alien walking: a body with legs that swap, frame 2 standing.
void Art_Walker(TArtCanvas& c, int frame, int x0, int dir, uint32_t body, uint32_t head)
{
    // Frames 0 to 3 give -2, 2, 0, 2. Only the sign matters below: it picks the leg that reaches
    // one pixel lower, and at 0 both legs end at the same height.
    const int stride = frame == 2 ? 0 : (frame % 2 ? 2 : -2);
    c.Rect(x0 + 4, 8, x0 + 11, 17, body);
    c.Disc(x0 + 8, 4.5, 3.5, head);
    c.Rect(x0 + 5, 18, x0 + 6, 23 + (stride > 0 ? 0 : -1), body);
    c.Rect(x0 + 9, 18, x0 + 10, 23 + (stride < 0 ? 0 : -1), body);
    const int ex = dir == 2 ? 10 : dir == 3 ? 5 : 7, ey = dir == 0 ? 2 : 4;  // eyes show the facing
    // Facing up shows the back of the head, so no eyes are drawn.
    if (dir != 0) c.Rect(x0 + ex, ey, x0 + ex + 1, ey, Art_Rgb(0, 0, 0));
}

// Builds the whole table anew on each call and returns it in ascending index order. The drawing
// functions run after this function has returned, so they must capture its locals by value and not
// by reference.
std::vector<TArtSprite> Art_Table()
{
    std::vector<TArtSprite> t;
    // Being constexpr, these can be used inside the lambdas without a capture.
    constexpr uint32_t white = Art_Rgb(255, 255, 255), black = Art_Rgb(0, 0, 0);
    auto add = [&](int index, const std::string& name, int w, int h, int frames, int xo, int yo, bool precise,
                   std::function<void(TArtCanvas&, int, int)> draw, std::string extra = "") {
        t.push_back({index, name, w, h, frames, xo, yo, precise, std::move(draw), std::move(extra)});
    };
    // Object art of our own, indices 0 to 127.
    add(0, "spr_ship_shadow", 48, 48, 1, 24, 24, false, [](TArtCanvas& c, int, int x) {
        // A wedge that widens to the right: column i reaches i / 2 pixels above and below the
        // middle row.
        for (int i = 0; i < 20; ++i)
            c.Rect(x + 6 + i, 24 - i / 2, x + 6 + i, 24 + i / 2, Art_Rgb(0, 0, 0, 110));
    });
    add(1, "spr_ship_bullet", 8, 8, 1, 4, 4, false,
        [](TArtCanvas& c, int, int x) { c.Disc(x + 4, 4, 3.5, Art_Rgb(255, 240, 120)); });
    add(2, "spr_stun_shot", 8, 8, 1, 4, 4, false,
        [](TArtCanvas& c, int, int x) { c.Disc(x + 4, 4, 3.5, Art_Rgb(120, 240, 255)); });
    add(3, "spr_bullet_pop", 16, 16, 6, 8, 8, false, [](TArtCanvas& c, int f, int x) {
        // A ring that grows and fades. From frame 0 to 5 the outer radius goes from 2 to 7, the
        // hole from 1 to 5 and the alpha from 255 to 105.
        c.Disc(x + 8, 8, 2 + f, Art_Rgb(120, 240, 255, 255 - f * 30), 1 + f * 0.8);
    });
    const uint32_t enemy[8] = {Art_Rgb(220, 60, 60),  Art_Rgb(60, 200, 90),  Art_Rgb(230, 160, 40),
                               Art_Rgb(200, 60, 200), Art_Rgb(250, 130, 30), Art_Rgb(60, 150, 230),
                               Art_Rgb(160, 160, 40), Art_Rgb(230, 230, 230)};
    for (int e = 0; e < 8; ++e)
        add(4 + e, "spr_enemy_" + std::to_string(e), 32, 32, 2, 16, 16, true,
            [e, enemy](TArtCanvas& c, int f, int x) {
                // The radius cycles through 12, 11 and 10, and odd numbers get a hole, so the
                // shapes differ as well as the colours.
                c.Disc(x + 16, 16, 12 - (e % 3), enemy[e], e % 2 ? 5 : -1);
                c.Rect(x + 14 + f * 2, 4, x + 15 + f * 2, 27, Art_Rgb(255, 255, 255, 200));
            });
    add(12, "spr_enemy_bullet", 6, 6, 1, 3, 3, true,
        [](TArtCanvas& c, int, int x) { c.Disc(x + 3, 3, 2.8, Art_Rgb(255, 90, 60)); });
    add(13, "spr_enemy_contact", 16, 16, 2, 8, 8, true,
        [](TArtCanvas& c, int f, int x) { c.Disc(x + 8, 8, 6 + f, Art_Rgb(255, 200, 80), 3); });
    add(14, "spr_explosion", 48, 48, 8, 24, 24, false, [](TArtCanvas& c, int f, int x) {
        // Over frames 0 to 7 the radius goes from 4 to 22.2, which stays inside the 24-pixel half
        // frame. The hole opens from 0 to 12.6, green drops from 220 to 80 and alpha from 255 to
        // 115.
        c.Disc(x + 24, 24, 4 + f * 2.6, Art_Rgb(255, 220 - f * 20, 60, 255 - f * 20), f * 1.8);
    });
    // Crushers: two jaws that close over four frames; each frame's mask is its jaws alone.
    for (int k = 0; k < 10; ++k)
        add(15 + k, "spr_crusher_" + std::to_string(k), 32, 96, 4, 16, 48, true,
            [k](TArtCanvas& c, int f, int x) {
                const bool down = k % 2 == 1;
                // Even numbers close, with gaps of 40, 28, 16 and 4 pixels, and odd numbers run
                // the same gaps the other way.
                const int gap = (down ? f : 3 - f) * 12 + 4;
                const uint32_t jaw = kArtDeck[2], beam = kArtDeck[6];
                c.Rect(x + 4, 0, x + 27, 47 - gap / 2, jaw);
                c.Rect(x + 4, 48 + gap / 2, x + 27, 95, jaw);
                // The beam overlaps each jaw by one row. With a gap of 4 the jaws end at 45 and
                // start again at 50, and the beam covers 45 to 50.
                c.Rect(x + 14, 47 - gap / 2, x + 17, 48 + gap / 2, beam);
            });
    for (int k = 0; k < 5; ++k)
        add(25 + k, "spr_fitting_" + std::to_string(k), 24, 24, 1, 12, 12, false,
            [k](TArtCanvas& c, int, int x) {
                c.Rect(x + 2, 2, x + 21, 21, kArtDeck[3]);
                c.Disc(x + 12, 12, 6 + k % 2, kArtDeck[6]);
            });
    add(30, "spr_fitting_destroyed", 24, 24, 1, 12, 12, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x + 2, 2, x + 21, 21, kArtDeck[0]);
        // Seven squares of 3 by 3 pixels on a shallow diagonal: i grows by 3, and i * 7 modulo 20
        // then grows by 1.
        for (int i = 0; i < 20; i += 3)
            c.Rect(x + 2 + i, 2 + (i * 7) % 20, x + 4 + i, 4 + (i * 7) % 20, kArtDeck[3]);
    });
    for (int k = 0; k < 5; ++k)
        add(31 + k, "spr_hut_lvl" + std::to_string(k + 1), 64, 48, 1, 32, 24, false,
            [k](TArtCanvas& c, int, int x) {
                c.Rect(x + 4, 16, x + 59, 45, kArtDeck[4]);
                // The roof narrows by two pixels on each side per row going up, from 56 wide at
                // row 15 to 4 wide at row 2.
                for (int i = 0; i < 14; ++i)
                    c.Rect(x + 4 + i * 2, 15 - i, x + 59 - i * 2, 15 - i, kArtDeck[5]);
                c.Rect(x + 26, 28, x + 37, 45, kArtDeck[0]);
                // One mark per level. The fifth ends at x + 25, just before the door at x + 26, so
                // a sixth would run into the door.
                for (int d = 0; d <= k; ++d) c.Rect(x + 8 + d * 4, 20, x + 9 + d * 4, 23, kArtDeck[6]);
            });
    add(36, "spr_warp_gate", 72, 72, 1, 36, 36, false, [](TArtCanvas& c, int, int x) {
        c.Frame(x, 0, x + 71, 71, 4, kArtDeck[6]);
        c.Disc(x + 36, 36, 26, kArtDeck[1], 18);
    });
    add(37, "spr_warp_block", 72, 72, 1, 36, 36, false,
        [](TArtCanvas& c, int, int x) { c.Frame(x, 0, x + 71, 71, 6, kArtDeck[5]); });
    add(38, "spr_warp_hole", 64, 64, 1, 32, 32, false,
        [](TArtCanvas& c, int, int x) { c.Disc(x + 32, 32, 30, kArtDeck[0], 8); });
    // Masks: a solid square that room instances scale to the areas they cover.
    add(39, "spr_mask", 16, 16, 1, 0, 0, false,
        [](TArtCanvas& c, int, int x) { c.Rect(x, 0, x + 15, 15, Art_Rgb(255, 0, 255, 160)); });
    const char* const letters = "SKYRONDO";
    for (int k = 0; k < 8; ++k)
        add(40 + k, "spr_letter_" + std::to_string(k), 40, 52, 1, 20, 26, false,
            [k, letters](TArtCanvas& c, int, int x) {
                // A letter at scale 6 is 30 by 42 pixels, which leaves a margin of 5 on every side
                // of the 40 by 52 frame.
                Art_Text(c, x + 5, 5, std::string(1, letters[k]), 6, Art_Rgb(255, 200, 40));
            });
    add(48, "spr_logo", 200, 60, 1, 100, 30, false, [](TArtCanvas& c, int, int x) {
        c.Frame(x, 0, x + 199, 59, 2, white);
        Art_Text(c, x + 23, 9, "WAVIX", 6, Art_Rgb(120, 200, 255));
    });
    add(49, "spr_star", 3, 3, 1, 1, 1, false,
        [](TArtCanvas& c, int, int x) { c.Rect(x + 1, 0, x + 1, 2, white), c.Rect(x, 1, x + 2, 1, white); });
    add(50, "spr_cheap_background", 640, 480, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        // Blue rises by one every 12 rows, from 20 at the top to 59 at the bottom.
        for (int y = 0; y < 480; ++y) c.Rect(x, y, x + 639, y, Art_Rgb(0, 0, 20 + y / 12));
        // Multiplying by a large prime and taking the remainder scatters the stars the same way on
        // every run, so the picture's bytes stay the same. As 7919 shares no factor with 640, the
        // 300 stars fall in 300 different columns.
        for (int i = 0; i < 300; ++i) c.Set(x + (i * 7919) % 640, (i * 104729) % 480, Art_Rgb(200, 200, 255));
    });
    // The hut room: its mask is the walkable floor and covers the interior's key points. A
    // walker keeps on it while its own box still meets it, so the mask is drawn in from the
    // picture's edges by about a walker's size (its box is 8 by 23 pixels; the room is drawn at
    // 1.5) to keep the walkers on the picture; at the bottom it still holds the inhabitant's
    // starting point.
    add(
        51, "spr_blankroom", 120, 100, 1, 60, 50, false,
        [](TArtCanvas& c, int, int x) {
            c.Rect(x, 0, x + 119, 99, Art_Rgb(60, 56, 48));
            for (int i = 0; i < 120; i += 12) c.Rect(x + i, 0, x + i, 99, Art_Rgb(80, 74, 64));
            c.Frame(x, 0, x + 119, 99, 2, Art_Rgb(140, 130, 110));
        },
        "bbox=5,15,114,90");
    add(52, "spr_door", 24, 24, 1, 12, 12, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x + 2, 0, x + 21, 23, Art_Rgb(120, 80, 40)),
            c.Rect(x + 16, 11, x + 18, 13, Art_Rgb(230, 200, 60));
    });
    add(53, "spr_marker", 16, 16, 1, 8, 8, false,
        [](TArtCanvas& c, int, int x) { c.Frame(x, 0, x + 15, 15, 2, Art_Rgb(0, 255, 0, 200)); });
    const uint32_t term[3] = {Art_Rgb(60, 160, 220), Art_Rgb(220, 160, 60), Art_Rgb(200, 60, 200)};
    const char* const termNames[3] = {"spr_terminal_bank", "spr_terminal_shop", "spr_terminal_bigone"};
    for (int k = 0; k < 3; ++k)
        add(54 + k, termNames[k], 24, 24, 1, 12, 12, false, [k, term](TArtCanvas& c, int, int x) {
            c.Rect(x + 2, 4, x + 21, 23, Art_Rgb(70, 70, 80)), c.Rect(x + 5, 7, x + 18, 15, term[k]);
        });
    add(57, "spr_terminal_shadow", 24, 24, 1, 12, 12, false,
        [](TArtCanvas& c, int, int x) { c.Rect(x + 4, 8, x + 23, 23, Art_Rgb(0, 0, 0, 100)); });
    // The terminal's casing, drawn at half size from (310, 60) of the view; its display holds the
    // screen's lines, which the GUI draws from (648, 194) on.
    add(58, "spr_monitor", 940, 600, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 939, 599, Art_Rgb(52, 56, 66)), c.Frame(x, 0, x + 939, 599, 8, Art_Rgb(90, 90, 100));
        for (int v = 0; v < 12; ++v) c.Rect(x + 40, 250 + v * 24, x + 560, 259 + v * 24, Art_Rgb(36, 38, 46));
        c.Rect(x + 40, 40, x + 560, 200, Art_Rgb(36, 38, 46)),
            c.Frame(x + 40, 40, x + 560, 200, 4, Art_Rgb(90, 90, 100));
        c.Disc(x + 600, 560, 10, Art_Rgb(60, 220, 60));
        // At half size this corner lands at (310 + 326, 60 + 122) = (636, 182). The 8-pixel frame
        // takes 4 more, so the dark area begins at (640, 186), 8 pixels before the first text on
        // both axes. Moving the display means moving the text the GUI draws.
        c.Rect(x + 652, 244, x + 931, 579, Art_Rgb(4, 18, 6)),
            c.Frame(x + 652, 244, x + 931, 579, 8, Art_Rgb(24, 30, 26));
    });
    add(59, "spr_scientist_stunned", 16, 24, 1, 8, 12, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x + 1, 14, x + 14, 21, Art_Rgb(230, 230, 240)), c.Disc(x + 12, 11, 3, Art_Rgb(240, 200, 160));
    });
    add(60, "spr_alien_idle", 16, 24, 1, 8, 12, false, [](TArtCanvas& c, int, int x) {
        Art_Walker(c, 2, x, 1, Art_Rgb(90, 200, 90), Art_Rgb(120, 240, 120));
    });
    // The sign of the high-score room, in deck colours: the room's palettes recolour it.
    add(61, "spr_copyright", 32, 32, 1, 16, 16, false, [](TArtCanvas& c, int, int x) {
        c.Disc(x + 16, 16, 15, kArtDeck[4]), c.Disc(x + 16, 16, 12, kArtDeck[2]);
        Art_Text(c, x + 11, 9, "C", 2, kArtDeck[6]);
    });
    add(62, "spr_dot", 2, 2, 1, 1, 1, false,
        [](TArtCanvas& c, int, int x) { c.Rect(x, 0, x + 1, 1, white); });
    add(63, "spr_wall_side", 32, 32, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 31, 31, kArtDeck[2]), c.Frame(x, 0, x + 31, 31, 3, kArtDeck[3]);
    });
    add(64, "spr_wall_corner", 32, 32, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        // Row i is 32 - i pixels wide, which fills the upper left triangle and leaves the rest
        // transparent.
        for (int i = 0; i < 32; ++i) c.Rect(x, i, x + 31 - i, i, kArtDeck[2]);
    });
    add(65, "spr_black_corner", 32, 32, 1, 0, 0, false,
        [](TArtCanvas& c, int, int x) { c.Rect(x, 0, x + 31, 31, black); });
    add(66, "spr_floor_piece", 80, 80, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 79, 79, kArtDeck[1]);
        // Squares of 8 pixels every 16, starting at 4. The width of 80 is a multiple of 16, so the
        // pattern runs on without a seam when pieces are laid side by side.
        for (int i = 4; i < 80; i += 16)
            for (int j = 4; j < 80; j += 16) c.Rect(x + i, j, x + i + 7, j + 7, kArtDeck[0]);
    });
    add(67, "spr_runway", 128, 32, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 127, 31, kArtDeck[7]);
        for (int i = 4; i < 128; i += 16) c.Rect(x + i, 14, x + i + 7, 17, kArtDeck[6]);
    });
    add(68, "spr_scenery_hut", 48, 48, 1, 24, 24, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x + 4, 12, x + 43, 43, kArtDeck[3]), c.Rect(x + 8, 4, x + 39, 12, kArtDeck[5]);
    });
    add(69, "spr_booster", 64, 32, 1, 32, 16, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 63, 31, kArtDeck[0]);
        // Three triangles pointing right, 16 pixels apart. Their columns shrink from 24 pixels to
        // 2.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 12; ++j)
                c.Rect(x + 10 + i * 16 + j, 4 + j, x + 10 + i * 16 + j, 27 - j, kArtDeck[6]);
    });
    add(70, "spr_arrow", 32, 16, 1, 16, 8, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x + 2, 6, x + 20, 9, kArtDeck[6]);
        for (int j = 0; j < 8; ++j) c.Rect(x + 20 + j, j, x + 20 + j, 15 - j, kArtDeck[6]);
    });
    add(71, "spr_decoration", 32, 32, 1, 16, 16, false, [](TArtCanvas& c, int, int x) {
        c.Disc(x + 16, 16, 14, kArtDeck[7], 10), c.Disc(x + 16, 16, 4, kArtDeck[6]);
    });
    add(72, "spr_banner", 640, 32, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 639, 31, kArtDeck[3]), c.Rect(x, 14, x + 639, 17, kArtDeck[6]);
    });
    // A dark star field, tiled behind the decks.
    add(73, "spr_black_background", 256, 256, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 255, 255, Art_Rgb(0, 0, 8));
        // Scattered by remainders as in the large background, with brightness from 150 to 239
        // following i.
        for (int i = 0; i < 90; ++i)
            c.Set(x + (i * 7919) % 256, (i * 6271) % 256, Art_Rgb(150 + i % 100, 150 + i % 100, 200));
    });

    // The fixed indices.
    add(128, "spr_ship", 48, 48, 2, 24, 24, true, [](TArtCanvas& c, int f, int x) {
        // The hull points right: its columns go from 25 pixels tall at the back to 1 at the nose.
        for (int i = 0; i < 36; ++i)
            c.Rect(x + 6 + i, 24 - (36 - i) / 3, x + 6 + i, 24 + (36 - i) / 3, Art_Rgb(200, 210, 230));
        c.Rect(x + 20, 22, x + 30, 26, Art_Rgb(60, 120, 220));
        // The flame is in the second frame alone and fills the columns just behind the hull.
        if (f == 1) c.Rect(x + 1, 21, x + 5, 27, Art_Rgb(255, 160, 40));
    });
    const char* const dirs[4] = {"up", "down", "right", "left"};
    // The values Art_Walker expects: 0 up, 1 down, 2 right, 3 left, in the order of dirs. The
    // position also sets the index, so the pilot facing right is 131 + 2 = 133.
    const int dirOf[4] = {0, 1, 2, 3};
    for (int d = 0; d < 4; ++d) {
        add(131 + d, std::string("spr_pilot_") + dirs[d], 16, 24, 4, 8, 12, false,
            [d, dirOf](TArtCanvas& c, int f, int x) {
                Art_Walker(c, f, x, dirOf[d], Art_Rgb(70, 110, 220), Art_Rgb(240, 200, 160));
            });
        add(136 + d, std::string("spr_scientist_") + dirs[d], 16, 24, 4, 8, 12, false,
            [d, dirOf](TArtCanvas& c, int f, int x) {
                Art_Walker(c, f, x, dirOf[d], Art_Rgb(230, 230, 240), Art_Rgb(240, 200, 160));
            });
        add(168 + d, std::string("spr_alien_") + dirs[d], 16, 24, 4, 8, 12, false,
            [d, dirOf](TArtCanvas& c, int f, int x) {
                Art_Walker(c, f, x, dirOf[d], Art_Rgb(90, 200, 90), Art_Rgb(120, 240, 120));
            });
    }
    // Palettes: one column per palette, one row per recoloured colour; column 0 holds the
    // colours as drawn.
    add(193, "spr_deck_palettes", 5, kArtDeckColours, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        for (int j = 0; j < kArtDeckColours; ++j) {
            c.Set(x, j, kArtDeck[j]);
            // Columns 1 to 4 take variants 0 to 3, and the same row holds the same source colour
            // in every column.
            for (int k = 1; k < 5; ++k) c.Set(x + k, j, Art_DeckVariant(kArtDeck[j], k - 1));
        }
    });
    add(194, "spr_highscore_palettes", 57, kArtDeckColours, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        for (int j = 0; j < kArtDeckColours; ++j) {
            c.Set(x, j, kArtDeck[j]);
            for (int k = 1; k < 57; ++k) {
                // The column and the row both shift the phase. The channels are about a third of a
                // turn apart, so they peak in different columns, and 128 plus or minus 127 stays
                // within 1 to 255.
                const double a = k * 0.35 + j;
                c.Set(x + k, j,
                      Art_Rgb(int(128 + 127 * std::sin(a)), int(128 + 127 * std::sin(a + 2.1)),
                              int(128 + 127 * std::sin(a + 4.2))));
            }
        }
    });
    add(213, "spr_password_kard", 12, 16, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 11, 15, Art_Rgb(250, 250, 210)), c.Frame(x, 0, x + 11, 15, 1, Art_Rgb(200, 40, 40));
    });
    add(236, "spr_hud_panel", 296, 35, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 295, 34, Art_Rgb(20, 24, 40, 220)),
            c.Frame(x, 0, x + 295, 34, 2, Art_Rgb(120, 130, 170));
    });
    add(237, "spr_height_gauge", 16, 24, 11, 0, 0, false, [](TArtCanvas& c, int f, int x) {
        c.Frame(x, 0, x + 15, 23, 1, Art_Rgb(160, 160, 160));
        // The bar grows upward by two rows a frame, from row 21 alone in frame 0 to rows 1 to 21
        // in frame 10, where it meets the border.
        c.Rect(x + 3, 21 - f * 2, x + 12, 21, Art_Rgb(80, 220, 80));
    });
    add(238, "spr_deck_number", 16, 16, 5, 0, 0, false, [](TArtCanvas& c, int f, int x) {
        // Five frames give the digits 1 to 5, which are the digits Art_Glyph has. A further frame
        // would come out blank.
        Art_Text(c, x + 3, 1, std::string(1, char('1' + f)), 2, Art_Rgb(255, 230, 80));
    });
    add(239, "spr_exit_menu", 296, 224, 1, 0, 0, false, [](TArtCanvas& c, int, int x) {
        c.Rect(x, 0, x + 295, 223, Art_Rgb(16, 20, 36, 230)),
            c.Frame(x, 0, x + 295, 223, 3, Art_Rgb(120, 130, 170));
    });
    // The loop over directions adds 131, 136, 168 and then 132, so the table is not yet in index
    // order. GameAssets_WriteSprites relies on that order to fill the gaps.
    std::stable_sort(t.begin(), t.end(),
                     [](const TArtSprite& a, const TArtSprite& b) { return a.index < b.index; });
    return t;
}
}  // namespace

bool GameAssets_WriteText(const std::string& path, const std::string& text, std::string& why)
{
    // Unchanged files are left alone, so a rebuild does not touch what depends on them.
    std::ifstream old(path, std::ios::binary);
    std::stringstream was;
    was << old.rdbuf();
    // Testing old tells a missing file from an empty one, so an empty text still creates its file.
    if (old && was.str() == text) return true;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) why = "cannot write " + path;
    return bool(out);
}

// Searches a freshly built table from the start and returns -1 for a name it does not hold.
int GameAssets_SpriteIndex(const std::string& name)
{
    for (const TArtSprite& s : Art_Table())
        if (s.name == name) return s.index;
    return -1;
}

// Writes the pictures first and the manifest last, so a failure on a picture leaves the manifest
// of an earlier run as it was.
bool GameAssets_WriteSprites(const std::string& outDir, std::string& why)
{
    std::error_code ec;
    // The error code is not examined. If the folder could not be made, writing the first picture
    // fails and gives the reason.
    std::filesystem::create_directories(outDir + "/img", ec);
    std::string manifest = "# Generated by gameassets: the sprite table in index order.\n";
    int next = 0;
    for (const TArtSprite& s : Art_Table()) {
        // A reader can take a sprite's index from its position, so unused indices get a
        // placeholder line: 74 to 127 add 54 of them before spr_ship at 128. This needs each index
        // to be unique, as a repeated one would push the later sprites down a line.
        for (; next < s.index; ++next) manifest += "sprite -\n";
        TArtCanvas c;
        c.w = s.w * s.frames, c.h = s.h;
        // Zero is fully transparent, so whatever a drawing function leaves alone stays
        // see-through.
        c.px.assign(size_t(c.w) * size_t(c.h), 0);
        // Frame f starts at f * w: two frames of 32 by 32 fill a strip of 64 by 32.
        for (int f = 0; f < s.frames; ++f) s.draw(c, f, f * s.w);
        TImage image;
        image.width = c.w, image.height = c.h, image.pixels = c.px;
        std::vector<uint8_t> png;
        if (!DataFile_EncodePNG(image, png, why)) return false;
        // The string is only a container for bytes here. Building it from iterators keeps zero
        // bytes, and the file is compared and written in binary mode.
        if (!GameAssets_WriteText(outDir + "/img/" + s.name + ".png", std::string(png.begin(), png.end()),
                                  why))
            return false;
        manifest += "sprite " + s.name + " image=img/" + s.name + ".png count=" + std::to_string(s.frames) +
                    " xorigin=" + std::to_string(s.xo) + " yorigin=" + std::to_string(s.yo) +
                    (s.precise ? " collision=1" : "") + (s.extra.empty() ? "" : " " + s.extra) + "\n";
        next = s.index + 1;
    }
    return GameAssets_WriteText(outDir + "/sprites.manifest", manifest, why);
}
