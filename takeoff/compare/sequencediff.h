#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// A pair of equal elements of two sequences: a[first] == b[second].
struct SequenceMatch
{
    int first = 0;
    int second = 0;
};

// The matched elements of a and b, increasing in both indexes: a longest common subsequence
// where one can be found at a bounded cost, otherwise a common subsequence anchored on the
// elements that occur exactly once on each side. Elements are small integers below
// `alphabetSize` (dense ids of the compared keys).
//
// The common head and tail are matched first. What is left goes to a Myers diff, which is
// O((N+M)·D) but is stopped once its work exceeds a budget proportional to the range; a
// range it gives up on is split at the unique common elements in their longest increasing
// order (as a patience diff does) and each gap is aligned the same way. So many scattered
// changes cost a few passes over the rows, never N·M, and a range without any unique common
// element is left unmatched rather than searched at quadratic cost.
std::vector<SequenceMatch> matchSequences(const std::vector<std::uint32_t> &a,
                                          const std::vector<std::uint32_t> &b,
                                          std::uint32_t alphabetSize);

} // namespace qv
