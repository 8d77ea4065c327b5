#pragma once
// The engine against the simulator's GSM module in-process: every command
// the engine sends is fed to the module, and what the module answers is fed
// back to the engine once the handler that sent it has returned, as a real
// unit's answer comes after the event that caused it. Deterministic, no
// pseudo-terminal: for the sequences' exchanges with a module that refuses,
// stays silent or answers out of turn.

#include <functional>
#include <string>
#include <vector>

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
      for (; fed < sent.size(); ++fed) {
        // A command lost on the line never reaches the module.
        if (lose && lose(sent[fed])) {
          lost.push_back(sent[fed]);
          continue;
        }
        std::string reply = module.FeedText(sent[fed]);
        if (doubles && doubles(sent[fed])) reply += FinalResultOf(reply);
        answer += reply;
      }
      if (answer.empty()) return;
      Feed(answer);
    }
    throw std::runtime_error("the engine and the module kept talking");
  }

  // Timer ticks with nothing from the unit, each followed by its answers.
  void QuietTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      engine.Tick();
      Pump();
    }
  }

  // The framed final result that ends `reply` ("\r\nOK\r\n"); empty when
  // it has none (a prompt).
  static std::string FinalResultOf(const std::string& reply) {
    if (reply.size() < 4 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) return {};
    const std::size_t start = reply.rfind("\r\n", reply.size() - 3);
    return start == std::string::npos ? std::string() : reply.substr(start);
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
  // Faults of the line: a command `lose` picks never reaches the module; a
  // command `doubles` picks has its final result sent twice.
  std::function<bool(const std::string& command)> lose;
  std::function<bool(const std::string& command)> doubles;
  std::vector<std::string> lost;  // the commands lost so far, as sent
};

}  // namespace vardolin::testing
