// One list of the calls made into several fakes, so that a test can check their order.
#pragma once

#include <string>
#include <vector>

using CallJournal = std::vector<std::string>;
