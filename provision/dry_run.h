#pragma once
// --dry-run: what each unit would receive, said before anything is opened.

#include <string>

#include "provision/headless_surfaces.h"

namespace vardolin::provision {

// The values as each unit would get them (`values`: loaded as the run loads
// them), for the parts asked, in the order the sequences send them.
std::string DryRunText(const HeadlessValues& values, bool verify_only, bool phonebook, bool sms);

}  // namespace vardolin::provision
