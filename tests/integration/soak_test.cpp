// The window against a unit that loses about one command in a hundred and
// doubles about one final result in a hundred, for a while: sequence after
// sequence, with Moni checked and unchecked. Every report must be true of
// what the unit did (checked against the simulator's own log of the faults
// it made and its SIM), no sequence the line left alone may be reported,
// no supervision line may reach the SMS memo or a slot, and the synchro bar
// may not stay empty while the unit answers.
//
// VARDOLIN_SOAK_SECONDS sets how long each of the two runs lasts (default
// 30 s, in the test command; scripts/soak runs it for an hour and prints the
// figures). VARDOLIN_SOAK_SEED picks the line's faults.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using Clock = std::chrono::steady_clock;

// The test drives the supervision timer: a tick every half second, so a
// lost command is given up after about 2.5 s.
constexpr int kTickMs = 500;

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const int value = std::atoi(text);
  return value > 0 ? value : fallback;
}

// One fault the simulator made, from its --fault-log.
struct Fault {
  std::string kind;     // lost, doubled, refused, ...
  std::string command;  // the command line
};

std::vector<Fault> ReadFaults(const std::string& path, std::size_t& offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<Fault> faults;
  std::string line;
  while (std::getline(in, line)) {
    offset += line.size() + 1;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const auto second = line.find('\t', tab + 1);
    faults.push_back({line.substr(0, tab), line.substr(tab + 1, second == std::string::npos
                                                                  ? std::string::npos
                                                                  : second - tab - 1)});
  }
  return faults;
}

struct Figures {
  int sequences = 0;
  int faulted = 0;  // sequences during which the line made a fault
  int lost = 0;
  int doubled = 0;
  int checked_items = 0;
};

class Soak {
 public:
  Soak(bool moni, unsigned seed)
      : moni_(moni),
        log_path_(dir_ / "faults.log"),
        rig_(CardWith({}), Args(seed, moni, log_path_)),
        rng_(seed) {
    rig_.Get<QCheckBox>("Moni")->setChecked(moni);
  }

  const std::string& log_path() const { return log_path_; }

  static std::vector<std::string> Args(unsigned seed, bool moni, const std::string& log) {
    std::vector<std::string> args = {"--lose-rate", "0.01",  "--double-rate", "0.01",
                                     "--seed",      std::to_string(seed), "--fault-log", log};
    if (!moni) args.insert(args.end(), {"--csq-every", "1"});
    return args;
  }

  // Ticks the timer until `done` holds; false after `seconds`.
  bool TickUntil(const std::function<bool()>& done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > end) return false;
      QTest::qWait(kTickMs);
      rig_.form().Timer1Timer();
      WatchTheBar();
    }
    return true;
  }

  void WatchTheBar() {
    empty_ticks_ = rig_.form().SynchroValue() == 0 ? empty_ticks_ + 1 : 0;
    // With Moni checked the question goes out once the bar has been empty
    // for nine ticks, and again at each of the two ticks after a lost one:
    // an answered unit refills it within a few ticks more.
    if (empty_ticks_ == (moni_ ? 25 : 7)) {
      ADD_FAILURE() << "the synchro bar stayed empty for " << empty_ticks_ << " ticks";
    }
  }

  bool Idle() {
    const LinkState& s = rig_.state();
    return s.DeviceReady && s.Awaited.empty() && !rig_.form().engine().sim().SequenceRuns() &&
           !s.PhonebookReading && !s.SmsListing && !s.SmsListPending && !s.SmsWritePending &&
           !s.SmsDeleting && !s.PhonebookWriting && rig_.DeviceButtonsEnabled();
  }

  void Run(int seconds, Figures& figures) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && !::testing::Test::HasFailure()) {
      ASSERT_TRUE(TickUntil([&] { return Idle(); }, 120)) << "the link never came free";
      const int pick = std::uniform_int_distribution<int>(0, 5)(rng_);
      const std::size_t reports_before = rig_.shown_reports().size();
      rig_.form().SequenceStatus->setToolTip({});
      // Faults of the time between sequences are not this one's.
      ReadFaults(log_path(), offset_);
      const char* name = RunOne(pick);
      ASSERT_TRUE(TickUntil([&] { return Idle(); }, 120)) << name << " never ended";
      QTest::qWait(50);  // a report opens once the line that ended it is handled
      const std::vector<Fault> faults = ReadFaults(log_path(), offset_);
      ++figures.sequences;
      bool hit = false;
      for (const Fault& f : faults) {
        if (f.kind == "lost") ++figures.lost;
        if (f.kind == "doubled") ++figures.doubled;
        hit = hit || f.kind == "lost";
      }
      if (hit) ++figures.faulted;
      const std::vector<SequenceReport>& shown = rig_.shown_reports();
      const SequenceReport* report =
          shown.size() > reports_before ? &shown.back() : nullptr;
      EXPECT_LE(shown.size(), reports_before + 1) << name;
      if (!hit && report != nullptr) {
        ADD_FAILURE() << name << " was reported although the line lost nothing:\n"
                      << report->Details();
      }
      CheckAgainstTheSim(pick, report, faults, figures);
      CheckTheSlotsAndMemo();
    }
  }

 private:
  const char* RunOne(int pick) {
    switch (pick) {
      case 0:
        TypeEntries();
        rig_.Click("SavePhone");
        return "Save PBook";
      case 1:
        rig_.Click("LoadPHONE");
        return "Load PBook";
      case 2:
        TypeSlots();
        rig_.Click("ButtonSaveSMS");
        return "Save SMSs";
      case 3:
        rig_.Click("ButtonLoadSMS");
        return "Load SMSs";
      case 4:
        rig_.Click("ButtonDeleteSMS");
        return "Delele SMSs";
      default: {
        const std::vector<std::string> nodes = rig_.TreeTexts();
        if (nodes.empty()) {
          rig_.Click("LoadPHONE");
          return "Load PBook";
        }
        rig_.ClickTreeNode(nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(rng_)]);
        rig_.Click("ButtonDeletePhone");
        return "Delete PNum.";
      }
    }
  }

  void TypeEntries() {
    for (int step = 1; step <= 17; ++step) {
      const bool filled = std::uniform_int_distribution<int>(0, 2)(rng_) == 0;
      rig_.SetText(kNamedEntries[step - 1].edit,
                   filled ? "+42060" + std::to_string(1000000 + step * 37 + counter_++) : "");
    }
  }

  void TypeSlots() {
    for (int slot = 1; slot <= 6; ++slot) {
      rig_.SetText(kSlots[slot - 1].first, "+42060100000" + std::to_string(slot));
      rig_.SetText(kSlots[slot - 1].second, "Soak " + std::to_string(counter_++));
    }
  }

  // What a report (or a clean end) says of each item holds on the SIM.
  void CheckAgainstTheSim(int pick, const SequenceReport* report, const std::vector<Fault>& faults,
                          Figures& figures) {
    const SimCard sim = rig_.DumpedSim();
    if (pick == 0) {
      // Save PBook: an entry is done exactly when the SIM holds it; every
      // write the unit lost is named, never done.
      std::set<std::string> lost_names;
      for (const Fault& f : faults) {
        if (f.kind != "lost" && f.kind != "refused") continue;
        const auto quote = f.command.find("\"MASTER");
        const auto test = f.command.find("\"TEST");
        const auto cred = f.command.find("\"CRED");
        for (auto at : {quote, test, cred}) {
          if (at != std::string::npos && f.command.rfind("AT+CPBW=,", 0) == 0) {
            lost_names.insert(f.command.substr(at + 1, f.command.size() - at - 2));
          }
        }
      }
      const std::vector<std::string> texts = rig_.EntryTexts();
      for (int step = 1; step <= 17; ++step) {
        const std::string name = kNamedEntries[step - 1].sim_name;
        int held = 0;
        bool right = false;
        for (const auto& entry : sim.phonebook) {
          if (entry && entry->name == name) {
            ++held;
            right = entry->number == texts[step - 1];
          }
        }
        const bool done_on_sim = texts[step - 1].empty() ? held == 0 : held == 1 && right;
        Outcome outcome = Outcome::kDone;
        if (report != nullptr) outcome = report->items[static_cast<std::size_t>(step - 1)].outcome;
        if (outcome == Outcome::kUnchecked || outcome == Outcome::kNotReached) continue;
        ++figures.checked_items;
        EXPECT_EQ(IsGood(outcome), done_on_sim)
            << name << " is " << OutcomeName(outcome) << (report ? "\n" + report->Details() : "");
        if (lost_names.count(name) != 0) {
          EXPECT_FALSE(IsGood(outcome)) << name << " was lost but reported done";
        }
      }
    } else if (pick == 2 && report != nullptr) {
      // Save SMSs: a slot reported done is on the SIM at its index.
      for (int slot = 1; slot <= 6; ++slot) {
        const ItemResult& item = report->items[static_cast<std::size_t>(slot - 1)];
        if (item.outcome != Outcome::kDone) continue;
        ++figures.checked_items;
        const auto& message = sim.messages[static_cast<std::size_t>(slot - 1)];
        ASSERT_TRUE(message.has_value()) << "slot " << slot << "\n" << report->Details();
        EXPECT_EQ(message->address, "+42060100000" + std::to_string(slot));
      }
    } else if (pick == 4) {
      // Delele SMSs: a message reported deleted is gone.
      for (int index = 1; index <= 6; ++index) {
        const bool gone = !sim.messages[static_cast<std::size_t>(index - 1)].has_value();
        if (report == nullptr) {
          ++figures.checked_items;
          EXPECT_TRUE(gone) << "message " << index << " after a clean Delele SMSs";
        } else if (report->items[static_cast<std::size_t>(index - 1)].outcome == Outcome::kDone) {
          ++figures.checked_items;
          EXPECT_TRUE(gone) << "message " << index << "\n" << report->Details();
        }
      }
    }
  }

  // The memo holds listed messages only, and no slot holds a supervision
  // answer.
  void CheckTheSlotsAndMemo() {
    const std::string memo = rig_.Get<QPlainTextEdit>("SMSs")->toPlainText().toStdString();
    for (const char* answer : {"+CREG", "+CSQ", "+COPS", "+CSCA", "+CAMM", "OK"}) {
      EXPECT_EQ(memo.find(std::string("\"") + answer), std::string::npos) << memo;
    }
    for (int slot = 1; slot <= 6; ++slot) {
      const std::string text = rig_.Text(kSlots[slot - 1].second);
      EXPECT_EQ(text.find("CREG"), std::string::npos) << text;
      EXPECT_EQ(text.find("CSQ"), std::string::npos) << text;
    }
  }

  bool moni_;
  TempDir dir_;
  std::string log_path_;
  UnitRig rig_;
  std::mt19937 rng_;
  std::size_t offset_ = 0;
  int empty_ticks_ = 0;
  int counter_ = 0;
};

void SoakFor(bool moni) {
  const int seconds = EnvInt("VARDOLIN_SOAK_SECONDS", 30);
  const unsigned seed = static_cast<unsigned>(EnvInt("VARDOLIN_SOAK_SEED", 11)) + (moni ? 0 : 1);
  Figures figures;
  Soak soak(moni, seed);
  soak.Run(seconds, figures);
  std::printf("soak (Moni %s, seed %u, %d s): %d sequences, %d with a lost command, %d commands "
              "lost, %d results doubled, %d items checked against the SIM\n",
              moni ? "checked" : "unchecked", seed, seconds, figures.sequences, figures.faulted,
              figures.lost, figures.doubled, figures.checked_items);
  EXPECT_GT(figures.sequences, 0);
}

TEST(IntegrationSoak, OneCommandInAHundredLostWithMoniChecked) { SoakFor(true); }
TEST(IntegrationSoak, OneCommandInAHundredLostWithMoniUnchecked) { SoakFor(false); }

}  // namespace
}  // namespace vardolin::integration
