// The benchmark's peers: the Perl rename told from util-linux's by what "rename --version" prints.
#include <gtest/gtest.h>

#include "peers.h"

TEST(peers, perlrenamebyitsversiontext) {
    const struct {
        const char* version;
        bool perl;
    } rows[] = {
        {"/usr/bin/rename using File::Rename version 2.01\n", true},  // Debian's "rename" package
        {"/usr/bin/file-rename using File::Rename version 1.13, File::Rename::Options version 1.10\n", true},
        {"perl-rename 1.9\n", true},
        {"rename from util-linux 2.38.1\n", false},
        {"", false},
    };
    for (const auto& r : rows) EXPECT_EQ(perlrename(r.version), r.perl) << r.version;
}
