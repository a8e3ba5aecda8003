#include "sequencediff.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Anchors split a range at most this deep; below it the anchors are kept and their gaps left
// unmatched (only a contrived input nests that far).
constexpr int kMaxDepth = 200;
// The Myers search gives up beyond this many edits in one range, or when its work passes
// kWorkPerElement per element of the range plus kWorkBase; its trace then holds at most
// kMaxEdits² integers.
constexpr int kMaxEdits = 2048;
constexpr long long kWorkPerElement = 4;
constexpr long long kWorkBase = 50000;

class Aligner
{
public:
    Aligner(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b,
            std::uint32_t alphabetSize)
        : m_a(a), m_b(b), m_countA(alphabetSize, 0), m_countB(alphabetSize, 0),
          m_posA(alphabetSize, 0), m_posB(alphabetSize, 0)
    {
    }

    void align(int a0, int a1, int b0, int b1, int depth);
    std::vector<SequenceMatch> matches;

private:
    bool myers(int a0, int a1, int b0, int b1);
    std::vector<SequenceMatch> uniqueAnchors(int a0, int a1, int b0, int b1);

    const std::vector<std::uint32_t> &m_a;
    const std::vector<std::uint32_t> &m_b;
    std::vector<std::uint8_t> m_countA, m_countB; // 0, 1 or 2 (= more than one)
    std::vector<int> m_posA, m_posB;
    std::vector<int> m_v, m_trace;
    std::vector<SequenceMatch> m_reversed;
};

void Aligner::align(int a0, int a1, int b0, int b1, int depth)
{
    while (a0 < a1 && b0 < b1 && m_a[size_t(a0)] == m_b[size_t(b0)])
        matches.push_back({a0++, b0++});
    int tail = 0;
    while (a1 - tail > a0 && b1 - tail > b0 && m_a[size_t(a1 - tail - 1)] == m_b[size_t(b1 - tail - 1)])
        ++tail;
    a1 -= tail;
    b1 -= tail;
    if (a0 < a1 && b0 < b1 && !myers(a0, a1, b0, b1)) {
        const std::vector<SequenceMatch> anchors = uniqueAnchors(a0, a1, b0, b1);
        int pa = a0, pb = b0;
        for (const SequenceMatch &anchor : anchors) {
            if (depth < kMaxDepth)
                align(pa, anchor.first, pb, anchor.second, depth + 1);
            matches.push_back(anchor);
            pa = anchor.first + 1;
            pb = anchor.second + 1;
        }
        if (!anchors.empty() && depth < kMaxDepth)
            align(pa, a1, pb, b1, depth + 1);
    }
    for (int t = 0; t < tail; ++t)
        matches.push_back({a1 + t, b1 + t});
}

// The greedy forward Myers search with the furthest point of every diagonal kept per edit
// count, then walked back from the end. Paths may step outside the box by one; they cost more
// than the path inside it and only ever match inside it.
bool Aligner::myers(int a0, int a1, int b0, int b1)
{
    const std::uint32_t *a = m_a.data() + a0;
    const std::uint32_t *b = m_b.data() + b0;
    const int n = a1 - a0;
    const int m = b1 - b0;
    const long long budget = kWorkPerElement * (n + m) + kWorkBase;
    const int maxEdits = int(std::min<long long>({n + m, kMaxEdits,
                                                  (long long)std::sqrt(2.0 * double(budget)) + 1}));
    const int off = maxEdits + 1;
    m_v.assign(size_t(2 * maxEdits + 3), 0);
    m_trace.clear();
    long long work = 0;
    for (int d = 0; d <= maxEdits; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && m_v[size_t(off + k - 1)] < m_v[size_t(off + k + 1)]))
                        ? m_v[size_t(off + k + 1)]
                        : m_v[size_t(off + k - 1)] + 1;
            int y = x - k;
            const int start = x;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            work += x - start + 1;
            m_v[size_t(off + k)] = x;
            if (x >= n && y >= m) {
                m_reversed.clear();
                for (int e = d; e > 0; --e) {
                    const int *slice = m_trace.data() + size_t(e - 1) * size_t(e - 1);
                    auto at = [slice, e](int kk) { return slice[kk + e - 1]; };
                    const int kk = x - y;
                    const int prevK = (kk == -e || (kk != e && at(kk - 1) < at(kk + 1))) ? kk + 1 : kk - 1;
                    const int prevX = at(prevK);
                    const int prevY = prevX - prevK;
                    while (x > prevX && y > prevY) {
                        --x;
                        --y;
                        if (x < n && y < m)
                            m_reversed.push_back({a0 + x, b0 + y});
                    }
                    x = prevX;
                    y = prevY;
                }
                while (x > 0 && y > 0) {
                    --x;
                    --y;
                    m_reversed.push_back({a0 + x, b0 + y});
                }
                matches.insert(matches.end(), m_reversed.rbegin(), m_reversed.rend());
                return true;
            }
        }
        m_trace.insert(m_trace.end(), m_v.begin() + (off - d), m_v.begin() + (off + d + 1));
        if (work > budget)
            return false;
    }
    return false;
}

std::vector<SequenceMatch> Aligner::uniqueAnchors(int a0, int a1, int b0, int b1)
{
    for (int i = a0; i < a1; ++i) {
        const std::uint32_t id = m_a[size_t(i)];
        if (m_countA[id] < 2)
            ++m_countA[id];
        m_posA[id] = i;
    }
    for (int j = b0; j < b1; ++j) {
        const std::uint32_t id = m_b[size_t(j)];
        if (m_countB[id] < 2)
            ++m_countB[id];
        m_posB[id] = j;
    }
    std::vector<SequenceMatch> candidates;
    for (int i = a0; i < a1; ++i) {
        const std::uint32_t id = m_a[size_t(i)];
        if (m_countA[id] == 1 && m_countB[id] == 1)
            candidates.push_back({i, m_posB[id]});
    }
    for (int i = a0; i < a1; ++i)
        m_countA[m_a[size_t(i)]] = 0;
    for (int j = b0; j < b1; ++j)
        m_countB[m_b[size_t(j)]] = 0;

    // The longest run of candidates increasing in b (patience sorting).
    std::vector<int> tails;               // candidate index ending the best run of each length
    std::vector<int> previous(candidates.size(), -1);
    for (int c = 0; c < int(candidates.size()); ++c) {
        const int key = candidates[size_t(c)].second;
        const auto pos = std::lower_bound(tails.begin(), tails.end(), key, [&](int t, int value) {
            return candidates[size_t(t)].second < value;
        });
        if (pos != tails.begin())
            previous[size_t(c)] = *(pos - 1);
        if (pos == tails.end())
            tails.push_back(c);
        else
            *pos = c;
    }
    std::vector<SequenceMatch> run;
    for (int c = tails.empty() ? -1 : tails.back(); c >= 0; c = previous[size_t(c)])
        run.push_back(candidates[size_t(c)]);
    std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

std::vector<SequenceMatch> matchSequences(const std::vector<std::uint32_t> &a,
                                          const std::vector<std::uint32_t> &b,
                                          std::uint32_t alphabetSize)
{
    Aligner aligner(a, b, alphabetSize);
    aligner.align(0, int(a.size()), 0, int(b.size()), 0);
    return std::move(aligner.matches);
}

} // namespace qv
