#pragma once
// A fuzz target is one file below fuzz/ defining fuzz_one, which hands one input to the
// parser it covers. fuzz_main.cpp is libFuzzer's side; inputs arrive as text.
#include <string_view>

void fuzz_one(std::string_view input);
