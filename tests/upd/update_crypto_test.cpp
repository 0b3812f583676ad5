#include "upd/update_crypto.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "support/update_signing.h"

#include <QTemporaryDir>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

}  // namespace

TEST(UpdateCrypto, Sha256OfAbcAndOfAFile)
{
    EXPECT_EQ(upd::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTemporaryDir dir;
    const QString path = dir.filePath("p.bin");
    QByteArray big(200000, 'x');  // several read pieces
    write_file_checked(path, big);
    EXPECT_EQ(upd::sha256_hex_file(path), upd::sha256_hex(big));
    EXPECT_FALSE(upd::sha256_hex_file(dir.filePath("missing")).has_value());
}

TEST(UpdateCrypto, StrictBase64)
{
    EXPECT_EQ(upd::strict_base64_decode("YWJj"), QByteArray("abc"));
    EXPECT_EQ(upd::strict_base64_decode("YWI="), QByteArray("ab"));
    EXPECT_EQ(upd::strict_base64_decode("YQ=="), QByteArray("a"));
    EXPECT_EQ(upd::strict_base64_decode(""), QByteArray(""));
    for (const char* bad :
         {"YWI", "YQ=", "YQ===", "Y Q==", "YQ==\n", "YWJj\nYWJj", "YW=j", "YQ==YQ==", "YWJ-", "YWJ_"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(upd::strict_base64_decode(bad).has_value());
    }
}

TEST(UpdateCrypto, Rfc8032Vectors)
{
    struct Vector {
        const char* secret;
        const char* public_key;
        const char* message;
        const char* signature;
    };
    const Vector vectors[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bb"
         "e24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302"
         "aeeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed"
         "28dc027beceea1ec40a"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.public_key);
        const test_support::TestSigningKey key(hex(v.secret));
        EXPECT_EQ(key.public_key(), hex(v.public_key));
        EXPECT_EQ(key.sign(hex(v.message)), hex(v.signature));
        EXPECT_TRUE(upd::ed25519_verify(hex(v.public_key), hex(v.signature), hex(v.message)));
        QByteArray changed = hex(v.signature);
        changed[5] = static_cast<char>(changed[5] ^ 0x01);
        EXPECT_FALSE(upd::ed25519_verify(hex(v.public_key), changed, hex(v.message)));
        EXPECT_FALSE(upd::ed25519_verify(hex(v.public_key), hex(v.signature), hex(v.message) + "x"));
        EXPECT_FALSE(upd::ed25519_verify(hex(v.public_key), hex(v.signature).left(63), hex(v.message)));
        EXPECT_FALSE(upd::ed25519_verify(hex(v.public_key).left(31), hex(v.signature), hex(v.message)));
    }
}
