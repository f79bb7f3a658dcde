// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sound fixtures of every format into a folder, as the fuzzer's first corpus.
#include "tests/support/media_mutations.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (const std::string& seed : brelk::testing::media::mediaSeeds()) {
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(++n), std::ios::binary)
            << seed;
    }
    return 0;
}
