#pragma once
// Double-dummy analysis: tricks for every declarer and strain, and the par result.
#include <string>
#include <vector>

#include "Deal.h"

namespace dw {

// Solves every deal of the set (the solver spreads the boards over its threads) and fills
// DoubleDummy and Par, replacing a table the file carried. Raises Failure(Internal) when the
// solver refuses a deal.
void AnalyseDeals(std::vector<Deal>& deals);

// "4♠+1 N, 4♥ S" style text for the contracts (suits as the given symbols) and the score line.
std::string ParContractsText(const ParResult& par, const char* const suitSymbols[4]);
// "NS +620", "EW +100", or "0" for a passed-out board.
std::string ParScoreText(const ParResult& par);

}  // namespace dw
