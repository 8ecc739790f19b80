// "setup set NAME=VALUE" over arbitrary assignments: each accepted value reads back as a value
// that is accepted again and gives the same field.
#include <cstdlib>

#include "dialogs/SetupModel.h"
#include "records/Setup.h"
#include "support/Split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names = tx::CSetupModel::FieldNames();
  tx::CSetup setup;
  tx::CSetupModel model(setup, 1388953000);
  for (const std::string& assignment : tx::fuzz::SplitInput(data, size)) {
    size_t eq = assignment.find('=');
    std::string name = eq == std::string::npos ? assignment : assignment.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : assignment.substr(eq + 1);
    // A leading number picks a real field name, so values reach every field's parser.
    if (!name.empty() && name[0] >= '0' && name[0] <= '9' && !names.empty())
      name = names[size_t(name[0] - '0') * 7 % names.size()];
    std::string error;
    if (!model.SetByName(name, value, error)) continue;
    std::string shown = tx::CSetupModel::GetByName(model.Values, name);
    tx::CSetupModel again(setup, 1388953000);
    if (!again.SetByName(name, shown, error)) std::abort();
    if (tx::CSetupModel::GetByName(again.Values, name) != shown) std::abort();
  }
  return 0;
}
