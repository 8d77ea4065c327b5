#pragma once
// The engine against the simulator's GSM module in-process: every command
// the engine sends is fed to the module, and what the module answers is fed
// back to the engine once the handler that sent it has returned, as a real
// unit's answer comes after the event that caused it. Deterministic, no
// pseudo-terminal: for the sequences' exchanges with a module that refuses,
// stays silent or answers out of turn.

#include <string>

#include "tests/support/harness.h"
#include "unitsim/at_module.h"

namespace vardolin::testing {

struct ModuleHarness : Harness {
  explicit ModuleHarness(unitsim::ModuleOptions options = {}, unitsim::SimCard card = {})
      : module(std::move(options), std::move(card)) {
    // Start-up: echo off, and the "OK" to it does not ask for the centre.
    link.sender().SendDirect("ATE");
    state.CentreQueried = true;
    Pump();
    Forget();
    fed = 0;
  }

  // Lets the module answer every command sent so far, and the engine take
  // the answers, until nothing more is sent.
  void Pump() {
    for (int round = 0; round < 1000; ++round) {
      const std::vector<std::string> sent = Sent();
      std::string answer;
      for (; fed < sent.size(); ++fed) answer += module.FeedText(sent[fed]);
      if (answer.empty()) return;
      Feed(answer);
    }
    throw std::runtime_error("the engine and the module kept talking");
  }

  // A fault of the module for lines starting with `prefix` (the K-th one
  // only, when `occurrence` is not 0).
  static unitsim::FaultRule Fault(unitsim::FaultRule::Action action, std::string prefix,
                                  int occurrence = 0, int code = 0) {
    unitsim::FaultRule rule;
    rule.action = action;
    rule.prefix = std::move(prefix);
    rule.occurrence = occurrence;
    rule.code = code;
    return rule;
  }

  unitsim::Module module;
  std::size_t fed = 0;  // how many of the sent commands the module has seen
};

}  // namespace vardolin::testing
