// Writes the small test extractor of test_program.h to a file, for the command-line tests,
// which need a Windows program that pvpack can rewrite and osslsigncode can sign.
//
//   make_test_extractor FILE
#include <cstdio>
#include <fstream>

#include "bundle/bundle_format.h"
#include "tests/tools/test_program.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_extractor FILE\n");
        return 2;
    }
    std::ofstream(argv[1], std::ios::binary) << pvpack_test::TestExtractor(bundle::kFormatVersion);
    return 0;
}
