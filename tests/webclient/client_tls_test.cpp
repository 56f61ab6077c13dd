// The client verifies the service's certificate: a TLS server on loopback with a self-signed
// certificate is refused before any answer is read.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/webclient/web_test.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using trephine::testing::WebTest;

namespace {

// A self-signed certificate for 127.0.0.1 and its key, written as PEM files.
struct SelfSignedCertificate {
    std::filesystem::path cert, key;
    SelfSignedCertificate() {
        auto dir = std::filesystem::temp_directory_path();
        cert = dir / ("trephine-tls-" + std::to_string(::getpid()) + ".crt");
        key = dir / ("trephine-tls-" + std::to_string(::getpid()) + ".key");
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), 0);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "w");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "w");
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
    ~SelfSignedCertificate() {
        std::filesystem::remove(cert);
        std::filesystem::remove(key);
    }
};

using ClientTls = WebTest;

TEST_F(ClientTls, UntrustedCertificateIsRefused) {
    SelfSignedCertificate certificate;
    httplib::SSLServer server(certificate.cert.c_str(), certificate.key.c_str());
    ASSERT_TRUE(server.is_valid());
    int answered = 0;
    server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++answered;
        res.set_content(R"({"modules":[]})", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    struct StopOnExit {
        httplib::SSLServer& server;
        std::thread& thread;
        ~StopOnExit() {
            server.stop();
            thread.join();
        }
    } stopOnExit{server, serving};
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    TarvessaApi api("https://127.0.0.1:" + std::to_string(port) +
                    "/wp-json/plugin-tarvessa-api/v1/");
    auto e = Failure<TransportError>(api.MeAsync("ana@x.example", "pw"));
    EXPECT_EQ(e.curlCode(), 60) << e.what();  // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_EQ(answered, 0);
}

}  // namespace
