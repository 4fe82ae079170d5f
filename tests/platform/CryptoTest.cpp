// SHA-256 digests and RSA signatures through the system's CryptoAPI: known
// answers from other tools (so the stored forms are the standard ones), a
// round trip with a new key, and what is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Crypto.h"

namespace {

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string Digest(const std::string& bytes) {
    std::string digest;
    EXPECT_TRUE(platform::Sha256(bytes, digest));
    return digest;
}

// A key and a signature made by OpenSSL (`openssl dgst -sha256 -sign`) over
// kSignedText: a 2048-bit key, and a 1024-bit one that is too short to trust.
const char kSignedText[] = "Vorlund threat database";
const std::string kOpenSslKey = FromHex(
    "30820122300d06092a864886f70d01010105000382010f003082010a0282010100af0e71316a6be285e904de5afad3a29ec3"
    "98285a8a6d47b906022201b066f6e63fa551401a230a307c900bcbfdcc724e7a234f2b9752f75bd98368a747fd0cefb29b97"
    "ac3be0a1fef0ed0ddc1733ec56745c32ccf790a4822b76436bfc58f22da5cc847808e8dec5d5873e2307de58a91613a9a8a4"
    "ec0cc28656702752d8b3e08a86e1f7585a560d6e52b8e5599dd8a12536e7520f6299cc6f708aaa6ffdcdd56e773551628d89"
    "166fd0def3889b7f3c1cc5ce32fe4f94523a501e94af3582be3ea741f75e27686fa5ce2b5086956b6124b6639c3a3f5799b1"
    "8ec3c0b4117f3ed7ecc5b64dc9fcd8093efd09344a0412ba59cf8cd7fd5a1081b6ab0c3cf447fd0203010001");
const std::string kOpenSslSignature = FromHex(
    "0f5a954680916485fa1eb6333b71f8f5ec6a567299ff2f29e323c359df44e32839cf6d169e76f29644f9a1ca2eda00077f52"
    "9752bf0486092d41ce4b7c17af60741258f8fc04674665f8d49c04d3ef125af7c7eaba1070a8d061976a12631f0241da39a0"
    "3b26877972e8cd6443bbf0439d522004da77ba8113c74618e1763d0eb0174e0adc8f8e7b85b481cf8e6aaee2bead3dcfe4cd"
    "c6ba2dd7b7199309e0d2cd0de5579d9ee689f172090f6dff49afdf3327a888bf71764fe3df662ce6b890c4e13adb5bc02721"
    "dfbaad9541a84364ee3e8a285a53612da595fd3c8944a65bd244fdddcc21761b9993ce992e69d7325c4b2bd95035f1b26298"
    "0af2355f5f93");
const std::string kShortKey = FromHex(
    "30819f300d06092a864886f70d010101050003818d0030818902818100cb2df9a7b4e177ae1bccd51ef3a92a6ff863e253d1"
    "f3716d4ed8be825f9ec804b2331c0164f93c5a50f54be04313a3c00d51540d1b3ff6f4a05d3c7ae0cb2ba04395b145f4c804"
    "d39a3de1c6bc76b24b51559c06d175a00cf18c8de05e60e20ab87c33c064efc832f4dc2ee42a50b13ae8007d8800d948ff75"
    "efc4358d5531630203010001");
const std::string kShortKeySignature = FromHex(
    "c50e806476ba5fbc677501d0060b9729818ceb2df979de5b1ff01684d2d7aed74251d2dd22655d4b760d04ad67f4df35b0d1"
    "423b7079efe28902f8fdb539afeb46c82dadf4fde04aaf1438dbb6896b4ed819bf2b3d553be478483834fce0865eb5b96462"
    "64ebff782e49273b330bd09baaf4ee47cb4caf9f404da907e0490fae");

}  // namespace

TEST(Sha256, GivesTheStandardDigestWholeOrInPieces) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Digest(c.bytes), FromHex(c.digest)) << c.bytes.size() << " bytes";
        platform::CSha256 pieces;
        for (std::size_t at = 0; at < c.bytes.size(); at += 4099) {
            ASSERT_TRUE(pieces.Add(c.bytes.data() + at, std::min<std::size_t>(4099, c.bytes.size() - at)));
        }
        std::string digest;
        ASSERT_TRUE(pieces.Finish(digest));
        EXPECT_EQ(digest, FromHex(c.digest));
        EXPECT_FALSE(pieces.Add("x", 1)) << "a finished digest takes no more bytes";
    }
}

TEST(Signature, VerifiesWhatOtherToolsSignAndNothingElse) {
    const std::string digest = Digest(kSignedText);
    unsigned bits = 0;
    EXPECT_TRUE(platform::PublicKeyBits(kOpenSslKey, bits));
    EXPECT_EQ(bits, 2048u);
    EXPECT_TRUE(platform::VerifyDigest(kOpenSslKey, digest, kOpenSslSignature));

    std::string flipped = kOpenSslSignature;
    flipped[100] ^= 0x01;
    std::string reversed(kOpenSslSignature.rbegin(), kOpenSslSignature.rend());
    struct Case {
        const char* name;
        std::string key;
        std::string digest;
        std::string signature;
    };
    const Case refused[] = {
        {"other text", kOpenSslKey, Digest("Vorlund threat databasE"), kOpenSslSignature},
        {"one bit of the signature changed", kOpenSslKey, digest, flipped},
        {"signature in the provider's byte order", kOpenSslKey, digest, reversed},
        {"signature cut short", kOpenSslKey, digest, kOpenSslSignature.substr(0, 255)},
        {"signature with a byte after it", kOpenSslKey, digest, kOpenSslSignature + '\0'},
        {"empty signature", kOpenSslKey, digest, ""},
        {"digest of another length", kOpenSslKey, digest.substr(0, 20), kOpenSslSignature},
        {"key too short to trust", kShortKey, digest, kShortKeySignature},
        {"key cut short", kOpenSslKey.substr(0, 200), digest, kOpenSslSignature},
        {"no key", "", digest, kOpenSslSignature},
        {"garbage key", std::string(294, '\x30'), digest, kOpenSslSignature},
    };
    for (const Case& c : refused) EXPECT_FALSE(platform::VerifyDigest(c.key, c.digest, c.signature)) << c.name;
    EXPECT_FALSE(platform::PublicKeyBits(kShortKey, bits));
}

TEST(Signature, NewKeySignsWhatItsPublicKeyVerifies) {
    std::string privateKey;
    std::string publicKey;
    ASSERT_TRUE(platform::GenerateSigningKey(2048, privateKey, publicKey));
    unsigned bits = 0;
    EXPECT_TRUE(platform::PublicKeyBits(publicKey, bits));
    EXPECT_EQ(bits, 2048u);

    const std::string digest = Digest("database bytes");
    std::string signature;
    ASSERT_TRUE(platform::SignDigest(privateKey, digest, signature));
    EXPECT_EQ(signature.size(), 256u);
    EXPECT_TRUE(platform::VerifyDigest(publicKey, digest, signature));
    EXPECT_FALSE(platform::VerifyDigest(publicKey, Digest("database byteS"), signature));
    EXPECT_FALSE(platform::VerifyDigest(kOpenSslKey, digest, signature));

    // The halves are not interchangeable, and a wrong size is no key.
    std::string untouched = "untouched";
    EXPECT_FALSE(platform::SignDigest(publicKey, digest, untouched));
    EXPECT_EQ(untouched, "untouched");
    EXPECT_FALSE(platform::VerifyDigest(privateKey, digest, signature));
    EXPECT_FALSE(platform::SignDigest(privateKey, digest.substr(1), untouched));
    EXPECT_FALSE(platform::SignDigest(privateKey.substr(0, 100), digest, untouched));
    for (const unsigned wrongBits : {0u, 1024u, 2047u, 16392u}) {
        EXPECT_FALSE(platform::GenerateSigningKey(wrongBits, untouched, untouched)) << wrongBits;
    }
    EXPECT_EQ(untouched, "untouched");
}
