/*
 * Reduces a frame's pixels to 256 colours by training a row of neurons, each holding one colour,
 * on a sample of those pixels. SetPixels checks the input, copies it and lays out the starting
 * colours; Process trains the neurons, rounds them into the colour map and sorts that map on
 * green; Search then answers from the sorted map. The order matters: Process reads the copied
 * pixels, and Search and MapEntry read what Process built.
 */
#include "Files/Graphics/Graphics_NeuQuant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {
constexpr int kNeuQuantSpecials = 3;  // 0 black, 1 white, 2 the background
constexpr int kNeuQuantBackground = 2;
constexpr int kNeuQuantLastNeuron = 255;
constexpr int kNeuQuantRadiusBiasShift = 6;
constexpr int kNeuQuantInitialRadius = 32 << kNeuQuantRadiusBiasShift;
constexpr int kNeuQuantRadiusDecrease = 30;
constexpr int kNeuQuantInitialAlpha = 1 << 10;
constexpr double kNeuQuantBeta = 1.0 / 1024.0;
constexpr double kNeuQuantBetaGamma = 1.0;
constexpr int kNeuQuantLearningCycles = 100;

// The radius carries 6 fractional bits, so the initial 2048 means 32 neurons. A result of 1
// becomes 0, because MoveNeighbours would reach no neighbour with it.
int NeuQuant_Radius(int radius)
{
    const int rad = radius >> kNeuQuantRadiusBiasShift;
    return rad <= 1 ? 0 : rad;
}
}  // namespace

CNeuQuant::CNeuQuant(int sampleFactor) : m_sampleFactor(sampleFactor) {}

bool CNeuQuant::CanQuantise(int count, int sampleFactor)
{
    // At factor 30 it takes 3000 pixels to get 100 samples, at factor 10 it takes 1000, and at
    // factor 1 the 503-pixel minimum decides. The range test stands first, so a zero factor is
    // refused before the division.
    return sampleFactor >= 1 && sampleFactor <= 30 && count >= kMinimumPixels &&
           count / sampleFactor / kNeuQuantLearningCycles > 0;
}

bool CNeuQuant::SetPixels(const uint32_t* pixels, int count, std::string& why)
{
    if (m_sampleFactor < 1 || m_sampleFactor > 30) {
        why = "Sample must be 1..30";
        return false;
    }
    if (!pixels || count < kMinimumPixels) {
        why = "Gif too small";
        return false;
    }
    m_pixels.assign(pixels, pixels + count);
    // Black and white stay exact, since training moves neurons from 3 up. Neuron 2 gets its colour
    // in Learn.
    for (int c = 0; c < 3; ++c) m_network[0][c] = 0, m_network[1][c] = 255;
    for (int i = 0; i < kNetSize; ++i) {
        // The trainable neurons start on the grey diagonal, evenly spaced from 0 at neuron 3 to
        // about 254 at neuron 255.
        if (i >= kNeuQuantSpecials)
            for (double& channel : m_network[i]) channel = double(i - kNeuQuantSpecials) * 255.0 / 253.0;
        m_frequency[i] = 1.0 / kNetSize;
        m_bias[i] = 0;
    }
    return true;
}

void CNeuQuant::Process()
{
    Learn();
    Unbias();
    BuildIndex();
}

// Returns the neuron to train, which need not be the closest one. Each neuron's bias grows a
// little with every contest and the closest one's drops by 1, so neurons that are seldom closest
// gain an advantage and get pulled towards colours in use.
int CNeuQuant::Contest(double blue, double green, double red)
{
    double bestDistance = FLT_MAX, bestBiased = FLT_MAX;
    int closest = -1, winner = -1;
    for (int i = kNeuQuantSpecials; i < kNetSize; ++i) {
        const double* n = m_network[i];
        const double distance = std::fabs(n[0] - blue) + std::fabs(n[1] - green) + std::fabs(n[2] - red);
        if (distance < bestDistance) bestDistance = distance, closest = i;
        const double biased = distance - m_bias[i];
        if (biased < bestBiased) bestBiased = biased, winner = i;
        m_frequency[i] -= kNeuQuantBeta * m_frequency[i];
        m_bias[i] += kNeuQuantBetaGamma * m_frequency[i];
    }
    m_frequency[closest] += kNeuQuantBeta;
    m_bias[closest] -= kNeuQuantBetaGamma;
    return winner;
}

void CNeuQuant::MoveSingle(double a, int i, double blue, double green, double red)
{
    double* n = m_network[i];
    n[0] -= (n[0] - blue) * a;
    n[1] -= (n[1] - green) * a;
    n[2] -= (n[2] - red) * a;
}

void CNeuQuant::MoveNeighbours(double a, int rad, int i, double blue, double green, double red)
{
    // Both limits are exclusive, and the lower one is at least 2, which keeps the reserved neurons
    // still. The pull fades with distance: at radius 32 the first pair moves by the full a, the
    // second by 1023/1024 of it.
    const int lo = std::max(i - rad, kNeuQuantSpecials - 1), hi = std::min(i + rad, kNetSize);
    int up = i + 1, down = i - 1, q = 0;
    const int rad2 = rad * rad;
    while (up < hi || down > lo) {
        const double factor = a * double(rad2 - q * q) / double(rad2);
        ++q;
        if (up < hi) MoveSingle(factor, up++, blue, green, red);
        if (down > lo) MoveSingle(factor, down--, blue, green, red);
    }
}

void CNeuQuant::Learn()
{
    const int count = int(m_pixels.size());
    const int samples = count / m_sampleFactor;
    // Frames too small to decay every 100th sample are refused before; the floor guards it.
    const int decayEvery = std::max(1, samples / kNeuQuantLearningCycles);
    const int alphaDecrease = 30 + (m_sampleFactor - 1) / 3;
    int alpha = kNeuQuantInitialAlpha, radius = kNeuQuantInitialRadius;
    int rad = NeuQuant_Radius(radius);
    // The strides are primes. One that does not divide the count visits every pixel before
    // repeating: 998 pixels are a multiple of 499, so 491 is taken.
    const int step = count % 499 ? 499 : count % 491 ? 491 : count % 487 ? 487 : 503;
    int64_t p = 0;
    for (int i = 0; i < samples;) {
        const uint32_t pixel = m_pixels[size_t(p)];
        const double blue = double((pixel >> 16) & 0xFF), green = double((pixel >> 8) & 0xFF),
                     red = double(pixel & 0xFF);
        if (i == 0) {
            m_network[kNeuQuantBackground][0] = blue;
            m_network[kNeuQuantBackground][1] = green;
            m_network[kNeuQuantBackground][2] = red;
        }
        // An exact match with a reserved colour skips the contest and the training, so no
        // trainable neuron is spent on it.
        int winner = -1;
        for (int s = 0; s < kNeuQuantSpecials && winner < 0; ++s)
            if (m_network[s][0] == blue && m_network[s][1] == green && m_network[s][2] == red) winner = s;
        if (winner < 0) winner = Contest(blue, green, red);
        if (winner >= kNeuQuantSpecials) {
            const double a = double(alpha) / double(kNeuQuantInitialAlpha);
            MoveSingle(a, winner, blue, green, red);
            if (rad > 0) MoveNeighbours(a, rad, winner, blue, green, red);
        }
        p += step;
        while (p >= count) p -= count;
        ++i;
        if (i % decayEvery == 0) {
            // Integer division makes the steps shrink: at factor 10 alpha goes from 1024 to 993,
            // and the radius from 2048 to 1980, which is 30 neurons. Alpha stops falling once it
            // is below alphaDecrease, so it does not reach 0.
            alpha -= alpha / alphaDecrease;
            radius -= radius / kNeuQuantRadiusDecrease;
            rad = NeuQuant_Radius(radius);
        }
    }
}

void CNeuQuant::Unbias()
{
    for (int i = 0; i < kNetSize; ++i) {
        for (int c = 0; c < 3; ++c) m_colourMap[i][c] = std::clamp(int(m_network[i][c] + 0.5), 0, 255);
        m_colourMap[i][3] = i;
    }
}

void CNeuQuant::BuildIndex()
{
    // A selection sort on green that fills the index as each run of equal greens ends. A green in
    // use points to the middle of its run, an absent one to the next higher entry: for greens 0,
    // 0, 0, 5 the index is 1 for green 0 and 3 for greens 1 to 4.
    int previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
        int smallest = i, smallGreen = m_colourMap[i][1];
        for (int j = i + 1; j < kNetSize; ++j)
            if (m_colourMap[j][1] < smallGreen) smallest = j, smallGreen = m_colourMap[j][1];
        if (smallest != i)
            for (int f = 0; f < 4; ++f) std::swap(m_colourMap[i][f], m_colourMap[smallest][f]);
        if (smallGreen != previous) {
            m_greenIndex[previous] = (start + i) >> 1;
            for (int v = previous + 1; v < smallGreen; ++v) m_greenIndex[v] = i;
            previous = smallGreen;
            start = i;
        }
    }
    m_greenIndex[previous] = (start + kNeuQuantLastNeuron) >> 1;
    for (int v = previous + 1; v < kNetSize; ++v) m_greenIndex[v] = kNeuQuantLastNeuron;
}

int CNeuQuant::Search(int blue, int green, int red) const
{
    // The start value exceeds the largest distance between two byte colours, 765, so the first
    // entry examined is taken. The walk goes outwards from the green index in both directions, and
    // a direction ends when its green difference alone reaches the best distance, since the sort
    // lets nothing nearer follow.
    int bestDistance = 1000, best = -1;
    int i = m_greenIndex[std::clamp(green, 0, 255)], j = i - 1;
    while (i < kNetSize || j >= 0) {
        if (i < kNetSize) {
            const int* e = m_colourMap[i];
            int d = e[1] - green;
            if (d >= bestDistance) {
                i = kNetSize;
            } else {
                const int at = i++;
                d = std::abs(d) + std::abs(e[0] - blue);
                if (d < bestDistance) {
                    d += std::abs(e[2] - red);
                    if (d < bestDistance) bestDistance = d, best = at;
                }
            }
        }
        if (j >= 0) {
            const int* e = m_colourMap[j];
            int d = green - e[1];
            if (d >= bestDistance) {
                j = -1;
            } else {
                const int at = j--;
                d = std::abs(d) + std::abs(e[0] - blue);
                if (d < bestDistance) {
                    d += std::abs(e[2] - red);
                    if (d < bestDistance) bestDistance = d, best = at;
                }
            }
        }
    }
    return best;
}
