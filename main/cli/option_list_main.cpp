// Writes kestrix-cli's man page option list, made from the option table, to the file
// named by its one argument.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "main/cli/help_text.h"
#include "main/engine/test_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::vector<std::string> names;
    for (const kx::CpuTest& test : kx::kCpuTests) names.emplace_back(test.name);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << kx::cli::ManualOptionList(names);
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
