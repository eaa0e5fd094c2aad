// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/channelpairing.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

struct Building {
  std::vector<int> members;
  uint8_t channels = 0;  // bit per Channel value
};

uint8_t Bit(Channel c) { return static_cast<uint8_t>(1u << static_cast<unsigned>(c)); }

}  // namespace

std::vector<ChannelSet> PairChannels(const std::vector<ChannelCandidate>& recordings) {
  const int n = static_cast<int>(recordings.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return recordings[a].startMs < recordings[b].startMs; });

  std::vector<Building> sets;
  std::vector<int> setOf(n, -1);
  // Same key first, over the whole card: the names say it outright.
  for (int i : order) {
    const ChannelCandidate& r = recordings[i];
    if (r.channel == Channel::None) continue;
    for (int s = 0; s < static_cast<int>(sets.size()); ++s) {
      const Building& b = sets[s];
      if ((b.channels & Bit(r.channel)) || recordings[b.members[0]].pairKey != r.pairKey) continue;
      setOf[i] = s;
      break;
    }
    if (setOf[i] < 0) {
      setOf[i] = static_cast<int>(sets.size());
      sets.push_back({});
    }
    sets[setOf[i]].members.push_back(i);
    sets[setOf[i]].channels |= Bit(r.channel);
  }
  // Then single channels whose names differ: join a set of the same mode that starts close by.
  for (int s = 0; s < static_cast<int>(sets.size()); ++s) {
    if (sets[s].members.size() != 1) continue;
    const int i = sets[s].members[0];
    const ChannelCandidate& r = recordings[i];
    for (int t = 0; t < static_cast<int>(sets.size()); ++t) {
      Building& b = sets[t];
      if (t == s || b.members.empty() || (b.channels & Bit(r.channel))) continue;
      const ChannelCandidate& first = recordings[b.members[0]];
      const int64_t gap =
          first.startMs > r.startMs ? first.startMs - r.startMs : r.startMs - first.startMs;
      if (first.mode != r.mode || gap > kPairWindowMs) continue;
      b.members.push_back(i);
      b.channels |= Bit(r.channel);
      sets[s].members.clear();
      break;
    }
  }

  std::vector<ChannelSet> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    if (recordings[i].channel == Channel::None) out.push_back({i, {}});
  for (Building& b : sets) {
    if (b.members.empty()) continue;
    std::stable_sort(b.members.begin(), b.members.end(),
                     [&](int x, int y) { return recordings[x].channel < recordings[y].channel; });
    out.push_back({b.members[0], {b.members.begin() + 1, b.members.end()}});
  }
  std::stable_sort(out.begin(), out.end(), [&](const ChannelSet& a, const ChannelSet& b) {
    return std::tie(recordings[a.row].startMs, a.row) < std::tie(recordings[b.row].startMs, b.row);
  });
  return out;
}
