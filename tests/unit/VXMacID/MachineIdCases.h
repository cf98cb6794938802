// The machine-id cases every layer runs (tests/data/machine-id-cases.txt): a profile as
// another run left it, the hardware read now, and what a copy does with it. Each layer
// gives the symbols its own values.
#pragma once

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MachineIdCaseText.h"

namespace idcases {

enum class Outcome { Reused, New, Upgraded };

struct Case {
  std::string name;
  std::string config[4];  // symbols: "id", "mac2", "-" (empty), ...
  bool formatMarker = true;  // config5=1; false: the key is absent
  bool diskNow = true;
  bool brandNow = true;
  Outcome outcome = Outcome::Reused;
  bool idRead = false;
};

inline std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The cases of the list; a malformed line makes `error` say which.
inline std::vector<Case> Cases(std::string* error = nullptr) {
  std::vector<Case> cases;
  std::istringstream lines(kMachineIdCaseText);
  const std::map<std::string, Outcome> outcomes = {
      {"reused", Outcome::Reused}, {"new", Outcome::New}, {"upgraded", Outcome::Upgraded}};
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) f.push_back(Trim(field));
    auto yes = [](const std::string& v) { return v == "yes"; };
    if (f.size() != 10 || !outcomes.count(f[8])) {
      if (error) *error += "malformed case line: " + line + "\n";
      continue;
    }
    Case c;
    c.name = f[0];
    for (int i = 0; i < 4; ++i) c.config[i] = f[1 + i];
    c.formatMarker = f[5] == "1";
    c.diskNow = yes(f[6]);
    c.brandNow = yes(f[7]);
    c.outcome = outcomes.at(f[8]);
    c.idRead = yes(f[9]);
    cases.push_back(c);
  }
  return cases;
}

// A stored value from its symbol: `values` holds "id", "mac", "disk", "cpu", "mac2",
// "disk2", "cpu2"; upper-case symbols are those in upper case, "-" is empty.
inline std::string Value(const std::string& symbol, const std::map<std::string, std::string>& values) {
  if (symbol == "-") return "";
  const std::string& id = values.at("id");
  if (symbol == "id-30") return id.substr(0, 30);
  if (symbol == "id-31") return id.substr(0, 31);
  if (symbol == "id+0") return id + "0";
  std::string lower = symbol;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string value = values.at(lower);
  if (lower != symbol)
    for (char& ch : value) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return value;
}

}  // namespace idcases
