#include "core/TextDiff.h"

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// The diff written as one line per entry: " a", "-b", "+c".
QString render(const std::vector<DiffLine>& lines)
{
    QStringList out;
    for (const DiffLine& l : lines)
        out << (l.kind == DiffLine::Same ? u' ' : l.kind == DiffLine::Removed ? u'-' : u'+') + l.text;
    return out.join(u'|');
}

QStringList split(const char* s) { return QString::fromUtf8(s).split(u'|', Qt::SkipEmptyParts); }

TEST(TextDiffTest, MarksRemovedAndAddedLines)
{
    struct Case {
        const char* before;
        const char* after;
        const char* diff;
    };
    const Case cases[] = {
        {"a|b|c", "a|b|c", " a| b| c"},
        {"a|b|c", "a|x|c", " a|-b|+x| c"},
        {"a|b|c", "a|c", " a|-b| c"},
        {"a|c", "a|b|c", " a|+b| c"},
        {"", "a|b", "+a|+b"},
        {"a|b", "", "-a|-b"},
        {"a|b|c|d", "b|a|d|c", "-a| b|-c|+a| d|+c"},
        {"x|a|y", "a", "-x| a|-y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(DiffLines(split(c.before), split(c.after))), QString::fromUtf8(c.diff))
            << c.before << " -> " << c.after;
}

TEST(TextDiffTest, PastTheLimitTheMiddleIsShownRemovedThenAdded)
{
    EXPECT_EQ(render(DiffLines(split("h|a|b|t"), split("h|b|a|t"), 3)), QStringLiteral(" h|-a|-b|+b|+a| t"));
}

}  // namespace
