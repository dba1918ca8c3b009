/*
 * Turns vertex and fragment sources into linked GL programs and keeps the driver's binaries on
 * disk between runs. build() hashes driver and sources into a key, tries load() on the file named
 * after it, and otherwise compiles and hands the result to store(). load() and store() share one
 * layout, a Header followed by the binary, so a change to either side must be made in both. The
 * constructor decides once whether caching is on; when it is off, build() only compiles. Failures
 * in the cache itself are logged or passed over and never stop a program from being compiled.
 */
#include "engine/render/program_cache.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'P', 'P', 'G', 'L', 'P', 'R', 'G', '1'};

// The fixed part in front of the binary.
struct Header {
    // Header is written and read as raw memory, so its field order and sizes are the file format:
    // 8 + 8 + 8 + 4 + 4 = 32 bytes without padding.
    char magic[8];
    uint64_t key;
    uint64_t checksum;
    uint32_t format;
    uint32_t length;
};

// FNV-1a: a cache key and a check against damage, not a defence against tampering.
uint64_t fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t fnv1a(const std::string& s, uint64_t h) {
    // The length first, so that moving text from one part to the next changes the key.
    const uint64_t n = s.size();
    // The hash of the length seeds the hash of the text. Without it, "ab" + "c" and "a" + "bc"
    // would feed the same bytes and share a key.
    return fnv1a(s.data(), s.size(), fnv1a(&n, sizeof n, h));
}

std::string hex(uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, one hex digit per 4 bits: 0x2f becomes fourteen zeros and then "2f".
    // The fixed width of 16 is what store() counts on to recognise entries.
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = digits[v & 15];
    return out;
}

const char* gl_text(GLenum what) {
    const auto* s = reinterpret_cast<const char*>(glGetString(what));
    // glGetString() returns null on an error, and building a std::string from null is undefined,
    // hence the empty text.
    return s ? s : "";
}

GLuint compile_shader(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        log_error(std::string("Shader does not compile: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool linked(GLuint program) {
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok != 0;
}

}  // namespace

unsigned compile_program(const std::string& vertex_source, const std::string& fragment_source,
                         bool retrievable) {
    GLuint v = compile_shader(GL_VERTEX_SHADER, vertex_source);
    GLuint f = v ? compile_shader(GL_FRAGMENT_SHADER, fragment_source) : 0;
    if (!v || !f) {
        // Either v is 0, which GL ignores here, or only the fragment shader failed and v has to be
        // released.
        glDeleteShader(v);
        return 0;
    }
    GLuint prog = glCreateProgram();
    // The hint takes effect at link time, so it has to be set before glLinkProgram().
    if (retrievable) glProgramParameteri(prog, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    // Attached shaders are only marked for deletion; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    if (!linked(prog)) {
        char log[2048] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        log_error(std::string("Shader program does not link: ") + log);
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

ProgramCache::ProgramCache(std::string folder, std::string driver)
    : folder_(std::move(folder)), driver_(std::move(driver)) {
    if (folder_.empty()) return;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) {
        log_info("Shader cache: the GL driver keeps no program binaries; shaders are compiled");
        return;
    }
    if (driver_.empty())
        driver_ = std::string(gl_text(GL_VENDOR)) + "|" + gl_text(GL_RENDERER) + "|" +
                  gl_text(GL_VERSION);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // create_directories() also returns false when the folder already exists, so the outcome is
    // judged by whether a directory is there now.
    if (!fs::is_directory(folder_, ec)) {
        log_warning("Shader cache: cannot make the folder '" + folder_ + "'; shaders are compiled");
        return;
    }
    enabled_ = true;
}

uint64_t ProgramCache::key_of(const std::string& vs, const std::string& fs_src) const {
    // Chained from the inside out: driver, then vertex source, then fragment source. Another order
    // would give other keys and orphan the existing files.
    return fnv1a(fs_src, fnv1a(vs, fnv1a(driver_, 1469598103934665603ull)));
}

std::string ProgramCache::entry_path(const std::string& name, const std::string& vs,
                                     const std::string& fs_src) const {
    return (fs::path(folder_) / (name + "-" + hex(key_of(vs, fs_src)) + ".bin")).string();
}

unsigned ProgramCache::build(const std::string& name, const std::string& vs,
                             const std::string& fs_src) {
    if (!enabled_) {
        const unsigned prog = compile_program(vs, fs_src);
        if (prog) ++stats_.compiled;
        return prog;
    }
    const uint64_t key = key_of(vs, fs_src);
    const std::string path = entry_path(name, vs, fs_src);
    // 0 covers both a missing entry and a rejected one; either way the program is compiled below
    // and stored under the same path.
    if (const unsigned prog = load(path, key)) {
        ++stats_.loaded;
        return prog;
    }
    const unsigned prog = compile_program(vs, fs_src, true);
    if (!prog) return 0;
    ++stats_.compiled;
    store(prog, name, path, key);
    return prog;
}

unsigned ProgramCache::load(const std::string& path, uint64_t key) {
    std::error_code ec;
    // A missing file is an ordinary miss: nothing is logged and it does not count as rejected.
    if (!fs::exists(path, ec)) return 0;
    const std::optional<std::string> bytes = read_file(path);
    std::string fault;
    Header h{};
    if (!bytes || bytes->size() < sizeof h) {
        fault = "shorter than its header";
    } else {
        // The checks below run in a fixed order: the length must match before the checksum reads
        // h.length bytes, or a bad header could send it past the end of the buffer.
        std::memcpy(&h, bytes->data(), sizeof h);
        const char* binary = bytes->data() + sizeof h;
        if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0)
            fault = "not a program cache file";
        else if (h.key != key)
            fault = "made for other sources or another driver";
        else if (bytes->size() - sizeof h != h.length)
            fault = "of the wrong length";
        else if (fnv1a(binary, h.length) != h.checksum)
            fault = "damaged (checksum)";
    }
    if (fault.empty()) {
        GLuint prog = glCreateProgram();
        glProgramBinary(prog, static_cast<GLenum>(h.format), bytes->data() + sizeof h,
                        static_cast<GLsizei>(h.length));
        // A driver update may refuse binaries of its older self: that is no error.
        if (glGetError() == GL_NO_ERROR && linked(prog)) return prog;
        glDeleteProgram(prog);
        fault = "refused by the driver";
    }
    ++stats_.rejected;
    log_info("Shader cache: '" + path + "' is " + fault + "; compiling the program again");
    fs::remove(path, ec);
    return 0;
}

void ProgramCache::store(unsigned prog, const std::string& name, const std::string& path,
                         uint64_t key) {
    GLint length = 0;
    glGetProgramiv(prog, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> binary(static_cast<size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(prog, length, &written, &format, binary.data());
    if (glGetError() != GL_NO_ERROR || written <= 0) return;
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.key = key;
    h.format = format;
    h.length = static_cast<uint32_t>(written);
    h.checksum = fnv1a(binary.data(), h.length);

    // Older entries of this program (other sources, another driver) are of no more use.
    std::error_code ec;
    const std::string prefix = name + "-";
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
        const std::string file = e.path().filename().string();
        // 20 is 16 hex digits plus ".bin". The exact size keeps programs with a common beginning
        // apart: for "sky", the file "sky-box-<key>.bin" starts with "sky-" but is 4 characters
        // too long.
        if (file.size() == prefix.size() + 20 && file.starts_with(prefix) &&
            file.ends_with(".bin") && e.path().string() != path)
            fs::remove(e.path(), ec);
    }
    // Written aside and renamed in: a crash mid-write leaves no half entry under the name.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(binary.data(), h.length);
        // Closed before the test, because buffered bytes may fail to reach the disk only at this
        // point.
        out.close();
        if (!out) {
            log_warning("Shader cache: cannot write '" + temp + "'");
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        // The message is built before remove() reuses ec.
        log_warning("Shader cache: cannot write '" + path + "': " + ec.message());
        fs::remove(temp, ec);
        return;
    }
    ++stats_.stored;
}

}  // namespace engine
