/*
 * Checks how glTF bytes become a Model and how a Model becomes nodes in a world. The parser tests
 * start from a small generated car, change its JSON or its bytes, and expect either a model in
 * engine space or a null result with a one-line error that starts with the asset name. The loader
 * tests go through the model cache, which the whole process shares, so they clear it around
 * themselves and compare parse counts with a count taken just before. The last tests build a model
 * below a template's node and look up the nodes that are required.
 */
#include "engine/render/model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_instance.h"
#include "engine/render/renderer.h"
#include "support/counted_file_assets.h"
#include "support/gltf_fixture.h"
#include "support/test_folder.h"

namespace engine {
namespace {

using test_gltf::Glb;
using test_gltf::make_car;

// Error lines logged while alive.
struct LoggedErrors {
    // Declared before the sink, so the list exists by the time the sink can be called. The sink
    // captures this object's address, so the object must stay where it was made until its
    // destructor removes the sink.
    std::vector<std::string> lines;
    int sink = add_log_sink([this](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) lines.emplace_back(m);
    });
    ~LoggedErrors() { remove_log_sink(sink); }
};

// Finds a node by its path from the root. A missing path is recorded as a failure and node 0 is
// returned in its place, so the test can go on and report more; a model with no nodes at all makes
// at() throw. The reference points into the model and lives no longer than it.
const ModelNode& node_at(const Model& m, const char* path) {
    const int i = m.find(path);
    EXPECT_GE(i, 0) << path;
    return m.nodes.at(i < 0 ? 0 : i);
}

TEST(ModelParse, GoodFileGivesNamedNodesMeshesAndMaterialsInEngineSpace) {
    std::string error;
    ModelPtr m = parse_model(make_car(2.0f).bytes(), "Assets/Models/Car.glb", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->asset, "Assets/Models/Car.glb");
    ASSERT_EQ(m->roots.size(), 1u);
    EXPECT_EQ(m->nodes[m->roots[0]].name, "Car");
    EXPECT_EQ(m->triangle_count(), 24u);  // the body and the lamp, 12 each

    const ModelNode& car = node_at(*m, "Car");
    ASSERT_EQ(car.parts.size(), 1u);
    const Mesh& body = *car.parts[0].mesh;
    // Each of the box's 6 faces has 4 vertices of its own, since the faces meet at sharp edges and
    // need different normals: 6 * 4 = 24 vertices and 6 * 2 = 12 triangles.
    EXPECT_EQ(body.vertex_count(), 24u);
    EXPECT_EQ(body.triangle_count(), 12u);
    ASSERT_EQ(body.uvs.size(), body.vertex_count());
    EXPECT_NEAR(body.bounds.size().x, 2.0f, 1e-5f);
    // Mirroring into the left-handed frame keeps every face facing out, with the winding
    // the engine's own meshes use (add_triangle: cross(b - a, c - a) along the normal).
    for (size_t k = 0; k < body.indices.size(); k += 3) {
        const Vec3 a = body.positions[body.indices[k]], b = body.positions[body.indices[k + 1]],
                   c = body.positions[body.indices[k + 2]];
        const Vec3 n = body.normals[body.indices[k]];
        // Two separate conditions: the winding agrees with the stored normal, and the normal
        // points away from the origin, which lies inside the body. Mirroring positions and normals
        // without swapping two indices of each triangle would break the first and still pass the
        // second.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0) << "triangle " << k / 3;
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0) << "triangle " << k / 3;
    }

    // The model's left (+X in glTF) is the engine's -X.
    const ModelNode& wheel = node_at(*m, "Car/Wheels/FL");
    EXPECT_NEAR(wheel.position.x, -0.8f, 1e-5f);
    EXPECT_NEAR(wheel.position.y, -0.3f, 1e-5f);
    EXPECT_NEAR(wheel.position.z, 1.2f, 1e-5f);
    // A turn toward the model's left stays a turn toward its left.
    const ModelNode& head = node_at(*m, "Car/Lights/Head");
    const Vec3 facing = head.rotation * kForward;
    EXPECT_NEAR(facing.x, -1.0f, 1e-5f);
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
    // The mirroring goes into positions and rotations; the scale must stay positive.
    EXPECT_NEAR(head.scale.x, 0.2f, 1e-5f);
    // The car has no such wheel, and find answers an unknown path with -1.
    EXPECT_EQ(m->find("Car/Wheels/RR"), -1);

    const Material& paint = *car.parts[0].material;
    EXPECT_EQ(paint.name(), "Paint");
    EXPECT_EQ(paint.kind(), ShaderKind::Lit);
    EXPECT_NEAR(paint.color().r, 0.8f, 1e-5f);
    EXPECT_NEAR(paint.color().g, 0.1f, 1e-5f);
    EXPECT_NEAR(paint.get_float("_Metallic"), 0.3f, 1e-5f);
    EXPECT_NEAR(paint.get_float("_Roughness"), 0.6f, 1e-5f);
    // The property is absent, not black, when the material doesn't glow.
    EXPECT_FALSE(paint.has_color("_EmissionColor"));
    ASSERT_TRUE(paint.main_texture());
    const Texture& tex = *paint.main_texture();
    ASSERT_EQ(tex.width(), 2);
    EXPECT_EQ(tex.pixels()[0], 255);  // top left is red
    EXPECT_EQ(tex.pixels()[1], 0);
    const Material& lamp = *head.parts.at(0).material;
    EXPECT_NEAR(lamp.get_color("_EmissionColor", Color(0, 0, 0)).g, 0.9f, 1e-5f);
}

// Strength multiplies the emissive colour: the lamp's red of 1 becomes 4 and must not be clamped
// to 1. A blended material leaves the lit shader for the transparent one, which is unlit.
TEST(ModelParse, EmissiveStrengthAndBlendAlphaMapOntoTheShaders) {
    Glb g = make_car();
    g.json["materials"][1]["extensions"]["KHR_materials_emissive_strength"]["emissiveStrength"] =
        4.0;
    g.json["materials"][0]["alphaMode"] = "BLEND";
    std::string error;
    ModelPtr m = parse_model(g.bytes(), "Car.glb", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(node_at(*m, "Car").parts[0].material->kind(), ShaderKind::UnlitTransparent);
    const Material& lamp = *node_at(*m, "Car/Lights/Head").parts[0].material;
    EXPECT_NEAR(lamp.get_color("_EmissionColor").r, 4.0f, 1e-5f);
}

// The same model as glTF's JSON text (".gltf", its buffer a base64 "data:" address) reads
// as the binary file does; the name, not the bytes, says which form a file is.
TEST(ModelParse, TextGltfReadsLikeTheBinaryFile) {
    const Glb car = make_car(2.0f);
    std::string error;
    ModelPtr text = parse_model(car.text(), "Assets/Models/Car.gltf", error);
    ASSERT_TRUE(text) << error;
    ModelPtr binary = parse_model(car.bytes(), "Assets/Models/Car.glb", error);
    ASSERT_TRUE(binary) << error;
    EXPECT_EQ(text->triangle_count(), binary->triangle_count());
    EXPECT_EQ(text->nodes.size(), binary->nodes.size());
    EXPECT_NEAR(node_at(*text, "Car/Wheels/FL").position.x, -0.8f, 1e-5f);
    EXPECT_NEAR(node_at(*text, "Car").parts[0].mesh->bounds.size().x, 2.0f, 1e-5f);
    ASSERT_TRUE(node_at(*text, "Car").parts[0].material->main_texture());

    // Each form under the other's extension must fail, with the message for the form that the name
    // promised.
    EXPECT_EQ(parse_model(car.bytes(), "Assets/Models/Car.gltf", error), nullptr);
    // rfind with position 0 can match only at the start, so comparing it with 0 is a test for a
    // prefix. The tests below use the same idiom.
    EXPECT_EQ(error.rfind("Assets/Models/Car.gltf: not a valid glTF (", 0), 0u) << error;
    EXPECT_EQ(parse_model(car.text(), "Assets/Models/Car.glb", error), nullptr);
    EXPECT_NE(error.find("not a valid binary glTF"), std::string::npos) << error;
}

// A buffer or image that names another file (an absolute path, "../") is refused, even
// when that file exists and holds exactly the bytes the model needs: a model from the
// resources must not read whatever the device has.
TEST(ModelParse, BuffersAndImagesNamingOutsideFilesAreRefusedUnread) {
    const Glb car = make_car();
    const testsupport::TestFolder folder;
    const std::string bin_path = folder.file("outside.bin");
    {
        FILE* f = std::fopen(bin_path.c_str(), "wb");
        ASSERT_TRUE(f);
        // The real bytes go into the file so that a parser which did open it would succeed; a null
        // result then can't be put down to bad data. The file is closed before any parse, so
        // nothing is left in a write buffer.
        std::fwrite(car.bin.data(), 1, car.bin.size(), f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* asset;
    };
    Glb text_buffer = car;
    text_buffer.json["buffers"][0]["uri"] = bin_path;
    Glb relative_buffer = car;
    // The run of ".." climbs toward the root of the file system, and the absolute path then leads
    // down again to the same file.
    relative_buffer.json["buffers"][0]["uri"] = "../../../../../../../.." + bin_path;
    Glb second_buffer = car;  // a .glb's binary chunk is buffer 0; buffer 1 names the file
    second_buffer.json["buffers"][1] = {{"byteLength", car.bin.size()}, {"uri", bin_path}};
    // Without a view that uses it, the second buffer might never be needed and the case would
    // prove nothing.
    second_buffer.json["bufferViews"][0]["buffer"] = 1;
    Glb image_file = car;
    // The whole image entry is replaced, so no buffer view is left to take the picture from.
    image_file.json["images"][0] = {{"uri", bin_path}};
    const Case cases[] = {
        {"text glTF, absolute path", text_buffer.text(), "Outside.gltf"},
        {"text glTF, relative path", relative_buffer.text(), "Outside.gltf"},
        {"binary glTF, second buffer", second_buffer.bytes(), "Outside.glb"},
        {"image file", image_file.bytes(), "Outside.glb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(parse_model(c.bytes, c.asset, error), nullptr);
        EXPECT_EQ(error.rfind(std::string(c.asset) + ": ", 0), 0u) << error;
        // A line break inside the message would split it into two lines in the log.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// One way to break the car. The bytes come from a function, so each damaged file is built only
// when its turn comes and under its case's trace.
struct Damage {
    const char* name;
    std::function<std::string()> bytes;
    const char* error;  // part of the error line, after the file name
};

// Makes a fresh car, lets the caller change its JSON or binary data, and writes the file out
// afterwards. Damage made this way sits in the content; the cases that edit the finished string
// damage the container around it.
std::string with(const std::function<void(Glb&)>& change) {
    Glb g = make_car();
    change(g);
    return g.bytes();
}

TEST(ModelParse, DamagedFilesAreOneErrorLineNamingTheFile) {
    // The lambdas below hold this string by reference, so it must outlive the loop that calls
    // them.
    const std::string good = make_car().bytes();
    const Damage cases[] = {
        {"empty", [] { return std::string(); }, "not a valid binary glTF"},
        {"truncated", [&] { return good.substr(0, good.size() / 2); }, "not a valid binary glTF"},
        {"header only", [&] { return good.substr(0, 12); }, "not a valid binary glTF"},
        {"bad magic", [&] { return "glTX" + good.substr(4); }, "not a valid binary glTF"},
        {"JSON chunk is not JSON",
         [&] {
             std::string b = good;
             // A binary glTF starts with a 12 byte header and an 8 byte chunk header, so the JSON
             // text begins at byte 20. Six bytes replace six, which leaves all lengths right and
             // only the text unreadable.
             b.replace(20, 6, "{{{{{{");
             return b;
         },
         "not a valid binary glTF"},
        {"chunk length past the end",
         [&] {
             std::string b = good;
             const uint32_t huge = 0x7FFFFFF0;
             // Byte 12 holds the length of the first chunk, which now claims far more than the
             // file has.
             std::memcpy(&b[12], &huge, 4);
             return b;
         },
         "not a valid binary glTF"},
        {"accessor's buffer view missing",
         [] { return with([](Glb& g) { g.json["accessors"][0]["bufferView"] = 42; }); },
         "buffer view"},
        {"buffer view past its buffer",
         [] { return with([](Glb& g) { g.json["bufferViews"][1]["byteOffset"] = 1u << 30; }); },
         "past the end of its buffer"},
        {"accessor count past its view",
         [] { return with([](Glb& g) { g.json["accessors"][1]["count"] = 100000; }); },
         "past the end of its buffer view"},
        {"accessor offset past its view",
         [] { return with([](Glb& g) { g.json["accessors"][2]["byteOffset"] = 0xFFFFFFF0u; }); },
         "past the end of its buffer view"},
        {"stride shorter than an element",
         [] { return with([](Glb& g) { g.json["bufferViews"][0]["byteStride"] = 4; }); },
         "stride shorter"},
        {"positions as integers",
         [] { return with([](Glb& g) { g.json["accessors"][0]["componentType"] = 5123; }); },
         "wrong component type"},
        {"normals as VEC2",
         [] { return with([](Glb& g) { g.json["accessors"][1]["type"] = "VEC2"; }); }, "NORMAL"},
        {"indices as floats",
         [] { return with([](Glb& g) { g.json["accessors"][3]["componentType"] = 5126; }); },
         "wrong component type"},
        {"an index past the vertices",
         [] {
             return with([](Glb& g) {
                 // View 3 holds the indices. For indices of two or more bytes, stored low byte
                 // first, this sets the second byte of the first one: 0x7F * 256 = 32512 at least,
                 // far past the 24 vertices.
                 g.bin[g.json["bufferViews"][3]["byteOffset"].get<size_t>() + 1] = '\x7F';
             });
         },
         "past the 24 vertices"},
        {"missing accessor",
         [] { return with([](Glb& g) { g.json["meshes"][0]["primitives"][0]["indices"] = 9; }); },
         "accessor"},
        {"missing mesh", [] { return with([](Glb& g) { g.json["nodes"][0]["mesh"] = 5; }); },
         "mesh 5 does not exist"},
        {"missing material",
         [] { return with([](Glb& g) { g.json["meshes"][0]["primitives"][0]["material"] = 7; }); },
         "material 7"},
        {"missing texture",
         [] {
             return with([](Glb& g) {
                 // The material stays valid apart from this number, so the error has to come from
                 // following the link to the texture.
                 g.json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 3;
             });
         },
         "texture 3"},
        {"image that does not decode",
         [] {
             return with([](Glb& g) {
                 const size_t at = g.json["bufferViews"][4]["byteOffset"].get<size_t>();
                 // Overwrites the start of the picture's data, where its format is recognised,
                 // without changing its length, so the views still fit and only the decoding
                 // fails.
                 g.bin.replace(at, 2, "XX");
             });
         },
         "does not decode"},
        {"image's buffer view past its buffer",
         [] { return with([](Glb& g) { g.json["bufferViews"][4]["byteLength"] = 1u << 20; }); },
         "past the end of its buffer"},
        {"missing child", [] { return with([](Glb& g) { g.json["nodes"][1]["children"] = {8}; }); },
         "node 8"},
        {"node its own child",
         [] { return with([](Glb& g) { g.json["nodes"][3]["children"] = {1}; }); },
         "more than one parent"},
        {"missing default scene", [] { return with([](Glb& g) { g.json["scene"] = 3; }); },
         "scene"},
        {"no meshes",
         [] {
             return with([](Glb& g) {
                 // The meshes stay in the file but no node uses them: what counts is what the
                 // nodes would show.
                 for (auto& n : g.json["nodes"]) n.erase("mesh");
             });
         },
         "no triangle meshes"},
        {"only points",
         [] {
             return with([](Glb& g) {
                 // Mode 0 is points in glTF. The primitives are well formed but give no triangles,
                 // so nothing drawable is left.
                 for (auto& mesh : g.json["meshes"]) mesh["primitives"][0]["mode"] = 0;
             });
         },
         "no triangle meshes"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string error;
        EXPECT_EQ(parse_model(d.bytes(), "Assets/Models/Broken.glb", error), nullptr);
        EXPECT_EQ(error.rfind("Assets/Models/Broken.glb: ", 0), 0u) << error;
        // The text is checked as well as the null result, so a case can't pass because some other
        // check refused the file first.
        EXPECT_NE(error.find(d.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Damage no table foresees: digits of the JSON changed (indices, offsets, counts and types
// that still parse) and bytes of the binary chunk flipped, from a fixed seed. Each parse
// must end in a model or an error line; the sanitizer build checks that none reads astray.
TEST(ModelParse, RandomDamageNeverCrashes) {
    const std::string good = make_car().bytes();
    uint32_t chunk = 0;
    // Reads the JSON chunk's length from the header, to keep the two kinds of damage inside their
    // own chunks.
    std::memcpy(&chunk, &good[12], 4);
    const size_t json_end = 20 + chunk;
    // The standard fixes the numbers this generator gives for a seed, and plain remainders are
    // used in place of the library's distributions, whose results may differ between platforms. A
    // failing round can therefore be repeated.
    std::mt19937 random(1234);
    int failed = 0;
    for (int round = 0; round < 400; ++round) {
        std::string b = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            // Even rounds damage the JSON and odd rounds the binary data, 200 of each, with 1 to 4
            // changes a round.
            if (round % 2 == 0) {
                // Starts at a random byte of the JSON and walks on to the next digit. If none
                // follows before the end of the chunk, this change is skipped.
                size_t at = 20 + random() % (json_end - 20);
                while (at < json_end && !std::isdigit(static_cast<unsigned char>(b[at]))) ++at;
                if (at < json_end) b[at] = static_cast<char>('0' + random() % 10);
            } else {
                // The 8 bytes after the JSON are the binary chunk's own header and are left alone.
                // The mask runs from 1 to 255, never 0, so each flip really changes its byte.
                b[json_end + 8 + random() % (b.size() - json_end - 8)] ^=
                    static_cast<char>(1 + random() % 255);
            }
        }
        std::string error;
        // Surviving the damage is allowed, since a changed digit or colour can still make a valid
        // file; only a failure has its message checked.
        if (!parse_model(b, "Fuzz.glb", error)) {
            ++failed;
            EXPECT_EQ(error.rfind("Fuzz.glb: ", 0), 0u) << error;
        }
    }
    EXPECT_GT(failed, 0);  // the damage did reach the checks
}

// Gives each test an empty model cache and a world that reads from files held in memory. The
// assets are declared before the world, so they are destroyed after it and the world's pointer to
// them stays good.
class ModelLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_model_cache();
        register_render_components(world.registry());
        world.set_assets(&assets);
        assets.files["Assets/Models/Car.glb"] = make_car().bytes();
    }
    void TearDown() override {
        // The nodes go first, so none of them still holds a model when the cache is cleared.
        world.destroy_all();
        clear_model_cache();
    }
    test_gltf::MemoryAssets assets;
    World world;
};

TEST_F(ModelLoad, SameBytesParseOnceAndUpdatedBytesParseAgain) {
    // The counter runs on through the whole process, so only the difference from here means
    // anything.
    const uint64_t before = model_parse_count();
    ModelPtr a = load_model(&assets, "Assets/Models/Car.glb");
    ModelPtr b = load_model(&assets, "Assets/Models/Car.glb");
    ASSERT_TRUE(a);
    // The same object, not just an equal one: both loads share the cached model.
    EXPECT_EQ(a, b);
    EXPECT_EQ(model_parse_count(), before + 1);

    // An updated resource replaces the file under the same name.
    assets.files["Assets/Models/Car.glb"] = make_car(3.0f).bytes();
    ModelPtr c = load_model(&assets, "Assets/Models/Car.glb");
    ASSERT_TRUE(c);
    // The old model is still held by a, so its address can't have been reused and a different
    // pointer does mean a different model.
    EXPECT_NE(c, a);
    EXPECT_NEAR(c->nodes[0].parts[0].mesh->bounds.size().x, 3.0f, 1e-5f);
    EXPECT_EQ(model_parse_count(), before + 2);
}

// Counts reads and parses apart. An unchanged file costs neither, a replaced file with the same
// bytes costs one read, and new bytes cost a read and a parse.
TEST(ModelLoadFromFiles, AnUnchangedFileIsNotReadAgainAndAReplacedOneIsReadAndCompared) {
    clear_model_cache();
    testsupport::TestFolder dir;
    testsupport::CountedFileAssets assets(dir.path().string());
    auto replace = [&](const std::string& bytes) {
        testsupport::ReplaceFile(dir.file("Car.glb"), bytes);
    };
    replace(make_car().bytes());
    const uint64_t parses = model_parse_count();
    ModelPtr a = load_model(&assets, "Assets/Car.glb");
    ASSERT_TRUE(a);
    EXPECT_EQ(load_model(&assets, "Assets/Car.glb"), a);
    EXPECT_EQ(assets.reads, 1);

    replace(make_car().bytes());  // the same bytes in a new file: read, not parsed
    EXPECT_EQ(load_model(&assets, "Assets/Car.glb"), a);
    // The second load after the replacement must not read again: the cache has to remember the new
    // file even though its bytes brought no new model.
    EXPECT_EQ(load_model(&assets, "Assets/Car.glb"), a);
    EXPECT_EQ(assets.reads, 2);
    EXPECT_EQ(model_parse_count(), parses + 1);

    replace(make_car(3.0f).bytes());
    ModelPtr c = load_model(&assets, "Assets/Car.glb");
    ASSERT_TRUE(c);
    EXPECT_NE(c, a);
    EXPECT_NEAR(c->nodes[0].parts[0].mesh->bounds.size().x, 3.0f, 1e-5f);
    EXPECT_EQ(assets.reads, 3);
    EXPECT_EQ(model_parse_count(), parses + 2);
    // There is no fixture here to empty the cache for the tests that follow.
    clear_model_cache();
}

// The props all have the same bytes under different names, and the cache still treats them as
// separate models: Prop0 is parsed again while others with equal bytes are cached.
TEST_F(ModelLoad, ModelsInUseStayAndOfTheOthersOnlyTheLatestLoadedAreKept) {
    auto name = [](size_t i) { return "Assets/Models/Prop" + std::to_string(i) + ".glb"; };
    for (size_t i = 0; i <= kKeptRecentModels + 1; ++i) assets.files[name(i)] = make_car().bytes();
    ModelPtr held = load_model(&assets, "Assets/Models/Car.glb");  // a built car holds it
    ASSERT_TRUE(held);
    // Prop0 is loaded and let go; then as many others as the cache keeps, or one more.
    struct Case {
        size_t others;
        bool prop0_parsed_again;
    };
    // With k for kKeptRecentModels, Prop0 and k - 1 others make k models that nobody holds, and
    // all fit. One more makes k + 1, and Prop0, loaded longest ago, is dropped. The held car takes
    // none of these places.
    for (Case c : {Case{kKeptRecentModels - 1, false}, Case{kKeptRecentModels, true}}) {
        SCOPED_TRACE(c.others);
        clear_model_cache();
        held = load_model(&assets, "Assets/Models/Car.glb");
        // The returned pointer is gone at the end of the statement, so from here on only the cache
        // keeps Prop0.
        ASSERT_TRUE(load_model(&assets, name(0)));
        for (size_t i = 1; i <= c.others; ++i) ASSERT_TRUE(load_model(&assets, name(i)));
        // Taken after the props were loaded, so it leaves just the two loads below to be counted:
        // the car, which must add nothing, and Prop0.
        const uint64_t before = model_parse_count();
        EXPECT_EQ(load_model(&assets, "Assets/Models/Car.glb"), held) << "in use: never dropped";
        ASSERT_TRUE(load_model(&assets, name(0)));
        EXPECT_EQ(model_parse_count(), before + (c.prop0_parsed_again ? 1 : 0));
        // At most the recent models that nobody holds, plus the one car in use.
        EXPECT_LE(cached_model_count(), kKeptRecentModels + 1);
    }
}

TEST_F(ModelLoad, MissingAndDamagedFilesLogAnErrorNamingTheFile) {
    assets.files["Assets/Models/Broken.glb"] = "glTF but not really";
    for (const char* name : {"Assets/Models/Nowhere.glb", "Assets/Models/Broken.glb"}) {
        SCOPED_TRACE(name);
        // Made anew for each name, so the count of one line belongs to this load alone.
        LoggedErrors log;
        std::string error;
        EXPECT_EQ(load_model(&assets, name, &error), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        // The caller gets the same text as the log, so it has no need to log the error a second
        // time.
        EXPECT_EQ(log.lines[0], error);
        EXPECT_EQ(error.rfind(std::string(name) + ": ", 0), 0u) << error;
    }
    // Having no asset source at all is answered with null too, and the error argument may be left
    // out.
    EXPECT_EQ(load_model(nullptr, "Assets/Models/Car.glb"), nullptr);
}

TEST_F(ModelLoad, TemplateModelBuildsTheHierarchyWithRenderersBelowItsNode) {
    const char* text = R"({"name": "Sedan", "position": [5, 0, 0], "components": [
        {"type": "Model", "asset": "Assets/Models/Car.glb",
         "required_nodes": ["Car/Wheels/FL", "Car/Lights/Head"]}]})";
    std::string error;
    Node* root = instantiate_template(world, text, "Sedan.json", nullptr, &error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->get_component<ModelInstance>()->model());
    Node* car = root->find("Car");
    ASSERT_TRUE(car);
    const MeshRenderer* body = car->get_component<MeshRenderer>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->shared_material()->name(), "Paint");
    EXPECT_EQ(body->mesh->triangle_count(), 12u);
    ASSERT_TRUE(root->find("Car/Lights/Head")->get_component<MeshRenderer>());

    // The nodes come back in the order of the paths asked for, so wheels[0] is the front left
    // wheel. Its x is the template's 5 plus the model's -0.8, which is 4.2.
    std::vector<Node*> wheels = find_required_nodes(*root, {"Car/Wheels/FL", "Car/Lights/Head"},
                                                    "Assets/Models/Car.glb", &error);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_NEAR(wheels[0]->position().x, 5 - 0.8f, 1e-5f);  // below the template's node

    // All or nothing: the first path exists, yet the result is empty. The message lists both
    // missing paths, so a modeller can mend them in one go.
    EXPECT_TRUE(find_required_nodes(*root, {"Car/Wheels/FL", "Car/Wheels/RR", "Car/Door"},
                                    "Assets/Models/Car.glb", &error)
                    .empty());
    EXPECT_EQ(error, "Assets/Models/Car.glb: the model has no node 'Car/Wheels/RR', 'Car/Door'");

    // Building again replaces what the first build made.
    ASSERT_TRUE(root->get_component<ModelInstance>()->build());
    // A frame runs before the count, so the first build's nodes may take until then to go. Two
    // children here would mean that the rebuild had added to the old nodes.
    world.frame(1.0 / 60);
    EXPECT_EQ(root->child_count(), 1u);
}

// The template itself still succeeds and its node exists; only the model is held back. Nothing is
// left half built: no children, no model on the component, and a single error line worded as
// find_required_nodes words it.
TEST_F(ModelLoad, AModelWithoutARequiredNodeLeavesTheNodeEmptyWithAnError) {
    const char* text = R"({"name": "Sedan", "components": [
        {"type": "Model", "asset": "Assets/Models/Car.glb", "required_nodes": ["Car/Wheels/RR"]}]})";
    LoggedErrors log;
    Node* root = instantiate_template(world, text, "Sedan.json", nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->child_count(), 0u);
    EXPECT_FALSE(root->get_component<ModelInstance>()->model());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Assets/Models/Car.glb: the model has no node 'Car/Wheels/RR'");
}

}  // namespace
}  // namespace engine
