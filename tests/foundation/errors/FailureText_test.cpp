/*
 * Tests the text made for a failure from the exception currently being handled. A table of
 * throwing functions covers the program's own exceptions with and without text, detail and code,
 * the stream exception, a standard exception and a thrown int.
 */
#include "foundation/errors/FailureText.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/errors/IOException.h"

namespace {

// What a log line says of each kind of failure: never an empty text.
TEST(FailureText, EachKindOfFailureSaysWhatItIs)
{
    // Text, detail and code combine as "text: detail (code)". An empty detail drops the colon, a
    // missing text leaves the bare code, and stream failures show no code.
    const struct {
        std::function<void()> fail;
        std::u16string text;
    } cases[] = {
        {[] { ZV_THROW(0x80044288u, "a magic text other than the media file's"); },
         u"a magic text other than the media file's (0x80044288)"},
        {[] { ZV_THROW(kErrorGeneric); }, u"0x80004005"},
        {[] { ZV_THROW_DETAIL(kErrorGeneric, "the address could not be opened", "HTTP status 404"); },
         u"the address could not be opened: HTTP status 404 (0x80004005)"},
        {[] { ZV_THROW_DETAIL(kErrorGeneric, "the presentation does not parse", ""); },
         u"the presentation does not parse (0x80004005)"},
        {[] { ThrowIOException(); }, u"IOLibrary Exception"},
        {[] { ThrowIOException("No such file or directory"); }, u"IOLibrary Exception: No such file or directory"},
        {[] { throw std::runtime_error("no room"); }, u"no room"},
        {[] { throw 3; }, u"an unknown failure"},
    };
    for (const auto& c : cases) {
        CString text;
        try {
            c.fail();
        } catch (...) {
            // Must run inside the handler, because the call takes no argument and relies on the
            // exception in flight.
            text = CurrentFailureText();
        }
        EXPECT_EQ(text.ToU16String(), c.text);
    }
}

}  // namespace
