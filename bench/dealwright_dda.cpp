// Double-dummy analysis of a 36-board set, as the converter does with /dda: wall time for the
// whole set with the solver's threads on every core, then with one thread.
//   build/bench/bench_dealwright_dda [rounds]
#include <dds/dll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "Deal.h"
#include "DoubleDummy.h"

namespace {

std::vector<dw::Deal> RandomDeals(int count) {
  std::mt19937 rng(36);
  std::vector<dw::Deal> deals;
  for (int b = 1; b <= count; ++b) {
    std::vector<dw::Card> pack(52);
    std::iota(pack.begin(), pack.end(), 0);
    std::shuffle(pack.begin(), pack.end(), rng);
    dw::Deal d;
    d.Board = b;
    d.Dealer = dw::DealerForBoard(b);
    d.Vul = dw::VulnerabilityForBoard(b);
    for (int h = 0; h < 4; ++h) {
      d.Hands[size_t(h)].assign(pack.begin() + h * 13, pack.begin() + h * 13 + 13);
      std::sort(d.Hands[size_t(h)].begin(), d.Hands[size_t(h)].end());
    }
    deals.push_back(d);
  }
  return deals;
}

void Measure(const char* label, int rounds) {
  std::vector<double> secs;
  for (int r = 0; r < rounds; ++r) {
    std::vector<dw::Deal> deals = RandomDeals(36);
    const auto t0 = std::chrono::steady_clock::now();
    dw::AnalyseDeals(deals);
    secs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(secs.begin(), secs.end());
  std::printf("%-22s 36 boards: best %.2f s, median %.2f s (%d rounds)\n", label, secs.front(), secs[secs.size() / 2],
              rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  Measure("solver threads: all", rounds);
  SetMaxThreads(1);
  Measure("solver threads: one", rounds);
  return 0;
}
