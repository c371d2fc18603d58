#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The neural-net colour quantiser behind GIF frames: 256 neurons of reals (blue, green, red)
// of which 0 (black), 1 (white) and 2 (the first sampled colour) are reserved, trained on a
// sample of the pixels, then rounded into a colour map sorted on green with an index by green
// for the search. Pixels are 32-bit words with red in the low byte. One frame's life.
class CNeuQuant
{
public:
    static constexpr int kNetSize = 256;
    static constexpr int kMinimumPixels = 503;

    // A sample factor outside 1..30 is refused by SetPixels.
    explicit CNeuQuant(int sampleFactor);

    // Copies the pixels and sets up the network; false, with the reason, for a sample factor
    // outside 1..30 or fewer than 503 pixels.
    bool SetPixels(const uint32_t* pixels, int count, std::string& why);
    // Learns, unbiases and builds the search index.
    void Process();
    // The position in the sorted colour map nearest to the colour.
    int Search(int blue, int green, int red) const;
    // Entry k of the sorted colour map: blue, green, red and the neuron it came from.
    const int* MapEntry(int k) const { return m_colourMap[k]; }
    // Whether a frame of that many pixels can be quantised at that factor: enough pixels, and
    // enough samples for the learning rate to decay at least once every 100th of them.
    static bool CanQuantise(int count, int sampleFactor);

private:
    void Learn();
    void Unbias();
    void BuildIndex();
    int Contest(double blue, double green, double red);
    void MoveSingle(double a, int i, double blue, double green, double red);
    void MoveNeighbours(double a, int rad, int i, double blue, double green, double red);

    int m_sampleFactor;
    std::vector<uint32_t> m_pixels;
    double m_network[kNetSize][3] = {};
    double m_bias[kNetSize] = {};
    double m_frequency[kNetSize] = {};
    int m_colourMap[kNetSize][4] = {};
    int m_greenIndex[kNetSize] = {};
};
