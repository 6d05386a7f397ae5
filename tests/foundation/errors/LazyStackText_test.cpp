/*
 * Tests a captured call stack that is turned into text when first read. Copies made before or
 * after that moment must give the same text, as must several threads that read one object at once.
 */
#include "foundation/errors/LazyStackText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Not inlined, so that its name is on the captured stack.
[[gnu::noinline]] CLazyStackText TakenInANamedFunction()
{
    CLazyStackText stack;
    stack.Capture();
    return stack;
}

TEST(LazyStackText, TextIsMadeOnReadAndCopiesAgree)
{
    EXPECT_STREQ(CLazyStackText().GetText(), "");

    CLazyStackText taken = TakenInANamedFunction();
    // A copy made before the text exists makes the same text itself.
    CLazyStackText early(taken);
    // The first read makes the text in taken. The copy made earlier has to build its own, while
    // late is assigned after the text exists.
    std::string text = taken.GetText();
    EXPECT_NE(text.find("TakenInANamedFunction"), std::string::npos) << text;
    EXPECT_EQ(text.find("CLazyStackText::Capture"), std::string::npos) << "the capture's own frame is left out";
    EXPECT_EQ(early.GetText(), text);
    CLazyStackText late;
    late = taken;
    EXPECT_EQ(late.GetText(), text);
    // The added 1 is the terminating zero, which must fit in the text buffer as well.
    EXPECT_LE(text.size() + 1, CLazyStackText::kTextBytes);
}

TEST(LazyStackText, ThreadsReadingAtOnceSeeOneText)
{
    CLazyStackText taken = TakenInANamedFunction();
    // Sized in advance, so the references handed to the threads stay valid and each thread writes
    // its own string.
    std::vector<std::string> seen(4);
    std::vector<std::thread> readers;
    for (std::string& text : seen)
        readers.emplace_back([&taken, &text] { text = taken.GetText(); });
    for (std::thread& reader : readers)
        reader.join();
    for (const std::string& text : seen)
        EXPECT_EQ(text, seen[0]);
    // Four empty strings would also agree with each other, so the text must not be empty.
    EXPECT_NE(seen[0], "");
}

}  // namespace
