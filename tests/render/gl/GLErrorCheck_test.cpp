/*
 * Makes GL raise the same invalid-enum error again and again on a headless context and verifies
 * that logging stops at a fixed limit, while pending errors are still taken from GL.
 */
#include "render/gl/GLErrorCheck.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "foundation/RecordingLog.h"
#include "platform/gl/EglHeadlessGLBinding.h"

namespace {

TEST(GLErrorCheck, AProcessLogsThirtyErrorsAndThenOnlyClearsThem)
{
    CEglHeadlessGLBinding binding;
    binding.Bind(0, 8, 8, 0);
    // The count belongs to the process, so errors logged before this test are subtracted from the
    // entries expected below.
    const int32_t loggedBefore = GetLoggedGLErrorCount();
    CScopedRecordingLog log;
    for (int frame = 0; frame < 40; ++frame) {
        glEnable(0xffff);  // GL_INVALID_ENUM
        CheckGLErrors();
    }
    EXPECT_EQ(GetLoggedGLErrorCount(), kMaxLoggedGLErrors);
    ASSERT_EQ(static_cast<int32_t>(log.GetEntries().size()), kMaxLoggedGLErrors - loggedBefore);
    EXPECT_EQ(log.GetEntries().front().text, u"invalid enumerant");
    EXPECT_EQ(log.GetEntries().front().level, 1);

    // Past the limit a check still takes the pending code, silently.
    glEnable(0xffff);
    CheckGLErrors();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(static_cast<int32_t>(log.GetEntries().size()), kMaxLoggedGLErrors - loggedBefore);
}

}  // namespace
