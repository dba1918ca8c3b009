// The program cache on a real GLES context (SDL's offscreen driver): entries are loaded on
// the next start, and a damaged, stale or foreign entry is replaced by a compile.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/render/program_cache.h"
#include "offscreen_window_test.h"
#include "support/test_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The tests that follow an entry from one start to the next put several ProgramCache objects in
// turn over one folder, so each new object finds only what earlier ones left on disk. The
// fixture's build() asks a cache for a program, checks it on the live GL context and keeps its id
// until TearDown(). Counters in stats() and the files in the folder then tell a load from a
// compile. The window must be open before a build, since GL calls need a current context.
const std::string kVertex = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); }
)";
// u_color and u_mvp both feed an output, so the linker keeps them active; build() relies on that
// when it expects locations of 0 or more.
const std::string kFragment = R"(#version 300 es
precision mediump float;
uniform vec4 u_color;
out vec4 o_color;
void main() { o_color = u_color; }
)";

// A GL context alone: the cache compiles and links without a renderer.
class ProgramCacheTest : public OffscreenWindowTest {
  protected:
    void SetUp() override {
        OpenWindow(16, 16, false);
        // GTEST_SKIP() returns from OpenWindow() alone, so the setup has to stop itself here.
        if (IsSkipped()) return;
        folder = own.file("cache");
        // enabled() is also false for an empty folder name, so the folder is set first; a false
        // here then points to the driver.
        if (!ProgramCache(folder).enabled()) GTEST_SKIP() << "the driver keeps no binaries";
    }
    void TearDown() override {
        // The ids are deleted while the context is current; the base TearDown() destroys the
        // window.
        for (unsigned p : programs) glDeleteProgram(p);
        OffscreenWindowTest::TearDown();
    }
    // A program of `cache`, checked usable: linked, with its uniforms where they belong.
    unsigned build(ProgramCache& cache, const std::string& fragment = kFragment) {
        const unsigned p = cache.build("flat", kVertex, fragment);
        if (p) {
            programs.push_back(p);
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            EXPECT_TRUE(ok);
            EXPECT_GE(glGetUniformLocation(p, "u_mvp"), 0);
            EXPECT_GE(glGetUniformLocation(p, "u_color"), 0);
        }
        return p;
    }
    int files() const {
        int n = 0;
        // directory_iterator throws when the folder is missing, so the folder must exist by now.
        for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    testsupport::TestFolder own;
    std::string folder;  // the cache's, in the test's own
    std::vector<unsigned> programs;
};

TEST_F(ProgramCacheTest, TheNextStartLoadsWhatTheFirstCompiled) {
    ProgramCache first(folder);
    ASSERT_NE(build(first), 0u);
    EXPECT_EQ(first.stats().compiled, 1);
    EXPECT_EQ(first.stats().stored, 1);
    EXPECT_TRUE(fs::exists(first.entry_path("flat", kVertex, kFragment)));

    // A fresh object counts from zero, so loaded 1 with compiled 0 shows that the program came
    // from the file.
    ProgramCache next(folder);
    ASSERT_NE(build(next), 0u);
    EXPECT_EQ(next.stats().loaded, 1);
    EXPECT_EQ(next.stats().compiled, 0);
    EXPECT_EQ(next.stats().rejected, 0);
}

TEST_F(ProgramCacheTest, ADamagedEntryIsCompiledAgainAndReplaced) {
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    // The edits follow the entry's layout: magic at 0, key at 8, checksum at 16, binary from 32.
    // The flipped byte lands in the middle of the binary: in a file of 1000 bytes it is byte 516.
    const Damage damages[] = {
        {"empty file", [](std::string& b) { b.clear(); }},
        {"cut inside the header", [](std::string& b) { b.resize(20); }},
        {"cut inside the binary", [](std::string& b) { b.resize(b.size() - 1); }},
        {"a longer file", [](std::string& b) { b += "x"; }},
        {"other magic", [](std::string& b) { b[0] = 'X'; }},
        {"another key", [](std::string& b) { b[8] ^= 1; }},
        {"a flipped binary byte", [](std::string& b) { b[b.size() / 2 + 16] ^= 0x5A; }},
        // What a driver update looks like: a sound file whose binary the driver refuses.
        {"a binary the driver refuses",
         [](std::string& b) {
             for (size_t i = 32; i < b.size(); ++i) b[i] = static_cast<char>(i * 7);
             uint64_t h = 1469598103934665603ull;
             // The sum covers the bytes from 32 on. The unsigned cast matters: a negative char
             // would be sign-extended and change the upper bits of h.
             for (size_t i = 32; i < b.size(); ++i)
                 h = (h ^ static_cast<unsigned char>(b[i])) * 1099511628211ull;
             std::memcpy(b.data() + 16, &h, sizeof h);  // the checksum after magic and key
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Without a clean folder the next round would load the previous round's entry instead of
        // writing a new one.
        fs::remove_all(folder);
        ProgramCache first(folder);
        ASSERT_NE(build(first), 0u);
        const std::string path = first.entry_path("flat", kVertex, kFragment);
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        d.apply(bytes);
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the next cache reads them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

        ProgramCache damaged(folder);
        ASSERT_NE(build(damaged), 0u);
        EXPECT_EQ(damaged.stats().rejected, 1);
        EXPECT_EQ(damaged.stats().compiled, 1);
        EXPECT_EQ(damaged.stats().stored, 1);

        // A third start proves that the replacement entry is itself loadable.
        ProgramCache after(folder);
        ASSERT_NE(build(after), 0u);
        EXPECT_EQ(after.stats().loaded, 1);
    }
}

TEST_F(ProgramCacheTest, ChangedSourcesOrAnotherDriverCompileAndDropTheOldEntry) {
    ProgramCache first(folder);
    ASSERT_NE(build(first), 0u);

    // A GLSL comment changes the text but not the program, so build()'s uniform checks still hold.
    const std::string changed = kFragment + "// a changed shader\n";
    ProgramCache edited(folder);
    ASSERT_NE(build(edited, changed), 0u);
    EXPECT_EQ(edited.stats().loaded, 0);
    EXPECT_EQ(edited.stats().compiled, 1);
    EXPECT_EQ(files(), 1);
    EXPECT_TRUE(fs::exists(edited.entry_path("flat", kVertex, changed)));

    // The sources equal the previous build's, so only the driver string can cause this compile.
    ProgramCache other_driver(folder, "another driver");
    ASSERT_NE(build(other_driver, changed), 0u);
    EXPECT_EQ(other_driver.stats().loaded, 0);
    EXPECT_EQ(other_driver.stats().compiled, 1);
    EXPECT_EQ(files(), 1);
}

TEST_F(ProgramCacheTest, SourcesThatDoNotCompileGiveZeroAndStoreNothing) {
    ProgramCache cache(folder);
    // Called directly, as build() of the fixture is for programs that link.
    EXPECT_EQ(cache.build("broken", kVertex, "#version 300 es\nthis is not glsl\n"), 0u);
    EXPECT_EQ(cache.stats().stored, 0);
    EXPECT_EQ(files(), 0);
}

TEST_F(ProgramCacheTest, WithoutAFolderEveryProgramIsCompiled) {
    ProgramCache none("");
    EXPECT_FALSE(none.enabled());
    ASSERT_NE(build(none), 0u);
    // The same object compiles the same sources twice, so nothing is kept in memory between builds
    // either.
    ASSERT_NE(build(none), 0u);
    EXPECT_EQ(none.stats().compiled, 2);
    EXPECT_EQ(files(), 0);
}

}  // namespace
}  // namespace engine
