#pragma once

// A model of the kard deal written apart from the game: the script generator (WELL512 over 16
// words seeded by the 214013 / 2531011 step), its real draws, random_range, round to even,
// choose, the list shuffle (eight times the size in swaps, two draws each) and the two deals.
// The tests compare the game's record, its huts and its trace with what this model gives.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CKardsModelRandom
{
public:
    explicit CKardsModelRandom(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t seed)
    {
        uint32_t x = seed;
        for (uint32_t& w : m_words) {
            x = static_cast<uint32_t>(static_cast<int32_t>(x * 214013u + 2531011u) >> 16) & 0x7FFFFFFFu;
            w = x;
        }
        m_index = 0;
    }
    const uint32_t* Words() const { return m_words; }

    uint32_t Next()
    {
        uint32_t* s = m_words;
        const uint32_t i = m_index;
        uint32_t a = s[i];
        uint32_t c = s[(i + 13) & 15];
        const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        c = s[(i + 9) & 15];
        c ^= c >> 11;
        a = b ^ c;
        s[i] = a;
        const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
        m_index = (i + 15) & 15;
        a = s[m_index];
        s[m_index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
        return s[m_index];
    }
    double Real() { return Next() * 2.3283064365386963e-10; }
    double Range(double a, double b) { return Real() * std::fabs(b - a) + std::fmin(a, b); }
    int Int(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }

private:
    uint32_t m_words[16] = {};
    uint32_t m_index = 0;
};

// Halves go to the even neighbour.
inline double KardsModel_Round(double v)
{
    return std::nearbyint(v);
}

inline void KardsModel_Shuffle(CKardsModelRandom& r, std::vector<int>& list)
{
    const int n = int(list.size());
    for (int k = 0; k < 8 * n; ++k) {
        const int a = r.Int(n), b = r.Int(n);
        std::swap(list[size_t(a)], list[size_t(b)]);
    }
}

// One deck's list of hut indices after its five shuffles.
inline std::vector<int> KardsModel_DeckList(CKardsModelRandom& r, int huts)
{
    std::vector<int> list;
    for (int h = 0; h < huts; ++h) list.push_back(h);
    for (int s = 0; s < 5; ++s) KardsModel_Shuffle(r, list);
    return list;
}

struct TKardsModelKard
{
    double number = 0, letterPosition = 0, layout = 0, scientist = 0, credits = 0;
    int letter = 0;  // 1 to 5 for a password kard (its content is that letter of pw_level), else 0
};

// The deal of generate_kards for decks of the given hut counts, from the generator as it is.
inline std::vector<std::vector<TKardsModelKard>> KardsModel_Deal(CKardsModelRandom& r,
                                                                 const std::vector<int>& huts)
{
    static const int occupants[33] = {0, 1, 2, 1, 0, 1, 0, 1, 2, 1, 0, 1, 2, 1, 2, 1, 0,
                                      1, 0, 1, 2, 1, 0, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0};
    static const double credits[7] = {10, 20, 50, 100, 200, 300, 400};
    std::vector<std::vector<TKardsModelKard>> deal;
    for (int n : huts) {
        std::vector<TKardsModelKard> deck(static_cast<size_t>(n));
        const std::vector<int> list = KardsModel_DeckList(r, n);
        for (int letter = 1; letter <= 5 && letter <= n; ++letter) {
            TKardsModelKard& k = deck[size_t(list[size_t(letter - 1)])];
            k.number = KardsModel_Round(r.Range(101, 999));
            k.letterPosition = letter;
            k.letter = letter;
            k.layout = r.Int(7);
            k.scientist = 1;
        }
        for (int p = 5; p < n; ++p) {
            TKardsModelKard& k = deck[size_t(list[size_t(p)])];
            k.number = KardsModel_Round(r.Range(101, 999));
            k.letterPosition = KardsModel_Round(r.Range(1, 9));
            k.layout = r.Int(7);
            k.credits = credits[r.Int(7)];
            k.scientist = occupants[r.Int(33)];
        }
        deal.push_back(deck);
    }
    return deal;
}

// The trace the first form of the deal writes, one entry a line (lines without their ends):
// per deck "Level Data d", an empty line, five letter blocks and one block per later position.
// letters[d][i] is letter i + 1 of deck d's password as the object holds it.
inline std::vector<std::string> KardsModel_OldTrace(CKardsModelRandom& r,
                                                    const std::vector<std::vector<std::string>>& letters)
{
    static const int huts[5] = {23, 27, 33, 46, 51};
    std::vector<std::string> lines;
    for (int d = 0; d < 5; ++d) {
        lines.push_back("Level Data " + std::to_string(d));
        lines.push_back("");
        const std::vector<int> list = KardsModel_DeckList(r, huts[d]);
        for (int n = 0; n < 5; ++n)
            for (const std::string& l : {letters[size_t(d)][size_t(n)], std::string(" "),
                                         std::to_string(list[size_t(n)]), std::string(), std::string()})
                lines.push_back(l);
        for (int p = 5; p < huts[d]; ++p)
            for (const std::string& l :
                 {std::string("Position in List "), std::to_string(p), std::string(" Number at Position "),
                  std::to_string(list[size_t(p)]), std::string(), std::string()})
                lines.push_back(l);
    }
    return lines;
}
