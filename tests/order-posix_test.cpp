// A batch killed in the middle of a cycle, one item still aside: its undo plan puts every item
// back where it was.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "batch.h"

TEST(workingorder, killedinthemiddleofacyclethenundone) {
    batchscene sc;
    sc.make({"w/a", "w/b", "w/c"});
    const std::set<std::string> before = sc.disk();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second item has taken the first one's place; the first is still aside.
        plat::setmovehook([](plat::movestep step, std::u16string_view from, std::u16string_view) {
            if (step == plat::movestep::start && plat::toutf8(plat::namepart(from)).rfind("quillory-", 0) == 0) _exit(0);
        });
        sc.batch({"w/a", "w/b", "w/c"}, "b\nc\na", applyorder::working);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch was not stopped in the middle of its cycle";
    std::size_t aside = 0;
    for (const std::string& e : sc.disk()) aside += e.rfind("w/quillory-", 0) == 0;
    EXPECT_EQ(aside, 1u);

    sc.undo(applyorder::working);
    EXPECT_EQ(sc.disk(), before);
}
