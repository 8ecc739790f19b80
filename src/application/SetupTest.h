#pragma once
// Setup's Test: tries the website settings the way a posting uses them (both templates
// fetched and their markers looked for, a login, the score file folder entered and listed)
// without writing anything, and reports each step with the field to fix when it failed.
#include <functional>
#include <string>
#include <vector>

namespace tx {

struct CSetup;
struct Services;

struct SetupTestStep {
  enum class Outcome { Ok, Failed, Skipped };
  std::string Name;  // "Score file template", "FTP login", ...
  Outcome Result = Outcome::Skipped;
  std::string Detail;  // what was found, or what went wrong
  std::string Fix;     // for a failure: "Check ... in Setup > ..."
};

const char* OutcomeText(SetupTestStep::Outcome outcome);

// Runs every step on setup (the password in its protected form). Messages the steps would show
// go into the steps' details instead; questions (trusting a certificate) are still asked.
// onStep sees each step when it has ended. True when no step failed.
bool TestSetup(Services& services, const CSetup& setup, std::vector<SetupTestStep>& steps,
               const std::function<void(const SetupTestStep&)>& onStep = {});

}  // namespace tx
