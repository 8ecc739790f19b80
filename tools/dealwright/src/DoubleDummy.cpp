/*
 * Runs the double-dummy solver over deals and formats par results as text. AnalyseDeals sends the
 * deals in batches of at most MAXNOOFTABLES. SolverDeal turns each hand into per-suit rank bits.
 * The returned trick table is copied back into seat-by-strain order, in which no trump comes
 * first. Par is then found per deal from that table, the dealer and the vulnerability, and
 * converted by ToParResult. The solver's thread count is set once per process.
 */
#include "DoubleDummy.h"

#include <dds/dll.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "Failure.h"

namespace dw {
namespace {

// The solver numbers strains spades, hearts, diamonds, clubs, no trump; ours put no trump first.
int SolverStrain(int strain) { return strain == 0 ? 4 : strain - 1; }
// Par contracts number no trump 0 and the suits 1 to 4 in our own order, unlike the trick table,
// so only 0 needs mapping.
Strain StrainFromSolver(int denom) { return denom == 0 ? Strain::NoTrump : Strain(denom); }

// The solver's vulnerability: 0 none, 1 both, 2 North-South, 3 East-West.
int SolverVulnerability(Vulnerability v) {
  switch (v) {
    case Vulnerability::None: return 0;
    case Vulnerability::Both: return 1;
    case Vulnerability::NorthSouth: return 2;
    default: return 3;
  }
}

ddTableDeal SolverDeal(const Deal& d) {
  ddTableDeal t{};
  for (int h = 0; h < 4; ++h)
    for (Card c : d.Hands[size_t(h)]) t.cards[h][SuitOf(c)] |= 1u << (14 - RankOf(c));  // ace is bit 14
  return t;
}

std::string SolverError(int code) {
  // The buffer starts zeroed, so it reads as empty text if ErrorMessage writes nothing into it.
  char text[80] = {};
  ErrorMessage(code, text);
  return text;
}

ParResult ToParResult(const parResultsMaster& m) {
  static const char* const kSeats[] = {"N", "E", "S", "W", "NS", "EW"};
  ParResult p;
  p.Score = m.score;
  // At most ten entries are read. Entries with level 0 are dropped, and a seats value outside 0..5
  // leaves Declarers empty.
  for (int i = 0; i < std::min(m.number, 10); ++i) {
    const contractType& c = m.contracts[i];
    ParContract pc;
    pc.Level = c.level;
    pc.Denomination = StrainFromSolver(c.denom);
    pc.Declarers = c.seats >= 0 && c.seats < 6 ? kSeats[c.seats] : "";
    pc.OverTricks = c.overTricks;
    pc.UnderTricks = c.underTricks;
    if (pc.Level > 0) p.Contracts.push_back(pc);
  }
  return p;
}

std::once_flag g_threadsSet;

}  // namespace

void AnalyseDeals(std::vector<Deal>& deals) {
  // Zero lets the solver use every core it finds.
  std::call_once(g_threadsSet, [] { SetMaxThreads(0); });
  // All zeros excludes no strain, so every strain is solved.
  int filter[DDS_STRAINS] = {0, 0, 0, 0, 0};
  // Batches of MAXNOOFTABLES; for example, with a batch size of 32, 40 deals are sent as 32 and
  // then 8.
  for (size_t first = 0; first < deals.size(); first += MAXNOOFTABLES) {
    const size_t n = std::min<size_t>(MAXNOOFTABLES, deals.size() - first);
    auto in = std::make_unique<ddTableDeals>();
    auto out = std::make_unique<ddTablesRes>();
    in->noOfTables = int(n);
    for (size_t i = 0; i < n; ++i) in->deals[i] = SolverDeal(deals[first + i]);
    // Mode -1 asks for no par in this call; par is found per deal below, with that deal's own
    // dealer and vulnerability.
    const int rc = CalcAllTables(in.get(), -1, filter, out.get(), nullptr);
    if (rc != RETURN_NO_FAULT)
      throw Failure(ExitCode::Internal, fmt::format("The double-dummy analysis of boards {} to {} failed: {}.",
                                                    deals[first].Board, deals[first + n - 1].Board, SolverError(rc)));
    for (size_t i = 0; i < n; ++i) {
      Deal& d = deals[first + i];
      ddTableResults& r = out->results[i];
      std::array<std::array<int, 5>, 4> table{};
      for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
          table[size_t(seat)][size_t(strain)] = r.resTable[SolverStrain(strain)][seat];
      d.DoubleDummy = table;
      parResultsMaster par{};
      // Seat values 0..3 go to the solver unchanged, the same numbering SolverDeal uses for hand
      // indexes.
      const int prc = DealerParBin(&r, &par, int(d.Dealer), SolverVulnerability(d.Vul));
      if (prc != RETURN_NO_FAULT)
        throw Failure(ExitCode::Internal,
                      fmt::format("The par of board {} cannot be found: {}.", d.Board, SolverError(prc)));
      d.Par = ToParResult(par);
    }
  }
}

std::string ParContractsText(const ParResult& par, const char* const suitSymbols[4]) {
  if (par.Contracts.empty()) return "Pass";
  std::string out;
  for (const ParContract& c : par.Contracts) {
    if (!out.empty()) out += ", ";
    out += std::to_string(c.Level);
    // Denomination 1 (spades) uses suitSymbols[0], through to clubs at index 3.
    out += c.Denomination == Strain::NoTrump ? std::string("NT") : std::string(suitSymbols[int(c.Denomination) - 1]);
    // Undertricks take precedence, so a contract with both shows only "x-n"; a contract made
    // exactly shows neither.
    if (c.UnderTricks > 0)
      out += fmt::format("x-{}", c.UnderTricks);
    else if (c.OverTricks > 0)
      out += fmt::format("+{}", c.OverTricks);
    out += " " + c.Declarers;
  }
  return out;
}

std::string ParScoreText(const ParResult& par) {
  if (par.Score == 0) return "0";
  // The sign picks the side and the number is shown positive: -100 gives "EW +100".
  return fmt::format("{} +{}", par.Score > 0 ? "NS" : "EW", par.Score > 0 ? par.Score : -par.Score);
}

}  // namespace dw
