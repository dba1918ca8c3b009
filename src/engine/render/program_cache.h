#pragma once
// Linked GL programs kept as driver binaries (glGetProgramBinary) in a folder, so that later
// starts load them (glProgramBinary) instead of compiling. Any program can go through it.
//
// An entry is the file "<name>-<key>.bin": the key is a hash of the driver (vendor, renderer,
// version) and of both shader sources, so a new driver or a changed shader never loads an old
// binary; the file holds the key again, the binary format, its length and a checksum. A file
// that fails any check, or that the driver refuses, is logged, deleted and replaced by a
// fresh compile. Storing an entry removes the older ones of the same name. Without a folder,
// or on a driver with no binary formats, every program is compiled as usual.
//
// Needs a current GL context on the calling thread, like the backend.
#include <cstdint>
#include <string>

namespace engine {

class ProgramCache {
  public:
    // `folder` "" keeps no cache. `driver` names the driver in the key; "" asks the
    // current context (tests pass their own to stand for another driver).
    explicit ProgramCache(std::string folder, std::string driver = "");

    // A linked program of the two sources, from the cache when it has a good entry, else
    // compiled (and stored). 0 with an error line when the sources do not compile or link.
    unsigned build(const std::string& name, const std::string& vertex_source,
                   const std::string& fragment_source);

    struct Stats {
        int loaded = 0;    // programs taken from the cache
        int compiled = 0;  // programs compiled from source
        int rejected = 0;  // entries found bad or refused, then replaced
        int stored = 0;    // entries written
    };
    const Stats& stats() const { return stats_; }
    bool enabled() const { return enabled_; }
    // The file an entry of these sources has (tests damage it).
    std::string entry_path(const std::string& name, const std::string& vertex_source,
                           const std::string& fragment_source) const;

  private:
    uint64_t key_of(const std::string& vertex_source, const std::string& fragment_source) const;
    unsigned load(const std::string& path, uint64_t key);
    void store(unsigned program, const std::string& name, const std::string& path, uint64_t key);

    std::string folder_;
    std::string driver_;
    bool enabled_ = false;
    Stats stats_;
};

// Compiles and links a program from source; 0 with an error line when it fails.
// `retrievable` asks the driver to keep its binary available to glGetProgramBinary.
unsigned compile_program(const std::string& vertex_source, const std::string& fragment_source,
                         bool retrievable = false);

}  // namespace engine
