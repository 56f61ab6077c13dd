// Picture downloads: only web addresses are fetched, and an answer over 16 MiB or a picture wider
// or higher than 8,192 pixels is refused before it is decoded.
#include <gtest/gtest.h>

#include "tests/support/fault_server.h"
#include "webclient/picture_fetch.h"

using namespace trephine;
using trephine::testing::FaultServer;

namespace {

// The first bytes of a PNG whose header announces the given size (no pixels follow; the decoder
// reads the size before any checksum).
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    auto be = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    std::string ihdr = "IHDR" + be(width) + be(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(0);
}

TEST(PictureFetch, OnlyWebAddressesAreFetched) {
    for (const char* url : {"ftp://127.0.0.1/a.png", "file:///etc/passwd", "javascript:alert(1)",
                            "", "/media/a.png"}) {
        FetchedPicture f = FetchPicture(url);
        EXPECT_EQ(f.picture, nullptr) << url;
        EXPECT_EQ(f.status, 0) << url;
        EXPECT_NE(f.error.find("refused"), std::string::npos) << url << ": " << f.error;
    }
}

TEST(PictureFetch, OversizedAnswersAndPicturesAreRefused) {
    FaultServer huge(FaultServer::Behaviour::OversizedDeclared);
    FetchedPicture f = FetchPicture("http://127.0.0.1:" + std::to_string(huge.port()) + "/big.png");
    EXPECT_EQ(f.picture, nullptr);
    EXPECT_FALSE(f.error.empty());

    for (auto [w, h] : {std::pair{9000u, 10u}, std::pair{10u, 8193u}}) {
        auto server = FaultServer::Replying(200, PngHeader(w, h), "image/png");
        FetchedPicture p = FetchPicture(server.baseUrl() + "wide.png");
        EXPECT_EQ(p.picture, nullptr);
        EXPECT_EQ(p.status, 200);
        EXPECT_NE(p.error.find("outside 1..8192"), std::string::npos) << p.error;
    }
}

}  // namespace
