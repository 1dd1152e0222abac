// SHA-256 against published values, whole and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/sha256.h"

namespace tessaron {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// FIPS 180-2 and NIST's example values.
TEST(Sha256, GivesThePublishedDigests) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(Text(c.message)), c.digest) << c.message.size();
}

// Pieces of every length around the 64-byte block and the 56-byte end of
// the padding give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    Bytes message(300);
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 7 + 3);
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 300u}) {
        const std::span<const uint8_t> whole(message.data(), length);
        for (size_t piece : {1u, 13u, 64u}) {
            Sha256 hash;
            for (size_t at = 0; at < length; at += piece) hash.Update(whole.subspan(at, std::min(piece, length - at)));
            EXPECT_EQ(HexDigest(hash.Final()), Sha256Hex(whole)) << length << " in " << piece;
        }
    }
}

}  // namespace
}  // namespace tessaron
