// The plan document against the real editor: a first round trip.
#include <gtest/gtest.h>

#include "plan.h"
#include "session.h"
#include "testhost.h"

TEST(smoke, rendersandreadsback) {
    testhost h;
    session s(h);
    fileinfo f;
    f.url = u"/x/y.txt";
    f.filename = u"y.txt";
    f.type = 1;
    s.showlist.append(f);
    renderplan(s);
    EXPECT_EQ(h.editortext(), "/x/y.txt");
    EXPECT_EQ(h.label(0), "[F]/x/y.txt");
    EXPECT_EQ(readplan(s), 0u);
    EXPECT_EQ(s.edittext, u"/x/y.txt");
}
