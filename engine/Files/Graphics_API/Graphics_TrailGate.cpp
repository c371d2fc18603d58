/*
 * Times the frames between presents and decides whether the next present may trail. Present hands
 * the last period to Count, then advances the trial or the countdown to the next one; after the
 * last block Decide compares the medians and sets the choice. Count has to run first, because it
 * files the period under the way and block that are still current.
 */
#include "Files/Graphics_API/Graphics_TrailGate.h"

#include <algorithm>

namespace {
// Reorders v and needs it non-empty; an even count gives the upper of the two middle values.
int64_t TrailGate_Median(std::vector<int64_t>& v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}
}  // namespace

bool CPresentTrailGate::Present(int64_t now)
{
    if (m_last >= 0) {
        const int64_t period = now - m_last;
        if (period < 0 || period > kLongestPeriod)
            Reset();
        else
            Count(period);
    }
    m_last = now;
    if (m_block >= 0 && m_inBlock == kBlockFrames) {
        m_inBlock = 0;
        if (++m_block == kTrialBlocks) Decide();
    }
    if (m_block < 0) {
        if (m_until > 0) {
            --m_until;
        } else {
            m_block = 0;
            m_periods[0].clear();
            m_periods[1].clear();
        }
    }
    if (m_block >= 0) {
        m_trailing = m_block % 2 == 1;
        ++m_inBlock;
    } else {
        m_trailing = m_choice;
    }
    return m_trailing;
}

void CPresentTrailGate::Count(int64_t period)
{
    // Only periods that start at a block's second present or later: the first follows the change.
    if (m_block >= 0) {
        if (m_inBlock >= 2) m_periods[m_trailing ? 1 : 0].push_back(period);
        return;
    }
    if (!m_trailing || m_offMedian == 0) return;
    m_watch.push_back(period);
    if (int(m_watch.size()) < kBlockFrames) return;
    const double median = double(TrailGate_Median(m_watch));
    m_watch.clear();
    const bool held = kSettleFrames - m_until >= kLeastSettleFrames;
    if (held && median > double(m_offMedian) * (1.0 + kMargin)) {
        // Present reads this 0 right after Count returns and starts the trial in the same call.
        m_until = 0;
        m_slowed = true;
    }
}

void CPresentTrailGate::Decide()
{
    m_block = -1;
    m_until = kSettleFrames;
    m_watch.clear();
    m_offMedian = TrailGate_Median(m_periods[0]);
    const double on = double(TrailGate_Median(m_periods[1]));
    const double off = double(m_offMedian);
    // With off at 16000, trailing is kept until on passes about 16842; once slowed, on must be
    // under 15200.
    m_choice = m_slowed ? on < off * (1.0 - kMargin) : !(off < on * (1.0 - kMargin));
}

void CPresentTrailGate::Reset()
{
    *this = CPresentTrailGate();
}
