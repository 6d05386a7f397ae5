// The raster benchmark's frame drawn by Mesa's software GL driver in a child
// process of its own: the driver reads its thread count (LP_NUM_THREADS) once,
// when it is loaded, so each thread count needs a fresh process. The parent
// never loads the driver itself; it asks the child for frames over a pipe.
//
// The child draws what the software rasteriser draws: the same vertices in a
// buffer, the same projection (its 0..1 depth mapped to GL's -1..1), the same
// mip levels with bilinear filtering inside the nearest level, repeat
// addressing, white vertices modulating the texture, no lighting and no
// culling, a 16-bit depth buffer tested less-or-equal, into an 8-bit BGRA
// frame buffer object of the same size.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "RasterFrameScene.h"
#include "platform/gl/EglHeadlessGLBinding.h"

namespace rasterbench {

// One frame's wall and processor time (the processor time of every thread
// of the child: the driver's workers too).
struct FrameTimes {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class CGLSceneDrawer {
public:
    // False when the driver gave no context or frame buffer.
    bool Create(const Scene& scene)
    {
        try {
            m_Binding.Bind(0, kWidth, kHeight, 0);
        } catch (...) {
            return false;
        }
        if (!m_Binding.MakeCurrent())
            return false;
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_Renderer = renderer != nullptr ? renderer : "";

        glGenRenderbuffers(2, m_Renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;

        glGenTextures(1, &m_Texture);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        for (size_t n = 0; n < scene.levels.size(); ++n) {
            const GLsizei side = kTextureSide >> n;
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(n), GL_RGBA8, side, side, 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, scene.levels[n].data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(scene.levels.size()) - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);

        glGenBuffers(2, m_Buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(Vertex)),
                     scene.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.indices.size() * 2), scene.indices.data(),
                     GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, x)));
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, u)));
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex),
                       reinterpret_cast<const void*>(offsetof(Vertex, diffuse)));

        // Row vectors times the rasteriser's matrix are GL's column vectors
        // times the same sixteen numbers; the left factor takes depth from
        // 0..w to -w..w.
        const GLfloat depthToGL[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(depthToGL);
        glMultMatrixf(scene.projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        return glGetError() == GL_NO_ERROR;
    }

    void Draw()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, kTriangles * 3, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

    // ARGB, top row first, as the rasteriser's frame.
    std::vector<uint32_t> ReadFrame()
    {
        std::vector<uint32_t> bottomUp(static_cast<size_t>(kWidth) * kHeight), frame(bottomUp.size());
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.data());
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(&frame[static_cast<size_t>(y) * kWidth],
                        &bottomUp[static_cast<size_t>(kHeight - 1 - y) * kWidth], kWidth * 4);
        return frame;
    }

    const std::string& Renderer() const { return m_Renderer; }

private:
    CEglHeadlessGLBinding m_Binding;
    std::string m_Renderer;
    GLuint m_Renderbuffers[2] = {};
    GLuint m_Framebuffer = 0;
    GLuint m_Texture = 0;
    GLuint m_Buffers[2] = {};
};

// A child process drawing the scene with the driver on the given number of
// threads (0: the driver's own choice, one per processor).
class CLlvmpipeChild {
public:
    explicit CLlvmpipeChild(int threads)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        const Scene& scene = TheScene();
        m_Pid = fork();
        if (m_Pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            RunChild(threads, scene, toChild[0], fromChild[1]);
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_To = toChild[1];
        m_From = fromChild[0];
        uint32_t length = 0;
        if (m_Pid > 0 && ReadAll(m_From, &length, 4) && length > 0 && length < 4096) {
            m_Renderer.resize(length);
            m_Ready = ReadAll(m_From, m_Renderer.data(), length);
        }
    }

    ~CLlvmpipeChild()
    {
        if (m_To >= 0) {
            static_cast<void>(WriteAll(m_To, "q", 1));
            close(m_To);
        }
        if (m_From >= 0)
            close(m_From);
        if (m_Pid > 0)
            waitpid(m_Pid, nullptr, 0);
    }

    CLlvmpipeChild(const CLlvmpipeChild&) = delete;
    CLlvmpipeChild& operator=(const CLlvmpipeChild&) = delete;

    bool Ready() const { return m_Ready; }
    const std::string& Renderer() const { return m_Renderer; }

    bool Frame(FrameTimes& times) { return WriteAll(m_To, "f", 1) && ReadAll(m_From, &times, sizeof(times)); }

    std::vector<uint32_t> ReadFrame()
    {
        std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
        if (!WriteAll(m_To, "r", 1) || !ReadAll(m_From, frame.data(), frame.size() * 4))
            frame.clear();
        return frame;
    }

private:
    static void RunChild(int threads, const Scene& scene, int in, int out)
    {
        const std::string count =
            std::to_string(threads > 0 ? threads : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
        setenv("LP_NUM_THREADS", count.c_str(), 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("EGL_PLATFORM", "surfaceless", 1);
        CGLSceneDrawer drawer;
        if (!drawer.Create(scene)) {
            const uint32_t none = 0;
            static_cast<void>(WriteAll(out, &none, 4));
            return;
        }
        const std::string said = drawer.Renderer() + ", " + count + (threads == 1 ? " thread" : " threads");
        const auto length = static_cast<uint32_t>(said.size());
        if (!WriteAll(out, &length, 4) || !WriteAll(out, said.data(), said.size()))
            return;
        char command = 0;
        while (ReadAll(in, &command, 1) && command != 'q') {
            if (command == 'f') {
                const auto start = std::chrono::steady_clock::now();
                const double cpu = ProcessCpuSeconds();
                drawer.Draw();
                FrameTimes times;
                times.cpuSeconds = ProcessCpuSeconds() - cpu;
                times.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (!WriteAll(out, &times, sizeof(times)))
                    return;
            } else if (command == 'r') {
                const std::vector<uint32_t> frame = drawer.ReadFrame();
                if (!WriteAll(out, frame.data(), frame.size() * 4))
                    return;
            }
        }
    }

    pid_t m_Pid = -1;
    int m_To = -1;
    int m_From = -1;
    bool m_Ready = false;
    std::string m_Renderer;
};

}  // namespace rasterbench
