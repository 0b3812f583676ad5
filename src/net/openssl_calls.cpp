#include "net/openssl_calls.h"

#include "net/shared_library.h"

namespace net {
namespace {

// OpenSSL 3's sonames, those of the headers this is built with (the build requires 3).
constexpr const char* LIBCRYPTO_SONAME = "libcrypto.so.3";
constexpr const char* LIBSSL_SONAME = "libssl.so.3";

// Loaded when `failure` is empty.
struct LoadedOpenSsl {
    OpenSslCalls calls;
    std::string failure;
};

LoadedOpenSsl load()
{
    LoadedOpenSsl loaded;
    std::string& f = loaded.failure;
    // Contexts and keys made from the libraries may outlive any caller.
    SharedLibrary crypto(LIBCRYPTO_SONAME, "The TLS and cryptography library");
    SharedLibrary ssl(LIBSSL_SONAME, "The TLS and cryptography library");
    if (!crypto.open(f) || !ssl.open(f)) {
        return loaded;
    }
    OpenSslCalls& c = loaded.calls;
    const auto in_crypto = [&](const char* name, auto& out) { return crypto.find(name, out, f); };
    const auto in_ssl = [&](const char* name, auto& out) { return ssl.find(name, out, f); };
    // OpenSSL 3 sets itself up on its first use, from whichever thread that is.
    (void)(in_crypto("X509_get_default_cert_file", c.default_cert_file) && in_crypto("EVP_sha256", c.sha256) &&
           in_crypto("EVP_Digest", c.digest) && in_crypto("EVP_MD_CTX_new", c.md_ctx_new) &&
           in_crypto("EVP_MD_CTX_free", c.md_ctx_free) && in_crypto("EVP_DigestInit_ex", c.digest_init) &&
           in_crypto("EVP_DigestUpdate", c.digest_update) && in_crypto("EVP_DigestFinal_ex", c.digest_final) &&
           in_crypto("EVP_PKEY_new_raw_public_key", c.pkey_new_raw_public_key) &&
           in_crypto("EVP_PKEY_free", c.pkey_free) && in_crypto("EVP_DigestVerifyInit", c.digest_verify_init) &&
           in_crypto("EVP_DigestVerify", c.digest_verify) && in_ssl("TLS_client_method", c.tls_client_method) &&
           in_ssl("SSL_CTX_new", c.ctx_new) && in_ssl("SSL_CTX_free", c.ctx_free) &&
           in_ssl("SSL_CTX_load_verify_locations", c.ctx_load_verify_locations));
    return loaded;
}

const LoadedOpenSsl& loaded_openssl()
{
    static const LoadedOpenSsl loaded = load();
    return loaded;
}

}  // namespace

const OpenSslCalls* openssl_calls()
{
    const LoadedOpenSsl& loaded = loaded_openssl();
    return loaded.failure.empty() ? &loaded.calls : nullptr;
}

const std::string& openssl_load_failure()
{
    return loaded_openssl().failure;
}

}  // namespace net
