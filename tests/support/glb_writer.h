// A small glTF 2.0 writer for tests: JSON edited as nlohmann::json, one binary buffer, written
// as a .glb or as a .gltf with the buffer as a data URI or a file beside it. It writes exactly
// what it is given, so a test can also make the broken files the reader must refuse.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace trephine::testing {

class GlbWriter {
  public:
    enum Component {
        kUnsignedByte = 5121,
        kUnsignedShort = 5123,
        kUnsignedInt = 5125,
        kFloat = 5126
    };

    nlohmann::json gltf = {{"asset", {{"version", "2.0"}}}};
    std::vector<unsigned char> bin;

    // Appends raw data as a buffer view (4-byte aligned) and returns its index.
    int AddView(const void* data, std::size_t bytes) {
        while (bin.size() % 4) bin.push_back(0);
        std::size_t offset = bin.size();
        bin.resize(offset + bytes);
        std::memcpy(bin.data() + offset, data, bytes);
        return Push("bufferViews", {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}});
    }
    template <typename T>
    int AddAccessor(const std::vector<T>& values, int componentType, const char* type,
                    int perElement) {
        int view = AddView(values.data(), values.size() * sizeof(T));
        nlohmann::json a = {{"bufferView", view},
                            {"componentType", componentType},
                            {"count", values.size() / perElement},
                            {"type", type}};
        if (componentType != kFloat && std::string(type) != "SCALAR") a["normalized"] = true;
        return Push("accessors", a);
    }
    int Push(const char* array, nlohmann::json value) {
        gltf[array].push_back(std::move(value));
        return static_cast<int>(gltf[array].size()) - 1;
    }

    // The glTF JSON with the buffer's byte length filled in and, if given, its URI.
    std::string Json(const std::string& bufferUri = "") const {
        nlohmann::json j = gltf;
        if (!bin.empty() || bufferUri.size()) {
            j["buffers"] = nlohmann::json::array({{{"byteLength", Padded(bin.size())}}});
            if (!bufferUri.empty()) j["buffers"][0]["uri"] = bufferUri;
        }
        return j.dump();
    }
    std::vector<unsigned char> PaddedBin() const {
        std::vector<unsigned char> b = bin;
        b.resize(Padded(b.size()), 0);
        return b;
    }
    std::string DataUri() const {
        static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<unsigned char> b = PaddedBin();
        std::string out = "data:application/octet-stream;base64,";
        for (std::size_t i = 0; i < b.size(); i += 3) {
            std::uint32_t v = b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) |
                              (i + 2 < b.size() ? b[i + 2] : 0);
            out += k[v >> 18 & 63];
            out += k[v >> 12 & 63];
            out += i + 1 < b.size() ? k[v >> 6 & 63] : '=';
            out += i + 2 < b.size() ? k[v & 63] : '=';
        }
        return out;
    }

    std::vector<unsigned char> Glb() const {
        std::string json = Json();
        while (json.size() % 4) json += ' ';
        std::vector<unsigned char> b = PaddedBin();
        std::vector<unsigned char> out = {'g', 'l', 'T', 'F'};
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        u32(2);
        u32(static_cast<std::uint32_t>(12 + 8 + json.size() + (b.empty() ? 0 : 8 + b.size())));
        u32(static_cast<std::uint32_t>(json.size()));
        u32(0x4E4F534A);  // "JSON"
        out.insert(out.end(), json.begin(), json.end());
        if (!b.empty()) {
            u32(static_cast<std::uint32_t>(b.size()));
            u32(0x004E4942);  // "BIN"
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }

    static void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

  private:
    static std::size_t Padded(std::size_t n) { return (n + 3) / 4 * 4; }
};

}  // namespace trephine::testing
